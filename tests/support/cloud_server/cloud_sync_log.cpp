/*
 * Keeps one numbered change log per account and scope, and serves the push, pull and snapshot
 * requests on it. A push is checked as a whole, compared with earlier batches, and then goes
 * change by change through appendChange, which numbers each one, adds it to the log and updates
 * the record's current version if the change wins. Pull reads the log by sequence number; snapshot
 * reads the current versions by record key. Retention trims only the log, so snapshots stay
 * complete when old cursors are refused.
 */
#include "tests/support/cloud_server/cloud_service_state.h"

namespace orvanta::testing {

namespace {

// Counted in bytes of the payload's compact JSON text; exactly this size is still accepted.
constexpr qsizetype maxPayloadBytes = 65536;
// One hour in milliseconds: how far a pushed HLC may lie ahead of the service's clock.
constexpr qint64 futureToleranceMs = 3600000;
constexpr int defaultPageLimit = 500;
constexpr int maxPageLimit = 1000;

bool isHlcText(const std::string& text)
{
    // Every field has a fixed width, so comparing two such texts as strings orders them by
    // milliseconds first and by the later fields on a tie. supersedes depends on that.
    static const QRegularExpression pattern(QStringLiteral("^\\d{13}-[0-9a-f]{4}-[0-9a-f]{32}$"));
    return pattern.match(QString::fromStdString(text)).hasMatch();
}

qint64 hlcMillis(const std::string& hlc)
{
    // Needs text that has passed isHlcText; thirteen digits then always parse and fit into 64
    // bits.
    return std::stoll(hlc.substr(0, 13));
}

// Why a change of a push cannot be stored, or none.
const char* changeProblem(const nlohmann::ordered_json& change)
{
    if (!change.is_object())
        return "invalid_change";
    for (const char* key : {"entity", "uid", "hlc"}) {
        // Presence is tested before each read, because reading a missing key of a const JSON
        // object is undefined.
        if (!change.contains(key) || !change[key].is_string() || change[key].get<std::string>().empty())
            return "invalid_change";
    }
    if (!isHlcText(change["hlc"].get<std::string>()))
        return "invalid_hlc";
    if (!change.contains("deleted") || !change["deleted"].is_boolean())
        return "invalid_change";
    if (!change.contains("schema_version") || !change["schema_version"].is_number_integer()
        || change["schema_version"].get<qint64>() < 1)
        return "invalid_change";
    if (!change.contains("payload"))
        return "invalid_change";
    const nlohmann::ordered_json& payload = change["payload"];
    const bool deleted = change["deleted"].get<bool>();
    // A tombstone must carry a null payload and a live record an object; any other pairing is
    // refused.
    if (deleted ? !payload.is_null() : !payload.is_object())
        return "invalid_payload";
    return nullptr;
}

// The stored form: the six keys in their wire order.
nlohmann::ordered_json storedForm(const nlohmann::ordered_json& change)
{
    // Copying key by key drops anything else the change carried, such as a "seq" of its own. All
    // six keys must exist, which push has checked; a direct caller of appendChange has to see to
    // it.
    return {{"entity", change["entity"]},   {"uid", change["uid"]},
            {"hlc", change["hlc"]},         {"deleted", change["deleted"]},
            {"schema_version", change["schema_version"]}, {"payload", change["payload"]}};
}

// Whether `candidate` replaces `current` as a record's current version: the higher HLC text;
// on equal texts a tombstone wins, then the greater compact payload text, as the clients decide.
bool supersedes(const nlohmann::ordered_json& candidate, const nlohmann::ordered_json& current)
{
    const std::string a = candidate["hlc"].get<std::string>();
    const std::string b = current["hlc"].get<std::string>();
    // Differing HLC texts settle it alone, so a later edit replaces an earlier tombstone and
    // brings the record back.
    if (a != b)
        return a > b;
    const bool aDeleted = candidate["deleted"].get<bool>();
    const bool bDeleted = current["deleted"].get<bool>();
    if (aDeleted != bDeleted)
        return aDeleted;
    // Payload texts compared with their keys sorted, as the clients' canonical form does.
    auto sorted = [](const nlohmann::ordered_json& payload) { return nlohmann::json::parse(payload.dump()).dump(); };
    // Two tombstones, or two equal payloads, give false, so the version already held stays.
    return !aDeleted && sorted(candidate["payload"]) > sorted(current["payload"]);
}

std::optional<qint64> integerQuery(const HttpRequest& request, const QString& key)
{
    // Three outcomes: none when the parameter is missing, -1 when it is malformed, otherwise its
    // value. No accepted text has a sign, so -1 cannot be a real value, and callers catch it with
    // their range checks.
    const std::optional<QString> value = request.queryValue(key);
    if (!value)
        return std::nullopt;
    // Eighteen digits always fit into a qint64, so the conversion below cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(*value).hasMatch())
        return -1;
    return value->toLongLong();
}

QString continuationToken(const std::pair<std::string, std::string>& key)
{
    // The separator byte keeps entity and uid apart, so ("ab", "c") and ("a", "bc") give different
    // tokens.
    const QByteArray raw = QByteArray::fromStdString(key.first) + '\x1f' + QByteArray::fromStdString(key.second);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<std::pair<std::string, std::string>> readContinuationToken(const QString& token)
{
    // Without the abort option Qt skips invalid characters, and a damaged token would decode to
    // some other position instead of being refused.
    const auto result = QByteArray::fromBase64Encoding(token.toLatin1(), QByteArray::Base64UrlEncoding
                                                                             | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    const QByteArray& decoded = result.decoded;
    const qsizetype separator = decoded.indexOf('\x1f');
    if (separator < 0)
        return std::nullopt;
    return std::make_pair(decoded.left(separator).toStdString(), decoded.mid(separator + 1).toStdString());
}

} // namespace

CloudService::ScopeLog& CloudService::scopeLog(const QString& userId, const QString& scope)
{
    // Creates the account and the scope when missing. The const readers go through findScopeLog,
    // which leaves the state as it is.
    return account(userId).scopes[scope];
}

const CloudService::ScopeLog* CloudService::findScopeLog(const QString& userId, const QString& scope) const
{
    const auto owner = accounts_.find(userId);
    if (owner == accounts_.end())
        return nullptr;
    const auto found = owner->second->scopes.find(scope);
    return found == owner->second->scopes.end() ? nullptr : &found->second;
}

qint64 CloudService::headSeq(const QString& userId, const QString& scope) const
{
    const ScopeLog* log = findScopeLog(userId, scope);
    // An unknown account or scope reads the same as an empty log, whose head is 0.
    return log ? log->head : 0;
}

int CloudService::maxSchemaVersion(const QString& userId, const QString& scope) const
{
    int highest = 1;
    if (const ScopeLog* log = findScopeLog(userId, scope)) {
        // Current versions are counted, not log entries, so a record still counts after its change
        // has been trimmed from the log, and a version that has been superseded no longer does.
        for (const auto& [key, change] : log->latest)
            highest = std::max(highest, change["schema_version"].get<int>());
    }
    return highest;
}

qint64 CloudService::appendChange(const QString& userId, const QString& scope, const nlohmann::ordered_json& change,
                                  const QString& deviceId)
{
    ScopeLog& log = scopeLog(userId, scope);
    const nlohmann::ordered_json stored = storedForm(change);
    // The head is raised first, so numbering starts at 1 and the head is always the last number
    // given out.
    StoredChange entry{++log.head, stored, deviceId};
    log.log.push_back(entry);
    const auto key = std::make_pair(stored["entity"].get<std::string>(), stored["uid"].get<std::string>());
    const auto current = log.latest.find(key);
    // A change with an older HLC that arrives late is still logged and pulled, but does not
    // replace the record's current version.
    if (current == log.latest.end() || supersedes(stored, current->second))
        log.latest[key] = stored;
    return entry.seq;
}

std::vector<StoredChange> CloudService::changes(const QString& userId, const QString& scope) const
{
    const ScopeLog* log = findScopeLog(userId, scope);
    return log ? log->log : std::vector<StoredChange>{};
}

void CloudService::setRetentionFloor(const QString& userId, const QString& scope, qint64 seq)
{
    ScopeLog& log = scopeLog(userId, scope);
    // The floor never moves down. With changes 1 to 5 and a floor of 3, changes 4 and 5 remain; a
    // pull since 3 works and one since 2 answers 410.
    log.floor = std::max(log.floor, seq);
    std::erase_if(log.log, [&](const StoredChange& change) { return change.seq <= log.floor; });
}

void CloudService::rejectInNextPush(const QString& userId, std::set<int> indexes)
{
    // Replaces indexes still waiting from an earlier call; it does not add to them.
    account(userId).rejectNext = std::move(indexes);
}

HttpResponse CloudService::push(const CloudCaller& caller, const QString& scope, const HttpRequest& request)
{
    const nlohmann::ordered_json body = request.json();
    if (!body.is_object())
        return HttpResponse::apiError(400, "bad_request", "invalid_body");
    if (!body.contains("batch_id") || !body["batch_id"].is_string() || !isLowerHex32(text(body["batch_id"])))
        return HttpResponse::apiError(400, "bad_request", "invalid_batch_id");
    if (!body.contains("cursor") || !body["cursor"].is_number_integer() || body["cursor"].get<qint64>() < 0)
        return HttpResponse::apiError(400, "bad_request", "invalid_cursor");
    if (!body.contains("changes") || !body["changes"].is_array())
        return HttpResponse::apiError(400, "bad_request", "invalid_changes");
    const nlohmann::ordered_json& changes = body["changes"];
    const QString batchId = text(body["batch_id"]);
    const qint64 now = clock_.nowMs();

    // std::map keeps its elements in place, so this reference stays valid through the account and
    // appendChange calls below.
    ScopeLog& log = scopeLog(caller.userId, scope);
    // Validation first: nothing of a refused batch is stored.
    std::vector<std::pair<std::string, std::string>> keys;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const nlohmann::ordered_json& change = changes[i];
        if (const char* problem = changeProblem(change))
            return HttpResponse::apiError(400, "bad_request", problem, {{"index", i}});
        const qsizetype size = change["payload"].is_null() ? 0 : qsizetype(change["payload"].dump().size());
        if (size > maxPayloadBytes)
            return HttpResponse::apiError(413, "payload_too_large", "payload_too_large", {{"index", i}});
        // The keys are collected in batch order, because a replay is recognised by comparing this
        // list.
        keys.emplace_back(change["entity"].get<std::string>(), change["uid"].get<std::string>());
    }
    const int schema = maxSchemaVersion(caller.userId, scope);
    const auto replay = log.batches.find(batchId);
    // Replays are handled before the clock check and before anything is stored, so a repeat adds
    // no changes and announces nothing. Only entity and uid are compared, not the payloads; the
    // server time and schema version in the answer are current ones.
    if (replay != log.batches.end()) {
        // The same id with other records is not a repeat of that batch.
        if (replay->second.keys != keys)
            return HttpResponse::apiError(409, "conflict", "batch_id_conflict");
        return HttpResponse::json(200, {{"accepted_until_seq", replay->second.acceptedUntilSeq},
                                        {"first_seq", replay->second.firstSeq},
                                        {"rejected", replay->second.rejected},
                                        {"server_time", now},
                                        {"max_schema_version", schema},
                                        {"replayed", true}});
    }
    for (const nlohmann::ordered_json& change : changes) {
        // A time exactly one hour ahead still passes. This loop finishes before the first change
        // is appended, so one bad HLC refuses the whole batch.
        if (hlcMillis(change["hlc"].get<std::string>()) > now + futureToleranceMs)
            return HttpResponse::apiError(400, "bad_request", "hlc_in_future", {{"server_time", now}});
    }

    PushRecord record;
    record.keys = keys;
    // With the head at 7 and three changes of which one is rejected, the first number is 8 and the
    // last 9. If all are rejected, the last stays 7, below the first, which is how the code below
    // sees that nothing was stored.
    record.firstSeq = log.head + 1;
    // Taking the set empties it, so it serves one push only. Refused and replayed batches return
    // earlier and leave it waiting.
    std::set<int> rejectIndexes = std::exchange(account(caller.userId).rejectNext, {});
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (rejectIndexes.count(int(i))) {
            record.rejected.push_back({{"index", i}, {"reason", "rejected"}});
            continue;
        }
        appendChange(caller.userId, scope, changes[i], caller.deviceId);
    }
    record.acceptedUntilSeq = log.head;
    log.batches[batchId] = record;
    const bool accepted = record.acceptedUntilSeq >= record.firstSeq;
    // The listener runs after the log and the batch record are complete, so a pull made from
    // inside it already sees the new changes.
    if (accepted && changed_)
        changed_(caller.userId, scope, log.head);
    // The schema version is worked out again here, because this push may have raised it.
    return HttpResponse::json(200, {{"accepted_until_seq", record.acceptedUntilSeq},
                                    {"first_seq", record.firstSeq},
                                    {"rejected", record.rejected},
                                    {"server_time", now},
                                    {"max_schema_version", maxSchemaVersion(caller.userId, scope)},
                                    {"replayed", false}});
}

HttpResponse CloudService::pull(const CloudCaller& caller, const QString& scope, const HttpRequest& request)
{
    const std::optional<qint64> since = integerQuery(request, QStringLiteral("since"));
    // Catches both a missing parameter and the -1 for a malformed one.
    if (!since || *since < 0)
        return HttpResponse::apiError(400, "bad_request", "invalid_since");
    // The default applies only when the limit is missing; a malformed one is -1 and fails the
    // range check, as do 0 and 1001.
    const qint64 limit = integerQuery(request, QStringLiteral("limit")).value_or(defaultPageLimit);
    if (limit < 1 || limit > maxPageLimit)
        return HttpResponse::apiError(400, "bad_request", "invalid_limit");
    const ScopeLog& log = scopeLog(caller.userId, scope);
    if (*since < log.floor)
        return HttpResponse::apiError(410, "gone", "cursor_too_old", {{"min_cursor", log.floor}});

    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // An empty page gives the caller's own cursor back, so it can ask again from the same place.
    qint64 nextCursor = *since;
    bool hasMore = false;
    for (const StoredChange& stored : log.log) {
        if (stored.seq <= *since)
            continue;
        // Tested before adding, so has_more is true only if a further change exists. With changes
        // 6, 7 and 8 after the cursor and a limit of 2, the page holds 6 and 7, the next cursor is
        // 7 and has_more is true.
        if (qint64(list.size()) == limit) {
            hasMore = true;
            break;
        }
        // Works on a copy, so the two added keys do not get into the stored change.
        nlohmann::ordered_json change = stored.change;
        change["seq"] = stored.seq;
        change["device_id"] = stored.deviceId.toStdString();
        list.push_back(change);
        nextCursor = stored.seq;
    }
    return HttpResponse::json(200, {{"changes", list},
                                    {"next_cursor", nextCursor},
                                    {"has_more", hasMore},
                                    {"max_schema_version", maxSchemaVersion(caller.userId, scope)}});
}

HttpResponse CloudService::snapshot(const CloudCaller& caller, const QString& scope, const HttpRequest& request)
{
    const qint64 limit = integerQuery(request, QStringLiteral("limit")).value_or(defaultPageLimit);
    if (limit < 1 || limit > maxPageLimit)
        return HttpResponse::apiError(400, "bad_request", "invalid_limit");
    std::optional<std::pair<std::string, std::string>> after;
    if (const std::optional<QString> token = request.queryValue(QStringLiteral("after"))) {
        // The token need not name a record that exists: the page starts at the first key after it.
        after = readContinuationToken(*token);
        if (!after)
            return HttpResponse::apiError(400, "bad_request", "invalid_after");
    }
    const ScopeLog& log = scopeLog(caller.userId, scope);
    // Pages follow the records' (entity, uid) order, so a token stays valid while changes arrive.
    auto it = after ? log.latest.upper_bound(*after) : log.latest.begin();
    nlohmann::ordered_json state = nlohmann::ordered_json::array();
    std::optional<std::pair<std::string, std::string>> last;
    for (; it != log.latest.end() && qint64(state.size()) < limit; ++it) {
        // Current versions include tombstones, so deletions appear in a snapshot as well.
        state.push_back(it->second);
        last = it->first;
    }
    // The limit is at least 1, so whenever records remain, the loop has added one and the last key
    // is set for the token.
    const bool hasMore = it != log.latest.end();
    // The cursor is the head at the time of this page. A record changed between two pages may be
    // missed by the later ones, but its change is numbered above the first page's cursor, so a
    // pull from there finds it.
    return HttpResponse::json(200, {{"state", state},
                                    {"next_after", hasMore ? nlohmann::ordered_json(continuationToken(*last).toStdString())
                                                           : nlohmann::ordered_json(nullptr)},
                                    {"has_more", hasMore},
                                    {"cursor", log.head},
                                    {"max_schema_version", maxSchemaVersion(caller.userId, scope)}});
}

} // namespace orvanta::testing
