/*
 * Fetches one pull or snapshot page and turns its JSON into typed values, or throws
 * SyncFormatError at the first key that doesn't fit. A request goes through getPage, and the
 * answer's JSON then passes to readPullPage or readSnapshotPage, which share the small typed
 * readers for keys and readChanges for the record array. Nothing is kept between calls, so walking
 * through the pages is up to the caller, who passes the returned cursor or continuation token back
 * in. Pages are built in locals, so a throw halfway leaves no partly filled page behind.
 */
#include "sync/engine/sync_pull_api.h"

#include "sync/cloud/cloud_api_client.h"
#include "sync/cloud/cloud_endpoints.h"

#include <limits>

namespace orvanta {

namespace {

using Json = nlohmann::ordered_json;

// Never returns, which lets the readers below go on without a fallback value. A message reads
// like: pull page: "has_more" is missing.
[[noreturn]] void fail(const char* where, const char* key, const char* what) {
    throw SyncFormatError(std::string(where) + ": \"" + key + "\" " + what);
}

// The result points into `object` and is valid only as long as that JSON lives. A key that is
// present with null counts as found; the type check of the calling reader then refuses it.
const Json& required(const Json& object, const char* where, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) fail(where, key, "is missing");
    return *found;
}

QString text(const Json& object, const char* where, const char* key) {
    const Json& value = required(object, where, key);
    if (!value.is_string()) fail(where, key, "is not a string");
    return QString::fromStdString(value.get<std::string>());
}

bool boolean(const Json& object, const char* where, const char* key) {
    const Json& value = required(object, where, key);
    if (!value.is_boolean()) fail(where, key, "is not a boolean");
    return value.get<bool>();
}

// A JSON integer (never a number with a fraction or an exponent) that fits 64 signed bits.
std::int64_t integer(const Json& object, const char* where, const char* key) {
    // The parser stores non-negative integers as unsigned and negative ones as signed, hence two
    // branches: 42 takes the first, -1 the second. 9223372036854775808, one above the signed
    // maximum, is refused here instead of wrapping to a negative number. 1.0 and 1e3 are parsed as
    // floating point and fail as "not an integer".
    const Json& value = required(object, where, key);
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            fail(where, key, "is out of range");
        return std::int64_t(value.get<std::uint64_t>());
    }
    if (!value.is_number_integer()) fail(where, key, "is not an integer");
    return value.get<std::int64_t>();
}

// Narrows only after the range check: 2147483648 passes integer() but is refused here, where a
// bare cast would change its value.
int smallInteger(const Json& object, const char* where, const char* key) {
    const std::int64_t value = integer(object, where, key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        fail(where, key, "is out of range");
    return int(value);
}

const Json& objectArray(const Json& object, const char* where, const char* key) {
    const Json& value = required(object, where, key);
    if (!value.is_array()) fail(where, key, "is not an array");
    // Checked for the whole array before a record is read, so readChange can look up keys without
    // testing each element again. An empty array passes.
    for (const Json& element : value)
        if (!element.is_object()) fail(where, key, "holds an element that is not an object");
    return value;
}

// The keys every change object has; a payload that is not an object counts as none.
void readChange(const Json& object, const char* where, SyncChange& change) {
    change.entity = text(object, where, "entity");
    change.uid = text(object, where, "uid");
    change.hlc = text(object, where, "hlc");
    change.deleted = boolean(object, where, "deleted");
    change.schemaVersion = smallInteger(object, where, "schema_version");
    const auto payload = object.find("payload");
    // Converts from the order-keeping JSON type to the default one, which sorts object keys, so
    // the payload's original key order is lost here.
    if (payload != object.end() && payload->is_object()) change.payload = nlohmann::json(*payload);
}

void requireObject(const Json& answer, const char* where) {
    if (!answer.is_object()) throw SyncFormatError(std::string(where) + ": the answer is not an object");
}

// The change objects of the array under `key`, each read by readChange and then by `more` (what
// this kind of record adds); `of` names a record in errors.
template <typename Change, typename More>
std::vector<Change> readChanges(const Json& answer, const char* where, const char* key, const char* of, More more) {
    // Errors about the array itself carry `where`, those inside a record carry `of`: a missing
    // "changes" names the pull page, a missing "uid" the pulled change.
    const Json& objects = objectArray(answer, where, key);
    std::vector<Change> changes;
    changes.reserve(objects.size());
    for (const Json& object : objects) {
        Change change;
        readChange(object, of, change);
        more(object, of, change);
        changes.push_back(std::move(change));
    }
    return changes;
}

// A page of the scope's changes or snapshot (`action`), the query as given.
QCoro::Task<CloudApiResponse> getPage(CloudApiClient& client, QString token, QString scope, const char* action,
                                      CloudQuery query) {
    // The strings are taken by value because the coroutine may outlive its caller's arguments
    // while it waits; `client` is a reference and must stay alive until the answer is in.
    CloudSendOptions options;
    options.query = std::move(query);
    options.token = token;
    options.timeout = CloudApiClient::pageTimeout;
    // Held in a named local rather than awaited as a temporary, which GCC 12 may destroy twice.
    // The callers below do the same.
    QCoro::Task<CloudApiResponse> request =
        client.send(QStringLiteral("GET"), cloud_endpoints::syncPath(scope, action), std::move(options));
    co_return co_await request;
}

} // namespace

PullPage readPullPage(const Json& answer) {
    constexpr const char* where = "pull page";
    requireObject(answer, where);
    PullPage page;
    page.changes = readChanges<PulledChange>(answer, where, "changes", "pulled change",
                                             [](const Json& object, const char* of, PulledChange& change) {
                                                 integer(object, of, "seq");  // required and type-checked, not kept
                                                 change.deviceId = text(object, of, "device_id");
                                             });
    page.nextCursor = integer(answer, where, "next_cursor");
    page.hasMore = boolean(answer, where, "has_more");
    page.maxSchemaVersion = smallInteger(answer, where, "max_schema_version");
    return page;
}

SnapshotPage readSnapshotPage(const Json& answer) {
    constexpr const char* where = "snapshot page";
    requireObject(answer, where);
    SnapshotPage page;
    page.state = readChanges<SyncChange>(answer, where, "state", "snapshot record",
                                         [](const Json&, const char*, SyncChange&) {});
    // Looked up directly, not through required(), because a missing key and null both mean there
    // is no token. Another type, such as a number, still fails the page.
    const auto after = answer.find("next_after");
    if (after != answer.end() && !after->is_null()) {
        if (!after->is_string()) fail(where, "next_after", "is neither a string nor null");
        page.nextAfter = QString::fromStdString(after->get<std::string>());
    }
    page.hasMore = boolean(answer, where, "has_more");
    page.cursor = integer(answer, where, "cursor");
    page.maxSchemaVersion = smallInteger(answer, where, "max_schema_version");
    return page;
}

namespace sync_api {

// With `since` 1200 the query is since=1200&limit=500. A format error surfaces where the caller
// awaits the task.
QCoro::Task<PullPage> pull(CloudApiClient& client, QString token, QString scope, std::int64_t since) {
    CloudQuery query{{QStringLiteral("since"), QString::number(since)}, {QStringLiteral("limit"), QString::number(kPageLimit)}};
    QCoro::Task<CloudApiResponse> request = getPage(client, token, scope, "pull", std::move(query));
    const CloudApiResponse response = co_await request;
    co_return readPullPage(response.json);
}

QCoro::Task<SnapshotPage> snapshot(CloudApiClient& client, QString token, QString scope, std::optional<QString> after) {
    CloudQuery query;
    // The first page is asked for without the "after" key; later ones pass the previous page's
    // nextAfter unchanged.
    if (after) query.emplace_back(QStringLiteral("after"), *after);
    query.emplace_back(QStringLiteral("limit"), QString::number(kPageLimit));
    QCoro::Task<CloudApiResponse> request = getPage(client, token, scope, "snapshot", std::move(query));
    const CloudApiResponse response = co_await request;
    co_return readSnapshotPage(response.json);
}

} // namespace sync_api

} // namespace orvanta
