// Costs of backups for calendars of 1,000, 10,000 and 50,000 events (non-ASCII titles, notes of up
// to 2,000 characters): encoding and decoding, the peak memory of each, the import plan (at most
// 100 ms for 10,000 events even where it would run on the UI thread; the application plans in a
// worker), and whole exports and imports over a real database file with the longest stall of the UI
// thread's event loop while they run.
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "database/transaction_runner.h"
#include "events/clock.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "settings/backup/backup_file_system.h"
#include "settings/backup/backup_file_writer.h"
#include "settings/backup/backup_format.h"
#include "settings/backup/backup_use_cases.h"
#include "settings/backup/backup_workers.h"
#include "sync/hlc/hlc_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <map>
#include <random>

namespace orvanta {
namespace {

using namespace std::chrono;

// Adapts a task of any result type to the local variables of run(), which keeps them alive until
// this coroutine has finished.
template <typename T>
QCoro::Task<void> driveTask(QCoro::Task<T> task, std::optional<T>* out, bool* done, QEventLoop* loop)
{
    // The result must be in place before done is set and the loop quits, since run() reads it
    // straight afterwards.
    out->emplace(co_await task);
    *done = true;
    loop->quit();
}

// The longest time the event loop was kept from running a 1-ms timer while `task` ran.
struct Measured {
    // Each run() call overwrites this, so after several iterations it holds the last one's figure,
    // not the largest of them all.
    double maxStallMs = 0;
};

// Blocks until a coroutine has finished, by spinning a local event loop, and returns its result.
// With `measured` it also records the longest stall, as the gaps between ticks of a 1-ms timer on
// this same thread: whatever holds up the thread holds up the ticks.
template <typename T>
T run(QCoro::Task<T> task, Measured* measured = nullptr)
{
    QEventLoop loop;
    std::optional<T> out;
    bool done = false;
    QTimer probe;
    QElapsedTimer clock;
    qint64 last = 0;
    double maxStall = 0;
    if (measured) {
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            // The interval itself is taken off, so ticks 5 ms apart count as a stall of 4 ms.
            maxStall = std::max(maxStall, double(now - last) / 1e6 - 1.0);
            last = now;
        });
        // Started before the task, because a QCoro task runs at once up to its first suspension
        // and that part can block the thread too.
        clock.start();
        probe.start();
    }
    auto driver = driveTask<T>(std::move(task), &out, &done, &loop);
    // A task that never suspended is already done here, and its quit() came before the loop ran;
    // entering exec() then would wait for ever.
    if (!done)
        loop.exec();
    // The stretch since the last tick counts as well: a block just before the end, or a task that
    // never let the timer fire, would otherwise go unseen.
    if (measured)
        measured->maxStallMs = std::max(maxStall, double(clock.nsecsElapsed() - last) / 1e6 - 1.0);
    return std::move(*out);
}

