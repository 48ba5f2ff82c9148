// Export and import over a real database file: the plan (new, updated, unchanged, duplicates,
// revived tombstones, local edits that win, snoozes kept or cleared), the apply in one transaction
// that a failure in the middle rolls back entirely, and the re-check of events changed after
// planning.
#include "database/transaction_runner.h"
#include "events/clock.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "settings/backup/backup_use_cases.h"
#include "settings/backup/backup_workers.h"
#include "tests/app/category_log_capture.h"
#include "tests/database/store_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;
using testing::at;
using testing::awaitTask;
using testing::instantAt;
using testing::timedDraft;

// Holds time still for the export. The default instant, 1715350065, is 14:07:45 UTC on 10 May
// 2024, the same reading that now() gives as a floating time, so both methods describe one moment.
// The instant is a plain public member, so a test can compare against it directly.
class FixedClock : public Clock {
public:
    FloatingDateTime now() const override { return at(2024, 5, 10, 14, 7, 45); }
    Instant nowInstant() const override { return instant; }
    Instant instant = instantAt(1715350065);
};

// Stands in for the reminder replanning that follows an import, and counts the requests. The body
// never suspends, so the run is already counted when whoever awaits the task goes on.
class CountingTrigger : public ReminderReplanTrigger {
public:
    QCoro::Task<void> replanAsLongTask() override
    {
        ++runs;
        co_return;
    }
    int runs = 0;
};

// Repeats one character 32 times, so 'a' gives a uid of 32 letters a. Different characters give
// different uids, and a test can name an event by one letter.
QString uidOf(char digit)
{
    return QString(32, QLatin1Char(digit));
}

// Builds a file entry that mirrors what stored() puts in the calendar for the same arguments: same
// default start, an end one hour later, same creation time. Two events made with equal arguments
// therefore differ in nothing, and a test has to vary just the title, the update second or the
// start to provoke a decision.
BackupEntry entry(const QString& uid, const QString& title, std::int64_t updatedSeconds,
                  FloatingDateTime start = at(2024, 5, 10, 9, 0))
{
    BackupEntry e;
    e.uid = uid;
    e.draft = timedDraft(title, start, start + hours(1));
    e.createdAt = instantAt(1700000000);
    e.updatedAt = instantAt(updatedSeconds);
    return e;
}

BackupContents contentsOf(QList<BackupEntry> entries)
{
    BackupContents contents;
    contents.entries = std::move(entries);
    return contents;
}

// Keeps the order of the list, so the comparisons made with it check the position of the entries
// as well as which ones are there.
QStringList uidsOf(const QList<BackupEntry>& entries)
{
    QStringList uids;
    for (const BackupEntry& e : entries)
        uids << e.uid;
    return uids;
}

// Joins the three use cases over one store and one database. A test fills the calendar with
// stored(), turns entries into a plan with plan(), which writes nothing, and passes that to
// apply(), the step that changes rows. The use cases are declared after the clock, trigger and
// transaction runner they are built from, because members are initialised in declaration order.
class BackupImport : public testing::StoreFixture {
protected:
    FixedClock fixedClock;
    CountingTrigger trigger;
    TransactionRunner transactions{db};
    ExportEventsUseCase exporter{store, fixedClock};
    ReadBackupFileUseCase reader{store};
    ImportEventsUseCase importer{store, transactions, trigger};

