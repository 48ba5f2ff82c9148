// What a search keystroke costs: the search in the real database file, the list given the new
// results, and the frame the window shows. Up to the first painted rows and up to all of the
// results, for one term matching 10, 700 and 7,000 of the 10,000-event benchmark calendar (the
// pause before a search runs is left out), and for a term matching every event.
#include "bench/calendar/bench_grid_texts.h"
#include "bench/support/bench_support.h"
#include "bench/calendar/bench_calendar_file.h"
#include "calendar/state/search_controller.h"
#include "calendar/views/event_block.h"
#include "calendar/window/search_results_list.h"
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "design/theme/ov_theme.h"
#include "engine/one_shot_timer.h"
#include "events/usecases/event_use_cases.h"
#include "events/usecases/watch_event_tables.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/locale.h"
#include "sync/hlc/hlc_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace orvanta {
namespace {

using bench::run;

std::shared_ptr<const GridTexts> texts() { return bench::englishGridTexts(); }

// The benchmark calendar's file with its store, and a shown window holding the results list.
struct SearchFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("calendar.sqlite"));
    std::unique_ptr<AppDatabase> db;
    HlcClock hlc;
    std::unique_ptr<ChangeRecorder> recorder;
    std::unique_ptr<LocalChangeTracker> tracker;
    std::unique_ptr<EventsDao> dao;
    std::unique_ptr<EventStore> store;
    std::unique_ptr<SearchEventsUseCase> search;
    std::shared_ptr<const GridTexts> gridTexts = texts();
    QWidget window;
    SearchResultsList* list = nullptr;

    SearchFixture()
    {
        std::vector<bench::Row> rows = bench::mixedCalendar(floatingSeconds(floatingDateTime(2026, 3, 11)));
        bench::addSearchWords(rows);
        bench::writeCalendar(path, rows);
        db = std::make_unique<AppDatabase>(path);
        recorder = std::make_unique<ChangeRecorder>(*db);
        tracker = std::make_unique<LocalChangeTracker>(hlc, *recorder);
        dao = std::make_unique<EventsDao>(*db);
        store = std::make_unique<EventStore>(*dao, *tracker);
        search = std::make_unique<SearchEventsUseCase>(*store);
        window.resize(1400, 900);
        OvTheme::install(&window, {OvBrightness::light, OvThemeTokens::defaultLight()});
        list = new SearchResultsList(&window);
        list->setGeometry(window.rect());
        window.show();
        QApplication::processEvents();
    }

    // The results of a query read from the file (all of them, or only the first `limit`), shown
    // and painted as the window does.
    int show(const QString& query, std::optional<int> limit, bool complete)
    {
        SearchState state;
        state.query = query;
        state.status = SearchStatus::ready;
        state.complete = complete;
        run([&]() -> QCoro::Task<> {
            QCoro::Task<QList<CalendarEvent>> q = search->call(query, limit);
            state.results = co_await q;
        }());
        list->set(state, gridTexts, [](const CalendarEvent&) {});
        benchmark::DoNotOptimize(window.grab());
        return int(state.results.size());
    }

    // One keystroke as the search runs it: the first results shown, then all of them.
    int keystroke(const QString& query)
    {
        show(query, SearchController::kFirstResults, false);
        return show(query, std::nullopt, true);
    }
};

