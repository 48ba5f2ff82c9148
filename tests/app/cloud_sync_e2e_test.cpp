// Two running copies of the real program (the orvanta host with the application library built
// with its test doubles), each in a private home and signed in to the same account of one local
// cloud server that this test starts. What one saves reaches the other through the server's
// realtime "changed" announcement: a new event, its edit, its deletion, and the theme.
#include "sync/account/account_session.h"
#include "sync/account/file_session_store.h"
#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvanta {
namespace {

using Json = nlohmann::json;
using testing::LocalCloudServer;
using testing::waitForTask;
using testing::waitUntil;

constexpr char kPaintedLine[] = "orvanta: calendar painted";
// Generous: the test proves the path, the benchmark-free timing is only reported.
constexpr int kFollowLimitMs = 15000;

// One installed, running program with its own home.
class Instance {
public:
    Instance(const QString& name, LocalCloudServer& server) : name_(name), server_(server)
    {
        home_ = dir_.filePath(QStringLiteral("home"));
        runtime_ = dir_.filePath(QStringLiteral("run"));
        for (const QString& sub : {QStringLiteral("home/config"), QStringLiteral("home/data"), QStringLiteral("run"),
                                   QStringLiteral("bin")})
            QDir(dir_.path()).mkpath(sub);
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The host loads the application library that lies beside it.
        program_ = dir_.filePath(QStringLiteral("bin/orvanta"));
        QFile::copy(QStringLiteral(ORVANTA_EXECUTABLE), program_);
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::link(QStringLiteral(ORVANTA_E2E_APP), dir_.filePath(QStringLiteral("bin/libApp.so")));
    }

    ~Instance()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }

    // Signs `user` in at the server for this installation's device and leaves the session where
    // the program's session store reads it.
    void signIn(const QString& user)
    {
        const QString folder = home_ + QStringLiteral("/data/orvanta/test-doubles");
        QDir().mkpath(folder);
        FileSessionStore store(folder + QStringLiteral("/session.json"));
        deviceId_ = waitForTask(store.deviceId());
        const auto grant = server_.service().signIn(user, user + QStringLiteral("@example.org"), user, deviceId_);
        AccountSession session;
        session.accessToken = grant.accessToken;
        session.refreshToken = grant.refreshToken;
        session.accessExpiresAt = AccountSession::Instant(std::chrono::milliseconds(server_.clock().nowMs()))
            + std::chrono::seconds(grant.expiresInSeconds);
        session.user = AccountUser{user, user, user + QStringLiteral("@example.org")};
        session.provider = QStringLiteral("google");
        waitForTask(store.write(session));
        token_ = grant.accessToken;
    }

    // Starts the program and waits for its first painted calendar.
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home_);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home_ + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home_ + QStringLiteral("/state"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + runtime_ + QStringLiteral("/no-bus"));
        env.insert(QStringLiteral("ORVANTA_TEST_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("ORVANTA_TEST_CLOUD_URL"), server_.baseUrl().toString());
        env.insert(QStringLiteral("ORVANTA_TEST_CONTROL_SOCKET"), controlPath());
        env.remove(QStringLiteral("ORVANTA_TEST_QUIT_AFTER_MS"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(program_, {});
        if (!process_.waitForStarted(10000))
            return false;
        return waitUntil(
            [&] {
                output_ += process_.readAllStandardOutput();
                return output_.contains(kPaintedLine) || process_.state() == QProcess::NotRunning;
            },
            60000) && output_.contains(kPaintedLine);
    }

    // One request over the program's control socket; {"ok": false, "error"} when it fails.
    Json call(const Json& request)
    {
        QLocalSocket socket;
        socket.connectToServer(controlPath());
        if (!socket.waitForConnected(5000))
            return Json{{"ok", false}, {"error", "no control socket"}};
        socket.write(QByteArray::fromStdString(request.dump()) + '\n');
        socket.flush();
        if (!waitUntil([&] { return socket.canReadLine(); }, 10000))
            return Json{{"ok", false}, {"error", "no answer"}};
        return Json::parse(socket.readLine().toStdString(), nullptr, false);
    }

    // Title by uid of the live events.
    std::map<std::string, std::string> events()
    {
        std::map<std::string, std::string> byUid;
        const Json answer = call({{"op", "events"}});
        if (answer.value("ok", false))
            for (const Json& event : answer["events"])
                byUid[event["uid"].get<std::string>()] = event["title"].get<std::string>();
        return byUid;
    }
    std::string status() { return call({{"op", "status"}}).value("status", std::string()); }
    std::string theme() { return call({{"op", "theme"}}).value("mode", std::string()); }

    const QString& token() const { return token_; }
    QString diagnostics()
    {
        output_ += process_.readAllStandardOutput();
        return name_ + QStringLiteral(": ") + QString::fromStdString(status()) + QStringLiteral("\n") +
               QString::fromUtf8(output_.right(2000)) + QString::fromUtf8(process_.readAllStandardError().right(4000));
    }

private:
    QString controlPath() const { return runtime_ + QStringLiteral("/control"); }

    QString name_;
    LocalCloudServer& server_;
    QTemporaryDir dir_;
    QString home_;
    QString runtime_;
    QString program_;
    QString deviceId_;
    QString token_;
    QProcess process_;
    QByteArray output_;
};

class CloudSyncEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorString().toStdString(); }

    // Pulls that `instance` sent since `from` (its requests carry its token).
    int pullsBy(const Instance& instance, qsizetype from = 0) const
    {
        const auto requests = server.requestsTo(QStringLiteral("/v1/sync/orvanta/pull"));
        int count = 0;
        for (qsizetype i = 0; i < requests.size(); ++i)
            if (i >= from && requests[i].request.bearerToken() == instance.token())
                ++count;
        return count;
    }
    // Waits until `check` holds, reporting how long it took; -1 when it never did.
    qint64 followed(const std::function<bool()>& check)
    {
        QElapsedTimer timer;
        timer.start();
        if (!waitUntil(check, kFollowLimitMs))
            return -1;
        return timer.elapsed();
    }

    LocalCloudServer server;
};

