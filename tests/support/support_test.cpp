// The test support itself: the isolated home of every test, the channel call helper, the
// private bus fixture and how a program that could not start its bus reports to ctest.
#include "engine/method_channel.h"
#include "tests/support/channel_call.h"
#include "tests/support/isolated_environment.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace orvanta::testing {
namespace {

// Asks the user database rather than HOME, which the test environment replaces, so it still gives
// the user's real folder; empty when the database has no entry for this user.
QString realHome()
{
    const passwd* user = ::getpwuid(::getuid());
    return user ? QString::fromLocal8Bit(user->pw_dir) : QString();
}

// Both paths are cleaned first, so "..", doubled slashes and a trailing slash do not matter. The
// added slash makes the match end at a folder boundary: /tmp/ab is not inside /tmp/a, and a folder
// is not inside itself. Symbolic links are not resolved.
bool isInside(const QString& path, const QString& folder)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

TEST(IsolatedEnvironment, EveryFolderATestWritesIsATemporaryOneOfItsOwn)
{
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_EQ(home, testHome());
    EXPECT_NE(QDir::cleanPath(home), QDir::cleanPath(realHome()));
    EXPECT_TRUE(isInside(home, QDir::tempPath())) << home.toStdString();
    for (const char* variable :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = qEnvironmentVariable(variable);
        EXPECT_TRUE(isInside(folder, home)) << variable << " = " << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << variable;
    }
    // Qt's permission flags hold one hexadecimal digit per class, so 0x0077 covers group (0x0070)
    // and others (0x0007). A folder with mode 0700 leaves zero here; one with 0750 would leave
    // 0x0050.
    EXPECT_EQ(QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).permissions() & 0x0077, 0)
        << "the runtime folder is the user's alone";
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::GenericConfigLocation,
                                QStandardPaths::CacheLocation, QStandardPaths::RuntimeLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        EXPECT_TRUE(isInside(path, home)) << path.toStdString();
    }
    // What a file dialog remembers goes to the program's temporary home, not the user's.
    const QString qtSettings = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    EXPECT_TRUE(isInside(qtSettings, QDir::tempPath())) << qtSettings.toStdString();
    EXPECT_FALSE(isInside(qtSettings, realHome())) << qtSettings.toStdString();
    // No test reaches the desktop session's bus by accident.
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
}

// The next two run in this order: what the first changes, the second finds put back.
QString firstHome;

