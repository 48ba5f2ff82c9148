// The desktop back-end against a notification server of the test's own on a private session
// bus: the exact Notify calls, actions only when the server advertises them, closing only our
// own notifications, and the server's ActionInvoked turned into responses.
#include "app/clock/time_zone_source.h"
#include "reminders/linux_notification_service.h"
#include "reminders/timed_notification_service.h"
#include "fake_notification_server.h"
#include "reminders_test_support.h"
#include "tests/app/category_log_capture.h"
#include "tests/support/fake_timers.h"
#include "tests/support/private_bus.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;
using testing::FakeNotificationServer;

// Builds the request that the tests in this file show or schedule. The payload number is the
// notification id minus 1000000, so id 1000040 yields "event:40:28500000". The back-end tests
// compare it as plain text, which is enough to tell whose notification came back. No fire time is
// set, so a test that schedules the request must fill in fireAt itself.
NotificationRequest reminder(NotificationId id, const QString& title, const QString& body)
{
    NotificationRequest r;
    r.id = id;
    r.title = title;
    r.body = body;
    r.payload = QStringLiteral("event:%1:28500000").arg(id - 1000000);
    r.actions.snooze = QStringLiteral("Snooze 10 min");
    return r;
}

LinuxNotificationService::TextsProvider texts()
{
    // The lambda captures nothing, so its coroutine does not depend on the lambda object still
    // being alive when it runs. The two texts come back in the expectations as the application
    // name and as the label of the default action.
    return []() -> QCoro::Task<LinuxNotificationTexts> {
        co_return LinuxNotificationTexts{QStringLiteral("Orvanta"), QStringLiteral("Open")};
    };
}

// Back-end and fake server talk over two connections to one private bus, so a test sees what
// really crosses it. SetUp builds the server without registering it. A test then calls startWith,
// registers the server by hand, or leaves the bus without one. Replies and signals arrive
// asynchronously, which is why the tests wait on tasks or poll with waitUntil before they check.
class LinuxServiceTest : public testing::PrivateBusTest {
protected:
    void SetUp() override
    {
        // The base class goes first because it provides the bus that the connections below are
        // made on.
        PrivateBusTest::SetUp();
        // A skip raised inside the base SetUp returns from that function alone. Without this check
        // the code below would go on and connect to a bus that may not be running.
        if (IsSkipped())
            return;
        serverBus = bus().connect(QStringLiteral("server"));
        appBus = bus().connect(QStringLiteral("app"));
        server = std::make_unique<FakeNotificationServer>(serverBus);
    }

    // Starts the server (unless the test wants none) and the back-end.
    void startWith(const QStringList& capabilities)
    {
        // Set before the back-end starts, because showsButtons() right after the start already
        // reflects this list.
        server->capabilities = capabilities;
        ASSERT_TRUE(server->registerOnBus());
        // Created after the server has registered, so that the start finds it on the bus and can
        // learn its capabilities.
        service = std::make_unique<LinuxNotificationService>(appBus, texts());
        testing::PrivateBus::sync(appBus); // the signal matches are in place
        // Waiting for the start to finish lets a test check showsButtons() and show notifications
        // straight away.
        testing::waitForTask(service->start());
    }


    // QDBusConnection has no default constructor, so both members begin as placeholders that SetUp
    // overwrites. They are declared before the server and the service, and members are destroyed
    // in reverse order, so the connections outlive both.
    QDBusConnection serverBus{QString()};
    QDBusConnection appBus{QString()};
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<LinuxNotificationService> service;
    QList<NotificationResponse> received;
    // The activation token as it stood while the listener ran. Reading the environment after the
    // wait would not prove that the token was in place before the response was delivered.
    QByteArray tokenAtResponse;
};

TEST_F(LinuxServiceTest, NotifyCarriesTheAppTheIconTheTextsAndBothActionsWhenAdvertised)
{
    startWith({QStringLiteral("actions"), QStringLiteral("body")});
    EXPECT_TRUE(service->showsButtons());
    testing::waitForTask(service->show(reminder(1000040, QStringLiteral("Dentist"), QStringLiteral("In 10 minutes"))));
    ASSERT_EQ(server->notifies.size(), 1);
    // A reference into the server's list. The second show below appends to that list and may move
    // its elements, so this must not be used after that point.
    const testing::NotifyCall& call = server->notifies.front();
    EXPECT_EQ(call.appName, QStringLiteral("Orvanta"));
    // Zero asks the server for a new notification instead of replacing an existing one.
    EXPECT_EQ(call.replacesId, 0u);
    // The installed icon's name: the application id, also the desktop entry's Icon key.
    EXPECT_EQ(call.icon, QStringLiteral("org.orvanta.Orvanta"));
    EXPECT_EQ(call.summary, QStringLiteral("Dentist"));
    EXPECT_EQ(call.body, QStringLiteral("In 10 minutes"));
    // Notify takes its actions as one flat list of key and label in turn. "default" is the key for
    // activating the notification itself. Its label comes from texts(), while the snooze label
    // comes from the request.
    EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("snooze"),
                                         QStringLiteral("Snooze 10 min")}));
    EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.orvanta.Orvanta"));
    // In the notification protocol -1 leaves the display time to the server.
    EXPECT_EQ(call.timeout, -1);
    // The delivered list carries the application's own id and payload, not the id that the server
    // handed out.
    EXPECT_EQ(service->delivered(),
              (QList<DeliveredNotification>{DeliveredNotification{1000040, QStringLiteral("event:40:28500000")}}));

    // Showing the same id again replaces the server's notification instead of adding one.
    testing::waitForTask(service->show(reminder(1000040, QStringLiteral("Dentist"), QStringLiteral("Now"))));
    ASSERT_EQ(server->notifies.size(), 2);
    // The fake server gave the first notification the id 100, and the back-end must have kept that
    // number under 1000040 to send it back here.
    EXPECT_EQ(server->notifies[1].replacesId, 100u);
    EXPECT_EQ(service->delivered().size(), 1);
}

TEST_F(LinuxServiceTest, WithoutTheActionsCapabilityNoButtonsAndMarkupServersGetEscapedBodies)
{
    startWith({QStringLiteral("body"), QStringLiteral("body-markup")});
    EXPECT_FALSE(service->showsButtons());
    testing::waitForTask(
        service->show(reminder(1000060, QStringLiteral("R&D <sync>"), QStringLiteral("at 10:00 · Room <b>4</b> & co"))));
    ASSERT_EQ(server->notifies.size(), 1);
    // The request still carries a snooze label, but without the capability the list stays empty,
    // and not even the default action is sent.
    EXPECT_TRUE(server->notifies.front().actions.isEmpty());
    EXPECT_EQ(server->notifies.front().summary, QStringLiteral("R&D <sync>")); // the summary is never markup
    // Escaping must take the ampersand first or do all characters in one pass. Otherwise the
    // "&lt;" made from "<" would be escaped a second time into "&amp;lt;".
    EXPECT_EQ(server->notifies.front().body, QStringLiteral("at 10:00 · Room &lt;b&gt;4&lt;/b&gt; &amp; co"));
}

TEST_F(LinuxServiceTest, CloseNotificationOnlyForOurOwnAndNotAfterTheServerClosedIt)
{
    // The two notifications shown next get the server ids 100 and 101, which the checks below rely
    // on.
    startWith({QStringLiteral("actions")});
    testing::waitForTask(service->show(reminder(1000020, QStringLiteral("A"), QString())));
    testing::waitForTask(service->show(reminder(1000040, QStringLiteral("B"), QString())));
    testing::waitForTask(service->remove(1000099)); // never shown here
    testing::waitForTask(service->remove(1000020));
    // One close for three shown or removed ids: 1000020 maps to server id 100, while the unknown
    // 1000099 produced no call at all.
    EXPECT_EQ(server->closes, QList<uint>{100});
    EXPECT_EQ(service->delivered().size(), 1);

    // The user dismissed B on the desktop: it is no longer ours to close.
    server->closed(101, 2);
    // The closed signal crosses the bus asynchronously, so the removal below has to wait until the
    // back-end has dropped the notification. Otherwise it could still send a close for 101.
    ASSERT_TRUE(testing::waitUntil([&] { return service->delivered().isEmpty(); }));
    testing::waitForTask(service->remove(1000040));
    EXPECT_EQ(server->closes, QList<uint>{100});
    // Counting the raw calls as well confirms that the second removal sent nothing to the server.
    EXPECT_EQ(server->calls.count(QStringLiteral("CloseNotification")), 1);
}

TEST_F(LinuxServiceTest, ActionsOfOurNotificationsFromTheServerBecomeResponses)
{
    startWith({QStringLiteral("actions")});
    // Attached before any signal is sent, so that a wrongly accepted one would be recorded too.
    service->responses().listen([this](const NotificationResponse& r) { received << r; });
    testing::waitForTask(service->show(reminder(1000020, QStringLiteral("A"), QString())));

    // Another program on the bus imitates the server, and the server reports a notification of
    // another application: neither is a response of ours.
    QDBusConnection stranger = bus().connect(QStringLiteral("stranger"));
    // Signal name and id are exactly those of our own notification. The sender is the one thing
    // that differs, so this shows that the back-end checks who sent the signal.
    FakeNotificationServer::emitSignal(stranger, QStringLiteral("ActionInvoked"), {uint(100), QStringLiteral("snooze")});
    // Pushes the stranger's signal through the bus before the server sends its own. If it were
    // accepted, it would show up as an additional response.
    testing::PrivateBus::sync(stranger);
    // Id 7 was not handed out for a notification of this back-end, so there is no payload to
    // answer with.
    server->invokeAction(7, QStringLiteral("snooze"));
    server->invokeAction(100, QStringLiteral("snooze"));
    server->invokeAction(100, QStringLiteral("default"));
    server->invokeAction(100, QStringLiteral("other"));
    // Waits for three or more instead of exactly three, so that a surplus response ends the wait
    // and then fails in the comparison below.
    ASSERT_TRUE(testing::waitUntil([&] { return received.size() >= 3; }));
    testing::PrivateBus::sync(serverBus);
    const QString payload = QStringLiteral("event:20:28500000");
    // The "default" key becomes a response without an action, and other keys pass through
    // unchanged, even one the request did not offer. Three responses for id 100 also show that an
    // action does not make the back-end forget the notification.
    EXPECT_EQ(received, (QList<NotificationResponse>{{QStringLiteral("snooze"), payload},
                                                      {std::nullopt, payload},
                                                      {QStringLiteral("other"), payload}}));
}

