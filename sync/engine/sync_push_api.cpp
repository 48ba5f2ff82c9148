/*
 * Turns a batch of local changes into the JSON body of a push request, sends it and reads the
 * answer back into a PushResult. sendPush builds the body, awaits the client and hands the
 * answer's JSON to parsePushResult, which throws PushAnswerError rather than return a half-filled
 * result. payloadByteSize stands apart from that path: the push loop calls it to keep a batch
 * within its byte limits.
 */
#include "sync/engine/sync_push_api.h"

#include "sync/cloud/cloud_api_client.h"
#include "sync/cloud/cloud_endpoints.h"

namespace orvanta {

namespace {

std::int64_t requiredInteger(const nlohmann::ordered_json& answer, const char* key)
{
    const auto it = answer.find(key);
    // A number written as 5.0 parses as a float and is refused here, as are null and numeric
    // strings.
    if (it == answer.end() || !it->is_number_integer())
        throw PushAnswerError(std::string("push answer without an integer \"") + key + "\"");
    return it->get<std::int64_t>();
}

} // namespace

nlohmann::ordered_json PushBatch::toJson() const
{
    // Made an array explicitly: a default JSON value is null, so an empty batch would otherwise
    // send null instead of [].
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // The order counts: the push loop uses the indexes in "rejected" as positions in its own list
    // of rows, built in step with this one.
    for (const SyncChange& change : changes)
        list.push_back(change.toJson());
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["batch_id"] = batchId.toStdString();
    body["cursor"] = cursor;
    body["changes"] = std::move(list);
    return body;
}

PushResult parsePushResult(const nlohmann::ordered_json& answer)
{
    if (!answer.is_object())
        throw PushAnswerError("push answer is not an object");
    PushResult result;
    result.acceptedUntilSeq = requiredInteger(answer, "accepted_until_seq");
    result.firstSeq = requiredInteger(answer, "first_seq");
    // Checked but not kept: an answer without it is unreadable, although PushResult has no field
    // for it.
    requiredInteger(answer, "server_time");
    result.maxSchemaVersion = requiredInteger(answer, "max_schema_version");
    const auto replayed = answer.find("replayed");
    if (replayed == answer.end() || !replayed->is_boolean())
        throw PushAnswerError("push answer without a boolean \"replayed\"");
    result.replayed = replayed->get<bool>();
    const auto rejected = answer.find("rejected");
    // Unlike the members above, this one may be missing or not an array; the result then names no
    // refused change.
    if (rejected != answer.end() && rejected->is_array()) {
        for (const auto& element : *rejected) {
            if (!element.is_object())
                throw PushAnswerError("push answer with a rejected element that is not an object");
            const auto index = element.find("index");
            if (index != element.end() && index->is_number_integer())
                result.rejected.append(index->get<std::int64_t>());
        }
    }
    return result;
}

std::int64_t payloadByteSize(const SyncChange& change)
{
    if (!change.payload)
        return 0;
    // Bytes, not characters: {"a":"é"} counts 10, because é takes two bytes in UTF-8.
    return std::int64_t(change.payload->dump().size());
}

QCoro::Task<PushResult> sendPush(CloudApiClient& cloud, QString scope, PushBatch batch, QString token)
{
    CloudSendOptions options;
    options.body = batch.toJson();
    options.token = token;
    options.timeout = CloudApiClient::defaultTimeout;
    const QString path = cloud_endpoints::syncPath(scope, "push");
    const QString method = QStringLiteral("POST");
    const CloudApiResponse response = co_await cloud.send(method, path, std::move(options));
    co_return parsePushResult(response.json);
}

} // namespace orvanta
