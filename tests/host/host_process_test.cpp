// The real orvanta executable with a stand-in application library: the quit handshake through
// real signals, and the single-instance reopen over a private session bus and over the socket.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"

namespace {

using orvanta::testing::PrivateBus;
using orvanta::testing::waitUntil;

// An orvanta executable next to the stand-in application library, in a private home.
class Installation {
public:
    Installation()
    {
        QDir(dir_.path()).mkpath(QStringLiteral("home/config"));
        QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program_ = dir_.filePath(QStringLiteral("orvanta"));
        QFile::copy(QStringLiteral(ORVANTA_EXECUTABLE), program_);
        QFile::copy(QStringLiteral(WINDOW_TEST_APP), dir_.filePath(QStringLiteral("libApp.so")));
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment(const QString& busAddress) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("home/config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.filePath(QStringLiteral("home/cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
        // Without a bus the address points nowhere, so the socket serves.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   busAddress.isEmpty() ? QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("no-bus"))
                                        : busAddress);
        env.remove(QStringLiteral("ORVANTA_TEST_QUIT_AFTER_MS"));
        return env;
    }
    QString program() const { return program_; }
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString program_;
};

class Orvanta {
public:
    Orvanta(const Installation& installation, QProcessEnvironment env)
    {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(installation.program(), {});
        process_.waitForStarted(10000);
    }
    ~Orvanta()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // Waits for a line of the stand-in application that starts with `prefix`.
    bool waitForLine(const QString& prefix, int timeoutMs = 15000)
    {
        return waitUntil(
            [&] {
                collect();
                return std::any_of(lines_.begin(), lines_.end(),
                                   [&](const QString& line) { return line.startsWith(prefix); });
            },
            timeoutMs);
    }
    int count(const QString& prefix)
    {
        collect();
        return int(std::count_if(lines_.begin(), lines_.end(),
                                 [&](const QString& line) { return line.startsWith(prefix); }));
    }
    QString line(const QString& prefix)
    {
        collect();
        for (const QString& line : lines_)
            if (line.startsWith(prefix))
                return line;
        return {};
    }
    void signal(int number) { ::kill(pid_t(process_.processId()), number); }
    bool waitForExit(int timeoutMs = 15000)
    {
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }
    bool running() const { return process_.state() == QProcess::Running; }
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }
    QString output()
    {
        collect();
        return lines_.join(QLatin1Char('\n'));
    }

private:
    void collect()
    {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("orvanta-test: ")))
                lines_ << line.mid(14);
        }
    }
    QProcess process_;
    QStringList lines_;
};

QProcessEnvironment with(QProcessEnvironment env, const QString& key, const QString& value)
{
    env.insert(key, value);
    return env;
}

TEST(HostQuitHandshake, SigtermAnsweredCancelKeepsTheApplicationRunning)
{
    Installation installation;
    Orvanta app(installation,
                with(installation.environment({}), QStringLiteral("ORVANTA_TEST_CANCEL_QUIT"), QStringLiteral("1")));
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ready"))) << qPrintable(app.errors());
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForLine(QStringLiteral("quit cancelled"))) << qPrintable(app.errors());
    // Later quit requests are asked again, and the process stays. A signal that arrives while
    // the previous answer is still on its way joins that request, so it is repeated until asked.
    const auto askedAgainAfter = [&](int number, int expected) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            app.signal(number);
            if (waitUntil([&] { return app.count(QStringLiteral("quit cancelled")) >= expected; }, 500))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(askedAgainAfter(SIGINT, 2));
    ASSERT_TRUE(askedAgainAfter(SIGHUP, 3));
    // Asked a fourth time: the host handled the third answer and is still there to ask.
    ASSERT_TRUE(askedAgainAfter(SIGTERM, 4));
    EXPECT_TRUE(app.running());
}

