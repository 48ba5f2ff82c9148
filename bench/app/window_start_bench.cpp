// Start-up of the real program as a person sees it: the time from starting the executable
// (offscreen) to the first frame it paints of the calendar window with the week and the sidebar
// loaded, and its resident memory at that moment; with an empty database and with the mixed
// calendar of 10,000 events around today.
#include "bench/calendar/bench_calendar_file.h"
#include "events/floating_time.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace orvanta {
namespace {

// The line the program writes when ORVANTA_TEST_REPORT_FIRST_FRAME is set.
constexpr char kPaintedLine[] = "orvanta: calendar painted";

// A home folder whose database holds `count` events around today (made once per count).
QString preparedHome(int count)
{
    static QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home-%1").arg(count));
    if (QDir(home).exists())
        return home;
    const QString data = home + QStringLiteral("/data/orvanta");
    QDir().mkpath(data);
    QDir().mkpath(home + QStringLiteral("/config"));
    const QDate today = QDate::currentDate();
    const std::int64_t midnight = floatingSeconds(floatingDateTime(today.year(), today.month(), today.day()));
    bench::writeCalendar(data + QStringLiteral("/orvanta.sqlite"),
                         count == 0 ? std::vector<bench::Row>{} : bench::mixedCalendar(midnight));
    return home;
}

long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// CPU seconds the process's main (UI) thread has used so far: on a busy machine the wall time
// mostly measures the wait for a core, this what the window's thread itself did.
double uiThreadCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct StartFigures {
    double seconds = -1; // negative: the frame never came
    double uiCpuSeconds = 0;
    long residentKb = 0;
    QByteArray output;
};

StartFigures startOnce(const QString& home, int run)
{
    // A runtime folder per start: the single-instance socket of an ended run never answers.
    const QString runtime = home + QStringLiteral("/run-%1").arg(run);
    QDir().mkpath(runtime);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + runtime + QStringLiteral("/no-bus"));
    env.insert(QStringLiteral("ORVANTA_TEST_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    StartFigures figures;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(ORVANTA_EXECUTABLE), {});
    while (timer.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(20);
        figures.output += process.readAllStandardOutput();
        if (figures.output.contains(kPaintedLine)) {
            figures.seconds = double(timer.nsecsElapsed()) / 1e9;
            figures.residentKb = residentKb(process.processId());
            figures.uiCpuSeconds = uiThreadCpuSeconds(process.processId());
            break;
        }
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    figures.output += process.readAllStandardError();
    return figures;
}

void BM_StartToPaintedWeek(benchmark::State& state)
{
    const QString home = preparedHome(int(state.range(0)));
    startOnce(home, 0); // the first start of a home writes its preferences
    int run = 1;
    double residentMb = 0;
    double uiCpu = 0;
    for (auto _ : state) {
        const StartFigures figures = startOnce(home, run++);
        if (figures.seconds < 0) {
            state.SkipWithError(("the calendar window was never painted: " + figures.output.right(2000)).constData());
            return;
        }
        state.SetIterationTime(figures.seconds);
        residentMb = std::max(residentMb, double(figures.residentKb) / 1024.0);
        uiCpu += figures.uiCpuSeconds;
    }
    state.counters["rss_mb"] = residentMb;
    state.counters["ui_cpu_ms"] = benchmark::Counter(uiCpu * 1000.0, benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) == 0 ? "empty database" : "10,000 events");
}
BENCHMARK(BM_StartToPaintedWeek)->Arg(0)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta
