#pragma once
// The state behind CloudService, shared by its account and sync halves.
#include "tests/support/cloud_server/cloud_service.h"

#include <QRegularExpression>

namespace orvanta::testing {

struct CloudService::Session {
    QString id;
    QString userId;
    QString deviceId;
    QString refreshToken;
    std::set<QString> accessTokens;
};

// The answer given to a batch id, kept so that a repeated push is answered the same way.
struct PushRecord {
    qint64 firstSeq = 0;
    qint64 acceptedUntilSeq = 0;
    nlohmann::ordered_json rejected = nlohmann::ordered_json::array();
    std::vector<std::pair<std::string, std::string>> keys; // (entity, uid) in batch order
};

struct CloudService::ScopeLog {
    std::vector<StoredChange> log; // ascending seq; changes up to `floor` forgotten
    qint64 head = 0;
    qint64 floor = 0;
    // The current version of every record: the highest HLC seen for it.
    std::map<std::pair<std::string, std::string>, nlohmann::ordered_json> latest;
    std::map<QString, PushRecord> batches;
};

struct CloudService::Account {
    CloudUser user;
    std::map<QString, CloudDevice> devices;
    std::map<QString, ScopeLog> scopes;
    std::set<int> rejectNext;
};

inline bool isLowerHex32(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(text).hasMatch();
}

inline QString text(const nlohmann::ordered_json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

QString isoTime(qint64 ms);
QString randomToken(int bytes = 24);

} // namespace orvanta::testing
