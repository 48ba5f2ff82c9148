// The desktop back-end against a real notification server from the distribution (dunst) on a
// private X display and session bus: a reminder a minute ahead is shown, and pressing its
// "Snooze 10 min" in the server's own menu comes back as the snooze response. Skipped where
// dunst or Xvfb is missing.
#include "app/clock/time_zone_source.h"
#include "reminders/linux_notification_service.h"
#include "reminders/timed_notification_service.h"
#include "reminders_test_support.h"
#include "tests/support/fake_timers.h"
#include "tests/support/private_bus.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;

// Runs the app's notification back-end against live processes that each test starts for itself.
// SetUp brings them up in a fixed order, because each step needs an address from an earlier one:
// first the bus, then Xvfb, then dunst, which gets both through its environment. Inside the test,
// time is faked: the clock is moved and the pending timer fired by hand, so no real minute passes.
// The app side talks over appBus, while the checks ask dunst itself over a second connection, so
// what the app believes is compared with what the server holds.
class DesktopServerTest : public ::testing::Test {
protected:
    // GTEST_SKIP and a failed ASSERT return from here and the test body is then not run, but
    // TearDown still is. That is why TearDown looks at the state of each process before stopping
    // it.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            testing::markSkippedForMissingFacility(QStringLiteral("dunst and Xvfb"));
            GTEST_SKIP() << "no dunst or Xvfb";
        }
        bus = std::make_unique<testing::PrivateBus>();
        SKIP_UNLESS_BUS_STARTED(*bus);
        display_.setProgram(QStringLiteral("Xvfb"));
        // With -displayfd 1 the X server picks a free display number itself and writes it to its
        // standard output, so runs side by side do not fight over a fixed number.
        display_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("800x600x24")});
        display_.start();
        QByteArray number;
        if (display_.waitForStarted(5000)) {
            // The number can arrive in pieces, so reading goes on until the newline. The wait
            // returns false on a timeout or when the process ends, which also ends the loop; the 5
            // seconds count for each wait, not for all of them together.
            while (!number.contains('\n') && display_.waitForReadyRead(5000))
                number += display_.readAllStandardOutput();
        }
        // Still empty in both cases: Xvfb did not start, or it started and gave no number.
        if (number.trimmed().isEmpty()) {
            testing::markSkippedForMissingFacility(QStringLiteral("Xvfb"));
            GTEST_SKIP() << "no X server for the test";
        }
        // Only the copy handed to dunst is changed, the test process keeps its own environment. An
        // output of "99\n" becomes the display ":99".
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());

        // The server's menu program picks the snooze action from what the server offers.
        const QString picker = dir_.filePath(QStringLiteral("pick-snooze"));
        // dunst writes the menu entries to the program's standard input and takes the line it
        // prints as the choice. tee keeps a copy of the entries in menu.txt beside the script, and
        // grep prints the first line holding the label.
        writeFile(picker, "#!/bin/sh\ntee \"$(dirname \"$0\")/menu.txt\" | grep -m1 'Snooze 10 min'\n");
        // dunst runs the picker as a program, so the file needs the execute bit, which writing it
        // does not give.
        QFile::setPermissions(picker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString config = dir_.filePath(QStringLiteral("dunstrc"));
        // A timeout of 0 keeps a notification of normal urgency from expiring, so it is still
        // there when the menu is asked for.
        writeFile(config, QStringLiteral("[global]\n    dmenu = %1\n[urgency_normal]\n    timeout = 0\n")
                              .arg(picker)
                              .toUtf8());
        server_.setProcessEnvironment(environment_);
        server_.setProgram(QStringLiteral("dunst"));
        server_.setArguments({QStringLiteral("-config"), config});
        server_.start();
        ASSERT_TRUE(server_.waitForStarted(5000));
        appBus = bus->connect(QStringLiteral("app"));
        // A started process has not yet taken its name on the bus. Without this wait the app's
        // first calls could go out before there is a server to answer them.
        ASSERT_TRUE(testing::waitUntil(
            [&] { return appBus.interface()->isServiceRegistered(LinuxNotificationService::kServerName).value(); },
            10000))
            << "dunst did not take the notification server's name";
    }

    void TearDown() override
    {
        // The server goes before the display it is connected to. Each gets up to 3 seconds to end
        // after the request.
        for (QProcess* p : {&server_, &display_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                p->waitForFinished(3000);
            }
        }
    }

    static void writeFile(const QString& path, const QByteArray& text)
    {
        // The file closes at the end of the function, so the bytes are on disk before dunst reads
        // its configuration or runs the picker.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // dunst's own control interface, asked over a connection of the test's own (what its
    // `dunstctl` does, without needing the programs that script calls).
    QDBusMessage control(const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        // Connected at the first use and kept for the later calls.
        if (!controlBus_.isConnected())
            controlBus_ = bus->connect(QStringLiteral("control"));
        QDBusMessage call = QDBusMessage::createMethodCall(LinuxNotificationService::kServerName,
                                                           LinuxNotificationService::kServerPath, interface, method);
        call.setArguments(arguments);
        // Blocks for at most 5 seconds. A failure does not throw but comes back as a message of
        // another type, so callers check for ReplyMessage before they read the arguments.
        return controlBus_.call(call, QDBus::Block, 5000);
    }

    // The number of notifications the server has on the screen, or -1 when it does not answer.
    int displayedCount()
    {
        const QDBusMessage reply = control(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                           {kControlInterface, QStringLiteral("displayedLength")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return -1;
        bool ok = false;
        // Properties.Get wraps its value in a D-Bus variant, so it is unwrapped twice before the
        // conversion. A value that is no number gives -1, never a false 0.
        const int count = reply.arguments().front().value<QDBusVariant>().variant().toInt(&ok);
        return ok ? count : -1;
    }

    // The summaries of the notifications in the server's history, newest first.
    QStringList historySummaries()
    {
        const QDBusMessage reply = control(kControlInterface, QStringLiteral("NotificationListHistory"));
        QStringList summaries;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return summaries;
        QList<QVariantMap> entries;
        // Qt does not unpack a list of maps by itself; it arrives as a raw argument and is
        // streamed into the typed list here.
        reply.arguments().front().value<QDBusArgument>() >> entries;
        for (const QVariantMap& entry : entries)
            summaries << entry.value(QStringLiteral("summary")).toString();
        return summaries;
    }

    static inline const QString kControlInterface = QStringLiteral("org.dunstproject.cmd0");

    std::unique_ptr<testing::PrivateBus> bus;
    // QDBusConnection has no default constructor; the empty name gives an unconnected placeholder
    // until SetUp assigns the real connection.
    QDBusConnection appBus{QString()};

private:
    QDBusConnection controlBus_{QString()};
    QTemporaryDir dir_;
    QProcess display_;
    QProcess server_;
    QProcessEnvironment environment_;
};

TEST_F(DesktopServerTest, AReminderAMinuteAheadIsShownAndItsSnoozeButtonAnswers)
{
    auto presenter = std::make_shared<LinuxNotificationService>(appBus, []() -> QCoro::Task<LinuxNotificationTexts> {
        co_return LinuxNotificationTexts{QStringLiteral("Orvanta"), QStringLiteral("Open")};
    });
    auto timers = std::make_shared<testing::FakeTimers>();
    auto clock = std::make_shared<testing::FixedClock>(testing::dt(2024, 3, 6, 8, 49));
    TimedNotificationService service(presenter, clock, std::make_shared<SystemTimeZoneSource>(), timers);
    testing::waitForTask(service.ensureStarted());
    EXPECT_TRUE(service.showsButtons()) << "dunst offers actions";
    QList<NotificationResponse> responses;
    service.responses().listen([&](const NotificationResponse& r) { responses << r; });

    NotificationRequest request;
    request.id = 1000140;
    request.title = QStringLiteral("Standup");
    request.body = QStringLiteral("In 10 min · 09:00");
    request.payload = QStringLiteral("event:7:28495500");
    request.actions.snooze = QStringLiteral("Snooze 10 min");
    request.fireAt = testing::dt(2024, 3, 6, 8, 50);
    testing::waitForTask(service.schedule(request));
    // The clock stands at 08:49 and the reminder is due at 08:50, so scheduling alone must put
    // nothing on the screen.
    EXPECT_EQ(displayedCount(), 0);

    // Clock and timers are separate fakes: the clock is set to the due time first, so that code
    // run by the timer finds the reminder due.
    clock->current = *request.fireAt;
    ASSERT_TRUE(timers->fire(timers->live().front()->delay));
    ASSERT_TRUE(testing::waitUntil([&] { return presenter->delivered().size() == 1; }));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return displayedCount() == 1; }));

    // The server's context menu, answered by the picker with the snooze action.
    const QDBusMessage menu = control(kControlInterface, QStringLiteral("ContextMenuCall"));
    // The reply only answers the menu call. The choice comes back later as a signal to the app's
    // connection, hence the wait for a response below.
    EXPECT_EQ(menu.type(), QDBusMessage::ReplyMessage) << menu.errorMessage().toStdString();
    ASSERT_TRUE(testing::waitUntil([&] { return !responses.isEmpty(); }, 10000));
    EXPECT_EQ(responses.front(), (NotificationResponse{QStringLiteral("snooze"), request.payload}));

    // Taken off the screen, the reminder is in the server's history.
    testing::waitForTask(service.cancel(request.id));
    // Closing is seen from both sides: the server has moved the entry to its history, and the
    // presenter no longer counts it as delivered.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return historySummaries().contains(QStringLiteral("Standup")); }));
    EXPECT_TRUE(presenter->delivered().isEmpty());
}

} // namespace
} // namespace orvanta