TEST_F(CloudSyncEndToEnd, AnEventItsEditItsDeletionAndTheThemeFollowFromOneRunningProgramToTheOther)
{
    Instance a(QStringLiteral("a"), server);
    Instance b(QStringLiteral("b"), server);
    a.signIn(QStringLiteral("ana"));
    b.signIn(QStringLiteral("ana"));
    ASSERT_TRUE(a.start()) << a.diagnostics().toStdString();
    ASSERT_TRUE(b.start()) << b.diagnostics().toStdString();

    // Both sign in from their stored sessions, sync once and keep a realtime socket open.
    ASSERT_TRUE(waitUntil([&] { return server.openSocketCount(QStringLiteral("ana")) == 2; }, 30000))
        << a.diagnostics().toStdString() << b.diagnostics().toStdString();
    const auto idleAndUp = [](Instance& i) {
        const std::string s = i.status();
        return s.find("SyncState.idle") != std::string::npos && s.find("realtime=true") != std::string::npos;
    };
    ASSERT_TRUE(waitUntil([&] { return idleAndUp(a) && idleAndUp(b); }, 30000))
        << a.diagnostics().toStdString() << b.diagnostics().toStdString();

    // A new event in A appears in B, fetched by a pull that B's realtime announcement started.
    const QDate day = QDate::currentDate().addDays(1);
    const std::string start = day.toString(Qt::ISODate).toStdString() + "T12:30:00";
    const std::string end = day.toString(Qt::ISODate).toStdString() + "T13:30:00";
    const qsizetype pullsBefore = server.requestsTo(QStringLiteral("/v1/sync/orvanta/pull")).size();
    const Json created = a.call({{"op", "create"}, {"title", "Lunch with Rui"}, {"start", start}, {"end", end}});
    ASSERT_TRUE(created.value("ok", false)) << created.dump();
    const qint64 createdMs = followed([&] {
        const auto events = b.events();
        return std::any_of(events.begin(), events.end(), [](const auto& e) { return e.second == "Lunch with Rui"; });
    });
    ASSERT_GE(createdMs, 0) << b.diagnostics().toStdString();
    EXPECT_GE(pullsBy(b, pullsBefore), 1);
    const auto inA = a.events();
    ASSERT_EQ(inA.size(), 1u);
    const std::string uid = inA.begin()->first;
    EXPECT_EQ(b.events(), inA); // the same uid and title

    // The edit follows under the same uid.
    const Json edited = a.call({{"op", "update"}, {"id", created["id"]}, {"title", "Lunch with Rui and Eva"}});
    ASSERT_TRUE(edited.value("ok", false)) << edited.dump();
    const qint64 editedMs = followed([&] { return b.events()[uid] == "Lunch with Rui and Eva"; });
    ASSERT_GE(editedMs, 0) << b.diagnostics().toStdString();

    // And the deletion.
    ASSERT_TRUE(a.call({{"op", "delete"}, {"id", created["id"]}}).value("ok", false));
    const qint64 deletedMs = followed([&] { return b.events().empty(); });
    ASSERT_GE(deletedMs, 0) << b.diagnostics().toStdString();

    // A theme chosen in A becomes B's.
    ASSERT_NE(b.theme(), "dark");
    ASSERT_TRUE(a.call({{"op", "setTheme"}, {"mode", "dark"}}).value("ok", false));
    const qint64 themeMs = followed([&] { return b.theme() == "dark"; });
    ASSERT_GE(themeMs, 0) << b.diagnostics().toStdString();

    std::printf("followed after: create %lld ms, edit %lld ms, delete %lld ms, theme %lld ms\n",
                static_cast<long long>(createdMs), static_cast<long long>(editedMs),
                static_cast<long long>(deletedMs), static_cast<long long>(themeMs));
}

} // namespace
} // namespace orvanta
