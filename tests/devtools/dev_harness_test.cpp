// The harness's common machinery: the registry's names and errors, the guard's error text, the
// JSON-RPC transport over a real socket, the client's word parsing and the widget-tree walk.
#include "devtools/dev_client.h"
#include "devtools/dev_harness.h"
#include "devtools/dev_server.h"
#include "devtools/frame_clock.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvanta {

// A failure of the application's own kind, to see its type name in the guard's answer.
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace {

using testing::waitForTask;
using testing::waitUntil;

DevHandler answering(QJsonObject map)
{
    return [map](DevParams) -> QCoro::Task<DevAnswer> { co_return devJsonAnswer(map); };
}

DevHandler throwing()
{
    return [](DevParams) -> QCoro::Task<DevAnswer> {
        throw StateError("nothing is open");
        // Never reached, yet needed: the co_return makes the lambda a coroutine, so the exception
        // is stored in the task and surfaces when it is awaited. Without it the throw would come
        // out of the call itself, before there is a task.
        co_return devJsonAnswer({});
    };
}

TEST(DevHarnessAnswers, TheGuardAnswersAFailureWithItsTypeNameAndText)
{
    const DevAnswer failed = waitForTask(guardDevHandler(throwing())({}));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.code, devExtensionErrorCode);
    // StateError sits in the namespace orvanta, so the expected text also fixes that the type name
    // is given without its namespace.
    EXPECT_EQ(failed.detail, QStringLiteral("StateError: nothing is open"));

    const DevAnswer passed = waitForTask(guardDevHandler(answering({{QStringLiteral("a"), 1}}))({}));
    EXPECT_TRUE(passed.ok);
    EXPECT_EQ(passed.result.value(QStringLiteral("a")).toInt(), 1);

    const DevAnswer refused = devErrorAnswer(QStringLiteral("no panel"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, devExtensionErrorCode);
    EXPECT_EQ(refused.detail, QStringLiteral("no panel"));
}

TEST(DevHarnessRegistry, NamesBeginWithExtAndAreRegisteredOnce)
{
    DevExtensionRegistry registry;
    // The prefix is required, not added, by registerExtension(); registerNamed() adds it, so bench
    // below is stored as ext.orvanta.dev.bench.
    EXPECT_THROW(registry.registerExtension(QStringLiteral("orvanta.dev.window"), answering({})), std::invalid_argument);
    registry.registerExtension(QStringLiteral("ext.orvanta.dev.window"), answering({}));
    EXPECT_THROW(registry.registerExtension(QStringLiteral("ext.orvanta.dev.window"), answering({})),
                 std::invalid_argument);
    registry.registerNamed(QStringLiteral("bench"), answering({}));
    // names() comes back sorted: bench was registered after window and still stands first.
    EXPECT_EQ(registry.names(), (QStringList{QStringLiteral("ext.orvanta.dev.bench"), QStringLiteral("ext.orvanta.dev.window")}));
    EXPECT_THROW(registry.registerNamed(QStringLiteral("bench"), answering({})), std::invalid_argument);
}

TEST(DevHarnessRegistry, UnknownNamesAndUnguardedFailuresGetTheRegistrysOwnErrors)
{
    DevExtensionRegistry registry;
    // registerExtension() takes the handler as it is, while registerNamed() wraps it in the guard.
    // The same throwing handler therefore ends in the registry's devServerErrorCode under raw and
    // in devExtensionErrorCode under guarded.
    registry.registerExtension(QStringLiteral("ext.orvanta.dev.raw"), throwing());
    registry.registerNamed(QStringLiteral("guarded"), throwing());

    const DevAnswer unknown = waitForTask(registry.call(QStringLiteral("ext.orvanta.dev.nope"), {}));
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.code, devMethodNotFoundCode);

    const DevAnswer raw = waitForTask(registry.call(QStringLiteral("ext.orvanta.dev.raw"), {}));
    EXPECT_FALSE(raw.ok);
    EXPECT_EQ(raw.code, devServerErrorCode);
    EXPECT_TRUE(raw.detail.startsWith(QStringLiteral("StateError: "))) << raw.detail.toStdString();

    const DevAnswer guarded = waitForTask(registry.call(QStringLiteral("ext.orvanta.dev.guarded"), {}));
    EXPECT_EQ(guarded.code, devExtensionErrorCode);
    EXPECT_EQ(guarded.detail, QStringLiteral("StateError: nothing is open"));
}