    // A live event stored with its own uid and update time.
    int stored(const QString& uid, const QString& title, std::int64_t updatedSeconds,
               FloatingDateTime start = at(2024, 5, 10, 9, 0))
    {
        // The result is the row id, which tests keep so they can find the same row again after its
        // title changed or it was deleted.
        return awaitTask(store.importEvent(timedDraft(title, start, start + hours(1)), instantAt(1700000000), uid,
                                           instantAt(updatedSeconds)));
    }
    ImportPlan plan(const QList<BackupEntry>& entries)
    {
        // Plans against the calendar as it stands at this moment. Deleted events are absent from
        // store.all(), so the planner sees a tombstone's uid as one the calendar does not hold.
        return planImport(contentsOf(entries), awaitTask(store.all()));
    }
    // Takes the plan by value and moves that copy into the request, so a caller's own plan stays
    // intact and can be examined afterwards.
    ImportCounts apply(ImportPlan plan) { return awaitTask(importer.call(ImportEventsRequest{std::move(plan)})); }
    // Searches the live events, so an empty result means deleted or never stored. Tests that need
    // to follow one particular row use findById with its id instead.
    std::optional<CalendarEvent> byUid(const QString& uid)
    {
        for (const CalendarEvent& e : awaitTask(store.all()))
            if (e.uid == uid)
                return e;
        return std::nullopt;
    }
    std::int64_t count(const char* sql) { return scalar(QString::fromLatin1(sql)); }
    // Everything of the event tables and the outbox, to compare before and after.
    QString snapshot()
    {
        QString text;
        for (const char* table : {"event_model", "sync_outbox"}) {
            // Sorting by the first column makes the text independent of the order in which SQLite
            // happens to return rows; otherwise two equal states could compare as different. The
            // table name is put in as text because SQL cannot bind an identifier as a parameter.
            for (const SqlRow& row : rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)))) {
                for (const SqlValue& value : row) {
                    if (const auto* i = std::get_if<std::int64_t>(&value))
                        text += QString::number(*i);
                    else if (const auto* s = std::get_if<QString>(&value))
                        text += *s;
                    // The separator is added for every value, also for a null, which contributes
                    // no text of its own. Columns thus stay apart: 1 and 23 give "1|23|", not the
                    // same text as 12 and 3.
                    text += QLatin1Char('|');
                }
                text += QLatin1Char('\n');
            }
        }
        return text;
    }
};

TEST_F(BackupImport, ExportWritesEveryLiveEventInStartOrder)
{
    // The June event is stored before the May one, so insertion order and start order disagree and
    // the check on the uids can tell them apart.
    stored(uidOf('b'), QStringLiteral("Later"), 1710000000, at(2024, 6, 1, 9, 0));
    stored(uidOf('a'), QStringLiteral("Earlier"), 1710000000, at(2024, 5, 1, 9, 0));
    const int gone = stored(uidOf('c'), QStringLiteral("Deleted"), 1710000000);
    awaitTask(store.deleteEvent(gone, instantAt(1710000100)));

    // Hands the encoding to the worker function. The call further down passes no encoder, and both
    // must yield the same bytes; that comparison works because the clock is fixed and the export
    // time is part of the file.
    const BackupEncoder inWorker = [](QList<CalendarEvent> events, Instant at) {
        return encodeBackupInWorker(std::move(events), at);
    };
    const ExportedBackup exported = awaitTask(exporter.call(inWorker));
    EXPECT_EQ(exported.eventCount, 2);
    const BackupContents contents = decodeBackupUtf8(exported.bytes);
    EXPECT_EQ(uidsOf(contents.entries), (QStringList{uidOf('a'), uidOf('b')}));
    EXPECT_EQ(contents.exportedAt, fixedClock.instant);
    EXPECT_EQ(awaitTask(exporter.call()).bytes, exported.bytes);

    // No events: a valid file with an empty list.
    awaitTask(store.deleteEvent(byUid(uidOf('a'))->id, instantAt(1710000200)));
    awaitTask(store.deleteEvent(byUid(uidOf('b'))->id, instantAt(1710000200)));
    const ExportedBackup empty = awaitTask(exporter.call());
    EXPECT_EQ(empty.eventCount, 0);
    EXPECT_TRUE(decodeBackupUtf8(empty.bytes).entries.isEmpty());
    EXPECT_TRUE(empty.bytes.contains("\"events\": []"));
}

TEST_F(BackupImport, ReaderPlansAGoodFileAndLogsARefusedOne)
{
    stored(uidOf('a'), QStringLiteral("Here"), 1710000000);
    // The first record's updatedAt, 16:00 UTC on 9 March 2024, is 1710000000 in seconds, exactly
    // the stored event's update time, so it counts as unchanged. The second has a uid the calendar
    // lacks and is planned as new.
    const QString text = QStringLiteral(R"({"app": "orvanta", "version": 1, "events": [
        {"uid": "%1", "title": "Here", "startAt": "2024-05-10T09:00", "updatedAt": "2024-03-09T16:00:00Z"},
        {"uid": "%2", "title": "New", "startAt": "2024-05-11T09:00"}]})")
                             .arg(uidOf('a'), uidOf('b'));
    // Runs once with an empty decoder and once with the worker's, expecting the same plan. The
    // second round still finds the new event to create because reading a file writes nothing to
    // the calendar.
    for (const bool inWorker : {false, true}) {
        BackupReadRequest request{text, {}};
        if (inWorker)
            request.decoder = [](QString t) { return decodeBackupInWorker(std::move(t)); };
        const BackupReadResult result = awaitTask(reader.call(request));
        ASSERT_TRUE(result.plan);
        EXPECT_FALSE(result.error);
        EXPECT_EQ(uidsOf(result.plan->toCreate), QStringList{uidOf('b')});
        EXPECT_EQ(uidsOf(result.plan->unchanged), QStringList{uidOf('a')});
    }

    // The capture starts after the two good reads, so the exact list compared below is about the
    // refused file alone.
    testing::CategoryLogCapture log("orvanta.backup");
    const BackupReadResult refused = awaitTask(reader.call({QStringLiteral(R"({"app": "orvanta", "version": 3})"), {}}));
    EXPECT_FALSE(refused.plan);
    EXPECT_EQ(refused.error, BackupFileError::futureVersion);
    EXPECT_EQ(log.taken(), QStringList{QStringLiteral("backup: arquivo recusado: BackupFormatException(futureVersion: 3)")});
}

// Records that name no uid (hand-written files, other tools) are the same events when the file is
// imported again: a second import adds nothing, with or without their times.
TEST_F(BackupImport, ImportingAFileOfRecordsWithoutUidsTwiceAddsNothing)
{
    const QString text = QStringLiteral(R"({"app": "orvanta", "version": 1, "events": [
        {"title": "Dentist", "startAt": "2024-05-10T09:00", "createdAt": "2024-03-01T08:00:00Z"},
        {"uid": "short", "title": "Gym", "startAt": "2024-05-11T07:00"},
        {"title": "Lunch", "startAt": "2024-05-12T12:00", "updatedAt": "2024-03-02T08:00:00Z"}]})");
    // The text is decoded afresh each round and never gets uids written back, so the records must
    // be given the same identity every time. Round 0 creates three events; rounds 1 and 2 create
    // none and the live count stays at three.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const BackupReadResult read = awaitTask(reader.call({text, {}}));
        ASSERT_TRUE(read.plan);
        const ImportCounts counts = apply(*read.plan);
        EXPECT_EQ(counts.created, round == 0 ? 3 : 0);
        EXPECT_EQ(count("SELECT count(*) FROM event_model WHERE deleted_at IS NULL"), 3);
    }
}

TEST_F(BackupImport, PlanSortsEntriesByWhatTheCalendarHolds)
{
    stored(uidOf('a'), QStringLiteral("Same"), 1710000000);
    stored(uidOf('b'), QStringLiteral("Edited here later"), 1710000500);
    const int older = stored(uidOf('c'), QStringLiteral("Older here"), 1710000000);
    const int tombstone = stored(uidOf('d'), QStringLiteral("Deleted here"), 1710000000);
    // The deletion is later than the file's update time for this event, 1710009999 against
    // 1710000000, and the entry is still planned for creation: the age of a tombstone does not
    // hold back a restore.
    awaitTask(store.deleteEvent(tombstone, instantAt(1710009999)));

    // One entry for each outcome. For a the times are equal, so it is unchanged; for b the
    // calendar is 400 seconds ahead and the local edit wins; for c the file is one second ahead,
    // enough for an update; d is a tombstone and e is unknown, so both are to be created.
    const ImportPlan p = plan({
        entry(uidOf('a'), QStringLiteral("Same"), 1710000000),
        entry(uidOf('b'), QStringLiteral("Edited in the file"), 1710000100),
        entry(uidOf('c'), QStringLiteral("Newer in the file"), 1710000001),
        entry(uidOf('d'), QStringLiteral("Deleted here"), 1710000000),
        entry(uidOf('e'), QStringLiteral("Brand new"), 1710000000),
    });
    EXPECT_EQ(uidsOf(p.toCreate), (QStringList{uidOf('d'), uidOf('e')}));
    ASSERT_EQ(p.toUpdate.size(), 1);
    EXPECT_EQ(p.toUpdate.front().eventId, older);
    EXPECT_EQ(p.toUpdate.front().entry.uid, uidOf('c'));
    // Only title and update time differ here, so there is no reason to drop a snooze.
    EXPECT_FALSE(p.toUpdate.front().clearSnooze);
    EXPECT_EQ(uidsOf(p.unchanged), (QStringList{uidOf('a'), uidOf('b')}));
    EXPECT_TRUE(p.hasChanges());

    // Whole seconds decide: 999 ms more is still the same second.
    BackupEntry sameSecond = entry(uidOf('a'), QStringLiteral("Same"), 1710000000);
    // 1710000000.999 still falls in second 1710000000, so it ties with the stored time, and a tie
    // leaves the calendar's version in place.
    sameSecond.updatedAt += milliseconds(999);
    EXPECT_FALSE(plan({sameSecond}).hasChanges());
    EXPECT_FALSE(plan({}).hasChanges());
}