TEST_F(LinuxServiceTest, TheServersActivationTokenOfOurNotificationIsHandedToTheWindow)
{
    startWith({QStringLiteral("actions")});
    service->responses().listen([this](const NotificationResponse& r) {
        received << r;
        tokenAtResponse = qgetenv("XDG_ACTIVATION_TOKEN");
    });
    testing::waitForTask(service->show(reminder(1000020, QStringLiteral("A"), QString())));
    // The test process may have inherited a token from the desktop it runs on, which would spoil
    // the check for an empty value.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    server->activationToken(7, QStringLiteral("someone-elses")); // not ours
    // A space and a line break make this token unacceptable. The action that follows must still
    // produce a response, just without a token.
    server->activationToken(100, QStringLiteral("bad token\n"));
    server->invokeAction(100, QStringLiteral("default"));
    // D-Bus keeps the order of messages from one sender, so once this response has arrived both
    // token signals have been handled before it.
    ASSERT_TRUE(testing::waitUntil([&] { return received.size() == 1; }));
    EXPECT_TRUE(tokenAtResponse.isEmpty());
    // Sent before the action, since the listener has to find the token in the environment when the
    // response reaches it.
    server->activationToken(100, QStringLiteral("gnome-shell/Orvanta/1234-5-host_TIME42"));
    server->invokeAction(100, QStringLiteral("default"));
    ASSERT_TRUE(testing::waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(tokenAtResponse, QByteArray("gnome-shell/Orvanta/1234-5-host_TIME42"));
}

TEST_F(LinuxServiceTest, WithoutAServerTheStartLogsAndShowsFailThroughTheTimedService)
{
    // No server on the bus: the start says so and goes on without actions.
    testing::CategoryLogCapture log("orvanta.reminders");
    auto presenter = std::make_shared<LinuxNotificationService>(appBus, texts());
    testing::FakeTimers* timers = nullptr;
    auto timerFactory = std::make_shared<testing::FakeTimers>();
    timers = timerFactory.get();
    auto clock = std::make_shared<testing::FixedClock>(testing::dt(2024, 3, 6, 12));
    TimedNotificationService timed(presenter, clock, std::make_shared<SystemTimeZoneSource>(), timerFactory);
    testing::waitForTask(timed.ensureStarted());
    EXPECT_FALSE(timed.showsButtons());
    // The failed show comes back as false through the timed service instead of as an exception.
    EXPECT_FALSE(testing::waitForTask(timed.showNow(reminder(70000000, QStringLiteral("Test"), QString()))));
    // The bus answers with its own error: the name is unknown, or (where a notification daemon is
    // installed for D-Bus activation) the daemon could not start without a display.
    const QStringList lines = log.taken();
    ASSERT_EQ(lines.size(), 2);
    // Takes the text after the last ": " in the line, which is the bus error's name. That name
    // differs between machines, so it is read from the first line and then expected in both.
    const QString error = lines[0].section(QStringLiteral(": "), -1);
    EXPECT_TRUE(error.startsWith(QStringLiteral("org.freedesktop.DBus.Error."))) << error.toStdString();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("avisos: o servidor de notificações não respondeu: ") + error,
                                  QStringLiteral("avisos: falha ao mostrar 70000000: ") + error}));
    EXPECT_TRUE(timed.responses().hasListeners() == false);
    // An immediate show arms no timer, and a failed one leaves none behind for a retry.
    EXPECT_EQ(timers->armedCount(), 0u);
}

TEST_F(LinuxServiceTest, AScheduledReminderReachesTheServerWhenItsTimerFires)
{
    // startWith is not used here because it would put a second back-end on the same connection.
    // The timed service needs a presenter that it shares with the test.
    server->capabilities = {QStringLiteral("actions")};
    ASSERT_TRUE(server->registerOnBus());
    auto presenter = std::make_shared<LinuxNotificationService>(appBus, texts());
    auto timers = std::make_shared<testing::FakeTimers>();
    auto clock = std::make_shared<testing::FixedClock>(testing::dt(2024, 3, 6, 12));
    TimedNotificationService timed(presenter, clock, std::make_shared<SystemTimeZoneSource>(), timers);
    testing::waitForTask(timed.ensureStarted());
    NotificationRequest r = reminder(1000020, QStringLiteral("Standup"), QStringLiteral("In 10 minutes"));
    // Five minutes after the fixed clock, so scheduling must arm a timer and show nothing yet.
    r.fireAt = testing::dt(2024, 3, 6, 12, 5);
    testing::waitForTask(timed.schedule(r));
    EXPECT_TRUE(server->notifies.isEmpty());
    ASSERT_EQ(timers->live().size(), 1u);
    // The fake clock and the fake timers are independent, so the clock is moved to the fire time
    // by hand before the timer goes off.
    clock->current = *r.fireAt;
    timers->fire(timers->live().front()->delay);
    // Shown once the server's answer is back.
    ASSERT_TRUE(testing::waitUntil([&] { return presenter->delivered().size() == 1; }));
    ASSERT_EQ(server->notifies.size(), 1);
    EXPECT_EQ(server->notifies.front().summary, QStringLiteral("Standup"));
    EXPECT_EQ(testing::waitForTask(timed.delivered()),
              (QList<DeliveredNotification>{DeliveredNotification{1000020, r.payload}}));
    // Cancelling it (the planner found its event gone) closes it on the desktop.
    testing::waitForTask(timed.cancel(1000020));
    // The timed service works with id 1000020, and the back-end translates that into the server's
    // id 100.
    EXPECT_EQ(server->closes, QList<uint>{100});
}

} // namespace
} // namespace orvanta
