// The calendar in the real program (its developer variant, driven through orvanta-devctl over the
// harness socket): the week step between two neighbouring weeks, timed inside the program up to
// its data and up to its frame, and the peak resident memory after walking forward through 52
// (and 156) weeks never shown before, and a search from the typed term to its first results.
// Over the mixed calendar of 10,000 events around today, and the step also over 100,000 events of
// the same mix (every week ten times as dense).
#include "bench/calendar/bench_calendar_file.h"
#include "events/floating_time.h"
#include "tests/support/harness_process.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace orvanta {
namespace {

using testing::HarnessProcess;
using testing::waitFor;

// The developer variant over a home whose database holds `count` events of the mixed calendar.
class Program {
public:
    explicit Program(int count)
    {
        const QDate today = QDate::currentDate();
        const std::int64_t midnight = floatingSeconds(floatingDateTime(today.year(), today.month(), today.day()));
        std::vector<bench::Row> rows = bench::mixedCalendar(midnight, count);
        bench::addSearchWords(rows);
        bench::writeCalendar(process_.home() + QStringLiteral("/data/orvanta/orvanta.sqlite"), rows);
        // Offscreen unless ORVANTA_BENCH_QPA names another platform: "xcb" under xvfb-run shows
        // the window at the size a desktop gives it.
        QStringList environment;
        if (const QString platform = qEnvironmentVariable("ORVANTA_BENCH_QPA"); !platform.isEmpty())
            environment << QStringLiteral("QT_QPA_PLATFORM=") + platform;
        process_.start(QStringLiteral(ORVANTA_EXECUTABLE), environment);
    }

    // Whether the first week has been shown (the harness writes bench.json then); the diagnostics
    // go to `why` when not.
    bool ready(std::string& why)
    {
        const QString marker = process_.home() + QStringLiteral("/out/bench.json");
        if (process_.ready() && waitFor([&marker] { return QFile::exists(marker); }, 60000))
            return true;
        why = process_.diagnostics().toStdString();
        return false;
    }

    // One call through orvanta-devctl; its answer, or an object holding "error".
    QJsonObject call(const QStringList& words)
    {
        QProcess client;
        client.setProcessEnvironment(process_.environment());
        client.start(QStringLiteral(ORVANTA_DEVCTL), QStringList{QStringLiteral("call")} + words);
        if (!waitFor([&client] { return client.state() == QProcess::NotRunning; }, 300000)) {
            client.kill();
            client.waitForFinished();
            return {{QStringLiteral("error"), QStringLiteral("no answer")}};
        }
        const QJsonObject answer = QJsonDocument::fromJson(client.readAllStandardOutput()).object();
        if (client.exitCode() != 0 && !answer.contains(QStringLiteral("error")))
            return {{QStringLiteral("error"), QString::fromUtf8(client.readAllStandardError())}};
        return answer;
    }

private:
    HarnessProcess process_;
};

double microsToMs(const QJsonObject& stats, const char* key)
{
    return stats.value(QLatin1String(key)).toDouble() / 1000.0;
}

// Runs the program's own benchmark `words` once per iteration, the iteration time being its median
// up to the frame; the counters "until_data_ms" and "until_frame_ms" are the least medians over
// the runs, and `more` sees each answer. False when the program failed (the benchmark is skipped).
bool timeProgramBench(benchmark::State& state, int events, const QStringList& words,
                      const std::function<void(const QJsonObject&)>& more)
{
    Program program(events);
    std::string why;
    if (!program.ready(why)) {
        state.SkipWithError(("the program did not show its first week: " + why).c_str());
        return false;
    }
    double data = 1e9;
    double frame = 1e9;
    for (auto _ : state) {
        const QJsonObject answer = program.call(words);
        if (answer.contains(QStringLiteral("error"))) {
            state.SkipWithError(QJsonDocument(answer).toJson().constData());
            return false;
        }
        const double frameMs = microsToMs(answer.value(QStringLiteral("untilFrameUs")).toObject(), "p50");
        state.SetIterationTime(frameMs / 1000.0);
        data = std::min(data, microsToMs(answer.value(QStringLiteral("untilDataUs")).toObject(), "p50"));
        frame = std::min(frame, frameMs);
        more(answer);
    }
    state.counters["until_data_ms"] = data;
    state.counters["until_frame_ms"] = frame;
    return true;
}

// Each iteration is the program's own benchmark of 10 steps to the next week and back: the
// iteration time is their median up to the frame; the counters the least medians over the runs.
void BM_ProgramWeekStep(benchmark::State& state)
{
    double events = 0;
    if (timeProgramBench(state, int(state.range(0)), {QStringLiteral("bench"), QStringLiteral("what=week"), QStringLiteral("n=10")},
                         [&](const QJsonObject& answer) { events = answer.value(QStringLiteral("events")).toDouble(); }))
        state.counters["events"] = events;
}
BENCHMARK(BM_ProgramWeekStep)->Arg(10000)->Arg(100000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each iteration is the program's own benchmark of 10 searches for one term matching `range(0)`
// of the 10,000 events ("auditoria" 10, "consulta" 700, "projeto" 7,000): the search field is
// cleared, then given the term; timed from the term to the first results shown (the pause before
// a search runs is part of it) and to the next frame. The counters are the least medians.
void BM_ProgramSearch(benchmark::State& state)
{
    const QString term = QLatin1String(state.range(0) == 10 ? "auditoria" : state.range(0) == 700 ? "consulta" : "projeto");
    double query = 1e9;
    double results = 0;
    const bool ran = timeProgramBench(
        state, 10000,
        {QStringLiteral("bench"), QStringLiteral("what=search"), QStringLiteral("n=10"), QStringLiteral("q=") + term},
        [&](const QJsonObject& answer) {
            query = std::min(query, microsToMs(answer.value(QStringLiteral("queryUs")).toObject(), "p50"));
            results = answer.value(QStringLiteral("results")).toDouble();
        });
    if (ran) {
        state.counters["whole_query_ms"] = query;
        state.counters["results"] = results;
    }
}
BENCHMARK(BM_ProgramSearch)->Arg(10)->Arg(700)->Arg(7000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A fresh program per iteration walks `range(1)` weeks forward, one step at a time; the counters
// are the least peak and current resident memory over the runs. Bounded caches keep the peak of
// three years' walk near that of one.
void BM_ProgramWeekWalkMemory(benchmark::State& state)
{
    double peak = 1e9;
    double current = 1e9;
    for (auto _ : state) {
        Program program(int(state.range(0)));
        std::string why;
        if (!program.ready(why)) {
            state.SkipWithError(("the program did not show its first week: " + why).c_str());
            return;
        }
        for (int week = 0; week < state.range(1); ++week) {
            const QJsonObject moved = program.call({QStringLiteral("move"), QStringLiteral("delta=1")});
            if (moved.contains(QStringLiteral("error"))) {
                state.SkipWithError(QJsonDocument(moved).toJson().constData());
                return;
            }
        }
        const QJsonObject memory = program.call({QStringLiteral("bench"), QStringLiteral("what=memory")});
        peak = std::min(peak, memory.value(QStringLiteral("maxRssMb")).toDouble());
        current = std::min(current, memory.value(QStringLiteral("rssMb")).toDouble());
    }
    state.counters["peak_rss_mb"] = peak;
    state.counters["rss_mb"] = current;
}
BENCHMARK(BM_ProgramWeekWalkMemory)->Args({10000, 0})->Args({10000, 52})->Args({10000, 156})->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta
