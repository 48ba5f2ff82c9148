#pragma once
// The push endpoint: one batch of local record versions goes up, the server's numbering of them
// comes back. The answer is read strictly: a required member missing or of another type makes
// it unreadable, and the run that sent it fails and sends the batch again later.
#include "sync/engine/sync_change.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

namespace orvanta {

class CloudApiClient;

struct PushBatch {
    // 32 lower-case hexadecimal digits; sent again unchanged until the batch is settled.
    QString batchId;
    // The engine's cursor when the request is built.
    std::int64_t cursor = 0;
    std::vector<SyncChange> changes;

    // {"batch_id", "cursor", "changes"}, each change's members in the wire order.
    nlohmann::ordered_json toJson() const;
};

struct PushResult {
    // The server's sequence number of the batch's last change.
    std::int64_t acceptedUntilSeq = 0;
    // The server's sequence number given to the batch's first change.
    std::int64_t firstSeq = 0;
    // Indexes of refused changes (elements whose "index" is not an integer are dropped).
    QList<std::int64_t> rejected;
    std::int64_t maxSchemaVersion = 0;
    // The server had applied this batch id already and answers from its record.
    bool replayed = false;

    bool operator==(const PushResult&) const = default;
};

// The answer of a push could not be read as a PushResult.
class PushAnswerError : public std::runtime_error {
public:
    explicit PushAnswerError(const std::string& what) : std::runtime_error(what) {}
};

// Throws PushAnswerError for an unreadable answer.
PushResult parsePushResult(const nlohmann::ordered_json& answer);

// The UTF-8 byte length of the payload's compact JSON text; 0 without a payload.
std::int64_t payloadByteSize(const SyncChange& change);

// POST "/v1/sync/" + scope + "/push" with the batch and the token, within the client's default
// time-out. The client's failures reach the caller unchanged.
QCoro::Task<PushResult> sendPush(CloudApiClient& cloud, QString scope, PushBatch batch, QString token);

} // namespace orvanta