TEST(DevHarnessClient, WordsBecomeTextParametersAndShortNamesGetThePrefix)
{
    // A word is cut at its first equals sign, so q=x=y gives q the text x=y. Spaces, slashes and
    // plus signs pass unchanged, and a word without an equals sign becomes a flag with the text
    // true.
    const QMap<QString, QString> params = devParamsFromWords(
        {QStringLiteral("name=a b/c"), QStringLiteral("path=File/New+event"), QStringLiteral("q=x=y"),
         QStringLiteral("wait=false"), QStringLiteral("verbose"), QStringLiteral("empty=")});
    EXPECT_EQ(params.value(QStringLiteral("name")), QStringLiteral("a b/c"));
    EXPECT_EQ(params.value(QStringLiteral("path")), QStringLiteral("File/New+event"));
    EXPECT_EQ(params.value(QStringLiteral("q")), QStringLiteral("x=y"));
    EXPECT_EQ(params.value(QStringLiteral("wait")), QStringLiteral("false"));
    EXPECT_EQ(params.value(QStringLiteral("verbose")), QStringLiteral("true"));
    // value() gives an empty text for a missing key too, so contains() is what proves that empty=
    // keeps its key.
    ASSERT_TRUE(params.contains(QStringLiteral("empty")));
    EXPECT_EQ(params.value(QStringLiteral("empty")), QString());

    EXPECT_EQ(devExtensionName(QStringLiteral("window")), QStringLiteral("ext.orvanta.dev.window"));
    EXPECT_EQ(devExtensionName(QStringLiteral("ext.other.thing")), QStringLiteral("ext.other.thing"));
}

TEST(DevHarnessClient, OnlyTheTextTrueTurnsAFlagOn)
{
    // The comparison is exact and case-sensitive, and a missing key counts as off. Together with
    // the word rule above, a bare word such as verbose turns its flag on.
    const DevParams params{{QStringLiteral("a"), QStringLiteral("true")},
                           {QStringLiteral("b"), QStringLiteral("TRUE")},
                           {QStringLiteral("c"), QStringLiteral("1")}};
    EXPECT_TRUE(devFlag(params, QStringLiteral("a")));
    EXPECT_FALSE(devFlag(params, QStringLiteral("b")));
    EXPECT_FALSE(devFlag(params, QStringLiteral("c")));
    EXPECT_FALSE(devFlag(params, QStringLiteral("missing")));
}

// A raw client on the socket: lines out, lines in, through the event loop.
class RawClient {
public:
    // Client and server share this thread, so the wait has to run the event loop; a blocking wait
    // would keep the server from accepting. ok stays false when the time runs out, and the tests
    // check it before they send.
    explicit RawClient(const QString& path)
    {
        socket.connectToServer(path);
        ok = waitUntil([this] { return socket.state() == QLocalSocket::ConnectedState; });
    }
    void send(const QByteArray& line)
    {
        socket.write(line + '\n');
        socket.flush();
    }
    // Takes one line and leaves later ones in the socket's buffer, so successive calls return
    // replies in order of arrival. On a time-out the result is an empty object, which makes the
    // value checks fail instead of hanging.
    QJsonObject next()
    {
        if (!waitUntil([this] { return socket.canReadLine(); }))
            return {};
        return QJsonDocument::fromJson(socket.readLine()).object();
    }
    QLocalSocket socket;
    bool ok = false;
};

class DevRpcServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders run and orvanta-dev do not exist yet, so listen() has to make them itself.
        socketPath = dir.filePath(QStringLiteral("run/orvanta-dev/harness.sock"));
        registry.registerExtension(QStringLiteral("ext.orvanta.dev.echo"), [](DevParams params) -> QCoro::Task<DevAnswer> {
            QJsonObject map;
            for (auto it = params.begin(); it != params.end(); ++it)
                map.insert(it.key(), it.value());
            co_return devJsonAnswer(map);
        });
        registry.registerExtension(QStringLiteral("ext.orvanta.dev.slow"), [](DevParams) -> QCoro::Task<DevAnswer> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
            co_return devJsonAnswer({{QStringLiteral("slow"), true}});
        });
        registry.registerNamed(QStringLiteral("fails"), throwing());
        ASSERT_TRUE(server.listen(socketPath)) << server.errorText().toStdString();
    }

    QTemporaryDir dir;
    QString socketPath;
    DevExtensionRegistry registry;
    DevRpcServer server{registry};
};

TEST_F(DevRpcServerTest, TheSocketsFolderIsOnlyTheUsers)
{
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(socketPath).absolutePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(server.socketPath(), socketPath);
}