// Every event's title holds "reunião": the two queries alternate, so each run lays out anew.
void BM_SearchKeystrokeMatchingAll(benchmark::State& state)
{
    SearchFixture f;
    const QString queries[2] = {QStringLiteral("reuniao"), QStringLiteral("reuni")};
    int found = 0;
    size_t i = 0;
    for (auto _ : state)
        found = f.keystroke(queries[i++ % 2]);
    state.counters["results"] = found;
}
BENCHMARK(BM_SearchKeystrokeMatchingAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same keystroke up to the first painted rows: what a person sees change after the pause.
void BM_SearchKeystrokeFirstRows(benchmark::State& state)
{
    SearchFixture f;
    const QString queries[2] = {QStringLiteral("reuniao"), QStringLiteral("reuni")};
    int shown = 0;
    size_t i = 0;
    for (auto _ : state)
        shown = f.show(queries[i++ % 2], SearchController::kFirstResults, false);
    state.counters["results"] = shown;
}
BENCHMARK(BM_SearchKeystrokeFirstRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same list without the database: only showing 10,000 results and painting the first rows.
void BM_SearchResultsShown(benchmark::State& state)
{
    SearchFixture f;
    SearchState results;
    results.query = QStringLiteral("reuniao");
    results.status = SearchStatus::ready;
    run([&]() -> QCoro::Task<> {
        QCoro::Task<QList<CalendarEvent>> q = f.search->call(results.query);
        results.results = co_await q;
    }());
    for (auto _ : state) {
        ++results.revision;
        f.list->set(results, f.gridTexts, [](const CalendarEvent&) {});
        benchmark::DoNotOptimize(f.window.grab());
    }
    state.counters["results"] = int(results.results.size());
}
BENCHMARK(BM_SearchResultsShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// Timers the benchmark fires itself: the pause after a keystroke is left out of its time, and
// the spinner's timer never fires.
class HeldTimers final : public TimerFactory {
public:
    std::unique_ptr<OneShotTimer> start(std::chrono::microseconds delay, std::function<void()> fire) override
    {
        auto timer = std::make_unique<Held>();
        timer->delay = delay;
        timer->fire = std::move(fire);
        timer->live = &live_;
        live_.push_back(timer.get());
        return timer;
    }
    // Fires the live timer of `delay`; false when none is armed.
    bool fire(std::chrono::microseconds delay)
    {
        for (Held* timer : live_) {
            if (timer->delay == delay) {
                const std::function<void()> fire = timer->fire; // the callback may destroy the timer
                fire();
                return true;
            }
        }
        return false;
    }

private:
    struct Held final : OneShotTimer {
        std::chrono::microseconds delay{};
        std::function<void()> fire;
        std::vector<Held*>* live = nullptr;
        ~Held() override { live->erase(std::find(live->begin(), live->end(), this)); }
    };
    std::vector<Held*> live_;
};

// The window's search: the controller over the store, its every state handed to the list.
struct KeystrokeFixture : SearchFixture {
    std::shared_ptr<HeldTimers> timers = std::make_shared<HeldTimers>();
    SearchController controller{std::make_shared<StoreSearchEventSource>(std::shared_ptr<SearchEventsUseCase>(search.get(), [](auto*) {})),
                                std::make_shared<WatchEventTablesUseCase>(*store), timers};
    KeystrokeFixture()
    {
        QObject::connect(&controller, &SearchController::stateChanged, list,
                         [this](const SearchState& state) { list->set(state, gridTexts, [](const CalendarEvent&) {}); });
    }

    // Runs the event loop until `done`.
    static void until(const std::function<bool()>& done)
    {
        while (!done())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }

    // Types `query` (its pause over at once) and answers the seconds until the first rows of its
    // results are painted, or with `whole` until all of them are; then waits for the rest.
    double keystroke(const QString& query, bool whole)
    {
        controller.queryChanged(query);
        QElapsedTimer stopwatch;
        stopwatch.start();
        timers->fire(SearchController::kDebounce);
        until([&] {
            const SearchState& s = controller.state();
            return s.status != SearchStatus::searching && (!whole || s.complete);
        });
        benchmark::DoNotOptimize(window.grab());
        const double seconds = double(stopwatch.nsecsElapsed()) / 1e9;
        until([&] { return controller.state().complete; });
        return seconds;
    }
};

// One term matching `range(0)` events: "auditoria" 10, "consulta" 700, "projeto" 7,000. Typing
// alternates with the same term and a blank after it, a new query with the same results.
const char* termMatching(int64_t count)
{
    return count == 10 ? "auditoria" : count == 700 ? "consulta" : "projeto";
}

void keystrokes(benchmark::State& state, bool whole)
{
    KeystrokeFixture f;
    const QString term = QString::fromLatin1(termMatching(state.range(0)));
    const QString queries[2] = {term, term + QLatin1Char(' ')};
    size_t i = 0;
    for (auto _ : state)
        state.SetIterationTime(f.keystroke(queries[i++ % 2], whole));
    state.counters["results"] = double(f.controller.state().results.size());
}
void BM_KeystrokeToFirstRows(benchmark::State& state) { keystrokes(state, false); }
void BM_KeystrokeToAllResults(benchmark::State& state) { keystrokes(state, true); }
BENCHMARK(BM_KeystrokeToFirstRows)->Arg(10)->Arg(700)->Arg(7000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeToAllResults)->Arg(10)->Arg(700)->Arg(7000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The query alone, as the search runs it: its first results (a screenful and more), and all.
void queries(benchmark::State& state, std::optional<int> limit)
{
    SearchFixture f;
    const QString term = QString::fromLatin1(termMatching(state.range(0)));
    int found = 0;
    for (auto _ : state) {
        run([&]() -> QCoro::Task<> {
            QCoro::Task<QList<CalendarEvent>> q = f.search->call(term, limit);
            found = int((co_await q).size());
        }());
    }
    state.counters["results"] = found;
}
void BM_QueryFirstResults(benchmark::State& state) { queries(state, SearchController::kFirstResults); }
void BM_QueryAllResults(benchmark::State& state) { queries(state, std::nullopt); }
BENCHMARK(BM_QueryFirstResults)->Arg(10)->Arg(700)->Arg(7000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryAllResults)->Arg(10)->Arg(700)->Arg(7000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta
