// The small services of the start-up: client identity, computer name, folders, clipboard,
// the unsaved-edit guard, the time-zone preparation and the gate of the first frame.
#include "app/startup/app_folders.h"
#include "app/host/client_identity.h"
#include "app/host/clipboard_service.h"
#include "app/host/computer_name.h"
#include "app/clock/prepare_time_zone_use_case.h"
#include "app/startup/first_frame_gate.h"
#include "app/window/unsaved_edit_guard.h"

#include "category_log_capture.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Checks the small start-up helpers one at a time, calling each directly and giving it lambdas,
// temporary folders or a private D-Bus in place of the real surroundings. Asynchronous calls are
// driven to their end with QCoro::waitFor, so every test reads as a plain sequence. Where a
// failure should be logged, a log capture is created before the call and its lines are compared
// afterwards. The tests of time limits use real delays, and their margins between limit and wait
// keep the outcome clear.
TEST(ClientIdentity, DeviceNameFollowsTheCleaningRules)
{
    struct Case {
        const char* name;
        std::optional<QString> computer;
        QString host;
        QString expected;
    };
    // In UTF-16 units this is 85 long: 78 letters, one space, three for the accented letter and
    // three for xyz. A plain cut at 80 would keep the bare e and lose its two accents.
    const QString longName = QString(78, QLatin1Char('a')) + QStringLiteral(" e\u0301\u0301xyz");
    const Case cases[] = {
        {"computer name trimmed and folded", QStringLiteral("  Ana's \t  Laptop\n"), QStringLiteral("host"),
         QStringLiteral("Ana's Laptop")},
        {"white space beyond ASCII folded too", QStringLiteral("\u00A0Ana\u00A0\u00A0Mac\u3000 Book\u2003"),
         QStringLiteral("host"), QStringLiteral("Ana Mac Book")},
        {"absent computer name uses the host", std::nullopt, QStringLiteral("ana-work__pc.LOCAL"),
         QStringLiteral("ana work pc")},
        {"blank computer name uses the host", QStringLiteral("   "), QStringLiteral("  desk_01 "),
         QStringLiteral("desk 01")},
        {"host name with wide spaces", std::nullopt, QStringLiteral("ana\u2002\u2002pc.local"), QStringLiteral("ana pc")},
        {".local only removed at the end", std::nullopt, QStringLiteral("my.local.box"), QStringLiteral("my.local.box")},
        {"nothing usable", std::nullopt, QStringLiteral(" -_.local"), QStringLiteral("Linux")},
        {"nothing at all", QString(), QString(), QStringLiteral("Linux")},
        // 78 a's, a space, then "é" built of three code units: the cluster does not fit in 80,
        // so the cut falls before it and the trailing space goes.
        {"cut at whole grapheme clusters", longName, QString(), QString(78, QLatin1Char('a'))},
        {"exactly 80 kept", QString(80, QLatin1Char('b')), QString(), QString(80, QLatin1Char('b'))},
    };
    // All rows share this one check, so the streamed name is what tells which input failed.
    for (const Case& c : cases)
        EXPECT_EQ(deviceNameFrom(c.computer, c.host), c.expected) << c.name;
}

TEST(ClientIdentity, IdentifiesThisBuildAsLinux)
{
    // The computer name is usable here, so the host name "x" must not show up in the result.
    const ClientIdentity identity = makeClientIdentity(QStringLiteral("Studio"), QStringLiteral("x"));
    EXPECT_EQ(identity, (ClientIdentity{QStringLiteral("orvanta"), DevicePlatform::linux, QStringLiteral("0.1.0"),
                                        QStringLiteral("Studio")}));
    // enumText puts the type name and a dot before the value, while enumName gives the value
    // alone.
    EXPECT_EQ(enumText(identity.platform), QStringLiteral("DevicePlatform.linux"));
    EXPECT_EQ(enumName(DevicePlatform::macos), QStringLiteral("macos"));
}

TEST(ComputerName, UnreachableBusLogsOnceAndGivesAbsent)
{
    testing::ShellLogCapture log;
    // No socket exists at this path, so the connection comes back unconnected and the read fails
    // the same way on every machine, whatever its own bus offers.
    QDBusConnection bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orvanta-bus"),
                                                        QStringLiteral("orvanta-test-nowhere"));
    const std::optional<QString> name = QCoro::waitFor(readComputerName(bus));
    EXPECT_FALSE(name.has_value());
    EXPECT_EQ(log.taken(), QStringList{QStringLiteral("aparelho: falha ao ler o nome do computador: QDBusError")});
    // Qt keeps connections in a table by name. Dropping the entry lets a later connectToBus with
    // this name open a new connection instead of getting this dead one back.
    QDBusConnection::disconnectFromBus(QStringLiteral("orvanta-test-nowhere"));
    // The identity then falls back to the host name.
    EXPECT_EQ(makeClientIdentity(name, QStringLiteral("kitchen-pc")).deviceName, QStringLiteral("kitchen pc"));
}

// hostnamed's pretty name on a private bus.
class FakeHostname : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname READ prettyHostname)
public:
    // The value served over the bus. The test sets it before the object is registered, so no
    // client can read it half prepared.
    QString pretty;
    QString prettyHostname() const { return pretty; }
};

class PrivateBus : public testing::PrivateBusTest {
protected:
    // Shortens the fixture's call so that a test names only the role of a connection. Different
    // roles give service and client separate connections, as two programs would have.
    QDBusConnection connect(const QString& role) { return bus().connect(role); }
};

TEST_F(PrivateBus, ReadsThePrettyHostnameOfHostnamed)
{
    QDBusConnection service = connect(QStringLiteral("orvanta-test-service"));
    ASSERT_TRUE(service.isConnected());
    FakeHostname hostname;
    hostname.pretty = QStringLiteral("  Ana’s   Workstation ");
    // Without a flag that exports properties, the object would be on the bus but PrettyHostname
    // could not be read from it.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/hostname1"), &hostname,
                                       QDBusConnection::ExportAllProperties));
    // The name is claimed only after the object is in place, so a client that finds the service
    // also finds the object at its path.
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.hostname1")));

    testing::ShellLogCapture log;
    // The fake lives on this same thread and can answer only while events are processed. waitFor
    // runs an event loop during the read, which is what lets the reply come.
    const auto name = QCoro::waitFor(readComputerName(connect(QStringLiteral("orvanta-test-client"))));
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, QStringLiteral("  Ana’s   Workstation ")); // returned unchanged
    EXPECT_EQ(makeClientIdentity(name, QStringLiteral("host")).deviceName, QStringLiteral("Ana’s Workstation"));
    EXPECT_TRUE(log.taken().isEmpty());
}

TEST_F(PrivateBus, MissingHostnamedLogsOnceAndGivesAbsent)
{
    // The bus itself works this time and only the service is absent. The result and the log line
    // match those of an unreachable bus, so a caller has just one kind of absence to handle.
    testing::ShellLogCapture log;
    const auto name = QCoro::waitFor(readComputerName(connect(QStringLiteral("orvanta-test-client"))));
    EXPECT_FALSE(name.has_value());
    EXPECT_EQ(log.taken(), QStringList{QStringLiteral(
                               "aparelho: falha ao ler o nome do computador: QDBusError")});
}

TEST(AppFolders, CreatesMissingFoldersWithTheirParents)
{
    QTemporaryDir root;
    const QString support = root.filePath(QStringLiteral("a/b/Orvanta"));
    const QString temporary = root.filePath(QStringLiteral("tmp/x"));
    // Both lambdas hold references to the local strings, so the strings have to outlive this
    // object.
    AppFolders folders([&] { return support; }, [&] { return temporary; });
    EXPECT_EQ(folders.applicationSupport(), support);
    EXPECT_TRUE(QFileInfo(support).isDir());
    EXPECT_EQ(folders.temporary(), temporary);
    EXPECT_TRUE(QFileInfo(temporary).isDir());
    // Neither the group nor others may read the temporary folder; one such bit left set would make
    // the masked value non-zero.
    EXPECT_EQ(QFileInfo(temporary).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // By default the temporary folder is the application's own, not the shared /tmp.
    EXPECT_EQ(AppFolders().temporary(), qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/orvanta"));

    // A folder that cannot exist (a file is in the way) is an error, not a silent path.
    QFile blocker(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppFolders blocked([&] { return root.filePath(QStringLiteral("file/sub")); }, [] { return QString(); });
    EXPECT_THROW(blocked.applicationSupport(), std::runtime_error);
    // The second lambda gives no path at all, which has to throw as well.
    EXPECT_THROW(blocked.temporary(), std::runtime_error);
}

TEST(ClipboardService, FileDoubleWritesTheTextAndFailuresReachTheCaller)
{
    QTemporaryDir root;
    FileClipboardService clipboard(root.filePath(QStringLiteral("clipboard.txt")));
    clipboard.copyText(QStringLiteral("first"));
    // The second copy must replace the first, not add to it. The accented letter also shows that
    // the file is written as UTF-8.
    clipboard.copyText(QStringLiteral("Olá 2"));
    QFile file(clipboard.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("Olá 2"));

    // Unlike the folders above, missing parents are not created here, so the write fails and the
    // caller gets an exception.
    FileClipboardService broken(root.filePath(QStringLiteral("missing/dir/clipboard.txt")));
    EXPECT_THROW(broken.copyText(QStringLiteral("x")), std::runtime_error);
}

TEST(ClipboardService, SystemClipboardTakesTheText)
{
    SystemClipboardService clipboard;
    clipboard.copyText(QStringLiteral("copied"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied"));
}

TEST(UnsavedEditGuard, AsksTheRegisteredEditorAndOnlyItsOwnerReleasesIt)
{
    UnsavedEditGuard guard;
    // With no editor registered there is nothing to lose, so the answer is yes.
    EXPECT_TRUE(QCoro::waitFor(guard.confirmNoPendingEdits()));
    QCoro::waitFor(guard.closeEditor()); // nothing registered: nothing happens

    // Only the addresses of these two matter: they stand for two possible owners, and their values
    // are never read.
    int owner = 0;
    int other = 0;
    bool answer = false;
    int asked = 0;
    int closed = 0;
    guard.registerEditor(
        &owner,
        [&]() -> QCoro::Task<bool> {
            ++asked;
            co_return answer;
        },
        [&]() -> QCoro::Task<> {
            ++closed;
            co_return;
        });
    // The editor's answer is passed on unchanged, and it is asked again on every call: the next
    // call sees the changed value.
    EXPECT_FALSE(QCoro::waitFor(guard.confirmNoPendingEdits()));
    answer = true;
    EXPECT_TRUE(QCoro::waitFor(guard.confirmNoPendingEdits()));
    EXPECT_EQ(asked, 2);
    QCoro::waitFor(guard.closeEditor());
    EXPECT_EQ(closed, 1);

    // A release with an address that did not register is ignored, so one editor cannot remove
    // another's registration.
    guard.release(&other);
    EXPECT_TRUE(guard.hasEditor());
    answer = false;
    EXPECT_FALSE(QCoro::waitFor(guard.confirmNoPendingEdits()));
    guard.release(&owner);
    EXPECT_FALSE(guard.hasEditor());
    EXPECT_TRUE(QCoro::waitFor(guard.confirmNoPendingEdits()));
    // Two questions came before the foreign release and one after it. The last confirmation did
    // not reach the callback, because the owner had already released it.
    EXPECT_EQ(asked, 3);
}

TEST(PrepareTimeZoneUseCase, WaitsForThePreparationThenRequestsAReplan)
{
    testing::ShellLogCapture log;
    QStringList trace;
    PrepareTimeZoneUseCase prepare(
        [&]() -> QCoro::Task<> {
            // A real suspension is needed here: if the use case merely started the preparation
            // without awaiting it, "replan" would come first in the trace.
            co_await QCoro::sleepFor(20ms);
            trace << QStringLiteral("zone");
        },
        [&] { trace << QStringLiteral("replan"); });
    QCoro::waitFor(prepare());
    EXPECT_EQ(trace, (QStringList{QStringLiteral("zone"), QStringLiteral("replan")}));
    EXPECT_TRUE(log.taken().isEmpty());
}

TEST(PrepareTimeZoneUseCase, FailureOrTimeLimitIsLoggedAndTheReplanStillRequested)
{
    {
        testing::ShellLogCapture log;
        int replans = 0;
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is then kept in the task and comes out when that is awaited, not at the call.
        PrepareTimeZoneUseCase prepare([]() -> QCoro::Task<> { throw std::runtime_error("no zone database"); co_return; },
                                       [&] { ++replans; });
        QCoro::waitFor(prepare());
        EXPECT_EQ(replans, 1);
        EXPECT_EQ(log.taken(), QStringList{QStringLiteral("splash: falha ao preparar o fuso: no zone database")});
    }
    {
        testing::ShellLogCapture log;
        int replans = 0;
        bool finishedLate = false;
        PrepareTimeZoneUseCase prepare(
            [&]() -> QCoro::Task<> {
                // The limit of 50 ms ends the waiting, not this coroutine, which goes on and later
                // writes to a local of this block. The block therefore has to stay alive until
                // that write has happened.
                co_await QCoro::sleepFor(400ms);
                finishedLate = true;
            },
            [&] { ++replans; }, 50ms);
        QCoro::waitFor(prepare());
        EXPECT_EQ(replans, 1);
        EXPECT_FALSE(finishedLate);
        // This stops the test when the list is empty, since first() on the next line needs an
        // element.
        ASSERT_EQ(log.taken().size(), 1);
        EXPECT_TRUE(log.taken().first().startsWith(QStringLiteral("splash: falha ao preparar o fuso: ")));
        // The late end of the preparation changes nothing.
        EXPECT_TRUE(orvanta::testing::waitUntil([&] { return finishedLate; }, 2000));
        EXPECT_EQ(replans, 1);
        EXPECT_EQ(log.taken().size(), 1);
    }
}

TEST(PrepareTimeZoneUseCase, ADeferredReplanRequestGoesWhereItIsDeferredToAfterThePreparation)
{
    // With and without a successful preparation: the request is handed to the deferral, which
    // decides when it reaches the planner; the use case does not call it itself.
    for (const bool zoneFails : {false, true}) {
        SCOPED_TRACE(zoneFails ? "failing zone" : "zone prepared");
        testing::ShellLogCapture log;
        QStringList trace;
        PrepareTimeZoneUseCase prepare(
            [&]() -> QCoro::Task<> {
                trace << QStringLiteral("zone");
                if (zoneFails)
                    throw std::runtime_error("no zone database");
                co_return;
            },
            [&] { trace << QStringLiteral("replan"); });
        std::vector<std::function<void()>> deferred;
        // The deferral is set before the use case runs. It only stores the request, so anything
        // that reaches the planner early would show in the trace.
        prepare.deferReplan([&](std::function<void()> request) {
            trace << QStringLiteral("deferred");
            deferred.push_back(std::move(request));
        });
        QCoro::waitFor(prepare());
        EXPECT_EQ(trace, (QStringList{QStringLiteral("zone"), QStringLiteral("deferred")}));
        ASSERT_EQ(deferred.size(), 1u);
        deferred.front()();
        EXPECT_EQ(trace, (QStringList{QStringLiteral("zone"), QStringLiteral("deferred"), QStringLiteral("replan")}));
        // Deferring the request does not hide a failed preparation: that still logs its one line,
        // and a successful one logs none.
        EXPECT_EQ(log.taken().size(), zoneFails ? 1 : 0);
    }
}

TEST(FirstFrameGate, WorkWaitsForTheFirstFrameThenRunsInOrderAndLaterWorkRunsAtOnce)
{
    // Ten seconds is far longer than the test takes, so only open() can release the work.
    FirstFrameGate gate(10s);
    QStringList ran;
    gate.afterFirstFrame([&] { ran << QStringLiteral("replan"); });
    gate.afterFirstFrame([&] {
        ran << QStringLiteral("second");
        // Work handed in while the gate opens runs at once, after what came before it.
        gate.afterFirstFrame([&] { ran << QStringLiteral("from inside"); });
    });
    // Gives queued events a chance to run, so that work merely posted to the event loop would be
    // noticed here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(gate.isOpen());

    gate.open();
    EXPECT_TRUE(gate.isOpen());
    EXPECT_EQ(ran, (QStringList{QStringLiteral("replan"), QStringLiteral("second"), QStringLiteral("from inside")}));
    gate.afterFirstFrame([&] { ran << QStringLiteral("later"); });
    // No events are processed between the call and this check, so the work must have run inside
    // the call itself.
    EXPECT_EQ(ran.last(), QStringLiteral("later"));
    gate.open(); // a second frame runs nothing again
    EXPECT_EQ(ran.size(), 4);
}

TEST(FirstFrameGate, WithoutAFrameTheWorkRunsOnceTheLimitHasPassedSinceItWasHandedIn)
{
    FirstFrameGate gate(150ms);
    QCoro::waitFor(QCoro::sleepFor(300ms)); // the limit counts from the first work, not from creation
    QElapsedTimer waited;
    waited.start();
    int runs = 0;
    gate.afterFirstFrame([&] { ++runs; });
    // Were the limit counted from creation, 360 ms would have passed against 150 and the work
    // would already have run.
    QCoro::waitFor(QCoro::sleepFor(60ms));
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return runs == 1; }, 3000));
    // The bound is 10 ms below the limit because a timer may fire slightly early.
    EXPECT_GE(waited.elapsed(), 140);
    EXPECT_TRUE(gate.isOpen());
    gate.open(); // the frame that comes after all runs nothing again
    EXPECT_EQ(runs, 1);
}

TEST(FirstFrameGate, ClosingDropsTheWaitingWork)
{
    FirstFrameGate gate(100ms);
    int runs = 0;
    gate.afterFirstFrame([&] { ++runs; });
    gate.close();
    // Waits well past the 100 ms limit, so a timer that outlived close() would have run the work
    // by now.
    QCoro::waitFor(QCoro::sleepFor(250ms));
    gate.open();
    // Closing is final: neither a later open() nor newly handed-in work runs anything.
    gate.afterFirstFrame([&] { ++runs; });
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace orvanta

#include "startup_services_test.moc"