TEST(IsolatedEnvironment, ATestMayChangeTheEnvironment)
{
    firstHome = testHome();
    // A file is left on purpose, so the next test also shows that a home that is not empty gets
    // removed.
    QFile file(firstHome + QStringLiteral("/left-behind"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    qputenv("ORVANTA_SUPPORT_TEST_VARIABLE", "set by a test");
    qputenv("HOME", "/nowhere");
    qunsetenv("XDG_CACHE_HOME");
}

TEST(IsolatedEnvironment, TheNextTestFindsItPutBackAndAHomeOfItsOwn)
{
    // Empty when a filter ran this test without the one before; the comparisons below would then
    // prove nothing.
    ASSERT_FALSE(firstHome.isEmpty()) << "run the whole program: this test follows the previous one";
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORVANTA_SUPPORT_TEST_VARIABLE"));
    EXPECT_EQ(qEnvironmentVariable("HOME"), testHome());
    EXPECT_NE(testHome(), firstHome);
    EXPECT_TRUE(isInside(qEnvironmentVariable("XDG_CACHE_HOME"), testHome()));
    EXPECT_FALSE(QFileInfo::exists(firstHome)) << "the previous test's home is removed";
}

TEST(TestSupport, FoldersAreTheConfiguredOnesWhateverTheEnvironmentSays)
{
    qputenv("ORVANTA_SOURCE_DIR", "/nonexistent");
    EXPECT_TRUE(QFileInfo::exists(sourceDir() + QStringLiteral("/tests/support/test_support.h")))
        << sourceDir().toStdString();
    EXPECT_TRUE(QFileInfo::exists(binaryDir() + QStringLiteral("/CMakeCache.txt"))) << binaryDir().toStdString();
}

TEST(CallAndWait, GivesTheAnswer)
{
    EngineMessenger engine;
    MethodChannel host(engine.host(), "echo");
    host.setMethodCallHandler([](const MethodCall& call, MethodResult result) { result.success(call.arguments); });
    // The handler sends its argument back, so 7 must return as a 64-bit 7. A channel without a
    // handler is answered with missingHandler, which differs from the error given on a time-out.
    EXPECT_EQ(callAndWait(engine.app(), "echo", "any", std::int64_t(7)), MethodResponse::success(std::int64_t(7)));
    EXPECT_EQ(callAndWait(engine.app(), "nobody", "any").kind, MethodResponse::Kind::missingHandler);
}

TEST(CallAndWait, NoAnswerFailsThisTestOnlyAndALateAnswerIsDropped)
{
    EngineMessenger engine;
    MethodChannel host(engine.host(), "slow");
    std::vector<MethodResult> held; // answered only after the caller gave up
    host.setMethodCallHandler([&](const MethodCall&, MethodResult result) { held.push_back(std::move(result)); });
    MethodResponse response;
    // The macro catches the failure that callAndWait reports and checks its text, so it does not
    // fail this test. The response is declared outside because it is checked after the macro.
    EXPECT_NONFATAL_FAILURE(response = callAndWait(engine.app(), "slow", "wait", {}, 50), "no answer to \"wait\"");
    EXPECT_EQ(response.kind, MethodResponse::Kind::error);
    EXPECT_EQ(response.error.code, noAnswerCode);
    ASSERT_EQ(held.size(), 1u);
    held.front().success(true);
    EXPECT_FALSE(waitUntil([] { return false; }, 20)); // the late answer arrives and goes nowhere
}

class PrivateBusFixture : public PrivateBusTest {};

TEST_F(PrivateBusFixture, CarriesCallsBetweenItsConnections)
{
    QDBusConnection service = bus().connect(QStringLiteral("service"));
    QDBusConnection client = bus().connect(QStringLiteral("client"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(client.isConnected());
    EXPECT_NE(service.name(), client.name());
    ASSERT_TRUE(service.registerService(QStringLiteral("org.orvanta.SupportTest")));
    // The owner that the daemon reports to the client is the service connection's unique name,
    // which shows that both connections talk to the same daemon.
    const auto owner = client.interface()->serviceOwner(QStringLiteral("org.orvanta.SupportTest"));
    ASSERT_TRUE(owner.isValid());
    EXPECT_EQ(owner.value(), service.baseService());
    EXPECT_TRUE(bus().address().startsWith(QStringLiteral("unix:")));
}

struct ProbeRun {
    // Stays -1 when the probe ran out of time or crashed, a value that a normal end cannot give on
    // this platform.
    int exitCode = -1;
    QString output;
};

// Runs the probe to its end with the chosen environment. The changes go into the child's
// environment alone, and the empty folder for PATH lives until this function returns, so it exists
// for the child's whole run.
ProbeRun runProbe(bool withDaemon, bool failing)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir emptyPath;
    if (!withDaemon)
        env.insert(QStringLiteral("PATH"), emptyPath.path()); // no dbus-daemon to be found
    if (failing)
        env.insert(QStringLiteral("ORVANTA_PROBE_FAIL"), QStringLiteral("1"));
    probe.setProcessEnvironment(env);
    // Test results and the skip note on stderr are read back as one text.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(SKIP_PROBE), {});
    ProbeRun run;
    // After 30 s the probe is killed and then waited for, so that no running process is left when
    // the QProcess is destroyed; the result keeps -1 and no output.
    if (!probe.waitForFinished(30000)) {
        probe.kill();
        probe.waitForFinished();
        return run;
    }
    run.exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    run.output = QString::fromUtf8(probe.readAll());
    return run;
}

TEST(SkipReporting, AProgramThatCannotStartItsBusIsSkippedUnlessATestFailed)
{
    const ProbeRun noDaemon = runProbe(false, false);
    EXPECT_EQ(noDaemon.exitCode, skippedExitCode) << noDaemon.output.toStdString();
    EXPECT_TRUE(noDaemon.output.contains(QStringLiteral("[  SKIPPED ] ProbeBus.ConnectsToItsBus")))
        << noDaemon.output.toStdString();
    EXPECT_TRUE(noDaemon.output.contains(QStringLiteral("[       OK ] Probe.PassesUnlessAskedToFail")));

    // A failed test outweighs the skip: RUN_ALL_TESTS gives 1, and programExitStatus passes a
    // non-zero status on although the bus is missing here too.
    const ProbeRun failing = runProbe(false, true);
    EXPECT_EQ(failing.exitCode, 1) << failing.output.toStdString();

    const ProbeRun withDaemon = runProbe(true, false);
    EXPECT_EQ(withDaemon.exitCode, 0) << withDaemon.output.toStdString();
}

} // namespace
} // namespace orvanta::testing
