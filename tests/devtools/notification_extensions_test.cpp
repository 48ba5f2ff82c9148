// The notifications group over a real file-backed back-end (its report written to a temporary
// folder), with and without the in-app due timer around it; re-plan and refresh are recorded.
#include "app/clock/time_zone_source.h"
#include "devtools/dev_harness.h"
#include "devtools/notification_extensions.h"
#include "events/clock.h"
#include "reminders/file_notification_service.h"
#include "reminders/notification_state.h"
#include "reminders/timed_notification_service.h"
#include "settings/dialog/settings_section.h"
#include "tests/events/events_test_support.h"
#include "tests/support/fake_timers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;
using testing::waitForTask;

// The offset is zero at all times, so a wall-clock time and its instant have the same count since
// the epoch.
class UtcZone final : public TimeZoneSource {
public:
    QCoro::Task<QString> zoneName() override { co_return QStringLiteral("Etc/UTC"); }
    seconds currentOffset() override { return seconds{0}; }
    seconds offsetAt(FloatingDateTime) override { return seconds{0}; }
};

// Stands still until a test assigns `current`, which makes what is due exact.
class SetClock final : public Clock {
public:
    explicit SetClock(FloatingDateTime t) : current(t) {}
    FloatingDateTime now() const override { return current; }
    // Takes the wall-clock count unchanged as the instant, which is right just because the zone
    // used here has no offset.
    Instant nowInstant() const override { return Instant{current.time_since_epoch()}; }
    FloatingDateTime current;
};

// A presenter that is not the file-backed back-end's.
class OtherPresenter final : public NotificationPresenter {
public:
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> show(NotificationRequest) override { co_return; }
    QCoro::Task<> remove(NotificationId) override { co_return; }
    QList<DeliveredNotification> delivered() const override { return {}; }
    NotificationResponseStream& responses() override { return stream; }
    bool showsButtons() const override { return false; }
    QCoro::Task<NotificationPermissionStatus> permissionStatus(bool) override
    {
        co_return NotificationPermissionStatus::granted;
    }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<> openSystemSettings() override { co_return; }
    // A member, because `responses()` hands out a reference that must stay valid after the call.
    NotificationResponseStream stream;
};

// Builds a request that is one-shot and fires at 9:00 on 2024-03-04 unless told otherwise, an hour
// after the fixture's clock, so it is still pending.
NotificationRequest request(NotificationId id, PlannedRepeat repeat = PlannedRepeat::none,
                            FloatingDateTime fireAt = testing::dt(2024, 3, 4, 9))
{
    NotificationRequest r;
    r.id = id;
    r.title = QStringLiteral("Standup");
    r.body = QStringLiteral("In 10 min");
    // The id ends the payload: request 9 carries "event:42:9", the text the respond test expects
    // back.
    r.payload = QStringLiteral("event:42:%1").arg(id);
    r.actions.snooze = QStringLiteral("Snooze 10 min");
    r.fireAt = fireAt;
    r.repeat = repeat;
    return r;
}

// Keeps the order of the list, so comparisons also check order. An entry without a number as its
// id counts as 0.
QList<qint64> idsIn(const QJsonArray& list)
{
    QList<qint64> out;
    for (const QJsonValue& v : list)
        out << v.toObject().value(QStringLiteral("id")).toInteger();
    return out;
}

class NotificationExtensionsTest : public ::testing::Test {
protected:
    // Builds the back-end for one platform profile and registers the extensions over it. With
    // `timed`, the timer becomes the service and shows through the file's presenter. Tests that
    // call this more than once put in a new registry first.
    void use(DesktopReminderSystem profile, bool timed = false)
    {
        environment = std::make_shared<ReminderEnvironment>(profile);
        file = std::make_shared<FileNotificationService>(dir.filePath(QStringLiteral("notifications.json")),
                                                         environment, std::make_shared<UtcZone>());
        // macOS shows nothing without the permission.
        file->setPermission(NotificationPermissionStatus::granted);
        service = file;
        if (timed) {
            timer = std::make_shared<TimedNotificationService>(file->presenter(), clock, std::make_shared<UtcZone>(),
                                                               timers);
            // Ties the timer to the file, whose report then also lists what is pending in the
            // timer, as the tick test relies on.
            file->wrapIn(timer);
            service = timer;
        }
        // Collects the responses the back-end sends out, so a test can see what the application
        // would have received.
        subscription = file->responses().listen([this](const NotificationResponse& r) { responses << r; });
        NotificationDevServices services;
        // Each function reads the fixture's members when called, not at registration. A test can
        // therefore swap `service` or flip `screen` after this and the extensions see the change.
        services.service = [this] { return service; };
        // Replan and refresh do no work here; they note their names, which lets a test check the
        // order as well as the fact that they ran.
        services.replan = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("replan");
            co_return;
        };
        services.refresh = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("refresh");
            co_return;
        };
        services.state = [this] { return state; };
        // The same flag drives this answer and `panelState`, so the two cannot disagree about
        // whether the calendar is on screen.
        services.hasCalendarScreen = [this] { return screen; };
        // As the application does: a second dialog is not opened over an open one.
        services.openSettings = [this](SettingsSectionId section) {
            opened << enumName(section);
            dialogs = 1;
        };
        services.openSettingsDialogs = [this] { return dialogs; };
        services.panelState = [this]() -> std::optional<QJsonObject> {
            if (!screen)
                return std::nullopt;
            return QJsonObject{{QStringLiteral("panelStatus"), QStringLiteral("ready")}};
        };
        registerNotificationDevExtensions(registry, std::move(services));
    }

    DevAnswer call(const QString& name, DevParams params = {})
    {
        return waitForTask(registry.call(QStringLiteral("ext.orvanta.dev.") + name, std::move(params)));
    }

    // Reads the report back from disk. A missing or unreadable file gives an empty object, so the
    // comparison in the test fails instead of the helper.
    QJsonObject written() const
    {
        QFile f(dir.filePath(QStringLiteral("notifications.json")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // Declared first and so destroyed last: the folder outlives the services below that write into
    // it.
    QTemporaryDir dir;
    // Starts at 8:00, before the default fire time of a request.
    std::shared_ptr<SetClock> clock = std::make_shared<SetClock>(testing::dt(2024, 3, 4, 8));
    std::shared_ptr<testing::FakeTimers> timers = std::make_shared<testing::FakeTimers>();
    std::shared_ptr<ReminderEnvironment> environment;
    std::shared_ptr<FileNotificationService> file;
    std::shared_ptr<TimedNotificationService> timer;
    std::shared_ptr<NotificationService> service;
    NotificationState state;
    DevExtensionRegistry registry;
    QStringList calls;
    QList<NotificationResponse> responses;
    int subscription = 0;
    bool screen = true;
    QStringList opened;
    int dialogs = 0;
};

TEST_F(NotificationExtensionsTest, WithoutTheFileBackEndEveryBackEndExtensionRefuses)
{
    use(DesktopReminderSystem::macos);
    // The registered service is the timer over a presenter that is not the file's.
    service = std::make_shared<TimedNotificationService>(std::make_shared<OtherPresenter>(), clock,
                                                         std::make_shared<UtcZone>(), timers);
    EXPECT_EQ(findFileNotificationService(service), nullptr);
    for (const QString& name : {QStringLiteral("notifications"), QStringLiteral("replan"), QStringLiteral("notify"),
                                QStringLiteral("respond"), QStringLiteral("permission")}) {
        SCOPED_TRACE(name.toStdString());
        // Both parameters go to each name, so a refusal cannot be put down to a missing one.
        const DevAnswer answer = call(name, {{QStringLiteral("id"), QStringLiteral("1")},
                                             {QStringLiteral("state"), QStringLiteral("granted")}});
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.code, devExtensionErrorCode);
    }
    // The refusal comes before any work: neither replan nor refresh was started.
    EXPECT_TRUE(calls.isEmpty());
    // The timer runs, but what it shows through is no file: the guard answers the failure.
    const DevAnswer tick = call(QStringLiteral("tick"));
    EXPECT_FALSE(tick.ok);
    EXPECT_TRUE(tick.detail.contains(QStringLiteral("logic_error"))) << tick.detail.toStdString();
}

TEST_F(NotificationExtensionsTest, TheStateIsTheWrittenReportWithTheControllerStatus)
{
    use(DesktopReminderSystem::macos);
    state.system = DesktopReminderSystem::macos;
    state.remindHere = true;
    // Differs on purpose from the granted permission of the back-end, so the status below shows
    // that it reports the controller's state and not the file's.
    state.permission = NotificationPermissionStatus::denied;
    // The outcome is optional and has to hold a value before its fields can be set.
    state.lastOutcome = ReplanOutcome{};
    state.lastOutcome->planned = 2;
    state.showsButtons = false;
    waitForTask(file->schedule(request(7)));
    const DevAnswer answer = call(QStringLiteral("notifications"));
    ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
    // Checks just that the keys are there; the values that matter are compared one by one after
    // it.
    for (const char* key : {"profile", "zone", "permission", "plugin", "dev", "outcome", "scheduled", "shown",
                            "cancelledLast", "status"})
        EXPECT_TRUE(answer.result.contains(QLatin1String(key))) << key;
    EXPECT_EQ(answer.result.value(QStringLiteral("profile")).toString(), QStringLiteral("macos"));
    EXPECT_EQ(idsIn(answer.result.value(QStringLiteral("scheduled")).toArray()), QList<qint64>{7});
    const QJsonObject status = answer.result.value(QStringLiteral("status")).toObject();
    EXPECT_EQ(status.value(QStringLiteral("remindHere")), QJsonValue(true));
    EXPECT_EQ(status.value(QStringLiteral("permission")).toString(), QStringLiteral("denied"));
    // Nothing in the test sets this value. It follows from the state: reminders are wanted here
    // and the permission is denied.
    EXPECT_EQ(status.value(QStringLiteral("needsPermission")), QJsonValue(true));
    EXPECT_EQ(status.value(QStringLiteral("showsButtons")), QJsonValue(false));
    // The report file is written before the answer, not at the end of the turn.
    EXPECT_EQ(idsIn(written().value(QStringLiteral("scheduled")).toArray()), QList<qint64>{7});
}

TEST_F(NotificationExtensionsTest, NotifyFiresAPendingRequestAndKeepsOnlyRepeatingOnesPending)
{
    use(DesktopReminderSystem::macos);
    waitForTask(file->schedule(request(1)));
    waitForTask(file->schedule(request(2, PlannedRepeat::weekly)));

    // A one-shot request leaves the pending list once shown, so 1 moves to "shown" and the weekly
    // 2 stays behind.
    const DevAnswer oneShot = call(QStringLiteral("notify"), {{QStringLiteral("id"), QStringLiteral("1")}});
    ASSERT_TRUE(oneShot.ok) << oneShot.detail.toStdString();
    EXPECT_EQ(idsIn(oneShot.result.value(QStringLiteral("scheduled")).toArray()), QList<qint64>{2});
    EXPECT_EQ(idsIn(oneShot.result.value(QStringLiteral("shown")).toArray()), QList<qint64>{1});

    const DevAnswer weekly = call(QStringLiteral("notify"), {{QStringLiteral("id"), QStringLiteral("2")}});
    ASSERT_TRUE(weekly.ok) << weekly.detail.toStdString();
    // A repeating request is shown and stays pending for its next time, so 2 appears in both
    // lists.
    EXPECT_EQ(idsIn(weekly.result.value(QStringLiteral("scheduled")).toArray()), QList<qint64>{2});
    EXPECT_EQ(idsIn(weekly.result.value(QStringLiteral("shown")).toArray()), (QList<qint64>{1, 2}));
    // Counts the showings, one for each of the two calls.
    EXPECT_EQ(weekly.result.value(QStringLiteral("dev")).toObject().value(QStringLiteral("presented")).toInt(), 2);
}

TEST_F(NotificationExtensionsTest, NotifyRefusesAnUnscheduledOrMissingIdAndChangesNothing)
{
    use(DesktopReminderSystem::macos);
    waitForTask(file->schedule(request(1)));
    // The whole report is kept as bytes, so any trace of a refused call, even in a counter, would
    // show as a difference.
    const QByteArray before = file->report();
    struct Case {
        DevParams params;
        QString detail; // empty: any refusal
    };
    // The first id is a number that is not pending and has an exact message. The others, a word
    // and no id at all, just have to be refused.
    const Case cases[] = {
        {{{QStringLiteral("id"), QStringLiteral("5")}}, QStringLiteral("o aviso 5 não está agendado")},
        {{{QStringLiteral("id"), QStringLiteral("um")}}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const DevAnswer answer = call(QStringLiteral("notify"), c.params);
        EXPECT_FALSE(answer.ok);
        if (!c.detail.isEmpty()) {
            EXPECT_EQ(answer.detail, c.detail);
        }
    }
    EXPECT_EQ(file->report(), before);
}

TEST_F(NotificationExtensionsTest, UnderTheTimerNotifyMovesTheRequestFromTheTimerToTheDrawer)
{
    use(DesktopReminderSystem::linux, true);
    // The service is now the timer, so the search has to look through it to reach the file.
    EXPECT_EQ(findFileNotificationService(service), file);
    // Scheduled on the timer, not on the file: this is where notify has to find it.
    waitForTask(timer->schedule(request(3, PlannedRepeat::none, testing::dt(2024, 3, 4, 9))));
    ASSERT_EQ(timer->scheduled().size(), 1);
    // An unknown id is refused with the same words as without the timer.
    const DevAnswer missing = call(QStringLiteral("notify"), {{QStringLiteral("id"), QStringLiteral("4")}});
    EXPECT_EQ(missing.detail, QStringLiteral("o aviso 4 não está agendado"));
    const DevAnswer answer = call(QStringLiteral("notify"), {{QStringLiteral("id"), QStringLiteral("3")}});
    ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
    // Gone from the timer as well, so the request would not be shown a second time at 9:00.
    EXPECT_TRUE(timer->scheduled().isEmpty());
    EXPECT_TRUE(answer.result.value(QStringLiteral("scheduled")).toArray().isEmpty());
    EXPECT_EQ(idsIn(answer.result.value(QStringLiteral("shown")).toArray()), QList<qint64>{3});
}

TEST_F(NotificationExtensionsTest, RespondAnswersAsThePlatformWouldAndThenReplans)
{
    struct Case {
        DesktopReminderSystem profile;
        QString action; // empty: absent
        std::optional<QString> actionId;
        QString payload;
    };
    const QString payload = QStringLiteral("event:42:9");
    // Snooze differs by platform. On macOS and Linux it arrives as an action id beside the
    // unchanged payload; on Windows there is no action id and the payload becomes
    // "snooze;event:42:9". "dismiss" on macOS and "tap" on Windows give the same response as no
    // action at all.
    const Case cases[] = {
        {DesktopReminderSystem::macos, {}, std::nullopt, payload},
        {DesktopReminderSystem::macos, QStringLiteral("snooze"), QStringLiteral("snooze"), payload},
        {DesktopReminderSystem::macos, QStringLiteral("dismiss"), std::nullopt, payload},
        {DesktopReminderSystem::linux, QStringLiteral("snooze"), QStringLiteral("snooze"), payload},
        {DesktopReminderSystem::windows, QStringLiteral("snooze"), std::nullopt, QStringLiteral("snooze;") + payload},
        {DesktopReminderSystem::windows, QStringLiteral("tap"), std::nullopt, payload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.profile).toStdString() + " " + c.action.toStdString());
        // Each case registers the extensions again, so it starts with an empty registry and
        // cleared records; otherwise the counts below would include earlier cases.
        registry = DevExtensionRegistry();
        calls.clear();
        responses.clear();
        use(c.profile);
        waitForTask(file->schedule(request(9)));
        // A response needs a notification that is in the drawer, so the request is shown first.
        ASSERT_TRUE(call(QStringLiteral("notify"), {{QStringLiteral("id"), QStringLiteral("9")}}).ok);
        DevParams params{{QStringLiteral("id"), QStringLiteral("9")}};
        // An absent action is a case of its own, so the parameter is left out and not sent empty.
        if (!c.action.isEmpty())
            params.insert(QStringLiteral("action"), c.action);
        const DevAnswer answer = call(QStringLiteral("respond"), params);
        ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
        ASSERT_EQ(responses.size(), 1);
        EXPECT_EQ(responses[0].actionId, c.actionId);
        EXPECT_EQ(responses[0].payload, std::optional<QString>(c.payload));
        // Answering takes the notification out of the drawer.
        EXPECT_TRUE(answer.result.value(QStringLiteral("shown")).toArray().isEmpty());
        // Replan comes first, so the refresh that follows works on the new plan.
        EXPECT_EQ(calls, (QStringList{QStringLiteral("replan"), QStringLiteral("refresh")}));
        EXPECT_EQ(answer.result.value(QStringLiteral("panel")).toObject(),
                  (QJsonObject{{QStringLiteral("panelStatus"), QStringLiteral("ready")}}));

        // Already answered: no longer in the drawer, nothing else is sent.
        const DevAnswer again = call(QStringLiteral("respond"), params);
        EXPECT_FALSE(again.ok);
        EXPECT_EQ(again.detail, QStringLiteral("o aviso 9 não está na gaveta"));
        EXPECT_EQ(responses.size(), 1);
        EXPECT_EQ(calls.size(), 2);
    }
}

TEST_F(NotificationExtensionsTest, PermissionTakesOnlyExactNamesAndRefreshes)
{
    use(DesktopReminderSystem::macos);
    // A wrong capital, an empty text and an unknown word are all refused, not read as some
    // default.
    for (const QString& wrong : {QStringLiteral("Granted"), QStringLiteral(""), QStringLiteral("yes")}) {
        const DevAnswer refused = call(QStringLiteral("permission"), {{QStringLiteral("state"), wrong}});
        EXPECT_FALSE(refused.ok) << wrong.toStdString();
    }
    EXPECT_TRUE(calls.isEmpty());
    // The refused names left the permission as `use` set it.
    EXPECT_EQ(waitForTask(file->permissionStatus(false)), NotificationPermissionStatus::granted);

    // Starts with "denied", so the first call already changes the granted permission and cannot
    // pass by doing nothing.
    for (const QString& name : {QStringLiteral("denied"), QStringLiteral("notAsked"), QStringLiteral("granted")}) {
        const DevAnswer answer = call(QStringLiteral("permission"), {{QStringLiteral("state"), name}});
        ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
        EXPECT_EQ(answer.result.value(QStringLiteral("permission")).toString(), name);
        // The new permission is in the file on disk by the time the answer arrives.
        EXPECT_EQ(written().value(QStringLiteral("permission")).toString(), name);
    }
    // Three accepted names leave three recorded calls, one for each.
    EXPECT_EQ(calls.size(), 3);
}

TEST_F(NotificationExtensionsTest, ReplanMeasuresTheRunThenRefreshes)
{
    use(DesktopReminderSystem::macos);
    const DevAnswer answer = call(QStringLiteral("replan"));
    ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
    EXPECT_TRUE(answer.result.value(QStringLiteral("replanMs")).isDouble());
    // A fast run may measure 0 milliseconds, which is fine. The default of -1 makes a missing
    // value fail.
    EXPECT_GE(answer.result.value(QStringLiteral("replanMs")).toInteger(-1), 0);
    EXPECT_TRUE(answer.result.contains(QStringLiteral("status")));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("replan"), QStringLiteral("refresh")}));
}

TEST_F(NotificationExtensionsTest, TickShowsWhatIsDueUnderTheTimerAndRefusesWithoutOne)
{
    use(DesktopReminderSystem::linux, true);
    // One request before and one after the time the clock is moved to: at 8:40 the 8:30 one is due
    // and the 10:00 one is not.
    waitForTask(timer->schedule(request(11, PlannedRepeat::none, testing::dt(2024, 3, 4, 8, 30))));
    waitForTask(timer->schedule(request(12, PlannedRepeat::none, testing::dt(2024, 3, 4, 10))));
    clock->current = testing::dt(2024, 3, 4, 8, 40);
    const DevAnswer answer = call(QStringLiteral("tick"));
    ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
    // Showing goes through the presenter; the drawer has it once that has run.
    ASSERT_TRUE(testing::waitUntil([&] {
        return idsIn(call(QStringLiteral("notifications")).result.value(QStringLiteral("shown")).toArray())
            == QList<qint64>{11};
    }));
    EXPECT_EQ(idsIn(call(QStringLiteral("notifications")).result.value(QStringLiteral("scheduled")).toArray()),
              QList<qint64>{12});

    // The second part has no timer: the service is the file itself, and tick has nothing to run.
    registry = DevExtensionRegistry();
    use(DesktopReminderSystem::macos);
    EXPECT_FALSE(call(QStringLiteral("tick")).ok);
}

TEST_F(NotificationExtensionsTest, SettingsOpensTheNamedSectionOrTheFirstOne)
{
    use(DesktopReminderSystem::macos);
    struct Case {
        QString name; // empty: absent
        QString section;
    };
    // A name must match exactly, but a wrong one is no error here, unlike for the permission:
    // "Formats", "nowhere" and an absent section all open "appearance".
    const Case cases[] = {
        {QStringLiteral("formats"), QStringLiteral("formats")},
        {QStringLiteral("more"), QStringLiteral("more")},
        {QStringLiteral("Formats"), QStringLiteral("appearance")},
        {QStringLiteral("nowhere"), QStringLiteral("appearance")},
        {{}, QStringLiteral("appearance")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        opened.clear();
        // Opening sets this to 1, so it is reset for each case; otherwise "opened" could be true
        // because of an earlier one.
        dialogs = 0;
        DevParams params;
        if (!c.name.isEmpty())
            params.insert(QStringLiteral("section"), c.name);
        const DevAnswer answer = call(QStringLiteral("settings"), params);
        ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
        // The list holds exactly one entry, so the section was opened once.
        EXPECT_EQ(opened, QStringList{c.section});
        EXPECT_EQ(answer.result.value(QStringLiteral("section")).toString(), c.section);
        EXPECT_EQ(answer.result.value(QStringLiteral("opened")), QJsonValue(true));
    }

    // The answer reports what is open, not what was asked for.
    opened.clear();
    dialogs = 0;
    registry = DevExtensionRegistry();
    NotificationDevServices quiet;
    quiet.service = [this] { return service; };
    quiet.hasCalendarScreen = [] { return true; };
    quiet.openSettings = [this](SettingsSectionId section) { opened << enumName(section); };
    // No dialog ever counts as open here, although the request to open one is recorded. The answer
    // must therefore say false while still having asked for the section.
    quiet.openSettingsDialogs = [] { return 0; };
    // The other functions are left unset, which shows that the settings extension does not need
    // them.
    registerNotificationDevExtensions(registry, std::move(quiet));
    const DevAnswer closed = call(QStringLiteral("settings"), {{QStringLiteral("section"), QStringLiteral("ai")}});
    ASSERT_TRUE(closed.ok);
    EXPECT_EQ(opened, QStringList{QStringLiteral("ai")});
    EXPECT_EQ(closed.result.value(QStringLiteral("opened")), QJsonValue(false));
}

TEST_F(NotificationExtensionsTest, RespondWithoutTheCalendarScreenAnswersANullPanel)
{
    use(DesktopReminderSystem::linux);
    // Takes effect although the extensions are registered already, since the flag is read at the
    // time of the call.
    screen = false;
    waitForTask(file->schedule(request(4)));
    ASSERT_TRUE(call(QStringLiteral("notify"), {{QStringLiteral("id"), QStringLiteral("4")}}).ok);
    const DevAnswer answer = call(QStringLiteral("respond"), {{QStringLiteral("id"), QStringLiteral("4")}});
    ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
    ASSERT_TRUE(answer.result.contains(QStringLiteral("panel")));
    // The panel is present as a JSON null, not left out, so a reader can tell that there is no
    // screen.
    EXPECT_TRUE(answer.result.value(QStringLiteral("panel")).isNull());
    EXPECT_EQ(responses.size(), 1); // the tap itself still goes out
}

TEST_F(NotificationExtensionsTest, SettingsWithoutTheCalendarScreenRefusesAndOpensNothing)
{
    use(DesktopReminderSystem::macos);
    // Opening settings needs the calendar screen, unlike responding, which goes ahead without it.
    screen = false;
    const DevAnswer answer = call(QStringLiteral("settings"), {{QStringLiteral("section"), QStringLiteral("ai")}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.code, devExtensionErrorCode);
    // The refusal comes before the dialog is asked for.
    EXPECT_TRUE(opened.isEmpty());
    // Works without any notification back-end.
    screen = true;
    // The settings extension succeeds with a null service, so it does not depend on finding a
    // back-end.
    service = nullptr;
    EXPECT_TRUE(call(QStringLiteral("settings")).ok);
}

} // namespace
} // namespace orvanta
