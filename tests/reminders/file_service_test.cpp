// The test build's file back-end: what its report holds and in which order, when it is written,
// and how the macOS profile refuses without permission. The report goes to a folder of the
// test's own.
#include "app/clock/time_zone_source.h"
#include "reminders/file_notification_service.h"
#include "reminders/notification_payload.h"
#include "reminders/timed_notification_service.h"
#include "reminders_test_support.h"
#include "tests/app/category_log_capture.h"
#include "tests/support/fake_timers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvanta {
namespace {

using namespace std::chrono;
using Json = nlohmann::ordered_json;

// Drives the file back-end through scheduling, cancelling and permission calls, then reads its
// JSON report back and checks it. The zone is fixed at three hours behind UTC, so the expected
// instants do not depend on the machine. A change is written later, from the event loop, so tests
// either wait for the file or call write() to have it at once. Calling make() again in one test
// gives a new service and environment on the same path, which plays the part of a later process
// finding the earlier report.
class FixedZone final : public TimeZoneSource {
public:
    QCoro::Task<QString> zoneName() override { co_return QStringLiteral("America/Sao_Paulo"); }
    seconds currentOffset() override { return hours{-3}; }
    seconds offsetAt(FloatingDateTime) override { return hours{-3}; }
};

// The machine's clock in that zone: its instant is three hours after its wall clock.
class SaoPauloClock final : public Clock {
public:
    // Tests move time by setting current, and both readings follow it: 08:00 on the wall is the
    // instant 11:00 UTC.
    explicit SaoPauloClock(FloatingDateTime t) : current(t) {}
    FloatingDateTime now() const override { return current; }
    Instant nowInstant() const override { return Instant{current.time_since_epoch() + hours{3}}; }
    FloatingDateTime current;
};

// Builds the same reminder for every id except the test notification's, whose payload names no
// event. The event start in the payload stays 4 March 09:00 whatever fireAt is. Without a fireAt
// the notification is one to show at once.
NotificationRequest request(NotificationId id, std::optional<FloatingDateTime> fireAt,
                            PlannedRepeat repeat = PlannedRepeat::none)
{
    NotificationRequest r;
    r.id = id;
    r.title = QStringLiteral("Standup");
    r.body = QStringLiteral("In 10 min · 09:00");
    r.payload = id == testNotificationId ? QStringLiteral("test")
                                         : QStringLiteral("event:42:%1").arg(floatingMinutes(testing::dt(2024, 3, 4, 9)));
    r.actions.snooze = QStringLiteral("Snooze 10 min");
    r.fireAt = fireAt;
    r.repeat = repeat;
    return r;
}

class FileServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<FileNotificationService> make(DesktopReminderSystem profile)
    {
        // The member is replaced on each call, so it belongs to the service made last.
        environment = std::make_shared<ReminderEnvironment>(profile);
        return std::make_shared<FileNotificationService>(path(), environment, std::make_shared<FixedZone>());
    }
    QString path() const { return dir.filePath(QStringLiteral("notifications.json")); }
    // Gives null when there is no file yet and a discarded value when the text is not JSON; the
    // false turns parse exceptions off. This lets the tests poll it while the report is still to
    // come.
    Json written() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return Json::parse(file.readAll().toStdString(), nullptr, false);
    }
    static std::vector<std::string> keys(const Json& object)
    {
        std::vector<std::string> out;
        // ordered_json walks its keys in the order they were written, so comparing this list
        // checks the order too. The plain json type would sort them by name.
        for (auto it = object.begin(); it != object.end(); ++it)
            out.push_back(it.key());
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<ReminderEnvironment> environment;
};

TEST_F(FileServiceTest, TheReportListsEverythingInItsOrderAndIsWrittenOncePerTurn)
{
    // Permission comes first because under this profile a schedule without it is refused, as the
    // next test shows.
    auto service = make(DesktopReminderSystem::macos);
    testing::waitForTask(service->requestPermission());
    testing::waitForTask(service->prepareTimeZone());
    // A weekly repeat on a Monday, a later one-shot, the test notification shown at once.
    testing::waitForTask(service->schedule(request(1000847, testing::dt(2024, 3, 11, 8, 50))));
    // Added second but expected first in the report, so the list does not follow the order of the
    // calls.
    testing::waitForTask(service->schedule(request(1000840, testing::dt(2024, 3, 4, 8, 50), PlannedRepeat::weekly)));
    testing::waitForTask(service->schedule(request(testNotificationId, std::nullopt)));
    // Three requests have been made and no file exists yet: the write waits for the event loop,
    // which lets several changes share one write.
    EXPECT_FALSE(QFile::exists(path())) << "written at the end of the turn";
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(path()); }));

    const Json report = written();
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(keys(report), (std::vector<std::string>{"profile", "zone", "permission", "plugin", "dev", "outcome",
                                                      "scheduled", "shown", "cancelledLast"}));
    EXPECT_EQ(report["profile"], "macos");
    EXPECT_EQ(report["zone"], "America/Sao_Paulo");
    EXPECT_EQ(report["permission"], "granted");
    // The one presented is the test notification; the two scheduled reminders do not count here.
    EXPECT_EQ(report["dev"], (Json{{"prompts", 1}, {"settingsOpened", 0}, {"refused", 0}, {"presented", 1}, {"cancelled", 0}}));
    EXPECT_TRUE(report["outcome"].is_null());
    ASSERT_EQ(report["scheduled"].size(), 2u);
    const Json& weekly = report["scheduled"][0];
    EXPECT_EQ(keys(weekly), (std::vector<std::string>{"id", "slot", "eventId", "title", "body", "payload", "wall",
                                                      "instant", "repeat", "components", "buttons"}));
    // The ids 1000840 and 1000847 differ by 7, and so do their slots, 0 and 7.
    EXPECT_EQ(weekly["id"], 1000840);
    EXPECT_EQ(weekly["slot"], 0);
    EXPECT_EQ(weekly["eventId"], 42);
    EXPECT_EQ(weekly["wall"], "2024-03-04T08:50:00");
    // 08:50 on the wall plus the three hours of the zone.
    EXPECT_EQ(weekly["instant"], "2024-03-04T11:50:00Z");
    EXPECT_EQ(weekly["repeat"], "weekly");
    // Apple's calendar counts weekdays from Sunday as 1, so Monday is 2. The weekly repeat is
    // matched by weekday, the one-shot below by its day of the month.
    EXPECT_EQ(weekly["components"], (Json{{"weekday", 2}, {"hour", 8}, {"minute", 50}, {"second", 0}, {"repeats", true}}));
    EXPECT_EQ(weekly["buttons"], Json::parse(R"([{"category":"event","id":"snooze","label":"Snooze 10 min"}])"));
    EXPECT_EQ(report["scheduled"][1]["slot"], 7);
    EXPECT_EQ(report["scheduled"][1]["components"]["day"], 11);
    EXPECT_EQ(report["scheduled"][1]["components"]["repeats"], false);
    ASSERT_EQ(report["shown"].size(), 1u);
    // Reading a const Json with [] requires the key to exist, so these keys are present and hold
    // null, while components is left out altogether.
    EXPECT_TRUE(report["shown"][0]["slot"].is_null());
    EXPECT_TRUE(report["shown"][0]["eventId"].is_null());
    EXPECT_TRUE(report["shown"][0]["wall"].is_null());
    EXPECT_FALSE(report["shown"][0].contains("components"));

    // A planning report is written too.
    ReplanOutcome outcome;
    // Only planned is set; the other values expected below are the defaults of the struct.
    outcome.planned = 2;
    environment->publishOutcome(outcome);
    // The file exists from before, so the wait has to look at its content and read it anew each
    // time.
    ASSERT_TRUE(testing::waitUntil([&] { return written()["outcome"].is_object(); }));
    EXPECT_EQ(written()["outcome"], Json::parse(R"({"planned":2,"notScheduled":0,"truncated":false,"coveredUntil":null,"failed":false})"));
}

TEST_F(FileServiceTest, WithoutPermissionTheMacosProfileRefusesAndTheFileKeepsThePermission)
{
    auto service = make(DesktopReminderSystem::macos);
    // Nobody has been asked yet in either call. Only the argument differs, and with true the
    // missing permission reads as denied.
    EXPECT_EQ(testing::waitForTask(service->permissionStatus(false)), NotificationPermissionStatus::notAsked);
    EXPECT_EQ(testing::waitForTask(service->permissionStatus(true)), NotificationPermissionStatus::denied);
    // The refused schedule does not throw and showNow answers false. Both are counted, which makes
    // the 2 below.
    testing::waitForTask(service->schedule(request(1000840, testing::dt(2024, 3, 4, 8, 50))));
    EXPECT_FALSE(testing::waitForTask(service->showNow(request(testNotificationId, std::nullopt))));
    service->write();
    EXPECT_TRUE(written()["scheduled"].empty());
    EXPECT_TRUE(written()["shown"].empty());
    EXPECT_EQ(written()["dev"]["refused"], 2);

    // A report of an earlier process says the permission was given.
    testing::waitForTask(service->requestPermission());
    service->write();
    // The new service has had no permission request of its own, so granted can only come from the
    // file. The same question with true gave denied before.
    EXPECT_EQ(testing::waitForTask(make(DesktopReminderSystem::macos)->permissionStatus(true)),
              NotificationPermissionStatus::granted);
    // A report that cannot be parsed counts as no report: the status falls back to notAsked
    // instead of an exception.
    QFile::remove(path());
    QFile garbage(path());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("{not json");
    garbage.close();
    EXPECT_EQ(testing::waitForTask(make(DesktopReminderSystem::macos)->permissionStatus(false)),
              NotificationPermissionStatus::notAsked);
}

TEST_F(FileServiceTest, OnlyTheLatestFortyCancellationsAreListedButAllAreCounted)
{
    auto service = make(DesktopReminderSystem::linux);
    // The ids run from 1000000 to 1000044, 45 in all. Keeping the last 40 drops the first five, so
    // the list starts at 1000005 and ends with the newest. None of them was scheduled, and each
    // cancellation counts all the same.
    for (NotificationId id = 1000000; id < 1000045; ++id)
        testing::waitForTask(service->cancel(id));
    service->write();
    const Json report = written();
    EXPECT_EQ(report["dev"]["cancelled"], 45);
    ASSERT_EQ(report["cancelledLast"].size(), 40u);
    EXPECT_EQ(report["cancelledLast"].front(), 1000005);
    EXPECT_EQ(report["cancelledLast"].back(), 1000044);
}

TEST_F(FileServiceTest, UnderTheLinuxProfileTheTimerHoldsTheScheduleAndShowsThroughTheFile)
{
    auto file = make(DesktopReminderSystem::linux);
    auto clock = std::make_shared<SaoPauloClock>(testing::dt(2024, 3, 4, 8, 0));
    auto timers = std::make_shared<testing::FakeTimers>();
    // The timer needs the file's presenter when it is built, so the file can learn of the timer
    // only afterwards, through wrapIn. Schedules then go to the timer and not to the file, and the
    // listener is what tells the file to write again.
    auto timed = std::make_shared<TimedNotificationService>(file->presenter(), clock, std::make_shared<FixedZone>(), timers);
    file->wrapIn(timed);
    timed->setChangeListener([file] { file->changed(); });
    testing::waitForTask(timed->schedule(request(1000840, testing::dt(2024, 3, 4, 8, 50))));
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(path()); }));
    ASSERT_EQ(written()["scheduled"].size(), 1u);
    // This profile describes a button by key and label, where the macOS one has category, id and
    // label.
    EXPECT_EQ(written()["scheduled"][0]["buttons"], Json::parse(R"([{"key":"snooze","label":"Snooze 10 min"}])"));

    clock->current = testing::dt(2024, 3, 4, 8, 50);
    ASSERT_TRUE(timers->fire(timers->live().front()->delay));
    // Firing moves the reminder from one list to the other, so once it is in shown the same report
    // must have scheduled empty.
    ASSERT_TRUE(testing::waitUntil([&] { return written()["shown"].size() == 1; }));
    EXPECT_TRUE(written()["scheduled"].empty());
    EXPECT_EQ(testing::waitForTask(timed->delivered()).size(), 1);
    // Removing it through the timer takes it out of the shown list.
    testing::waitForTask(timed->cancel(1000840));
    ASSERT_TRUE(testing::waitUntil([&] { return written()["shown"].empty(); }));
}

TEST_F(FileServiceTest, AReportThatCannotBeWrittenIsLogged)
{
    // Built by hand because make() always uses the path in the existing folder; here the parent
    // folder is never created, so opening the file fails.
    environment = std::make_shared<ReminderEnvironment>(DesktopReminderSystem::linux);
    FileNotificationService service(dir.filePath(QStringLiteral("missing/notifications.json")), environment,
                                    std::make_shared<FixedZone>());
    testing::CategoryLogCapture log("orvanta.reminders");
    service.write();
    // The failure does not leave write() as an exception. The log line ends with the kind of error
    // and does not give the path.
    EXPECT_EQ(log.taken(), QStringList{QStringLiteral("avisos de prova: o arquivo não foi gravado: runtime_error")});
}

} // namespace
} // namespace orvanta
