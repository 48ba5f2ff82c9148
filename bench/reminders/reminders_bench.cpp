// Costs of reminder planning: the plan of 100, 1,000 and 10,000 events of every kind (computed on
// the planner's worker), the part of a whole planning run that stays on the UI thread (reading
// the store's answer, the cancel and schedule loop with its texts), and how many runs a burst of
// re-plan requests costs.
#include "bench/support/bench_support.h"
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "database/transaction_runner.h"
#include "events/clock.h"
#include "l10n/date_formatting.h"
#include "app/clock/time_zone_source.h"
#include "reminders/notification_presenter.h"
#include "reminders/timed_notification_service.h"
#include "reminders/reminder_environment.h"
#include "reminders/reminder_plan.h"
#include "reminders/reminder_planner.h"
#include "reminders/reminder_settings.h"
#include "sync/hlc/hlc_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <map>

namespace orvanta {
namespace {

using namespace std::chrono;

using bench::run;
using bench::threadCpuSeconds;

// The i-th event of a mix that covers every way an event reminds, starting around `today`.
EventDraft mixedDraft(int i, FloatingDateTime today)
{
    static const int minuteChoices[] = {0, 5, 10, 15, 30, 60, 120, 1440};
    EventDraft d;
    d.title = QStringLiteral("Evento %1").arg(i);
    if (i % 3 == 0)
        d.location = QStringLiteral("Sala %1").arg(i % 20);
    const FloatingDateTime day = addDays(today, i % 60);
    const FloatingDateTime at = day + hours{7 + i % 12} + minutes{15 * (i % 4)};
    d.start = at;
    d.end = at + minutes{45};
    d.reminder = MinutesBeforeReminder{minuteChoices[i % 8]};
    const FloatingDateTime until = addDays(today, 90);
    switch (i % 12) {
    case 0: // one-off, timed
        break;
    case 1: // one-off, all day
        d.allDay = true;
        d.start = day;
        d.end = day;
        d.reminder = DaysBeforeReminder{i % 3};
        break;
    case 2:
        d.repeat = DailyRepeat{};
        break;
    case 3:
        d.repeat = DailyRepeat{until};
        break;
    case 4:
        d.repeat = WeeklyRepeat({1, 3, 5});
        break;
    case 5:
        d.repeat = WeeklyRepeat({2, 4}, until);
        break;
    case 6:
        d.start = floatingDateTime(2024, 1, 1 + i % 28, 9);
        d.end = d.start + hours{1};
        d.repeat = MonthlyRepeat{};
        break;
    case 7: // monthly on the 31st
        d.start = floatingDateTime(2024, 1, 31, 9);
        d.end = d.start + hours{1};
        d.repeat = MonthlyRepeat{};
        break;
    case 8:
        d.allDay = true;
        d.start = floatingDateTime(2020, 1 + i % 12, 1 + i % 28);
        d.end = d.start;
        d.reminder = DaysBeforeReminder{i % 3};
        d.repeat = YearlyRepeat{i % 24 == 8 ? OptionalDate{until} : std::nullopt};
        break;
    case 9: // yearly on 29 February
        d.start = floatingDateTime(2024, 2, 29, 9);
        d.end = d.start + hours{1};
        d.repeat = YearlyRepeat{};
        break;
    case 10: // a weekly series started years ago
        d.start = floatingDateTime(2015, 3, 2, 8, 30);
        d.end = d.start + hours{1};
        d.repeat = WeeklyRepeat({1});
        break;
    case 11:
        d.repeat = WeeklyRepeat({6});
        break;
    }
    return d;
}

// The mix as stored events (the ones of kind 11 snoozed on their next occurrence).
QList<CalendarEvent> mixedEvents(int count, FloatingDateTime now)
{
    QList<CalendarEvent> events;
    events.reserve(count);
    for (int i = 0; i < count; ++i) {
        const EventDraft d = mixedDraft(i, dateOnly(now));
        CalendarEvent e;
        e.id = i + 1;
        e.title = d.title;
        e.location = d.location;
        e.allDay = d.allDay;
        e.start = d.start;
        e.end = d.end;
        e.repeat = d.repeat;
        e.reminder = d.reminder;
        if (i % 12 == 11) {
            const std::optional<EventOccurrence> next = nextOccurrenceAfter(e, now);
            if (next) {
                e.snoozedOccurrenceStart = next->start;
                e.snoozedUntil = now + minutes{5};
            }
        }
        events << e;
    }
    return events;
}

const FloatingDateTime kNow = floatingDateTime(2025, 6, 4, 10, 17);

void BM_PlanAllReminders(benchmark::State& state)
{
    const auto system = DesktopReminderSystem(state.range(1));
    const ReminderRules rules = reminderRulesFor(system);
    PlanInput input;
    input.events = mixedEvents(int(state.range(0)), kNow);
    input.now = kNow;
    input.macosRules = rules.macos;
    input.windowsRules = rules.windows;
    input.limit = rules.limit;
    input.horizon = rules.horizon;
    input.allowedRepeats = rules.allowedRepeats;
    std::size_t planned = 0;
    for (auto _ : state) {
        const PlanRunResult result = planRun(input);
        planned = result.plan.notifications.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["planned"] = double(planned);
    state.SetLabel(enumName(system).toStdString());
}
BENCHMARK(BM_PlanAllReminders)
    ->ArgsProduct({{100, 1000, 10000}, {int(DesktopReminderSystem::linux), int(DesktopReminderSystem::macos)}})
    ->Unit(benchmark::kMillisecond);

class DefaultSettings final : public ReminderSettings {
public:
    QCoro::Task<bool> readRemindOnThisDevice() override { co_return true; }
    QCoro::Task<int> readAllDayReminderTime() override { co_return 480; }
    QCoro::Task<AppLanguages> readAppLanguage() override { co_return AppLanguages::brazillianPortuguese; }
    QCoro::Task<TimeFormat> readTimeFormat() override { co_return TimeFormat::full; }
    QCoro::Task<bool> readNotificationsAsked() override { co_return true; }
    QCoro::Task<> markNotificationsAsked() override { co_return; }
    QCoro::Task<> writeRemindOnThisDevice(bool) override { co_return; }
};

// A desktop that takes every notification and shows nothing: the cost measured is the app's.
class SilentPresenter final : public NotificationPresenter {
public:
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> show(NotificationRequest) override { co_return; }
    QCoro::Task<> remove(NotificationId) override { co_return; }
    QList<DeliveredNotification> delivered() const override { return {}; }
    NotificationResponseStream& responses() override { return stream; }
    bool showsButtons() const override { return true; }
    NotificationResponseStream stream;
};

// A database file and a planner over it: the system clock, the timed back-end, Linux rules.
struct PlannerStack {
    explicit PlannerStack(int count)
        : db(dir.filePath(QStringLiteral("orvanta.sqlite"))),
          recorder(db),
          tracker(hlc, recorder),
          dao(db),
          store(std::make_shared<EventStore>(dao, tracker)),
          clock(std::make_shared<SystemClock>()),
          notifications(std::make_shared<TimedNotificationService>(std::make_shared<SilentPresenter>(), clock,
                                                                     std::make_shared<SystemTimeZoneSource>()))
    {
        const FloatingDateTime today = dateOnly(clock->now());
        TransactionRunner batch(db);
        run(batch.run<void>([this, count, today]() -> QCoro::Task<> {
            for (int i = 0; i < count; ++i) {
                QCoro::Task<int> create = store->create(mixedDraft(i, today), Instant{seconds{1'700'000'000}});
                co_await create;
            }
        }));
        planner = ReminderPlanner::create(store, std::make_shared<DefaultSettings>(), notifications, clock,
                                          std::make_shared<ReminderEnvironment>(DesktopReminderSystem::linux),
                                          countingWorker());
    }

    ReminderPlanner::PlanWorker countingWorker()
    {
        return [this](PlanInput input) -> QCoro::Task<PlanRunResult> {
            ++runs;
            QCoro::Task<PlanRunResult> plan = ReminderPlanner::backgroundPlanWorker()(std::move(input));
            co_return co_await std::move(plan);
        };
    }

    QTemporaryDir dir;
    AppDatabase db;
    HlcClock hlc;
    ChangeRecorder recorder;
    LocalChangeTracker tracker;
    EventsDao dao;
    std::shared_ptr<EventStore> store;
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<TimedNotificationService> notifications;
    std::shared_ptr<ReminderPlanner> planner;
    int runs = 0;
};

PlannerStack& stackOf(int count)
{
    static std::map<int, std::unique_ptr<PlannerStack>> stacks;
    auto& stack = stacks[count];
    if (!stack)
        stack = std::make_unique<PlannerStack>(count);
    return *stack;
}

// One whole planning run; the time is the UI thread's own CPU time (waiting for the database
// and the worker costs it nothing), the real time of the run is a counter. With the second
// argument 1, 200 notifications of the planner that are no longer wanted wait before each run,
// so the run cancels 200 and schedules 200.
void BM_ReplanUiThread(benchmark::State& state)
{
    PlannerStack& stack = stackOf(int(state.range(0)));
    const bool stale = state.range(1) == 1;
    run(stack.planner->requestReplan()); // the first run schedules; the measured ones replace
    double wall = 0;
    for (auto _ : state) {
        if (stale) {
            for (int i = 0; i < 200; ++i) {
                NotificationRequest old;
                old.id = notificationId(900'000 + i, 0);
                old.fireAt = addDays(stack.clock->now(), 1);
                run(stack.notifications->schedule(old));
            }
        }
        const double cpu = threadCpuSeconds();
        const auto started = steady_clock::now();
        run(stack.planner->requestReplan());
        wall += duration<double>(steady_clock::now() - started).count();
        state.SetIterationTime(threadCpuSeconds() - cpu);
    }
    state.counters["run_ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReplanUiThread)
    ->ArgsProduct({{200, 1000, 10000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 100 requests in one go: the runs they cost.
void BM_ReplanBurst(benchmark::State& state)
{
    PlannerStack& stack = stackOf(1000);
    const int before = stack.runs;
    int bursts = 0;
    for (auto _ : state) {
        std::vector<QCoro::Task<>> requests;
        for (int i = 0; i < 100; ++i)
            requests.push_back(stack.planner->requestReplan());
        for (QCoro::Task<>& request : requests)
            run(std::move(request));
        ++bursts;
    }
    state.counters["runs_per_burst"] = double(stack.runs - before) / bursts;
}
BENCHMARK(BM_ReplanBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace orvanta

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("orvanta.reminders.debug=false\norvanta.reminders.info=false"));
    orvanta::ensureDateFormatting();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