// lstat() reports a link itself and not its target. The result holds the type bits with the
// permissions, so one comparison covers both; it is zero when the path cannot be read, which
// matches no type.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : mode_t(0);
}

// A socket path that names something other than a socket of the user's own, or lies in a folder
// that is not the user's own closed folder: refused, and nothing there is touched.
TEST_F(DevRpcServerTest, ASocketPathAtAnythingButTheUsersOwnSocketInTheUsersClosedFolderIsRefused)
{
    const QString folder = dir.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // mkdir() is subject to the umask, so the mode is set outright. The folder has to pass the
    // folder check, or the cases inside it would be refused for the wrong reason.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    QFile file(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(file.fileName(), folder + QStringLiteral("/link.sock")));
    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);

    struct Case {
        const char* name;
        QString path;
        uid_t owner;
    };
    // Each case has a single thing wrong. The first two lie in the closed folder, the third has
    // the right owner, and the last is refused for the owner alone, since its folder is closed and
    // its path is free.
    for (const Case& c : {Case{"a regular file", file.fileName(), ::geteuid()},
                          Case{"a link to a file", folder + QStringLiteral("/link.sock"), ::geteuid()},
                          Case{"a folder open to others", open + QStringLiteral("/harness.sock"), ::geteuid()},
                          Case{"another user's folder", folder + QStringLiteral("/harness.sock"), ::geteuid() + 1}}) {
        SCOPED_TRACE(c.name);
        DevRpcServer other(registry);
        other.setOwner(c.owner);
        EXPECT_FALSE(other.listen(c.path));
        EXPECT_FALSE(other.errorText().isEmpty());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
    // Content, type and mode are checked together: a refusal must not delete, replace or chmod
    // what it found, nor tighten the open folder.
    EXPECT_EQ(modeOf(file.fileName()), mode_t(S_IFREG | 0644));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/link.sock")).isSymLink());
    EXPECT_EQ(modeOf(folder), mode_t(S_IFDIR | 0700));
    EXPECT_EQ(modeOf(open), mode_t(S_IFDIR | 0777));
    EXPECT_FALSE(QFileInfo::exists(open + QStringLiteral("/harness.sock")));
    // The running server's socket is still there and answers.
    RawClient client(socketPath);
    EXPECT_TRUE(client.ok);
}

TEST_F(DevRpcServerTest, ASocketLeftByAHarnessThatEndedGivesItsPlace)
{
    const QString folder = dir.filePath(QStringLiteral("again"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    const QString path = folder + QStringLiteral("/harness.sock");
    // A harness that ended without removing its socket.
    const int ended = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    ASSERT_LT(std::size_t(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    ASSERT_EQ(::bind(ended, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(ended);
    ASSERT_TRUE(S_ISSOCK(modeOf(path)));
    DevRpcServer next(registry);
    ASSERT_TRUE(next.listen(path)) << next.errorText().toStdString();
    RawClient client(path);
    EXPECT_TRUE(client.ok);
}

TEST_F(DevRpcServerTest, ParametersArriveAsTextsAndTheAnswerCarriesTheRequestsId)
{
    RawClient client(socketPath);
    ASSERT_TRUE(client.ok);
    // The number 12 arrives as the text 12, true as true and 1.5 as 1.5, because handlers take a
    // map of texts. The id is a text here and must come back as one; toString() on a number would
    // give an empty text.
    client.send(R"({"jsonrpc":"2.0","id":"a7","method":"ext.orvanta.dev.echo","params":{"n":12,"f":true,"t":"x+y","d":1.5}})");
    const QJsonObject reply = client.next();
    EXPECT_EQ(reply.value(QStringLiteral("jsonrpc")).toString(), QStringLiteral("2.0"));
    EXPECT_EQ(reply.value(QStringLiteral("id")).toString(), QStringLiteral("a7"));
    const QJsonObject result = reply.value(QStringLiteral("result")).toObject();
    EXPECT_EQ(result.value(QStringLiteral("n")).toString(), QStringLiteral("12"));
    EXPECT_EQ(result.value(QStringLiteral("f")).toString(), QStringLiteral("true"));
    EXPECT_EQ(result.value(QStringLiteral("t")).toString(), QStringLiteral("x+y"));
    EXPECT_EQ(result.value(QStringLiteral("d")).toString(), QStringLiteral("1.5"));
}

TEST_F(DevRpcServerTest, RequestsInterleaveAndAreAnsweredAsTheyFinish)
{
    RawClient client(socketPath);
    ASSERT_TRUE(client.ok);
    // This one is sent first but sleeps for 300 ms, so the reply with id 2 overtakes it. Clients
    // must match replies by id and not by order. It also has no params, which is allowed.
    client.send(R"({"jsonrpc":"2.0","id":1,"method":"ext.orvanta.dev.slow"})");
    client.send(R"({"jsonrpc":"2.0","id":2,"method":"ext.orvanta.dev.echo","params":{}})");
    EXPECT_EQ(client.next().value(QStringLiteral("id")).toInt(), 2);
    const QJsonObject late = client.next();
    EXPECT_EQ(late.value(QStringLiteral("id")).toInt(), 1);
    EXPECT_TRUE(late.value(QStringLiteral("result")).toObject().value(QStringLiteral("slow")).toBool());
}

TEST_F(DevRpcServerTest, BadRequestsAndFailuresAnswerJsonRpcErrors)
{
    struct Case {
        QByteArray line;
        int code;
        QString messageStart;
    };
    // The cases go from the outer layer inwards: text that is no JSON, a wrong version, a method
    // that is no text, params that are a list, an unknown name and a handler that throws. An empty
    // messageStart leaves the message unchecked.
    const std::vector<Case> cases = {
        {"{not json", devParseErrorCode, QString()},
        {R"({"jsonrpc":"1.0","id":3,"method":"ext.orvanta.dev.echo"})", devInvalidRequestCode, QString()},
        {R"({"jsonrpc":"2.0","id":3,"method":7})", devInvalidRequestCode, QString()},
        {R"({"jsonrpc":"2.0","id":3,"method":"ext.orvanta.dev.echo","params":[1]})", devInvalidRequestCode, QString()},
        {R"({"jsonrpc":"2.0","id":3,"method":"ext.orvanta.dev.nothing"})", devMethodNotFoundCode, QString()},
        {R"({"jsonrpc":"2.0","id":3,"method":"ext.orvanta.dev.fails"})", devExtensionErrorCode,
         QStringLiteral("StateError: nothing is open")},
    };
    RawClient client(socketPath);
    ASSERT_TRUE(client.ok);
    for (const Case& c : cases) {
        client.send(c.line);
        // Waiting for the reply before the next line is sent ties it to its case, which the id
        // could not do: the broken line has none, and the rest share id 3.
        const QJsonObject reply = client.next();
        const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
        EXPECT_EQ(error.value(QStringLiteral("code")).toInt(), c.code) << c.line.constData();
        EXPECT_FALSE(reply.contains(QStringLiteral("result"))) << c.line.constData();
        if (!c.messageStart.isEmpty()) {
            EXPECT_EQ(error.value(QStringLiteral("message")).toString(), c.messageStart);
        }
    }
    // The connection stays usable after the errors.
    client.send(R"({"jsonrpc":"2.0","id":9,"method":"ext.orvanta.dev.echo","params":{"k":"v"}})");
    EXPECT_EQ(client.next().value(QStringLiteral("id")).toInt(), 9);
}

// The output folder: made closed to others, refused when it is not a folder of the user's own;
// once accepted, whatever the process writes is the user's alone.
TEST(DevHarnessOutputFolder, IsMadePrivateOrRefusedWhenNotTheUsersOwn)
{
    QTemporaryDir dir;
    // The umask belongs to the whole process, so it is saved here and put back at the end.
    // Starting from 022 matters: new files would get 0644, and the 0600 further down must come
    // from the call under test.
    const mode_t maskBefore = ::umask(022);
    QString error;
    const QString file = dir.filePath(QStringLiteral("a-file"));
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    EXPECT_FALSE(prepareDevOutputFolder(file, error, ::geteuid()));
    EXPECT_FALSE(error.isEmpty());
    const QString someoneElses = dir.filePath(QStringLiteral("theirs"));
    ASSERT_TRUE(QDir().mkdir(someoneElses));
    error.clear();
    EXPECT_FALSE(prepareDevOutputFolder(someoneElses, error, ::geteuid() + 1));
    EXPECT_TRUE(error.contains(QStringLiteral("another user"))) << error.toStdString();
    // umask() can be read only by setting it, so the same 022 is written again and the previous
    // value compared.
    EXPECT_EQ(::umask(022), mode_t(022)) << "nothing changed for a refused folder";

    const QString made = dir.filePath(QStringLiteral("out/dev"));
    ASSERT_TRUE(prepareDevOutputFolder(made, error, ::geteuid())) << error.toStdString();
    EXPECT_EQ(modeOf(made), mode_t(S_IFDIR | 0700));
    QFile log(made + QStringLiteral("/launcher.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    // A file asks for 0666 and a folder for 0777; that they end as 0600 and 0700 shows the
    // accepted folder switched the process to a mask of 077.
    EXPECT_EQ(modeOf(log.fileName()), mode_t(S_IFREG | 0600));
    ASSERT_TRUE(QDir().mkdir(made + QStringLiteral("/captures")));
    EXPECT_EQ(modeOf(made + QStringLiteral("/captures")), mode_t(S_IFDIR | 0700));
    ::umask(maskBefore);
}

TEST(DevHarnessConfigTest, PresentOnlyWithAnOutputFolder)
{
    qunsetenv("ORVANTA_DEV_OUTPUT_DIR");
    EXPECT_FALSE(DevHarnessConfig::fromEnvironment().has_value());
    QTemporaryDir dir;
    qputenv("ORVANTA_DEV_OUTPUT_DIR", QFile::encodeName(dir.path()));
    qunsetenv("ORVANTA_DEV_SOCKET");
    const std::optional<DevHarnessConfig> config = DevHarnessConfig::fromEnvironment();
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->outputDir, QDir(dir.path()).absolutePath());
    EXPECT_EQ(config->socketPath, qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/orvanta-dev/harness.sock"));
    qputenv("ORVANTA_DEV_SOCKET", "/tmp/elsewhere.sock");
    EXPECT_EQ(DevHarnessConfig::fromEnvironment()->socketPath, QStringLiteral("/tmp/elsewhere.sock"));
}

TEST(DevHarnessElements, TheWalkIsDepthFirstInChildOrder)
{
    QWidget root;
    root.setObjectName(QStringLiteral("root"));
    auto* a = new QWidget(&root);
    a->setObjectName(QStringLiteral("a"));
    auto* a1 = new QLabel(a);
    a1->setObjectName(QStringLiteral("a1"));
    auto* b = new QLabel(&root);
    b->setObjectName(QStringLiteral("b"));
    QStringList all;
    for (QWidget* w : collectDevElements(&root, [](QWidget*) { return true; }))
        all.append(w->objectName());
    // Walking level by level would give root, a, b, a1; here the child of a comes before its
    // sibling.
    EXPECT_EQ(all, (QStringList{QStringLiteral("root"), QStringLiteral("a"), QStringLiteral("a1"), QStringLiteral("b")}));
    // The filter chooses what is returned, not where the walk goes: a is no label, yet its child
    // a1 is found.
    const QList<QWidget*> labels = collectDevElements(&root, [](QWidget* w) { return qobject_cast<QLabel*>(w); });
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels.first(), a1);
    EXPECT_EQ(labels.last(), b);
    EXPECT_TRUE(collectDevElements(nullptr, [](QWidget*) { return true; }).isEmpty());
}

TEST(BenchmarkStats, PercentilesArePositionsRoundedUpInTheSortedValues)
{
    EXPECT_TRUE(benchmarkStats({}).isEmpty());
    const auto stats = [](const QList<qint64>& values) {
        const QJsonObject map = benchmarkStats(values);
        return QList<qint64>{map.value(QStringLiteral("n")).toInteger(), map.value(QStringLiteral("p50")).toInteger(),
                             map.value(QStringLiteral("p95")).toInteger(), map.value(QStringLiteral("max")).toInteger()};
    };
    // Positions count from one in the sorted values 1, 3, 5: half of 3 is 1.5, rounded up to
    // position 2, which is 3; 95 % of 3 is 2.85, position 3, which is 5.
    EXPECT_EQ(stats({5, 1, 3}), (QList<qint64>{3, 3, 5, 5}));
    EXPECT_EQ(stats({7}), (QList<qint64>{1, 7, 7, 7}));
    QList<qint64> twenty;
    for (qint64 v = 20; v >= 1; --v)
        twenty.append(v * 10); // 200, 190, ... 10
    // Position 10 of 20 is 100 and position 19 is 190. Here 95 % is a whole number, so an inexact
    // product rounded up to 20 would give 200.
    EXPECT_EQ(stats(twenty), (QList<qint64>{20, 100, 190, 200}));
    QList<qint64> hundred;
    for (qint64 v = 1; v <= 100; ++v)
        hundred.append(v);
    EXPECT_EQ(stats(hundred), (QList<qint64>{100, 50, 95, 100}));
    // With two values p50 is position 1, the lower value 2, and not the mean 3.
    EXPECT_EQ(stats({4, 2}), (QList<qint64>{2, 2, 4, 4}));
}

} // namespace
} // namespace orvanta
