/*
 * Times the app's start-up once and, on request, one kind of calendar work repeated n times.
 * startBenchmark puts the services into a shared context, lets the start-up measurement run on
 * unawaited and registers the request handler. A request takes its turn behind the busy flag,
 * picks a mode from its parameters and collects durations in Samples; the modes that drive the
 * screen go through measureFrames, which adds the frame timings. Those modes suspend between
 * steps, so the screen may vanish meanwhile: its objects are held as QPointers and checked again
 * after a wait.
 */
#include "devtools/benchmark.h"

#include "calendar/state/calendar_controller.h"
#include "calendar/state/search_controller.h"
#include "calendar/views/time_grid_view.h"
#include "calendar/window/calendar_window.h"
#include "design/fields/qv_search_field.h"
#include "calendar/state/visible_range.h"
#include "devtools/dev_wait.h"
#include "devtools/frame_clock.h"
#include "events/usecases/event_use_cases.h"
#include "events/week_layout.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QJsonDocument>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// Every wait of the benchmark is bounded: a calendar that never reaches the awaited state
// fails the request (or leaves bench.json unwritten) instead of hanging it.
constexpr int stateTimeoutMs = 20000;

// One instance is shared by the start-up measurement and the registered handler; a running
// coroutine holds its own Context, which keeps the services alive until it ends.
struct BenchmarkState : BenchmarkServices {
    bool busy = false; // a "bench" request is running
};
using Context = std::shared_ptr<BenchmarkState>;

// Tests the current state before the first wait, so a state that already passes returns without
// needing a signal. The pointer is checked on each round because the controller can be destroyed
// while this coroutine is suspended.
QCoro::Task<> awaitState(QPointer<CalendarController> calendar, std::function<bool(const CalendarState&)> test)
{
    QElapsedTimer waited;
    waited.start();
    while (true) {
        if (!calendar)
            throw std::runtime_error("the calendar screen went away");
        if (test(calendar->state()))
            break;
        // The limit covers the whole wait, not each signal: if states that fail the test have used
        // up 15000 ms, the next wait gets only the remaining 5000 ms.
        const qint64 left = stateTimeoutMs - waited.elapsed();
        if (left <= 0)
            throw std::runtime_error("the calendar did not reach the awaited state within 20 s");
        co_await nextEmission(calendar.data(), &CalendarController::stateChanged, int(left));
    }
}

// Counts in units of 1024 * 1024 bytes and rounds halves up for sizes: 1572864 bytes are 1.5 units
// and give 2.
qint64 roundedMb(qint64 bytes)
{
    return qint64(std::llround(double(bytes) / 1048576.0));
}

// Each reading is the time since the stopwatch began, not the length of a phase, so the values
// grow in the order they are taken: runAppMs, calendarWindowMs, weekDataMs, openToWeekMs. A failed
// wait throws out of here before the file is touched.
QCoro::Task<> writeStartupBench(Context context)
{
    const DevStartupStopwatch& stopwatch = *context->stopwatch;
    const qint64 runAppMs = stopwatch.elapsedMs();
    QElapsedTimer waited;
    waited.start();
    // There is no controller to signal anything yet, so its arrival is polled every 5 ms; the
    // calendar window reading can therefore be late by about one poll.
    while (!context->calendar()) {
        if (waited.elapsed() > stateTimeoutMs)
            co_return;
        co_await QCoro::sleepFor(5ms);
    }
    const qint64 calendarWindowMs = stopwatch.elapsedMs();
    QCoro::Task<> ready = awaitState(context->calendar(), [](const CalendarState& s) { return s.status == CalendarStatus::ready; });
    co_await ready;
    const qint64 weekDataMs = stopwatch.elapsedMs();
    // The week counts as open only once a frame has followed the ready state, so openToWeekMs
    // includes drawing and weekDataMs does not.
    QCoro::Task<> frame = nextDevFrame(context->frames);
    co_await frame;
    const qint64 openToWeekMs = stopwatch.elapsedMs();
    const std::optional<qint64> firstFrameMs = context->frames->firstFrameMs();
    // Written by hand: the keys keep this order.
    const QByteArray json = QByteArrayLiteral("{\"openToWeekMs\":") + QByteArray::number(openToWeekMs)
        + ",\"runAppMs\":" + QByteArray::number(runAppMs)
        + ",\"firstFrameMs\":" + (firstFrameMs ? QByteArray::number(*firstFrameMs) : QByteArray("null"))
        + ",\"calendarWindowMs\":" + QByteArray::number(calendarWindowMs)
        + ",\"weekDataMs\":" + QByteArray::number(weekDataMs)
        + ",\"events\":" + QByteArray::number(context->calendar() ? qint64(context->calendar()->state().events.size()) : 0)
        + ",\"at\":\"" + QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + "\"}\n";
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader polling for
    // bench.json finds a complete file or none from this launch. If the file cannot be opened, the
    // measurement ends without a result.
    QDir().mkpath(context->config.outputDir);
    QSaveFile file(context->config.outputDir + QStringLiteral("/bench.json"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(json);
        file.commit();
    }
}

// Durations in microseconds. benchmarkStep appends to both lists, so equal indexes belong to the
// same step; the "query" and "layout" modes append to untilFrame alone and leave untilData empty.
struct Samples {
    QList<qint64> untilData;
    QList<qint64> untilFrame;
};

// Times `action` into untilData, then the next frame (from the same start) into untilFrame.
QCoro::Task<> benchmarkStep(Context context, Samples& samples, std::function<QCoro::Task<>()> action)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    QCoro::Task<> acting = action();
    co_await acting;
    // The stopwatch keeps running after this reading, so the frame value contains the data value:
    // data after 12 ms and a frame 5 ms later give 12000 and 17000. Dividing nanoseconds by 1000
    // drops the remainder.
    samples.untilData.append(stopwatch.nsecsElapsed() / 1000);
    QCoro::Task<> frame = nextDevFrame(context->frames);
    co_await frame;
    samples.untilFrame.append(stopwatch.nsecsElapsed() / 1000);
}

// The frames of `action`, framed by 1.1 s of quiet on each side.
QCoro::Task<QJsonObject> measureFrames(Context context, std::function<QCoro::Task<>()> action)
{
    co_await QCoro::sleepFor(1100ms);
    // Cleared after the first pause, so frames still owed to earlier work are dropped, while the
    // pause after the action leaves time for its last frames to be recorded. The list belongs to
    // the shared frame clock, which is why two measurements must not overlap.
    context->frames->clearTimings();
    QCoro::Task<> acting = action();
    co_await acting;
    co_await QCoro::sleepFor(1100ms);
    const std::vector<DevFrameTiming> timings = context->frames->timings();
    QList<qint64> build, raster, total;
    for (const DevFrameTiming& t : timings) {
        build.append(t.buildEndUs - t.buildStartUs);
        raster.append(t.rasterEndUs - t.rasterStartUs);
        // Adds the two working times and leaves out any gap between them: a build from 1000 to
        // 4000 and a raster from 6000 to 8000 give 3000 + 2000 = 5000, not 7000.
        total.append(build.last() + raster.last());
    }
    co_return QJsonObject{{QStringLiteral("frames"), qint64(timings.size())},
                          {QStringLiteral("buildUs"), benchmarkStats(build)},
                          {QStringLiteral("rasterUs"), benchmarkStats(raster)},
                          {QStringLiteral("totalUs"), benchmarkStats(total)}};
}

// Sends `input` and waits for the first state passing `test`.
QCoro::Task<> sendAndAwait(QPointer<CalendarController> calendar, CalendarInput input,
                           std::function<bool(const CalendarState&)> test)
{
    if (!calendar)
        throw std::runtime_error("the calendar screen went away");
    // The test first sees the state as it is right after this call. To time a change, it has to
    // describe something the earlier state did not already satisfy, such as a new anchor.
    calendar->add(std::move(input));
    QCoro::Task<> waiting = awaitState(calendar, std::move(test));
    co_await waiting;
}