// Peak resident memory since the last reset, in MiB (Linux: VmHWM, reset through clear_refs).
void resetPeakMemory()
{
    // Writing "5" sets the peak back to the current resident size, so a reading taken right after
    // it serves as the baseline. If the file cannot be opened, the older peak stays.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives the figure in kB: "VmHWM:   204800 kB" leaves "204800" after the split,
        // which becomes 200 MiB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

const char16_t* const kTitles[] = {u"Reunião de planejamento", u"Almoço com a equipe", u"東京で会議", u"Встреча с клиентом",
                                   u"Café ☕ e revisão", u"Zahnärztin", u"Ψάρεμα", u"Dentista 🦷"};
const char16_t* const kNoteWords[] = {u"orçamento", u"prazo", u"entrega", u"資料", u"повестка", u"über", u"naïve",
                                      u"—", u"déjà", u"🗓️", u"plan", u"review"};

// A calendar of `count` events with every kind of field; notes up to 2,000 characters.
const QList<CalendarEvent>& calendar(int count)
{
    // Made once per count and kept for the whole run. Adding another count to a std::map does not
    // move the existing entries, so references handed out earlier stay valid.
    static std::map<int, QList<CalendarEvent>> made;
    if (auto it = made.find(count); it != made.end())
        return it->second;
    // The fixed seed gives the same events on every run, so timings of different runs compare like
    // with like.
    std::mt19937 rng(7);
    QList<CalendarEvent> events;
    events.reserve(count);
    for (int i = 0; i < count; ++i) {
        CalendarEvent e;
        e.id = i + 1;
        // The index as 32 hexadecimal digits padded with zeros, unique within a calendar: event
        // 255 ends in "ff" after thirty zeros.
        e.uid = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
        e.title = QString::fromUtf16(kTitles[rng() % std::size(kTitles)]) + QStringLiteral(" %1").arg(i);
        if (rng() % 2) {
            QString notes;
            const int length = int(rng() % 2000);
            // Whole words are added until the drawn length of 0 to 1999 is reached, so the last
            // may overshoot it; the clip below keeps the limit.
            while (notes.size() < length)
                notes += QString::fromUtf16(kNoteWords[rng() % std::size(kNoteWords)]) + QLatin1Char(' ');
            e.notes = clipText(notes.trimmed(), kNotesMaxLength);
        }
        if (rng() % 3 == 0)
            e.location = QStringLiteral("Sala %1, São Paulo").arg(rng() % 40);
        e.color = eventColorPalette()[rng() % eventColorPalette().size()];
        e.allDay = rng() % 8 == 0;
        // The day argument runs from 1 to 3650 though the month stays January, so floatingDateTime
        // has to carry the excess into later months and years.
        const FloatingDateTime day = floatingDateTime(2020, 1, 1 + int(rng() % 3650));
        e.start = e.allDay ? day : day + hours(7 + rng() % 12);
        // An all-day event ends 0 to 2 days after its start day; a timed one starts between 7:00
        // and 18:00 and lasts 30 to 180 minutes in half-hour steps.
        e.end = e.allDay ? day + days(rng() % 3) : e.start + minutes(30 * (1 + rng() % 6));
        if (rng() % 20 == 0)
            e.repeat = WeeklyRepeat({1, 3, 5}, day + days(365));
        e.reminder = e.allDay ? EventReminder(DaysBeforeReminder{1}) : EventReminder(MinutesBeforeReminder{10});
        // Both stamps grow by one second per event, and each event's update is later than its
        // creation.
        e.createdAt = Instant{seconds{1700000000 + i}};
        e.updatedAt = Instant{seconds{1710000000 + i}};
        events.append(e);
    }
    return made[count] = std::move(events);
}

const QByteArray& encoded(int count)
{
    // Also kept per count, so the benchmarks that read a file share one encoding and do not pay
    // for it in their timed loops.
    static std::map<int, QByteArray> made;
    if (auto it = made.find(count); it != made.end())
        return it->second;
    return made[count] = encodeBackupUtf8(calendar(count), Instant{seconds{1710000000}});
}

void BM_Encode(benchmark::State& state)
{
    // Built before the peak is reset, so the events belong to the baseline and peakExtraMiB shows
    // what encoding adds on top of them.
    const QList<CalendarEvent>& events = calendar(int(state.range(0)));
    resetPeakMemory();
    const double before = peakMemoryMiB();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray file = encodeBackupUtf8(events, Instant{seconds{1710000000}});
        bytes = file.size();
        benchmark::DoNotOptimize(file.constData());
    }
    state.counters["fileMiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peakExtraMiB"] = peakMemoryMiB() - before;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Encode)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state)
{
    // The conversion to UTF-16 happens here, outside the loop, so the time and the extra memory
    // are those of decodeBackup() alone.
    const QString text = QString::fromUtf8(encoded(int(state.range(0))));
    resetPeakMemory();
    const double before = peakMemoryMiB();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeBackup(text).entries.size());
    state.counters["peakExtraMiB"] = peakMemoryMiB() - before;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Decode)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The plan alone, as a reader without a worker computes it on the calling thread: every entry
