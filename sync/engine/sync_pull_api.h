#pragma once
// The pull and snapshot endpoints of the cloud service and the strict reading of their pages.
// Every key but "payload" (and a snapshot's "next_after") must be present with its JSON type,
// integers as JSON integers: a page that is not read whole throws SyncFormatError and nothing of
// it is used.
#include "sync/engine/sync_change.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class CloudApiClient;

// One page of the changes pushed after a cursor.
struct PullPage {
    std::vector<PulledChange> changes;
    std::int64_t nextCursor = 0;
    bool hasMore = false;
    int maxSchemaVersion = 1;

    bool operator==(const PullPage&) const = default;
};

// One page of the current version of every record of a scope.
struct SnapshotPage {
    std::vector<SyncChange> state;
    // The continuation token of the next page.
    std::optional<QString> nextAfter;
    bool hasMore = false;
    // The server sequence number the snapshot stands for.
    std::int64_t cursor = 0;
    int maxSchemaVersion = 1;

    bool operator==(const SnapshotPage&) const = default;
};

// The answers read as pages; a missing or mistyped key throws SyncFormatError naming it.
PullPage readPullPage(const nlohmann::ordered_json& answer);
SnapshotPage readSnapshotPage(const nlohmann::ordered_json& answer);

namespace sync_api {

// Changes and snapshot pages are asked for in pages of this size.
inline constexpr int kPageLimit = 500;

// GET "/v1/sync/<scope>/pull?since=<since>&limit=500" with the token, within 60 s.
QCoro::Task<PullPage> pull(CloudApiClient& client, QString token, QString scope, std::int64_t since);
// GET "/v1/sync/<scope>/snapshot" with "after" (only when given) and "limit=500", within 60 s.
QCoro::Task<SnapshotPage> snapshot(CloudApiClient& client, QString token, QString scope, std::optional<QString> after);

} // namespace sync_api

} // namespace orvanta
