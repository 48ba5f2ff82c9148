// What the day, week and month grids cost over the 10,000-event benchmark calendar, from a change
// of their data to the painted picture: a week step (next and back) with its ~4,500 blocks and
// with ~140 of them, a month step with the whole month drawn, a selection change and a 1-px
// resize. The events come from a real database file through the event store.
#include "bench/calendar/bench_grid_texts.h"
#include "app/clock/clock_service.h"
#include "bench/support/bench_support.h"
#include "bench/calendar/bench_calendar_file.h"
#include "calendar/state/visible_range.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_view.h"
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "design/theme/ov_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/locale.h"
#include "sync/hlc/hlc_clock.h"

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace orvanta {
namespace {

using namespace std::chrono;

const FloatingDateTime kToday = floatingDateTime(2026, 3, 11);

using bench::run;

// The events of the 10,000-event calendar that touch [from, to), read once per range.
std::vector<CalendarEventPtr> eventsIn(FloatingDateTime from, FloatingDateTime to)
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("calendar.sqlite"));
        bench::writeCalendar(file, bench::mixedCalendar(floatingSeconds(kToday)));
        return file;
    }();
    AppDatabase db(path);
    HlcClock hlc;
    ChangeRecorder recorder(db);
    LocalChangeTracker tracker(hlc, recorder);
    EventsDao dao(db);
    EventStore store(dao, tracker);
    QList<CalendarEvent> loaded;
    run([&]() -> QCoro::Task<> {
        QCoro::Task<QList<CalendarEvent>> q = store.inRange(from, to);
        loaded = co_await q;
    }());
    std::vector<CalendarEventPtr> events;
    events.reserve(size_t(loaded.size()));
    for (CalendarEvent& e : loaded)
        events.push_back(std::make_shared<const CalendarEvent>(std::move(e)));
    return events;
}

// Every `stride`-th event: the sparse calendar of the same weeks.
std::vector<CalendarEventPtr> thinned(const std::vector<CalendarEventPtr>& events, size_t stride)
{
    std::vector<CalendarEventPtr> out;
    for (size_t i = 0; i < events.size(); i += stride)
        out.push_back(events[i]);
    return out;
}

std::shared_ptr<const GridTexts> texts() { return bench::englishGridTexts(); }

QList<FloatingDateTime> weekFrom(FloatingDateTime first)
{
    QList<FloatingDateTime> days;
    for (int i = 0; i < 7; ++i)
        days << addFloating(first, hours(24 * i));
    return days;
}

int blockCount(const WeekLayout& layout)
{
    int n = int(layout.bars.size());
    for (const QList<TimedSlot>& column : layout.dayColumns)
        n += int(column.size());
    return n;
}

// A shown window of the real size holding one grid; frames are grabbed as the screen shows them.
struct Host {
    QWidget window;
    Host()
    {
        window.resize(1400, 900);
        OvTheme::install(&window, {OvBrightness::light, OvThemeTokens::defaultLight()});
    }
    void frame(QWidget* w) { benchmark::DoNotOptimize(w->grab()); }
};

struct WeekFixture : Host {
    ClockNotifier<FloatingDateTime> now{kToday + hours(14)};
    TimeGridView* view = nullptr;
    QList<FloatingDateTime> weeks[2] = {weekFrom(floatingDateTime(2026, 3, 8)), weekFrom(floatingDateTime(2026, 3, 15))};
    std::vector<CalendarEventPtr> events[2];
    explicit WeekFixture(size_t stride)
    {
        for (int i = 0; i < 2; ++i)
            events[i] = thinned(eventsIn(weeks[i].first(), addFloating(weeks[i].last(), hours(24))), stride);
        view = new TimeGridView(std::make_shared<GridHooks>(), texts(), &now, &window);
        view->setGeometry(window.rect());
        show(0);
        window.show();
        QApplication::processEvents();
        view->scrollToHour(8);
        frame(view);
    }
    void show(int week, std::optional<OccurrenceKey> selection = std::nullopt)
    {
        view->setData({weeks[week], kToday, events[week], selection});
    }
    ~WeekFixture() { delete view; }
};

