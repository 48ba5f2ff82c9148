// Start-up of the real program as a person sees it: the time from starting the executable
// (offscreen) to the first frame it paints of the calendar window with the week and the sidebar
// loaded, its resident memory at that moment, and the work that start-up leaves for after that
// frame (the reminder plan above all): the process's CPU time and peak memory once it has gone
// quiet. With an empty database, with the mixed calendar of 10,000 events around today, and with
// 100,000 events over 28 years whose weeks around today are as dense as the 10,000's.
#include "bench/calendar/bench_calendar_file.h"
#include "events/floating_time.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace orvanta {
namespace {

// The line the program writes when ORVANTA_TEST_REPORT_FIRST_FRAME is set.
constexpr char kPaintedLine[] = "orvanta: calendar painted";

// A home folder whose database holds `count` events around today (made once per count): none,
// the mixed calendar of 10,000, or 100,000 spread over 28 years.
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
    std::vector<bench::Row> rows;
    if (count == 10000)
        rows = bench::mixedCalendar(midnight);
    else if (count == 100000)
        rows = bench::spreadCalendar(midnight);
    bench::writeCalendar(data + QStringLiteral("/orvanta.sqlite"), rows);
    return home;
}

// A "/proc/<pid>/status" field in kB: VmRSS (resident now) or VmHWM (the peak so far).
long statusKb(qint64 pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLong();
    return 0;
}

// CPU seconds used so far by the process's main (UI) thread, or with `task` 0 by the whole
// process: on a busy machine the wall time mostly measures the wait for a core, these what the
// program itself did.
double cpuSeconds(qint64 pid, qint64 task)
{
    QFile stat(task ? QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(task) : QStringLiteral("/proc/%1/stat").arg(pid));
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
    // Once the program has gone quiet after its first frame.
    double settledCpuSeconds = 0;
    long peakResidentKb = 0;
    QByteArray output;
};

// Waits until the process has used no more than a tick of CPU over half a second (at most 20 s):
// the work start-up leaves for after the first frame is done.
void waitUntilQuiet(qint64 pid)
{
    QElapsedTimer waited;
    waited.start();
    double before = cpuSeconds(pid, 0);
    while (waited.elapsed() < 20000) {
        QThread::msleep(500);
        const double now = cpuSeconds(pid, 0);
        if (now - before <= 1.0 / double(sysconf(_SC_CLK_TCK)) + 1e-9)
            return;
        before = now;
    }
}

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
            figures.residentKb = statusKb(process.processId(), "VmRSS");
            figures.uiCpuSeconds = cpuSeconds(process.processId(), process.processId());
            waitUntilQuiet(process.processId());
            figures.settledCpuSeconds = cpuSeconds(process.processId(), 0);
            figures.peakResidentKb = statusKb(process.processId(), "VmHWM");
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
    // The least of every figure over the runs: on a shared machine the rest is waiting.
    double residentMb = 1e9;
    double uiCpu = 1e9;
    double settledCpu = 1e9;
    double peakMb = 1e9;
    for (auto _ : state) {
        const StartFigures figures = startOnce(home, run++);
        if (figures.seconds < 0) {
            state.SkipWithError(("the calendar window was never painted: " + figures.output.right(2000)).constData());
            return;
        }
        state.SetIterationTime(figures.seconds);
        residentMb = std::min(residentMb, double(figures.residentKb) / 1024.0);
        uiCpu = std::min(uiCpu, figures.uiCpuSeconds);
        settledCpu = std::min(settledCpu, figures.settledCpuSeconds);
        peakMb = std::min(peakMb, double(figures.peakResidentKb) / 1024.0);
    }
    state.counters["rss_mb"] = residentMb;
    state.counters["ui_cpu_ms"] = uiCpu * 1000.0;
    state.counters["settled_cpu_ms"] = settledCpu * 1000.0;
    state.counters["peak_rss_mb"] = peakMb;
    state.SetLabel(state.range(0) == 0 ? "empty database"
                   : state.range(0) == 10000 ? "10,000 events around today"
                                             : "100,000 events over 28 years");
}
BENCHMARK(BM_StartToPaintedWeek)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta
