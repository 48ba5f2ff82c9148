// The two provider request forms against a local provider server over real sockets: what goes on
// the wire, how answers and statuses are read, cancellation, time-outs and connection failures.
#include "ai/providers/ai_http.h"
#include "ai/providers/anthropic_client.h"
#include "ai/providers/openai_compatible_client.h"
#include "tests/support/ai_server/ai_provider_server.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::AiProviderServer;
using testing::CapturedRequest;
using testing::ScriptedReply;
using testing::waitForTask;
using testing::waitUntil;

using Kind = AiClientErrorKind;

// Waits for the task and gives the kind of the AiClientException it threw, or nullopt when it
// finished normally. A request that succeeds against expectation therefore fails the comparison
// with its expected kind. The task's result is dropped, and an exception of another type is not
// caught here.
template <typename T> std::optional<Kind> failureOf(QCoro::Task<T>&& task)
{
    try {
        waitForTask(std::move(task));
    } catch (const AiClientException& e) {
        return e.kind();
    }
    return std::nullopt;
}

// A new token for each request, so that cancelling one cannot touch another. A test that wants to
// cancel has to keep the pointer it passes in.
std::shared_ptr<AiCancellation> token()
{
    return std::make_shared<AiCancellation>();
}

// GoogleTest builds a new fixture for each test, so the server's request list and counters and the
// temporary directory start afresh. That is why the tests can compare with absolute counts, such
// as one request or no connections.
class AiClientsTest : public ::testing::Test {
protected:
    AiProviderServer server;
    QTemporaryDir dir;

    // Each call builds a new client. Passing nullopt or an empty text as `stt` gives a client
    // without a speech model, and `extra` holds additional headers that go out with its requests.
    // The server's base URL already contributes the "/v1" seen in the expected paths.
    std::shared_ptr<OpenAiCompatibleClient> openAi(std::optional<QString> key = QString("sk-test"),
                                                   std::optional<QString> stt = QString("whisper-1"),
                                                   AiTimeouts timeouts = {}, QMap<QString, QString> extra = {})
    {
        return std::make_shared<OpenAiCompatibleClient>(aiHttpClient(AiClientForm::openAiCompatible), server.baseUrl(),
                                                        key, "gpt-test", stt, extra, timeouts);
    }
    std::shared_ptr<AnthropicClient> anthropic(std::optional<QString> key = QString("ant-test"), AiTimeouts timeouts = {})
    {
        return std::make_shared<AnthropicClient>(aiHttpClient(AiClientForm::anthropic), server.baseUrl(), key,
                                                 "claude-test", timeouts);
    }
    // The default bytes contain a line break followed by "--", which looks like the start of a
    // multipart delimiter, so an upload has to carry them as plain data. The name is the same each
    // time and WriteOnly truncates, so a second call replaces the first recording. The QFile goes
    // out of scope on return, which flushes and closes it before a client opens the path.
    QString recording(const QByteArray& bytes = "RIFF....WAVEfmt audio bytes\r\n--not-a-boundary")
    {
        const QString path = dir.filePath("dictation-1.m4a");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // Needs at least one captured request, since last() on an empty Qt list is not allowed. Tests
    // check the request count or wait for an answer first.
    const CapturedRequest& last() const { return server.requests().last(); }
};

TEST_F(AiClientsTest, ChatRequestOnTheWire)
{
    server.enqueue(ScriptedReply::chat("the answer"));
    const QMap<QString, QString> extra{{"HTTP-Referer", "https://orvanta.app"}, {"X-Title", "Orvanta"}};
    // No speech model is set here: a chat request has to work without one.
    auto client = openAi(QString("sk-test"), std::nullopt, {}, extra);
    EXPECT_EQ(waitForTask(client->complete(token(), "be brief", "dentist friday")), "the answer");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(last().path, "/v1/chat/completions");
    EXPECT_EQ(last().header("Authorization"), QByteArray("Bearer sk-test"));
    EXPECT_EQ(last().header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(last().header("HTTP-Referer"), QByteArray("https://orvanta.app"));
    EXPECT_EQ(last().header("X-Title"), QByteArray("Orvanta"));
    // The whole body is compared byte for byte, so the order of the fields, the missing white
    // space and the spelling "0.0" are part of the expectation. Changing how the client writes its
    // JSON breaks this even when the meaning stays the same.
    EXPECT_EQ(last().body, QByteArray(R"({"model":"gpt-test","max_tokens":400,"temperature":0.0,"messages":)"
                                      R"([{"role":"system","content":"be brief"},{"role":"user","content":"dentist friday"}]})"));
}

TEST_F(AiClientsTest, MessagesRequestOnTheWire)
{
    server.enqueue(ScriptedReply::messages("claude says"));
    // The quotes in the system text check JSON escaping, and the umlaut checks that text outside
    // ASCII survives the way to the wire.
    EXPECT_EQ(waitForTask(anthropic()->complete(token(), "sys \"q\"", "Zahnarzt übermorgen")), "claude says");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(last().path, "/v1/messages");
    EXPECT_EQ(last().header("x-api-key"), QByteArray("ant-test"));
    EXPECT_EQ(last().header("anthropic-version"), QByteArray("2023-06-01"));
    EXPECT_EQ(last().header("Content-Type"), QByteArray("application/json"));
    // The Anthropic form carries its key in x-api-key alone, with no bearer header beside it.
    EXPECT_FALSE(last().header("Authorization"));
    EXPECT_EQ(QString::fromUtf8(last().body),
              QString(R"({"model":"claude-test","max_tokens":4096,"system":"sys \"q\"","messages":)"
                      R"([{"role":"user","content":"Zahnarzt übermorgen"}]})"));
}

TEST_F(AiClientsTest, StatusesMapToFailureKinds)
{
    // One status and body with the kind expected from each form. The columns differ in a single
    // row: a 400 that speaks of the credit balance is a reached limit for Anthropic, whatever the
    // letter case, and a plain failed request for the other form. The same words under a 500
    // change nothing, so the text counts only together with the 400.
    const struct {
        int status;
        QByteArray body;
        Kind openAi;
        Kind anthropic;
    } cases[] = {
        {401, "{}", Kind::providerKeyRejected, Kind::providerKeyRejected},
        {403, "{}", Kind::providerKeyRejected, Kind::providerKeyRejected},
        {402, "{}", Kind::providerLimitReached, Kind::providerLimitReached},
        {429, "{}", Kind::providerLimitReached, Kind::providerLimitReached},
        {400, "{}", Kind::requestFailed, Kind::requestFailed},
        {400, R"({"error":{"message":"Your CREDIT BALANCE is too low"}})", Kind::requestFailed, Kind::providerLimitReached},
        {404, "not here", Kind::requestFailed, Kind::requestFailed},
        {500, "{}", Kind::requestFailed, Kind::requestFailed},
        {500, R"({"error":{"message":"credit balance"}})", Kind::requestFailed, Kind::requestFailed},
        {503, "{}", Kind::requestFailed, Kind::requestFailed},
        {201, R"({"choices":[]})", Kind::requestFailed, Kind::requestFailed},
    };
    for (const auto& c : cases) {
        // The server's list grows over the whole loop, so each round measures its own requests
        // against this count.
        const int before = server.requests().size();
        // The OpenAI-compatible form tries a 400 once more.
        server.enqueue(ScriptedReply::withStatus(c.status, c.body));
        // The repeat needs a reply of its own. With only one queued, the second attempt would find
        // the script empty and the round would not test the status.
        if (c.status == 400)
            server.enqueue(ScriptedReply::withStatus(c.status, c.body));
        EXPECT_EQ(failureOf(openAi()->complete(token(), "s", "u")), c.openAi) << c.status;
        EXPECT_EQ(server.requests().size() - before, c.status == 400 ? 2 : 1) << c.status;
        // One reply is enough even for a 400, because this form does not repeat the request.
        server.enqueue(ScriptedReply::withStatus(c.status, c.body));
        EXPECT_EQ(failureOf(anthropic()->complete(token(), "s", "u")), c.anthropic) << c.status;
        // The shared mapping sees only the number and not the body, so it has to agree with the
        // OpenAI-compatible column, including the 400 with the credit text.
        EXPECT_EQ(aiHttpErrorKind(c.status), c.openAi) << c.status;
    }
    // Nothing left over proves that each queued reply was asked for, among them the second ones
    // for the 400 rows.
    EXPECT_EQ(server.pendingReplies(), 0);
}

TEST_F(AiClientsTest, ABadRequestIsTriedOnceMoreWithoutTemperature)
{
    // The body names the temperature, but the rows with "{}" in the status test are repeated as
    // well: the 400 alone triggers the second attempt.
    server.enqueue(ScriptedReply::withStatus(400, R"({"error":"temperature unsupported"})"));
    server.enqueue(ScriptedReply::chat("second time"));
    EXPECT_EQ(waitForTask(openAi()->complete(token(), "s", "u")), "second time");
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[0].body.contains("\"temperature\":0.0"));
    // The repeat is the same request with only the temperature field gone; model, token limit and
    // messages stay as they were.
    EXPECT_EQ(server.requests()[1].body, QByteArray(R"({"model":"gpt-test","max_tokens":400,"messages":)"
                                                    R"([{"role":"system","content":"s"},{"role":"user","content":"u"}]})"));

    // Anything but 400 is not tried again.
    server.enqueue(ScriptedReply::withStatus(500));
    EXPECT_EQ(failureOf(openAi()->complete(token(), "s", "u")), Kind::requestFailed);
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.pendingReplies(), 0);
    // When the repeat fails too, its own status decides: 400 and then 401 ends as a rejected key,
    // not as a failed request.
    server.enqueue(ScriptedReply::withStatus(400));
    server.enqueue(ScriptedReply::withStatus(401));
    EXPECT_EQ(failureOf(openAi()->complete(token(), "s", "u")), Kind::providerKeyRejected);
    // Anthropic never retries.
    server.enqueue(ScriptedReply::withStatus(400));
    EXPECT_EQ(failureOf(anthropic()->complete(token(), "s", "u")), Kind::requestFailed);
    // The sum of the steps above: two for the repeated success, one for the 500, two for 400 and
    // 401, one for Anthropic.
    EXPECT_EQ(server.requests().size(), 6);
}

TEST_F(AiClientsTest, AnthropicAnswersAreReadStrictly)
{
    // A row without `text` expects requestFailed. In the first row "a" and "b" join to "ab" while
    // the "x" of the tool_use item is left out, because the item's type decides and not the
    // presence of a text field. A refusal fails although it carries readable text, and a single
    // entry that is no object spoils the whole answer.
    const struct {
        const char* what;
        QByteArray body;
        std::optional<QString> text;
    } cases[] = {
        {"text items joined", R"({"content":[{"type":"text","text":"a"},{"type":"tool_use","text":"x"},{"type":"text","text":"b"}]})",
         QString("ab")},
        {"an item without text adds nothing", R"({"content":[{"type":"text"},{"type":"text","text":"c"}]})", QString("c")},
        {"a refusal", R"({"content":[{"type":"text","text":"no"}],"stop_reason":"refusal"})", std::nullopt},
        {"no text items", R"({"content":[{"type":"thinking","thinking":"hm"},{"type":"image"}]})", std::nullopt},
        {"an item that is no object", R"({"content":[{"type":"text","text":"a"},"b"]})", std::nullopt},
        {"empty text", R"({"content":[{"type":"text","text":""}]})", std::nullopt},
        {"no content", R"({"stop_reason":"end_turn"})", std::nullopt},
        {"not JSON", "<html>oops</html>", std::nullopt},
        {"a JSON list", R"([{"type":"text","text":"a"}])", std::nullopt},
    };
    for (const auto& c : cases) {
        server.enqueue(ScriptedReply::withStatus(200, c.body));
        // Kept in a local so that the client lives until its task has been waited for.
        auto client = anthropic();
        if (c.text)
            EXPECT_EQ(waitForTask(client->complete(token(), "s", "u")), *c.text) << c.what;
        else
            EXPECT_EQ(failureOf(client->complete(token(), "s", "u")), Kind::requestFailed) << c.what;
    }
}

// A chat answer whose whole body is `size` bytes, and its content.
QByteArray sizedContent(qint64 size)
{
    // The JSON around the content takes 40 bytes; sizeof also counts the literal's closing zero,
    // hence the minus one. A size of 100 therefore gives 60 letters. `size` must be at least 40.
    // The letter 'a' needs no escaping, so one character of content is exactly one byte of body.
    return QByteArray(size - qint64(sizeof(R"({"choices":[{"message":{"content":""}}]})") - 1), 'a');
}
QByteArray sized(qint64 size)
{
    // The two literals must add up to the envelope measured in sizedContent(), 35 bytes before the
    // content and 5 after it. If one is changed without the other, the bodies miss the size limit
    // they are meant to hit.
    return R"({"choices":[{"message":{"content":")" + sizedContent(size) + R"("}}]})";
}

TEST_F(AiClientsTest, ChatAnswersAreReadStrictly)
{
    // Unlike the Anthropic form, an empty content is a valid answer here and comes back as an
    // empty text. The deeply nested row is well-formed JSON with a usable content, so only its 100
    // levels of lists can make it fail. The last two rows pin the size limit as inclusive:
    // kMaxAiReplyBytes is still read in full, one byte more is refused.
    const struct {
        const char* what;
        QByteArray body;
        std::optional<QString> text;
    } cases[] = {
        {"an empty content stays empty", R"({"choices":[{"message":{"content":""}}]})", QString("")},
        {"no choices", R"({"choices":[]})", std::nullopt},
        {"content not a text", R"({"choices":[{"message":{"content":null}}]})", std::nullopt},
        {"no message", R"({"choices":[{"text":"legacy"}]})", std::nullopt},
        {"a choice that is no object", R"({"choices":["x"]})", std::nullopt},
        {"a bare string", R"("hello")", std::nullopt},
        {"nested deeper than any reply",
         R"({"choices":[{"message":{"content":"x","extra":)" + QByteArray(100, '[') + QByteArray(100, ']') + "}}]}",
         std::nullopt},
        {"a reply of the largest size read", sized(kMaxAiReplyBytes), QString(sizedContent(kMaxAiReplyBytes))},
        {"a reply one byte larger", sized(kMaxAiReplyBytes + 1), std::nullopt},
    };
    for (const auto& c : cases) {
        server.enqueue(ScriptedReply::withStatus(200, c.body));
        if (c.text)
            EXPECT_EQ(waitForTask(openAi()->complete(token(), "s", "u")), *c.text) << c.what;
        else
            EXPECT_EQ(failureOf(openAi()->complete(token(), "s", "u")), Kind::requestFailed) << c.what;
    }
}

TEST_F(AiClientsTest, AnswersAreDecodedByTheirCharset)
{
    // In Latin-1 the "é" is the single byte 0xE9, which is not valid UTF-8 before a space. The
    // right text can only come out if the charset of the content type is followed.
    ScriptedReply latin1 = ScriptedReply::withStatus(200, QString(R"({"choices":[{"message":{"content":"café à 15h"}}]})").toLatin1());
    latin1.contentType = "application/json; charset=ISO-8859-1";
    server.enqueue(latin1);
    EXPECT_EQ(waitForTask(openAi()->complete(token(), "s", "u")), "café à 15h");
    server.enqueue(ScriptedReply::chat("ünïcode"));
    EXPECT_EQ(waitForTask(openAi()->complete(token(), "s", "u")), "ünïcode");
}

TEST_F(AiClientsTest, NoKeyFailsBeforeAnythingIsSent)
{
    // A missing key and an empty one have to behave alike, for chat and for transcription.
    for (const std::optional<QString>& key : {std::optional<QString>(), std::optional<QString>("")}) {
        EXPECT_EQ(failureOf(openAi(key)->complete(token(), "s", "u")), Kind::noApiKey);
        EXPECT_EQ(failureOf(anthropic(key)->complete(token(), "s", "u")), Kind::noApiKey);
        EXPECT_EQ(failureOf(openAi(key)->transcribe(recording(), token(), std::nullopt)), Kind::noApiKey);
    }
    // Counts connections rather than requests: the key is checked before a socket is even opened.
    EXPECT_EQ(server.connectionsAccepted(), 0);
}

TEST_F(AiClientsTest, ACancelledTokenSendsNothing)
{
    auto cancelled = token();
    cancelled->cancel();
    // Cancelling a second time must do no harm and leave the token cancelled.
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isCancelled());
    EXPECT_EQ(failureOf(openAi()->complete(cancelled, "s", "u")), Kind::cancelled);
    EXPECT_EQ(failureOf(anthropic()->complete(cancelled, "s", "u")), Kind::cancelled);
    EXPECT_EQ(failureOf(openAi()->transcribe(recording(), cancelled, QString("en"))), Kind::cancelled);
    // Lets the event loop run first, so that a request started by mistake could still reach the
    // server before the list is checked.
    testing::waitPastTimers(std::chrono::milliseconds(0));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AiClientsTest, CancellingDuringTheRequestAbortsIt)
{
    // Takes a function that starts the request, not a finished task, because the token has to
    // exist before the request does. An ASSERT in here leaves only the lambda; the test goes on
    // with the next call.
    const auto cancelDuring = [&](auto task, const char* what) {
        auto cancellation = token();
        const int before = server.requests().size();
        // The ten seconds only have to be longer than the cancelling takes; the test does not wait
        // for them.
        server.enqueue(ScriptedReply::chat("too late").delayed(10000));
        // A QCoro task starts running when it is created, so the request goes out before anything
        // waits for `running`.
        auto running = task(cancellation);
        // Cancelling earlier would only repeat the case of a token that is already cancelled. Once
        // the server has the request, the client is surely waiting for the answer.
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == before + 1; })) << what;
        cancellation->cancel();
        EXPECT_EQ(failureOf(std::move(running)), Kind::cancelled) << what;
        // The connection was dropped: the server never got to answer.
        EXPECT_TRUE(waitUntil([&] { return server.abandoned() == before + 1; })) << what;
    };
    cancelDuring([&](auto c) { return openAi()->complete(c, "s", "u"); }, "chat");
    cancelDuring([&](auto c) { return anthropic()->complete(c, "s", "u"); }, "messages");
    const QString path = recording();
    cancelDuring([&](auto c) { return openAi()->transcribe(path, c, std::nullopt); }, "transcription");
}

TEST_F(AiClientsTest, TheTimeOutAbortsTheRequest)
{
    // The first limit is for chat, the second for transcription. At 150 ms against a reply held
    // back for ten seconds, the limit has to strike first.
    const AiTimeouts shortLimits{std::chrono::milliseconds(150), std::chrono::milliseconds(150)};
    server.enqueue(ScriptedReply::chat("late").delayed(10000));
    EXPECT_EQ(failureOf(openAi(QString("k"), QString("w"), shortLimits)->complete(token(), "s", "u")), Kind::timedOut);
    server.enqueue(ScriptedReply::messages("late").delayed(10000));
    EXPECT_EQ(failureOf(anthropic(QString("k"), shortLimits)->complete(token(), "s", "u")), Kind::timedOut);
    server.enqueue(ScriptedReply::transcription("late").delayed(10000));
    EXPECT_EQ(failureOf(openAi(QString("k"), QString("w"), shortLimits)->transcribe(recording(), token(), std::nullopt)),
              Kind::timedOut);
    // Timing out must also drop the connection, once for each of the three requests. The server
    // notices this a little later, hence the waiting.
    EXPECT_TRUE(waitUntil([&] { return server.abandoned() == 3; }));

    // An answer within the limit is read, and the limit's timer ends with the request.
    server.enqueue(ScriptedReply::chat("in time").delayed(20));
    // The reply comes after 20 ms, well inside the 150 ms, so the short limit alone does not make
    // a request fail.
    EXPECT_EQ(waitForTask(openAi(QString("k"), QString("w"), shortLimits)->complete(token(), "s", "u")), "in time");
    // The limits the clients use unless told otherwise.
    EXPECT_EQ(AiTimeouts{}.chat, std::chrono::seconds(90));
    EXPECT_EQ(AiTimeouts{}.transcription, std::chrono::seconds(120));
}

TEST_F(AiClientsTest, ConnectionFailuresGiveNoConnection)
{
    // A connection dropped without an answer (the HTTP client may try again on a new one).
    const auto hangUps = [&] {
        // Hang-ups that the previous request did not use are dropped first, so each request starts
        // with exactly four. With too few, a repeat by the HTTP client would meet an empty script
        // instead of another dropped connection.
        server.clearScript();
        for (int i = 0; i < 4; ++i)
            server.enqueue(ScriptedReply{.hangUp = true});
    };
    hangUps();
    EXPECT_EQ(failureOf(openAi()->complete(token(), "s", "u")), Kind::noConnection);
    hangUps();
    EXPECT_EQ(failureOf(anthropic()->complete(token(), "s", "u")), Kind::noConnection);
    hangUps();
    EXPECT_EQ(failureOf(openAi()->transcribe(recording(), token(), std::nullopt)), Kind::noConnection);
    server.clearScript();

    QString closedBase;
    {
        // The server exists only inside this block. Its address outlives it, which leaves a port
        // where nobody listens, so connecting is refused at once.
        AiProviderServer gone;
        closedBase = gone.baseUrl();
    }
    OpenAiCompatibleClient refused(aiHttpClient(AiClientForm::openAiCompatible), closedBase, QString("k"), "m",
                                   QString("w"), {});
    EXPECT_EQ(failureOf(refused.complete(token(), "s", "u")), Kind::noConnection);
    EXPECT_EQ(failureOf(refused.transcribe(recording(), token(), std::nullopt)), Kind::noConnection);

    // A request the HTTP client cannot even make is a failed request, not a missing connection.
    OpenAiCompatibleClient unknownScheme(aiHttpClient(AiClientForm::openAiCompatible), "gopher://127.0.0.1/v1",
                                         QString("k"), "m", QString("w"), {});
    EXPECT_EQ(failureOf(unknownScheme.complete(token(), "s", "u")), Kind::requestFailed);
}

TEST_F(AiClientsTest, AnUntrustedCertificateGivesNoConnection)
{
    // The replies queued below would make both requests succeed if the certificate were accepted;
    // failureOf() would then give nullopt and the expectations would fail.
    AiProviderServer tls(AiProviderServer::Tls::untrusted);
    tls.enqueue(ScriptedReply::chat("should never be read"));
    tls.enqueue(ScriptedReply::messages("should never be read"));
    OpenAiCompatibleClient chat(aiHttpClient(AiClientForm::openAiCompatible), tls.baseUrl(), QString("k"), "m",
                                std::nullopt, {});
    AnthropicClient messages(aiHttpClient(AiClientForm::anthropic), tls.baseUrl(), QString("k"), "m");
    EXPECT_EQ(failureOf(chat.complete(token(), "s", "u")), Kind::noConnection);
    EXPECT_EQ(failureOf(messages.complete(token(), "s", "u")), Kind::noConnection);
    // The handshake was tried, and no request (with its key) got through.
    EXPECT_GE(tls.connectionsAccepted(), 1);
    EXPECT_TRUE(tls.requests().isEmpty());
}

TEST_F(AiClientsTest, TranscriptionIsAMultipartForm)
{
    // The length is given because the data starts with a zero byte and would otherwise end there.
    // The 27 bytes are 3 control bytes, "RIFF", a line break, the 15 characters of
    // "--boundary-like", another line break and 0xFF, so they cover binary data, line breaks and a
    // false delimiter.
    const QByteArray audio("\x00\x01\x02RIFF\r\n--boundary-like\r\n\xff", 27);
    server.enqueue(ScriptedReply::transcription("Zahnarzt am Freitag"));
    auto client = openAi(QString("sk-stt"), QString("whisper-large"), {}, {{"X-Title", "Orvanta"}});
    EXPECT_EQ(waitForTask(client->transcribe(recording(audio), token(), QString("de"))), "Zahnarzt am Freitag");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(last().path, "/v1/audio/transcriptions");
    EXPECT_EQ(last().header("Authorization"), QByteArray("Bearer sk-stt"));
    EXPECT_EQ(last().header("X-Title"), QByteArray("Orvanta"));
    // The boundary itself is chosen anew by the client, so only the text before it can be
    // compared.
    EXPECT_TRUE(last().header("Content-Type").value_or("").startsWith("multipart/form-data; boundary="));
    // The model and language fields are checked by position, the file by name. A field added to
    // the form changes this count.
    ASSERT_EQ(last().parts.size(), 3);
    EXPECT_EQ(last().parts[0].name, "model");
    EXPECT_EQ(last().parts[0].body, "whisper-large");
    EXPECT_EQ(last().parts[1].name, "language");
    EXPECT_EQ(last().parts[1].body, "de");
    const auto file = last().part("file");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileName, QByteArray("dictation-1.m4a"));
    EXPECT_EQ(file->contentType, "application/octet-stream");
    EXPECT_EQ(file->body, audio);

    // Without a language hint there is no language field; an empty transcript stays empty.
    server.enqueue(ScriptedReply::transcription(""));
    EXPECT_EQ(waitForTask(openAi()->transcribe(recording(), token(), std::nullopt)), "");
    EXPECT_FALSE(last().part("language"));
    EXPECT_TRUE(last().part("model"));

    // A quote in the recording's name cannot end the quoted file name.
    const QString quoted = dir.filePath(QStringLiteral("take \"2\".m4a"));
    QFile named(quoted);
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.write("x");
    // Closed explicitly because `named` stays in scope: the byte has to be on disk before the
    // client reads the file.
    named.close();
    server.enqueue(ScriptedReply::transcription("ok"));
    EXPECT_EQ(waitForTask(openAi()->transcribe(quoted, token(), std::nullopt)), "ok");
    ASSERT_TRUE(last().part("file"));
    // Each quote arrives as %22, so the name stays whole inside the quoted file name of the part
    // header.
    EXPECT_EQ(last().part("file")->fileName, QByteArray("take %222%22.m4a"));
}