// against as many live events (half the file newer, half the same), the worst case for the
// look-ups.
void BM_PlanOnUiThread(benchmark::State& state)
{
    const int count = int(state.range(0));
    const BackupContents contents = decodeBackupUtf8(encoded(count));
    QList<CalendarEvent> live = calendar(count);
    // Every second event is set one second back, so of 1,000 entries 500 are newer in the file.
    // The first change detaches this copy from the cached calendar, which stays as it was.
    for (qsizetype i = 0; i < live.size(); i += 2)
        live[i].updatedAt -= seconds(1);
    for (auto _ : state) {
        const ImportPlan plan = planImport(contents, live);
        benchmark::DoNotOptimize(plan.toUpdate.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlanOnUiThread)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Adds nothing to the base trigger; it gives the import use case the object it asks for.
class NoReplan : public ReminderReplanTrigger {};

// A constant time, so every export in these benchmarks is given the same moment.
class FixedClock : public Clock {
public:
    FloatingDateTime now() const override { return floatingDateTime(2024, 3, 5, 9, 0); }
    Instant nowInstant() const override { return Instant{seconds{1710000000}}; }
};

// The store and everything around one database file.
struct Stack {
    // Members are built in the order they are declared below, not in the order of this list. The
    // database must stay first: the recorder, the DAO and the transactions are built on it, the
    // tracker needs the clock and recorder, and the store needs the DAO and tracker. Destruction
    // runs the other way, so the database goes last.
    explicit Stack(const QString& path) : db(path), recorder(db), tracker(clock, recorder), dao(db), store(dao, tracker) {}
    AppDatabase db;
    HlcClock clock;
    ChangeRecorder recorder;
    LocalChangeTracker tracker;
    EventsDao dao;
    EventStore store;
    TransactionRunner transactions{db};
    NoReplan trigger;
    FixedClock fixedClock;
};

// Reads the backup text into a plan, then applies that plan. The text is taken by value so that
// the coroutine owns it across suspensions; the stack is only referred to and must outlive the
// task.
QCoro::Task<ImportCounts> importAll(Stack& stack, QString text)
{
    ReadBackupFileUseCase reader(stack.store);
    QCoro::Task<BackupReadResult> read =
        reader.call(BackupReadRequest{std::move(text), [](QString t) { return decodeBackupInWorker(std::move(t)); }});
    BackupReadResult result = co_await read;
    ImportEventsUseCase importer(stack.store, stack.transactions, stack.trigger);
    // The plan is dereferenced unchecked, so the text has to be one that decodes, as the output of
    // encoded() is meant to be.
    QCoro::Task<ImportCounts> apply = importer.call(ImportEventsRequest{std::move(*result.plan)});
    co_return co_await apply;
}

// A whole import into an empty calendar: decoding in its worker, the plan, the one transaction.
void BM_ImportIntoEmptyCalendar(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString text = QString::fromUtf8(encoded(count));
    Measured measured;
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the stack, so the database is closed before its folder is deleted.
        QTemporaryDir dir;
        auto stack = std::make_unique<Stack>(dir.filePath(QStringLiteral("import.sqlite")));
        // Waits for a first query while timing is paused, so that the timed part starts with a
        // database that already answers.
        run(stack->db.select(QStringLiteral("SELECT 1")));
        state.ResumeTiming();
        const ImportCounts counts = run(importAll(*stack, text), &measured);
        // A partial import would finish sooner and look like a good time, so a wrong count marks
        // the benchmark as failed.
        if (counts.created != count)
            state.SkipWithError("not every event was created");
    }
    state.counters["maxUiStallMs"] = measured.maxStallMs;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImportIntoEmptyCalendar)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Re-reading the same file into the calendar it came from: the preview only (decode, live events,
// plan), which finds every entry unchanged.
void BM_PreviewOfAFullCalendar(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString text = QString::fromUtf8(encoded(count));
    QTemporaryDir dir;
    Stack stack(dir.filePath(QStringLiteral("preview.sqlite")));
    // Fills the calendar once, untimed and unmeasured; the loop only reads, so each iteration
    // meets the same state.
    run(importAll(stack, text));
    ReadBackupFileUseCase reader(stack.store);
    Measured measured;
    for (auto _ : state) {
        const BackupReadResult result =
            run(reader.call(BackupReadRequest{text, [](QString t) { return decodeBackupInWorker(std::move(t)); }}),
                &measured);
        if (result.plan->hasChanges())
            state.SkipWithError("the calendar should be up to date");
    }
    state.counters["maxUiStallMs"] = measured.maxStallMs;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PreviewOfAFullCalendar)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Runs the two halves of an export in turn: the store's events are encoded in one worker, then the
// bytes are written in another. The paths are taken by value because the coroutine outlives the
// call that passed them.
QCoro::Task<BackupWriteResult> exportTo(Stack& stack, QString staging, QString target)
{
    ExportEventsUseCase exporter(stack.store, stack.fixedClock);
    QCoro::Task<ExportedBackup> encode =
        exporter.call([](QList<CalendarEvent> events, Instant at) { return encodeBackupInWorker(std::move(events), at); });
    const ExportedBackup exported = co_await encode;
    // Captures copies of the paths and bytes, as the closure runs on another thread and must not
    // depend on this coroutine's variables.
    std::function<BackupWriteResult()> write = [staging, target, bytes = exported.bytes] {
        PosixBackupFileSystem files;
        return writeFileViaPart(files, staging, bytes, [] { return false; }, target);
    };
    QCoro::Task<BackupWriteResult> writing =
        runInOneShotWorker<BackupWriteResult>(QStringLiteral("orvanta-backup-write"), std::move(write));
    co_return co_await writing;
}

// A whole export: the live events read, encoded in the worker, written and flushed in a worker.
void BM_ExportOfACalendar(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    Stack stack(dir.filePath(QStringLiteral("export.sqlite")));
    // Filling the calendar comes before the peak is reset, so the memory the import took at its
    // height is not charged to the export.
    run(importAll(stack, QString::fromUtf8(encoded(count))));
    Measured measured;
    resetPeakMemory();
    const double before = peakMemoryMiB();
    for (auto _ : state) {
        // The call returns only when the file has been written, so the time covers reading,
        // encoding and writing together.
        if (run(exportTo(stack, dir.filePath(QStringLiteral("tmp")), dir.filePath(QStringLiteral("backup.json"))),
                &measured) != BackupWriteResult::saved)
            state.SkipWithError("not saved");
    }
    state.counters["maxUiStallMs"] = measured.maxStallMs;
    state.counters["peakExtraMiB"] = peakMemoryMiB() - before;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ExportOfACalendar)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta

int main(int argc, char** argv)
{
    // Created before any benchmark runs, because the event loops and timers in run() need an
    // application object; that is why this program has its own main().
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