TEST_F(BackupImport, DuplicateUidsKeepTheLaterUpdateAtTheFirstPlace)
{
    BackupEntry first = entry(uidOf('a'), QStringLiteral("First"), 1710000000);
    BackupEntry tie = entry(uidOf('a'), QStringLiteral("Same second"), 1710000000);
    // Half a second later is the same whole second, so this is a tie between two entries of the
    // file, and the one that came first is kept.
    tie.updatedAt += milliseconds(500);
    const ImportPlan keepFirst = plan({first, entry(uidOf('b'), QStringLiteral("B"), 1), tie});
    EXPECT_EQ(uidsOf(keepFirst.toCreate), (QStringList{uidOf('a'), uidOf('b')}));
    EXPECT_EQ(keepFirst.toCreate.front().draft.title, QStringLiteral("First"));

    // Here the duplicate is one full second newer and wins, yet it takes the place of the entry it
    // replaces: the order is a, b and not b, a.
    const ImportPlan keepLater =
        plan({first, entry(uidOf('b'), QStringLiteral("B"), 1), entry(uidOf('a'), QStringLiteral("Later"), 1710000001)});
    EXPECT_EQ(uidsOf(keepLater.toCreate), (QStringList{uidOf('a'), uidOf('b')}));
    EXPECT_EQ(keepLater.toCreate.front().draft.title, QStringLiteral("Later"));
    // Three entries went in and two come out over all three lists; the dropped duplicate is not
    // reported as unchanged.
    EXPECT_EQ(keepLater.toCreate.size() + keepLater.toUpdate.size() + keepLater.unchanged.size(), 2);
}