TEST(HostQuitHandshake, SigtermWithoutObjectionEndsTheProcessCleanly)
{
    Installation installation;
    Orvanta app(installation, installation.environment({}));
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ready"))) << qPrintable(app.errors());
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit()) << qPrintable(app.errors());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(HostQuitHandshake, QuitWritesThePendingWindowFrame)
{
    Installation installation;
    {
        Orvanta app(installation, with(installation.environment({}), QStringLiteral("ORVANTA_TEST_GEOMETRY"),
                                       QStringLiteral("40,30,1000,700")));
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ready"))) << qPrintable(app.errors());
        app.signal(SIGTERM); // sooner than the 500 ms save delay: the save handler writes it
        ASSERT_TRUE(app.waitForExit()) << qPrintable(app.errors());
        EXPECT_EQ(app.exitCode(), 0);
    }
    QFile preferences(installation.path(QStringLiteral("home/config/orvanta/preferences.ini")));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    EXPECT_TRUE(preferences.readAll().contains("\\\"x\\\":40.0,\\\"y\\\":30.0,\\\"width\\\":1000.0"));

    Orvanta again(installation, installation.environment({}));
    ASSERT_TRUE(again.waitForLine(QStringLiteral("ready"))) << qPrintable(again.errors());
    EXPECT_EQ(again.line(QStringLiteral("ready")), QStringLiteral("ready 40,30,1000,700 maximized false hidden false"));
}

class SecondLaunch : public ::testing::TestWithParam<bool> {};

TEST_P(SecondLaunch, ReopensTheHiddenWindowOfTheFirstAndEnds)
{
    const bool overBus = GetParam();
    std::unique_ptr<PrivateBus> bus;
    if (overBus) {
        bus = std::make_unique<PrivateBus>();
        SKIP_UNLESS_BUS_STARTED(*bus);
    }
    const QString address = bus ? bus->address() : QString();
    Installation installation;
    Orvanta first(installation, with(installation.environment(address), QStringLiteral("ORVANTA_TEST_START_HIDDEN"),
                                     QStringLiteral("1")));
    ASSERT_TRUE(first.waitForLine(QStringLiteral("ready"))) << qPrintable(first.errors());
    EXPECT_TRUE(first.line(QStringLiteral("ready")).endsWith(QStringLiteral("hidden true")));

    // Launched from a desktop menu: the launcher's token reaches the first instance's window.
    QProcessEnvironment launched = installation.environment(address);
    launched.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("launcher-token-7"));
    Orvanta second(installation, launched);
    ASSERT_TRUE(second.waitForExit()) << qPrintable(second.errors());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.count(QStringLiteral("ready")), 0) << "the second launch started its own application";

    ASSERT_TRUE(first.waitForLine(QStringLiteral("reopen token launcher-token-7"))) << qPrintable(first.output());
    ASSERT_TRUE(first.waitForLine(QStringLiteral("visible true"))) << qPrintable(first.output());

    // With the window visible, a third launch changes nothing in the first. The first answered
    // the third before it ended, so a reopen message would already wait in its queue, ahead of
    // the quit that ends it now.
    Orvanta third(installation, installation.environment(address));
    ASSERT_TRUE(third.waitForExit());
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_TRUE(first.running());
    first.signal(SIGTERM);
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(first.count(QStringLiteral("reopen")), 1) << qPrintable(first.output());
}

TEST_P(SecondLaunch, WhenTheFirstHangsSaysSoInOneLineAndEnds)
{
    const bool overBus = GetParam();
    std::unique_ptr<PrivateBus> bus;
    if (overBus) {
        bus = std::make_unique<PrivateBus>();
        SKIP_UNLESS_BUS_STARTED(*bus);
    }
    const QString address = bus ? bus->address() : QString();
    Installation installation;
    Orvanta first(installation, installation.environment(address));
    ASSERT_TRUE(first.waitForLine(QStringLiteral("ready"))) << qPrintable(first.errors());
    first.signal(SIGSTOP); // hangs

    Orvanta second(installation, installation.environment(address));
    const bool ended = second.waitForExit(20000);
    first.signal(SIGCONT);
    ASSERT_TRUE(ended);
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_EQ(second.count(QStringLiteral("ready")), 0);
    const QString errors = second.errors();
    const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << qPrintable(errors);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("already running but did not answer"))) << qPrintable(lines[0]);
    EXPECT_TRUE(first.running());
}

