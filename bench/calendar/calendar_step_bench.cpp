// A step of the calendar from the input to the painted frame, as the window makes it: the
// calendar holder reads the new period from a real database file through the event store, then
// the week or month grid of a shown window of the real size takes the new state and is painted.
// Week steps in the dense week of the 10,000-event calendar (~4,500 blocks), in a sparse week
// (every 32nd of those events) and over 100,000 events of the same mix (ten times as dense); a
// month step over the 10,000 events; with the neighbouring periods read ahead, as the window
// reads them, and without. Each iteration steps to the next period and back; the
// counters give one step's wall time and the CPU time of the window's thread, in all, in the
// grid's taking its new data (the layout) and in painting.
#include "bench/calendar/bench_calendar_fakes.h"
#include "bench/calendar/bench_grid_texts.h"
#include "app/clock/clock_service.h"
#include "bench/support/bench_support.h"
#include "bench/calendar/bench_calendar_file.h"
#include "calendar/state/calendar_controller.h"
#include "calendar/state/calendar_sources.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_view.h"
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "design/theme/ov_theme.h"
#include "events/clock.h"
#include "events/usecases/event_use_cases.h"
#include "events/usecases/watch_event_tables.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/locale.h"
#include "sync/hlc/hlc_clock.h"

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <map>

namespace orvanta {
namespace {

using namespace std::chrono;

const FloatingDateTime kToday = floatingDateTime(2026, 3, 11);

using bench::run;
using bench::threadCpuSeconds;

enum Calendar { dense = 0, sparse = 1, dense100k = 2 };

// The database file of a calendar, written once per run of the program.
QString calendarFile(Calendar which)
{
    static QTemporaryDir dir;
    static std::map<Calendar, QString> made;
    if (auto it = made.find(which); it != made.end())
        return it->second;
    const std::int64_t today = floatingSeconds(kToday);
    std::vector<bench::Row> rows = bench::mixedCalendar(today, which == dense100k ? 100000 : 10000);
    if (which == sparse) {
        std::vector<bench::Row> every32nd;
        for (size_t i = 0; i < rows.size(); i += 32)
            every32nd.push_back(rows[i]);
        rows = std::move(every32nd);
    }
    const QString path = dir.filePath(QStringLiteral("calendar-%1.sqlite").arg(int(which)));
    bench::writeCalendar(path, rows);
    made[which] = path;
    return path;
}

using bench::MemoryPreferences;

std::shared_ptr<const GridTexts> texts() { return bench::englishGridTexts(); }

// The store read through the occurrence loader at every load, and nothing read ahead or kept:
// every step is one to a period not read before (the first of a quick run of steps, or one after
// the events changed).
class UnreadSource final : public CalendarEventSource {
public:
    UnreadSource(LoadOccurrencesUseCase& loader, EventStore& store) : loader_(loader), store_(store) {}
    QCoro::Task<LoadOccurrencesResult> loadOccurrences(DateRange range) override
    {
        QCoro::Task<LoadOccurrencesResult> task = loader_.call(range);
        co_return co_await task;
    }
    QCoro::Task<bool> hasAnyEvent() override
    {
        QCoro::Task<bool> task = store_.hasLiveEvents();
        co_return co_await task;
    }

private:
    LoadOccurrencesUseCase& loader_;
    EventStore& store_;
};

enum Reading { readAhead, unread };

// The calendar holder over one file and the grid of its view in a shown window; every new state
// of the holder goes to the grid as the window hands it over.
struct Screen {
    Screen(Calendar which, CalendarView view, Reading reading)
        : db(calendarFile(which)), recorder(db), tracker(hlc, recorder), dao(db), store(dao, tracker), loader(store),
          controller(clock,
                     reading == unread ? std::shared_ptr<CalendarEventSource>(std::make_shared<UnreadSource>(loader, store))
                                       : std::make_shared<StoreCalendarEventSource>(loader, store),
                     std::make_shared<MemoryPreferences>(enumName(view)), std::make_shared<WatchEventTablesUseCase>(store))
    {
        window.resize(1400, 900);
        OvTheme::install(&window, {OvBrightness::light, OvThemeTokens::defaultLight()});
        if (view == CalendarView::month)
            month = new MonthGridView(std::make_shared<GridHooks>(), texts(), &window);
        else
            week = new TimeGridView(std::make_shared<GridHooks>(), texts(), &now, &window);
        grid()->setGeometry(window.rect());
        QObject::connect(&controller, &CalendarController::stateChanged, &window, [this](const CalendarState& s) {
            const double before = threadCpuSeconds();
            const VisibleRange range = visibleRangeFor(s.view, s.anchor, s.weekStart);
            if (month)
                month->setData({range.days, s.anchor, s.today, s.weekStart, s.events, s.selection});
            else
                week->setData({range.days, s.today, s.events, s.selection});
            gridCpu += threadCpuSeconds() - before;
        });
        run(controller.handle(CalendarStarted{kToday, OvWeekFirstDay::sunday}));
        window.show();
        QApplication::processEvents();
        if (week)
            week->scrollToHour(8);
        frame();
    }
    QWidget* grid() const { return month ? static_cast<QWidget*>(month) : week; }
    // The frame the window paints (into its backing store), at once: a step whose read ran the
    // event loop finds nothing left to paint there, so no step paints twice.
    void frame()
    {
        const double before = threadCpuSeconds();
        window.repaint();
        paintCpu += threadCpuSeconds() - before;
    }
    void step(int delta)
    {
        run(controller.handle(CalendarStepped{delta}));
        frame();
    }

    bench::StoppedClock clock{kToday + hours{14}};
    ClockNotifier<FloatingDateTime> now{kToday + hours(14)};
    AppDatabase db;
    HlcClock hlc;
    ChangeRecorder recorder;
    LocalChangeTracker tracker;
    EventsDao dao;
    EventStore store;
    LoadOccurrencesUseCase loader;
    CalendarController controller;
    QWidget window;
    TimeGridView* week = nullptr;
    MonthGridView* month = nullptr;
    // CPU time of the window's thread in the grid's new data (its layout) and in painting.
    double gridCpu = 0;
    double paintCpu = 0;
};

void steps(benchmark::State& state, Calendar which, CalendarView view, Reading reading = readAhead)
{
    Screen screen(which, view, reading);
    screen.gridCpu = screen.paintCpu = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double before = threadCpuSeconds();
        screen.step(1);
        screen.step(-1);
        cpu += threadCpuSeconds() - before;
    }
    const double steps = double(state.iterations()) * 2;
    state.counters["events"] = double(screen.controller.state().events.size());
    state.counters["per_step_ms"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ui_cpu_per_step_ms"] = cpu * 1000.0 / steps;
    state.counters["grid_data_cpu_ms"] = screen.gridCpu * 1000.0 / steps;
    state.counters["paint_cpu_ms"] = screen.paintCpu * 1000.0 / steps;
}

void BM_WeekStepDense(benchmark::State& state) { steps(state, dense, CalendarView::week); }
void BM_WeekStepSparse(benchmark::State& state) { steps(state, sparse, CalendarView::week); }
void BM_WeekStep100k(benchmark::State& state) { steps(state, dense100k, CalendarView::week); }
void BM_MonthStep(benchmark::State& state) { steps(state, dense, CalendarView::month); }
BENCHMARK(BM_WeekStepDense)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeekStepSparse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeekStep100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MonthStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same steps, each to a period that was not read ahead.
void BM_WeekStepDenseUnread(benchmark::State& state) { steps(state, dense, CalendarView::week, unread); }
void BM_WeekStep100kUnread(benchmark::State& state) { steps(state, dense100k, CalendarView::week, unread); }
void BM_MonthStepUnread(benchmark::State& state) { steps(state, dense, CalendarView::month, unread); }
BENCHMARK(BM_WeekStepDenseUnread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeekStep100kUnread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MonthStepUnread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace orvanta