TEST_F(BackupImport, SnoozeIsKeptOnlyWhenTimingAndReminderStay)
{
    const int id = stored(uidOf('a'), QStringLiteral("Snoozed"), 1710000000);
    awaitTask(store.setSnooze(id, at(2024, 5, 10, 9, 0), at(2024, 5, 10, 8, 55)));

    // The entry is 100 seconds newer than the stored event, which is what puts it in toUpdate; the
    // checks below read front() and need that list to hold something.
    BackupEntry renamed = entry(uidOf('a'), QStringLiteral("Renamed"), 1710000100);
    EXPECT_FALSE(plan({renamed}).toUpdate.front().clearSnooze);

    struct Change {
        const char* name;
        std::function<void(EventDraft&)> apply;
    };
    // Each change touches one aspect of timing or reminder, so a failure points at the aspect that
    // was not compared. The all-day case also strips the time from start and end, to give a
    // consistent all-day draft.
    const std::vector<Change> changes = {
        {"start", [](EventDraft& d) { d.start += minutes(5); }},
        {"end", [](EventDraft& d) { d.end += minutes(5); }},
        {"all-day", [](EventDraft& d) { d.allDay = true; d.start = dateOnly(d.start); d.end = d.start; }},
        {"repeat", [](EventDraft& d) { d.repeat = DailyRepeat{}; }},
        {"reminder", [](EventDraft& d) { d.reminder = MinutesBeforeReminder{5}; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Starts from the renamed entry again each time, so changes do not pile up and each one
        // must clear the snooze on its own.
        BackupEntry moved = renamed;
        change.apply(moved.draft);
        EXPECT_TRUE(plan({moved}).toUpdate.front().clearSnooze);
    }

    // Applied: the snooze survives a rename and goes with a move.
    EXPECT_EQ(apply(plan({renamed})), (ImportCounts{0, 1, 0}));
    EXPECT_TRUE(awaitTask(store.findById(id))->snoozedUntil);
    // After the rename the row carries update time 1710000100, so this entry needs a later one,
    // 1710000200, to be planned as an update at all.
    BackupEntry moved = entry(uidOf('a'), QStringLiteral("Moved"), 1710000200, at(2024, 5, 11, 9, 0));
    EXPECT_EQ(apply(plan({moved})), (ImportCounts{0, 1, 0}));
    const CalendarEvent after = *awaitTask(store.findById(id));
    EXPECT_FALSE(after.snoozedUntil);
    // The snooze consists of two fields, and both must go together; a leftover occurrence start
    // would refer to a time the event no longer has.
    EXPECT_FALSE(after.snoozedOccurrenceStart);
}

TEST_F(BackupImport, ApplyWritesTheFileTimesRevivesTombstonesAndRecordsForSync)
{
    const int older = stored(uidOf('a'), QStringLiteral("Old title"), 1710000000);
    const int tombstone = stored(uidOf('b'), QStringLiteral("Deleted"), 1710000000);
    awaitTask(store.deleteEvent(tombstone, instantAt(1710005000)));
    // Empties the outbox after the setup, so the count of three below comes from the import alone.
    exec(QStringLiteral("DELETE FROM sync_outbox"));

    BackupEntry revived = entry(uidOf('b'), QStringLiteral("Back again"), 1710000000);
    revived.draft.notes = QStringLiteral("Notes çà");
    revived.draft.reminder = MinutesBeforeReminder{15};
    // One update and two creations, one of which is the tombstone. The checks that follow show
    // that the plan treats it as new while the apply reuses its row.
    const ImportPlan p = plan({entry(uidOf('a'), QStringLiteral("New title"), 1710000300), revived,
                               entry(uidOf('c'), QStringLiteral("Brand new"), 1710000000)});
    ASSERT_EQ(p.toCreate.size(), 2);
    ASSERT_EQ(p.toUpdate.size(), 1);

    EXPECT_EQ(apply(p), (ImportCounts{2, 1, 0}));
    EXPECT_EQ(awaitTask(store.findById(older))->title, QStringLiteral("New title"));
    // The update time is the file's own and not the moment of the import. That is also why
    // importing the same file again ends in a tie and changes nothing.
    EXPECT_EQ(awaitTask(store.findById(older))->updatedAt, instantAt(1710000300));
    const std::optional<CalendarEvent> back = awaitTask(store.findById(tombstone)); // the same row, alive
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uid, uidOf('b'));
    EXPECT_EQ(EventDraft::fromEvent(*back), revived.draft);
    EXPECT_EQ(back->createdAt, revived.createdAt);
    EXPECT_EQ(back->updatedAt, revived.updatedAt);
    // Three rows in total, deleted ones included: the revived event took over its old row. A
    // separate insert would have made four.
    EXPECT_EQ(count("SELECT count(*) FROM event_model"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 3);
    // Reminders are replanned once for the whole import, not once for each of the three events
    // written.
    EXPECT_EQ(trigger.runs, 1);

    // The same file again finds nothing new and changes nothing.
    const QString before = snapshot();
    const ImportPlan again = plan({entry(uidOf('a'), QStringLiteral("New title"), 1710000300), revived,
                                   entry(uidOf('c'), QStringLiteral("Brand new"), 1710000000)});
    EXPECT_FALSE(again.hasChanges());
    EXPECT_EQ(again.unchanged.size(), 3);
    // All counts are zero: entries already unchanged when the plan was made are not reported in
    // the third count, which is for those the apply itself left alone. With nothing written, the
    // trigger's count stays at 1 as well.
    EXPECT_EQ(apply(again), ImportCounts{});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(trigger.runs, 1);
}

TEST_F(BackupImport, AFailureInTheMiddleLeavesTheDatabaseAsItWas)
{
    stored(uidOf('a'), QStringLiteral("To update"), 1710000000);
    stored(uidOf('z'), QStringLiteral("Untouched"), 1710000000);
    // The database itself refuses the third write of the plan.
    exec(QStringLiteral("CREATE TRIGGER refuse_boom BEFORE INSERT ON event_model WHEN NEW.title = 'Boom' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString before = snapshot();
    const ImportPlan p = plan({entry(uidOf('b'), QStringLiteral("Created first"), 1710000000),
                               entry(uidOf('c'), QStringLiteral("Boom"), 1710000000),
                               entry(uidOf('d'), QStringLiteral("Never reached"), 1710000000),
                               entry(uidOf('a'), QStringLiteral("Updated"), 1710000900)});
    EXPECT_ANY_THROW(apply(p));
    // The snapshot also covers the outbox, so no sync record may remain for an event whose write
    // was undone.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(byUid(uidOf('a'))->title, QStringLiteral("To update"));
    // A failed import leaves the reminders as they were, so no replanning is asked for.
    EXPECT_EQ(trigger.runs, 0);

    // The same for a failing update after every create went through.
    exec(QStringLiteral("DROP TRIGGER refuse_boom"));
    exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON event_model WHEN NEW.title = 'Updated' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_ANY_THROW(apply(plan({entry(uidOf('b'), QStringLiteral("Created first"), 1710000000),
                                 entry(uidOf('a'), QStringLiteral("Updated"), 1710000900)})));
    EXPECT_EQ(snapshot(), before);

    // Once the database takes the writes, the same plan goes through.
    exec(QStringLiteral("DROP TRIGGER refuse_update"));
    // The created count of 1 shows that the earlier attempts left no trace of event b, and the
    // success shows that no transaction was left open by the failures.
    EXPECT_EQ(apply(plan({entry(uidOf('b'), QStringLiteral("Created first"), 1710000000),
                          entry(uidOf('a'), QStringLiteral("Updated"), 1710000900)})),
              (ImportCounts{1, 1, 0}));
}

TEST_F(BackupImport, EventsChangedAfterPlanningAreCheckedAgain)
{
    const int editedLater = stored(uidOf('a'), QStringLiteral("Local"), 1710000000);
    const int deletedLater = stored(uidOf('b'), QStringLiteral("Local"), 1710000000);
    const int stillOlder = stored(uidOf('c'), QStringLiteral("Local"), 1710000000);
    // The file is 100 seconds ahead of the three stored events, so a, b and c are planned as
    // updates; d and e are unknown and planned as creations. Each of these decisions but the one
    // for c is then overtaken by a change in the calendar.
    const ImportPlan p = plan({entry(uidOf('a'), QStringLiteral("From file"), 1710000100),
                               entry(uidOf('b'), QStringLiteral("From file"), 1710000100),
                               entry(uidOf('c'), QStringLiteral("From file"), 1710000100),
                               entry(uidOf('d'), QStringLiteral("From file"), 1710000100),
                               entry(uidOf('e'), QStringLiteral("From file"), 1710000100)});
    ASSERT_EQ(p.toUpdate.size(), 3);
    ASSERT_EQ(p.toCreate.size(), 2);

    // Between the confirmation and the apply: an edit here, a deletion here, and two events that
    // sync brought in, one newer and one older than the file's.
    awaitTask(store.update(editedLater, timedDraft(QStringLiteral("Edited meanwhile"), at(2024, 5, 10, 9, 0),
                                                   at(2024, 5, 10, 10, 0)),
                           false, instantAt(1710000200)));
    awaitTask(store.deleteEvent(deletedLater, instantAt(1710000200)));
    // The file's time is 1710000100, so the synced d at 1710000500 is ahead of it and the synced e
    // at 1710000050 is behind.
    stored(uidOf('d'), QStringLiteral("Synced, newer"), 1710000500);
    stored(uidOf('e'), QStringLiteral("Synced, older"), 1710000050);

    // No creation, two updates, three left alone. The updates are c, as planned, and e, whose
    // planned creation turned into an update of the synced row. Left alone are a, edited later
    // than the file, b, deleted since, and d, newer than the file.
    EXPECT_EQ(apply(p), (ImportCounts{0, 2, 3}));
    EXPECT_EQ(byUid(uidOf('a'))->title, QStringLiteral("Edited meanwhile"));
    // Unlike a tombstone that existed when the plan was made, which is listed for creation and
    // revived, a deletion made after planning is not undone by the planned update.
    EXPECT_FALSE(byUid(uidOf('b'))); // the deletion stands
    EXPECT_EQ(awaitTask(store.findById(stillOlder))->title, QStringLiteral("From file"));
    EXPECT_EQ(byUid(uidOf('d'))->title, QStringLiteral("Synced, newer"));
    EXPECT_EQ(byUid(uidOf('e'))->title, QStringLiteral("From file"));
    // The literal is uidOf('e') written out. One row means that the planned creation did not add a
    // second event with the same uid beside the synced one.
    EXPECT_EQ(count("SELECT count(*) FROM event_model WHERE uid = 'eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee'"), 1);
}

} // namespace
} // namespace orvanta