// Switches to the week view first when needed, before measureFrames starts, so the switch is in
// neither the samples nor the frame timings.
QCoro::Task<QJsonObject> weekSteps(Context context, Samples& samples, int n)
{
    const QPointer<CalendarController> calendar = context->calendar();
    if (calendar->state().view != CalendarView::week) {
        QCoro::Task<> switching = sendAndAwait(calendar, CalendarViewChanged{CalendarView::week, std::nullopt},
                                               [](const CalendarState& s) {
                                                   return s.view == CalendarView::week && s.status == CalendarStatus::ready;
                                               });
        co_await switching;
    }
    // The samples are captured by reference, which holds because the caller owns them and awaits
    // this task to its end. The closure itself lives on in measureFrames' parameter while the
    // coroutine it started is suspended.
    QCoro::Task<QJsonObject> measuring = measureFrames(context, [context, &samples, n, calendar]() -> QCoro::Task<> {
        for (int k = 0; k < n; ++k) {
            // Steps forward and back in turn, so the calendar stays within a week of where it
            // began however large n is. An even n ends on the starting week; n = 3 goes +1, -1, +1
            // and ends one week later.
            const int delta = k % 2 == 0 ? 1 : -1;
            if (!calendar)
                throw std::runtime_error("the calendar screen went away");
            // Worked out from the anchor before the step is sent; read afterwards, the anchor
            // could already have moved and the target would be a week off.
            const FloatingDateTime target = calendar->state().anchor + std::chrono::days(7 * delta);
            QCoro::Task<> step = benchmarkStep(context, samples, [calendar, delta, target]() {
                return sendAndAwait(calendar, CalendarStepped{delta},
                                    [target](const CalendarState& s) { return s.anchor == target; });
            });
            co_await step;
        }
    });
    co_return co_await measuring;
}

// Alternates month and week, starting with month. An even n therefore leaves the week view showing
// and an odd n the month view; the view from before the run is not restored.
QCoro::Task<QJsonObject> monthSteps(Context context, Samples& samples, int n)
{
    const QPointer<CalendarController> calendar = context->calendar();
    QCoro::Task<QJsonObject> measuring = measureFrames(context, [context, &samples, n, calendar]() -> QCoro::Task<> {
        for (int k = 0; k < n; ++k) {
            const CalendarView view = k % 2 == 0 ? CalendarView::month : CalendarView::week;
            QCoro::Task<> step = benchmarkStep(context, samples, [calendar, view]() {
                return sendAndAwait(calendar, CalendarViewChanged{view, std::nullopt}, [view](const CalendarState& s) {
                    return s.view == view && s.status == CalendarStatus::ready;
                });
            });
            co_await step;
        }
    });
    co_return co_await measuring;
}

// Each pass starts again at offset 0, and every offset is a step with its own samples, so the
// sample count depends on the grid's height as well as on n.
QCoro::Task<QJsonObject> scrollPasses(Context context, Samples& samples, int n, QPointer<TimeGridView> grid)
{
    QCoro::Task<QJsonObject> measuring = measureFrames(context, [context, &samples, n, grid]() -> QCoro::Task<> {
        for (int pass = 0; pass < n; ++pass) {
            // Moves by 16 while the offset does not exceed the scroll bar's maximum: a maximum of
            // 100 gives 0, 16 and so on to 96, seven steps a pass. A grid with nothing to scroll
            // still gets the step at 0.
            for (int offset = 0;; offset += 16) {
                if (!grid)
                    throw std::runtime_error("the time grid went away");
                // The extent is read again before each step: the grid may change meanwhile.
                if (offset > grid->scrollArea()->verticalScrollBar()->maximum())
                    break;
                QCoro::Task<> step = benchmarkStep(context, samples, [grid, offset]() -> QCoro::Task<> {
                    if (grid)
                        grid->setScrollOffset(offset);
                    co_return;
                });
                co_await step;
            }
        }
    });
    co_return co_await measuring;
}

// Waits for the first later search state that is ready or failed (at most 20 s).
QCoro::Task<> awaitSearch(QPointer<SearchController> search, int revision)
{
    // The revision must be read before the text is changed. Requiring a different one keeps the
    // finished result of the previous query from being taken for the new one; a failed search also
    // ends the wait.
    QElapsedTimer waited;
    waited.start();
    while (true) {
        if (!search)
            throw std::runtime_error("the search went away");
        const SearchState& s = search->state();
        if (s.revision != revision && (s.status == SearchStatus::ready || s.status == SearchStatus::failed))
            co_return;
        const qint64 left = stateTimeoutMs - waited.elapsed();
        if (left <= 0)
            throw std::runtime_error("the search did not finish within 20 s");
        co_await nextEmission(search.data(), &SearchController::stateChanged, int(left));
    }
}

// Produces two timings per round: the use case called directly (queryUs) and the path from the
// search field to the drawn result (the samples).
QCoro::Task<QJsonObject> searchSteps(Context context, Samples& samples, int n, QString query,
                                     QPointer<CalendarWindow> window)
{
    QList<qint64> querySamples;
    QCoro::Task<QJsonObject> measuring =
        measureFrames(context, [context, &samples, &querySamples, n, query, window]() -> QCoro::Task<> {
            for (int k = 0; k < n; ++k) {
                // Before each timed step: the field cleared (the calendar shows again) and the
                // whole query timed on its own, neither of them part of the keystroke.
                if (!window || !window->searchController())
                    throw std::runtime_error("the calendar screen went away");
                // Without this, each round after the first would set the text the field already
                // holds, and there would be no change to time.
                window->searchField()->controller()->setText(QString());
                QElapsedTimer direct;
                direct.start();
                QCoro::Task<QList<CalendarEvent>> finding = context->search()->call(query);
                co_await finding;
                querySamples.append(direct.nsecsElapsed() / 1000);
                // Lets a frame pass first, so drawing the cleared field does not fall into the
                // timed step.
                QCoro::Task<> frame = nextDevFrame(context->frames);
                co_await frame;
                QCoro::Task<> step = benchmarkStep(context, samples, [query, window]() -> QCoro::Task<> {
                    if (!window || !window->searchController())
                        throw std::runtime_error("the calendar screen went away");
                    const QPointer<SearchController> search = window->searchController();
                    // Read after the clearing and before the query is typed, so that only a state
                    // newer than both counts as the answer.
                    const int revision = search->state().revision;
                    window->searchField()->controller()->setText(query);
                    QCoro::Task<> waiting = awaitSearch(search, revision);
                    co_await waiting;
                });
                co_await step;
            }
        });
    QJsonObject mode = co_await measuring;
    if (window)
        window->searchField()->controller()->setText(QString());
    mode.insert(QStringLiteral("queryUs"), benchmarkStats(querySamples));
    // An extra, untimed run supplies the result count; it lies outside measureFrames and adds
    // nothing to the timings.
    QCoro::Task<QList<CalendarEvent>> counting = context->search()->call(query);
    const QList<CalendarEvent> found = co_await counting;
    mode.insert(QStringLiteral("results"), qint64(found.size()));
    co_return mode;
}

QCoro::Task<DevAnswer> runBenchmarkNow(Context context, DevParams params);

// Requests run one after another: they share the frame-timing list.
QCoro::Task<DevAnswer> runBenchmark(Context context, DevParams params)
{
    // Nothing suspends between leaving this loop and setting the flag, so on the one event loop
    // two waiting requests cannot both get through. They poll every 10 ms, with no promise about
    // which goes next.
    while (context->busy)
        co_await QCoro::sleepFor(10ms);
    context->busy = true;
    try {
        QCoro::Task<DevAnswer> running = runBenchmarkNow(context, std::move(params));
        DevAnswer answer = co_await running;
        context->busy = false;
        co_return answer;
    } catch (...) {
        // The flag has to be cleared on failure too, or every later request would wait in the loop
        // above for ever.
        context->busy = false;
        throw;
    }
}

QCoro::Task<DevAnswer> runBenchmarkNow(Context context, DevParams params)
{
    const QPointer<CalendarController> calendar = context->calendar();
    if (!calendar)
        co_return devErrorAnswer(QStringLiteral("sem a janela"));
    bool numeric = false;
    // Only a missing or non-numeric n becomes 20. A zero or negative n is kept and runs no steps,
    // which leaves the sample lists empty.
    int n = params.value(QStringLiteral("n")).toInt(&numeric);
    if (!numeric)
        n = 20;
    const QString what = params.value(QStringLiteral("what"), QStringLiteral("week"));
    // A plus sign stands for a space, so "consulta+médica" searches for "consulta médica"; a
    // literal plus cannot be searched for this way.
    QString query = params.value(QStringLiteral("q"), QStringLiteral("consulta+médica"));
    query.replace(QLatin1Char('+'), QLatin1Char(' '));
    Samples samples;
    QJsonObject mode;
    // Answers at once with the two memory figures, without the common entries added at the end.
    if (what == QStringLiteral("memory")) {
        const ResidentMemory memory = residentMemory();
        co_return devJsonAnswer(
            {{QStringLiteral("rssMb"), roundedMb(memory.currentBytes)}, {QStringLiteral("maxRssMb"), roundedMb(memory.peakBytes)}});
    } else if (what == QStringLiteral("week")) {
        QCoro::Task<QJsonObject> running = weekSteps(context, samples, n);
        mode = co_await running;
    } else if (what == QStringLiteral("month")) {
        QCoro::Task<QJsonObject> running = monthSteps(context, samples, n);
        mode = co_await running;
    } else if (what == QStringLiteral("scroll")) {
        CalendarWindow* window = context->window ? context->window() : nullptr;
        TimeGridView* grid = window ? window->timeGrid() : nullptr;
        if (!grid || !grid->isVisible())
            co_return devErrorAnswer(QStringLiteral("sem a grade"));
        QCoro::Task<QJsonObject> running = scrollPasses(context, samples, n, grid);
        mode = co_await running;
    } else if (what == QStringLiteral("search")) {
        CalendarWindow* window = context->window ? context->window() : nullptr;
        if (!window || !window->searchController())
            co_return devErrorAnswer(QStringLiteral("sem a janela"));
        QCoro::Task<QJsonObject> running = searchSteps(context, samples, n, query, window);
        mode = co_await running;
    } else if (what == QStringLiteral("query")) {
        // Times the use case alone, with no field, controller or frame involved; the durations go
        // into untilFrame although no frame is awaited.
        qint64 results = 0;
        for (int k = 0; k < n; ++k) {
            const std::shared_ptr<SearchEventsUseCase> search = context->search();
            QElapsedTimer stopwatch;
            stopwatch.start();
            QCoro::Task<QList<CalendarEvent>> finding = search->call(query);
            const QList<CalendarEvent> found = co_await finding;
            samples.untilFrame.append(stopwatch.nsecsElapsed() / 1000);
            results = found.size();
        }
        mode.insert(QStringLiteral("results"), results);
    } else if (what == QStringLiteral("layout")) {
        // Works on a copy of the state and never suspends, so every round lays out the same events
        // and the event loop stands still until all n are done.
        const CalendarState state = calendar->state();
        for (int k = 0; k < n; ++k) {
            QElapsedTimer stopwatch;
            stopwatch.start();
            const VisibleRange range = visibleRangeFor(state.view, state.anchor, state.weekStart);
            for (const FloatingDateTime& day : range.days)
                layoutTimedColumns(timedItemsOfDay(day, state.events));
            layoutWeekBars(range.days, state.events);
            samples.untilFrame.append(stopwatch.nsecsElapsed() / 1000);
        }
    } else {
        co_return devErrorAnswer(QStringLiteral("what=week|month|scroll|search|layout|memory"));
    }
    QJsonObject answer{{QStringLiteral("what"), what},
                       {QStringLiteral("untilDataUs"), benchmarkStats(samples.untilData)},
                       {QStringLiteral("untilFrameUs"), benchmarkStats(samples.untilFrame)}};
    // Adds the mode's own entries to the common ones. The event count and memory follow
    // afterwards, so they describe the moment the run ended.
    for (auto it = mode.begin(); it != mode.end(); ++it)
        answer.insert(it.key(), it.value());
    answer.insert(QStringLiteral("events"), calendar ? qint64(calendar->state().events.size()) : 0);
    answer.insert(QStringLiteral("rssMb"), roundedMb(residentMemory().currentBytes));
    co_return devJsonAnswer(answer);
}

} // namespace

// Wraps the raw pointer at once, so a calendar destroyed during the wait is noticed. A null
// calendar throws just as a vanished one does.
QCoro::Task<> waitForCalendarState(CalendarController* calendar, std::function<bool(const CalendarState&)> test)
{
    QCoro::Task<> waiting = awaitState(QPointer<CalendarController>(calendar), std::move(test));
    co_await waiting;
}

ResidentMemory residentMemory()
{
    ResidentMemory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    // The spaces are collapsed first, so the example line below splits into three words and 123456
    // becomes 123456 * 1024 = 126418944 bytes. A field that is not found keeps its 0.
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:    123456 kB"
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        if (words.first() == "VmRSS:")
            memory.currentBytes = words.at(1).toLongLong() * 1024;
        else if (words.first() == "VmHWM:")
            memory.peakBytes = words.at(1).toLongLong() * 1024;
    }
    return memory;
}

void startBenchmark(DevExtensionRegistry& registry, BenchmarkServices services)
{
    const Context context = std::make_shared<BenchmarkState>();
    // Assigns only the base part of the context, so the busy flag keeps its initial false.
    static_cast<BenchmarkServices&>(*context) = std::move(services);
    writeStartupBench(context); // runs on by itself
    registry.registerNamed(QStringLiteral("bench"),
                           [context](DevParams params) { return runBenchmark(context, std::move(params)); });
}

} // namespace orvanta
