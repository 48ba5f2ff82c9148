// The desktop back-end against a real notification server from the distribution (dunst) on a
// private X display and session bus: a reminder a minute ahead is shown, and pressing its
// "Snooze 10 min" in the server's own menu comes back as the snooze response. Skipped where
// dunst or Xvfb is missing.
#include "app/time_zone_source.h"
#include "reminders/linux_notification_service.h"
#include "reminders/timed_notification_service.h"
#include "reminders_test_support.h"
#include "tests/support/fake_timers.h"
#include "tests/support/private_bus.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;

class DesktopServerTest : public ::testing::Test {
protected:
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
        display_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("800x600x24")});
        display_.start();
        QByteArray number;
        if (display_.waitForStarted(5000)) {
            while (!number.contains('\n') && display_.waitForReadyRead(5000))
                number += display_.readAllStandardOutput();
        }
        if (number.trimmed().isEmpty()) {
            testing::markSkippedForMissingFacility(QStringLiteral("Xvfb"));
            GTEST_SKIP() << "no X server for the test";
        }
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());

        // The server's menu program picks the snooze action from what the server offers.
        const QString picker = dir_.filePath(QStringLiteral("pick-snooze"));
        writeFile(picker, "#!/bin/sh\ntee \"$(dirname \"$0\")/menu.txt\" | grep -m1 'Snooze 10 min'\n");
        QFile::setPermissions(picker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString config = dir_.filePath(QStringLiteral("dunstrc"));
        writeFile(config, QStringLiteral("[global]\n    dmenu = %1\n[urgency_normal]\n    timeout = 0\n")
                              .arg(picker)
                              .toUtf8());
        server_.setProcessEnvironment(environment_);
        server_.setProgram(QStringLiteral("dunst"));
        server_.setArguments({QStringLiteral("-config"), config});
        server_.start();
        ASSERT_TRUE(server_.waitForStarted(5000));
        appBus = bus->connect(QStringLiteral("app"));
        ASSERT_TRUE(testing::waitUntil(
            [&] { return appBus.interface()->isServiceRegistered(LinuxNotificationService::kServerName).value(); },
            10000))
            << "dunst did not take the notification server's name";
    }

    void TearDown() override
    {
        for (QProcess* p : {&server_, &display_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                p->waitForFinished(3000);
            }
        }
    }

    static void writeFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Runs dunst's own control program against the test's server.
    QString dunstctl(const QStringList& arguments)
    {
        QProcess control;
        control.setProcessEnvironment(environment_);
        control.start(QStringLiteral("dunstctl"), arguments);
        control.waitForFinished(5000);
        return QString::fromUtf8(control.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<testing::PrivateBus> bus;
    QDBusConnection appBus{QString()};

private:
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
    EXPECT_EQ(dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("0"));

    clock->current = *request.fireAt;
    ASSERT_TRUE(timers->fire(timers->live().front()->delay));
    ASSERT_TRUE(testing::waitUntil([&] { return presenter->delivered().size() == 1; }));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}) == QStringLiteral("1"); }));

    // The server's context menu, answered by the picker with the snooze action.
    dunstctl({QStringLiteral("context")});
    ASSERT_TRUE(testing::waitUntil([&] { return !responses.isEmpty(); }, 10000));
    EXPECT_EQ(responses.front(), (NotificationResponse{QStringLiteral("snooze"), request.payload}));

    // Taken off the screen, the reminder is in the server's history.
    testing::waitForTask(service.cancel(request.id));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return dunstctl({QStringLiteral("history")}).contains(QStringLiteral("Standup")); }));
    EXPECT_TRUE(presenter->delivered().isEmpty());
}

} // namespace
} // namespace orvanta