TEST_F(AiClientsTest, TranscriptionFailures)
{
    // No speech model, or Anthropic: not supported, nothing sent.
    EXPECT_EQ(failureOf(openAi(QString("k"), QString(""))->transcribe(recording(), token(), std::nullopt)),
              Kind::sttNotSupported);
    // A missing speech model counts the same as the empty one above.
    EXPECT_EQ(failureOf(openAi(QString("k"), std::nullopt)->transcribe(recording(), token(), std::nullopt)),
              Kind::sttNotSupported);
    EXPECT_EQ(failureOf(anthropic()->transcribe(recording(), token(), std::nullopt)), Kind::sttNotSupported);
    // A recording that is not there is a failed request, not a missing connection.
    EXPECT_EQ(failureOf(openAi()->transcribe(dir.filePath("missing.m4a"), token(), std::nullopt)), Kind::requestFailed);
    // Covers the four calls above. For the missing recording it shows that the file is opened
    // before the client connects.
    EXPECT_EQ(server.connectionsAccepted(), 0);

    // The replies with status 200 show that success needs a JSON object with a "text" that is a
    // string; another field name, a number or plain text all fail.
    const struct {
        ScriptedReply reply;
        Kind kind;
    } cases[] = {
        {ScriptedReply::withStatus(401), Kind::providerKeyRejected},
        {ScriptedReply::withStatus(429), Kind::providerLimitReached},
        {ScriptedReply::withStatus(400), Kind::requestFailed},
        {ScriptedReply::withStatus(200, R"({"transcript":"x"})"), Kind::requestFailed},
        {ScriptedReply::withStatus(200, R"({"text":5})"), Kind::requestFailed},
        {ScriptedReply::withStatus(200, "not json"), Kind::requestFailed},
    };
    for (const auto& c : cases) {
        server.enqueue(c.reply);
        EXPECT_EQ(failureOf(openAi()->transcribe(recording(), token(), std::nullopt)), c.kind) << c.reply.body.constData();
    }
    // A 400 is not tried again for a transcription.
    EXPECT_EQ(server.requests().size(), int(std::size(cases)));
}

TEST_F(AiClientsTest, RedirectsAreNotFollowed)
{
    AiProviderServer elsewhere;
    // One redirect for each of the three requests below. A 307 asks for the same method and body
    // at the new address, so following it would hand the whole request to another server.
    for (int i = 0; i < 3; ++i) {
        ScriptedReply redirect = ScriptedReply::withStatus(307, "");
        redirect.headers = {{"Location", elsewhere.baseUrl("/v1/chat/completions").toUtf8()}};
        server.enqueue(redirect);
    }
    // The other server could answer all three forms, so a followed redirect would show up as a
    // success and not merely as another failure.
    elsewhere.enqueue(ScriptedReply::chat("followed"));
    elsewhere.enqueue(ScriptedReply::messages("followed"));
    elsewhere.enqueue(ScriptedReply::transcription("followed"));
    EXPECT_EQ(failureOf(openAi()->complete(token(), "s", "u")), Kind::requestFailed);
    EXPECT_EQ(failureOf(anthropic()->complete(token(), "s", "u")), Kind::requestFailed);
    EXPECT_EQ(failureOf(openAi()->transcribe(recording(), token(), std::nullopt)), Kind::requestFailed);
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(elsewhere.connectionsAccepted(), 0);
}

TEST_F(AiClientsTest, EndpointPathsAreAppendedAsTheyStand)
{
    server.enqueue(ScriptedReply::chat("ok"));
    OpenAiCompatibleClient slash(aiHttpClient(AiClientForm::openAiCompatible), server.baseUrl("/v1/"), QString("k"), "m",
                                 std::nullopt, {});
    EXPECT_EQ(waitForTask(slash.complete(token(), "s", "u")), "ok");
    // The base ends in a slash and the endpoint begins with one, and both are kept: "/v1/" and
    // "/chat/completions" give "/v1//chat/completions".
    EXPECT_EQ(last().path, "/v1//chat/completions");
    server.enqueue(ScriptedReply::messages("ok"));
    AnthropicClient root(aiHttpClient(AiClientForm::anthropic), server.baseUrl("/api"), QString("k"), "m");
    EXPECT_EQ(waitForTask(root.complete(token(), "s", "u")), "ok");
    // The client adds only "/messages", so a version such as "/v1" has to be part of the base URL.
    EXPECT_EQ(last().path, "/api/messages");
}

} // namespace
} // namespace orvanta