INSTANTIATE_TEST_SUITE_P(Channels, SecondLaunch, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SessionBus" : "LocalSocket"; });

TEST(SingleInstanceSocket, ASocketLeftByACrashedInstanceDoesNotBlockTheNextLaunch)
{
    Installation installation;
    {
        Orvanta crashed(installation, installation.environment({}));
        ASSERT_TRUE(crashed.waitForLine(QStringLiteral("ready"))) << qPrintable(crashed.errors());
        crashed.signal(SIGKILL);
        ASSERT_TRUE(crashed.waitForExit());
    }
    ASSERT_TRUE(QFile::exists(installation.path(QStringLiteral("runtime/orvanta/instance.sock"))));
    Orvanta next(installation, installation.environment({}));
    ASSERT_TRUE(next.waitForLine(QStringLiteral("ready"))) << qPrintable(next.errors());
    EXPECT_TRUE(next.running());
}

// Another user's program listening where a launch might look for the running instance: in the
// shared temporary folder, when the session has no runtime folder, or in the instance's own folder
// left open to everyone before the first launch. The launch tells it nothing and opens its own
// window. Running a program as another user (nobody) takes root; elsewhere the in-process test of
// the socket stands in, with the instance told to expect another user.
class SquattedInstanceSocket : public ::testing::TestWithParam<bool> {};

TEST_P(SquattedInstanceSocket, AnotherUsersSocketHearsNothingAndTheLaunchOpensItsWindow)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "running a program as another user takes root and setpriv";
    const bool runtimeFolder = GetParam();
    Installation installation;
    // A folder every user may write to, as the shared temporary folder is.
    QTemporaryDir shared(QStringLiteral("/tmp/orvanta-shared-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    const QByteArray sharedPath = QFile::encodeName(shared.path());
    QProcessEnvironment env = installation.environment({});
    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("launcher-token-7"));
    QString squatted;
    if (runtimeFolder) {
        // The runtime folder others may pass through, with the instance's folder open to all.
        ASSERT_EQ(::chmod(sharedPath.constData(), 0711), 0);
        ASSERT_TRUE(QDir(shared.path()).mkdir(QStringLiteral("orvanta")));
        ASSERT_EQ(::chmod(QFile::encodeName(shared.filePath(QStringLiteral("orvanta"))).constData(), 0777), 0);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared.path());
        squatted = shared.filePath(QStringLiteral("orvanta/instance.sock"));
    } else {
        ASSERT_EQ(::chmod(sharedPath.constData(), 01777), 0);
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), shared.path());
        squatted = shared.filePath(QStringLiteral("orvanta-%1.sock").arg(::getuid()));
    }
    QProcess squatter;
    squatter.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                             QStringLiteral("--clear-groups"), QStringLiteral(SOCKET_SQUATTER), squatted});
    QByteArray heard;
    const auto collect = [&] {
        heard += squatter.readAllStandardOutput();
        return heard;
    };
    ASSERT_TRUE(waitUntil([&] { return collect().contains("listening\n"); }, 10000))
        << heard.constData() << squatter.readAllStandardError().constData();

    Orvanta app(installation, env);
    const bool ready = app.waitForLine(QStringLiteral("ready"));
    EXPECT_TRUE(ready) << qPrintable(app.errors());
    EXPECT_FALSE(collect().contains("heard")) << heard.constData();
    if (runtimeFolder) {
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(shared.filePath(QStringLiteral("orvanta"))).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    squatter.kill();
    squatter.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Folders, SquattedInstanceSocket, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "RuntimeFolder" : "NoRuntimeFolder"; });

TEST(HostWindowClose, WithoutATrayClosingMinimisesTheWindowAndTheProcessKeepsRunning)
{
    // No tray on this desktop (offscreen): a hidden window could not be found again, so closing
    // leaves it in the task bar, minimised.
    Installation installation;
    Orvanta app(installation,
                with(installation.environment({}), QStringLiteral("ORVANTA_TEST_CLOSE_AFTER_MS"), QStringLiteral("50")));
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ready"))) << qPrintable(app.errors());
    ASSERT_TRUE(app.waitForLine(QStringLiteral("minimized true"))) << qPrintable(app.output());
    EXPECT_EQ(app.count(QStringLiteral("visible false")), 0) << qPrintable(app.output());
    // A second launch afterwards finds it running and brings the window back.
    Orvanta second(installation, installation.environment({}));
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.count(QStringLiteral("ready")), 0);
    ASSERT_TRUE(app.waitForLine(QStringLiteral("minimized false"))) << qPrintable(app.output());
    EXPECT_TRUE(app.running());
}

} // namespace
