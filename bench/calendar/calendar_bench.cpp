// Painting the calendar views offscreen into a 1280×820 image: a week with 500 visible events
// (50 of them mutually overlapping, multi-day bars beyond the band's lanes) and a month of 42 busy
// days; and a 100-step drag, counting how often blocks other than the moved one are drawn.
#include "bench/calendar/bench_grid_texts.h"
#include "app/clock/clock_service.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_view.h"
#include "calendar/state/visible_range.h"
#include "design/theme/ov_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/locale.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace orvanta {
namespace {

const char* const kColors[] = {"none", "yellow", "orange", "pink", "lilac", "blue", "green", "gray"};

CalendarEventPtr event(int id, FloatingDateTime start, FloatingDateTime end, bool allDay = false)
{
    auto e = std::make_shared<CalendarEvent>();
    e->id = id;
    e->uid = QStringLiteral("b%1").arg(id);
    e->title = QStringLiteral("Event number %1 with a longer title").arg(id);
    e->allDay = allDay;
    e->start = start;
    e->end = end;
    e->color = EventColor::fromKey(QString::fromLatin1(kColors[id % 8]));
    return e;
}

// 500 events in the week of 2026-03-08: 50 overlapping on Wednesday 10:00-12:00, 40 all-day and
// multi-day bars, 410 timed events spread over the days and hours.
std::vector<CalendarEventPtr> busyWeek()
{
    std::vector<CalendarEventPtr> events;
    int id = 1;
    for (int i = 0; i < 50; ++i)
        events.push_back(event(id++, floatingDateTime(2026, 3, 11, 10, i % 4 * 5), floatingDateTime(2026, 3, 11, 12)));
    for (int i = 0; i < 40; ++i)
        events.push_back(event(id++, floatingDateTime(2026, 3, 6 + i % 9), floatingDateTime(2026, 3, 8 + i % 9), true));
    for (int i = 0; id <= 500; ++i)
        events.push_back(event(id++, floatingDateTime(2026, 3, 8 + i % 7, 6 + i % 16, i % 3 * 15),
                               floatingDateTime(2026, 3, 8 + i % 7, 7 + i % 16, 15 + i % 3 * 15)));
    return events;
}

// Six events on each of the 42 days of the grid (more than a cell shows).
std::vector<CalendarEventPtr> busyMonth(const QList<FloatingDateTime>& days)
{
    std::vector<CalendarEventPtr> events;
    int id = 1;
    for (const FloatingDateTime day : days)
        for (int i = 0; i < 6; ++i)
            events.push_back(event(id++, day + std::chrono::hours(8 + i), day + std::chrono::hours(9 + i)));
    return events;
}

std::shared_ptr<const GridTexts> texts() { return bench::englishGridTexts(); }

struct Host {
    QWidget window;
    QImage image{1280, 820, QImage::Format_ARGB32_Premultiplied};
    Host()
    {
        window.resize(1280, 820);
        OvTheme::install(&window, {OvBrightness::light, OvThemeTokens::defaultLight()});
    }
    void frame()
    {
        QPainter p(&image);
        window.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Another token set: every block draws itself again on the next frame.
    void switchTheme(bool dark)
    {
        OvTheme::install(&window, {dark ? OvBrightness::dark : OvBrightness::light,
                                   dark ? OvThemeTokens::defaultDark() : OvThemeTokens::defaultLight()});
    }
};

struct WeekFixture : Host {
    ClockNotifier<FloatingDateTime> now{floatingDateTime(2026, 3, 11, 14, 30)};
    TimeGridView* view = nullptr;
    WeekFixture()
    {
        view = new TimeGridView(std::make_shared<GridHooks>(), texts(), &now, &window);
        view->setGeometry(window.rect());
        QList<FloatingDateTime> days;
        for (int i = 0; i < 7; ++i)
            days << floatingDateTime(2026, 3, 8 + i);
        view->setData({days, floatingDateTime(2026, 3, 11), busyWeek(), std::nullopt});
        window.show();
        QApplication::processEvents();
        view->scrollToHour(9);
        frame();
    }
    ~WeekFixture() { delete view; } // before the notifier it listens to
};

void BM_WeekFrame(benchmark::State& state)
{
    WeekFixture f;
    for (auto _ : state)
        f.frame();
}
BENCHMARK(BM_WeekFrame)->Unit(benchmark::kMillisecond);

// Every visible block drawn anew in each frame (as after a theme change).
void BM_WeekFrameAllBlocksDrawn(benchmark::State& state)
{
    WeekFixture f;
    bool dark = false;
    const long long before = EventBlock::totalRenderCount() + TimeGridDayColumn::totalBlockRenders();
    long long frames = 0;
    for (auto _ : state) {
        ++frames;
        state.PauseTiming();
        f.switchTheme(dark = !dark);
        state.ResumeTiming();
        f.frame();
    }
    state.counters["blocks_drawn_per_frame"] =
        double(EventBlock::totalRenderCount() + TimeGridDayColumn::totalBlockRenders() - before) / double(frames);
}
BENCHMARK(BM_WeekFrameAllBlocksDrawn)->Unit(benchmark::kMillisecond);

// A new load of the same week: the layout, the blocks' contents and one frame.
void BM_WeekRebuildAndFrame(benchmark::State& state)
{
    WeekFixture f;
    QList<FloatingDateTime> days;
    for (int i = 0; i < 7; ++i)
        days << floatingDateTime(2026, 3, 8 + i);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CalendarEventPtr> events = busyWeek();
        state.ResumeTiming();
        f.view->setData({days, floatingDateTime(2026, 3, 11), events, std::nullopt});
        f.frame();
    }
}
BENCHMARK(BM_WeekRebuildAndFrame)->Unit(benchmark::kMillisecond);

struct MonthFixture : Host {
    MonthGridView* view = nullptr;
    MonthFixture()
    {
        view = new MonthGridView(std::make_shared<GridHooks>(), texts(), &window);
        view->setGeometry(window.rect());
        // May 2026 takes six weeks: 42 days.
        const VisibleRange range = visibleRangeFor(CalendarView::month, floatingDateTime(2026, 5, 15), OvWeekFirstDay::sunday);
        view->setData({range.days, floatingDateTime(2026, 5, 15), floatingDateTime(2026, 5, 15), OvWeekFirstDay::sunday,
                       busyMonth(range.days), std::nullopt});
        window.show();
        QApplication::processEvents();
        frame();
    }
};

void BM_MonthFrame(benchmark::State& state)
{
    MonthFixture f;
    for (auto _ : state)
        f.frame();
}
BENCHMARK(BM_MonthFrame)->Unit(benchmark::kMillisecond);

void BM_MonthFrameAllChipsDrawn(benchmark::State& state)
{
    MonthFixture f;
    bool dark = false;
    const long long before = EventBlock::totalRenderCount();
    long long frames = 0;
    for (auto _ : state) {
        ++frames;
        state.PauseTiming();
        f.switchTheme(dark = !dark);
        state.ResumeTiming();
        f.frame();
    }
    state.counters["blocks_drawn_per_frame"] = double(EventBlock::totalRenderCount() - before) / double(frames);
}
BENCHMARK(BM_MonthFrameAllChipsDrawn)->Unit(benchmark::kMillisecond);

// 100 pointer steps of a move drag over the busy week, each followed by the repaint the window
// would do; counts the blocks (other than the moved one) that were drawn again or painted.
void BM_WeekDrag100Steps(benchmark::State& state)
{
    WeekFixture f;
    const TimeGridDayColumn* column = f.view->columns()[3];
    const OccurrenceKey movedKey = column->blocks().front().key;
    const EventOccurrence occurrence = column->blocks().front().occurrence();
    const auto movedRenders = [&] { return column->blockFor(movedKey)->renderCount; };
    long long otherRenders = 0;
    long long rebuilt = 0;
    for (auto _ : state) {
        const long long rendersBefore = TimeGridDayColumn::totalBlockRenders() - movedRenders();
        for (int step = 0; step < 100; ++step) {
            const FloatingDateTime start =
                floatingDateTime(2026, 3, 8 + step / 15, 8, 0) + std::chrono::minutes(15 * (step % 15));
            f.view->drag().set(GridDrag{GridDragKind::move, {start, start + std::chrono::hours(1)}, occurrence});
            // The window's backing store repaints what changed: the regions the preview left
            // and entered, and the dimmed block.
            QApplication::processEvents();
        }
        f.view->drag().set(std::nullopt);
        otherRenders += TimeGridDayColumn::totalBlockRenders() - movedRenders() - rendersBefore;
        ++rebuilt;
    }
    state.counters["other_blocks_drawn"] = benchmark::Counter(double(otherRenders) / double(rebuilt));
}
BENCHMARK(BM_WeekDrag100Steps)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace orvanta