// One step to the next week and one back, each laid out and painted.
void weekSteps(benchmark::State& state, size_t stride)
{
    WeekFixture f(stride);
    int blocks = 0;
    const long long renders = TimeGridDayColumn::totalBlockRenders();
    for (auto _ : state) {
        f.show(1);
        f.frame(f.view);
        blocks = blockCount(f.view->layout());
        f.show(0);
        f.frame(f.view);
    }
    state.counters["blocks"] = blocks;
    state.counters["drawn_per_step"] = double(TimeGridDayColumn::totalBlockRenders() - renders) / double(state.iterations() * 2);
    state.counters["per_step_ms"] = benchmark::Counter(double(state.iterations()) * 2,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_WeekStepDense(benchmark::State& state) { weekSteps(state, 1); }
void BM_WeekStepSparse(benchmark::State& state) { weekSteps(state, 32); }
BENCHMARK(BM_WeekStepDense)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeekStepSparse)->Unit(benchmark::kMillisecond)->UseRealTime();

// Steps forward through a year of weeks never shown before (the drawn blocks of a week stepped
// back to are kept; these are not): what a step to a new week costs.
void weekWalk(benchmark::State& state, size_t stride)
{
    WeekFixture f(stride);
    constexpr int kWeeks = 52;
    std::vector<QList<FloatingDateTime>> weeks;
    std::vector<std::vector<CalendarEventPtr>> events;
    for (int i = 0; i < kWeeks; ++i) {
        weeks.push_back(weekFrom(addFloating(floatingDateTime(2026, 3, 22), hours(24 * 7 * i))));
        events.push_back(thinned(eventsIn(weeks.back().first(), addFloating(weeks.back().last(), hours(24))), stride));
    }
    const long long renders = TimeGridDayColumn::totalBlockRenders();
    int i = 0;
    int blocks = 0;
    for (auto _ : state) {
        f.view->setData({weeks[size_t(i)], kToday, events[size_t(i)], std::nullopt});
        f.frame(f.view);
        blocks = blockCount(f.view->layout());
        i = (i + 1) % kWeeks;
    }
    state.counters["blocks"] = blocks;
    state.counters["drawn_per_step"] = double(TimeGridDayColumn::totalBlockRenders() - renders) / double(state.iterations());
}
void BM_WeekWalkDense(benchmark::State& state) { weekWalk(state, 1); }
void BM_WeekWalkSparse(benchmark::State& state) { weekWalk(state, 32); }
BENCHMARK(BM_WeekWalkDense)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeekWalkSparse)->Unit(benchmark::kMillisecond)->UseRealTime();

// The selection moves to another block of the dense week; the window repaints what changed.
void BM_WeekSelectionChange(benchmark::State& state)
{
    WeekFixture f(1);
    const WeekLayout& layout = f.view->layout();
    std::vector<OccurrenceKey> keys;
    for (const QList<TimedSlot>& column : layout.dayColumns)
        for (const TimedSlot& slot : column) {
            const EventOccurrence& o = slot.item.item.occurrence;
            keys.push_back({o.event().id, o.start});
        }
    size_t i = 0;
    for (auto _ : state) {
        f.show(0, keys[(i += 97) % keys.size()]);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_WeekSelectionChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window one pixel narrower or wider, repainted.
void BM_WeekResize1px(benchmark::State& state)
{
    WeekFixture f(1);
    int delta = 1;
    for (auto _ : state) {
        f.view->resize(f.view->width() + delta, f.view->height());
        delta = -delta;
        f.frame(f.view);
    }
}
BENCHMARK(BM_WeekResize1px)->Unit(benchmark::kMillisecond)->UseRealTime();

struct MonthFixture : Host {
    MonthGridView* view = nullptr;
    VisibleRange ranges[2] = {visibleRangeFor(CalendarView::month, kToday, OvWeekFirstDay::sunday),
                              visibleRangeFor(CalendarView::month, floatingDateTime(2026, 4, 11), OvWeekFirstDay::sunday)};
    FloatingDateTime anchors[2] = {kToday, floatingDateTime(2026, 4, 11)};
    std::vector<CalendarEventPtr> events[2];
    MonthFixture()
    {
        for (int i = 0; i < 2; ++i)
            events[i] = eventsIn(ranges[i].days.first(), addFloating(ranges[i].days.last(), hours(24)));
        view = new MonthGridView(std::make_shared<GridHooks>(), texts(), &window);
        view->setGeometry(window.rect());
        show(0);
        window.show();
        QApplication::processEvents();
        frame(view);
    }
    void show(int i)
    {
        view->setData({ranges[i].days, anchors[i], kToday, OvWeekFirstDay::sunday, events[i], std::nullopt});
    }
};

void BM_MonthStep(benchmark::State& state)
{
    MonthFixture f;
    const long long renders = MonthDayCell::totalChipRenders();
    for (auto _ : state) {
        f.show(1);
        f.frame(f.view);
        f.show(0);
        f.frame(f.view);
    }
    state.counters["drawn_per_step"] = double(MonthDayCell::totalChipRenders() - renders) / double(state.iterations() * 2);
    state.counters["per_step_ms"] = benchmark::Counter(double(state.iterations()) * 2,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MonthStep)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace orvanta
