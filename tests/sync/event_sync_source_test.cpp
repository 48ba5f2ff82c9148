// The event sync source over a real database file: records as the engine sees them, received
// versions with their snooze, revival and uid rules, and clearing.
#include "app/startup/data_change_hub.h"
#include "events/clock.h"
#include "settings/backup/backup_format.h"
#include "sync/hlc/hlc_timestamp.h"
#include "sync/sources/event_sync_source.h"
#include "tests/database/store_fixture.h"
#include "tests/support/qt_printers.h"

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The two readings are independent: now() is fixed at 09:00, while nowInstant() returns a public
// field that a test can move to make a later deletion happen.
class FixedClock : public Clock {
public:
    FloatingDateTime now() const override { return at(2026, 3, 14, 9, 0); }
    Instant nowInstant() const override { return instant; }
    Instant instant = instantAt(1773478800);
};

// Qt takes a plain function pointer as its message handler, so the captured lines must live
// outside the fixture. They outlast a single test, which is why each capture starts with a
// clear().
QStringList capturedLog;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) { capturedLog << message; }

// The first part is milliseconds, 1773478800000 being the fixed clock's 1773478800 seconds. The
// last part is the node, here not all zeros, so it cannot be mistaken for the fallback value of a
// row without a clock value.
const QString kHlc = QStringLiteral("1773478800000-0000-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString kRemoteUid = QStringLiteral("0123456789abcdef0123456789abcdef");

class EventSyncSourceTest : public StoreFixture {
protected:
    // Counts the notices of the hub. Writes made directly through the store do not raise the
    // count, so tests can prepare rows first and still expect exactly one notice from the source.
    EventSyncSourceTest() { hub.addListener([this] { ++notified; }); }

    // A received event as another device sends it: the backup record of a draft.
    nlohmann::json payloadOf(const EventDraft& draft, const QString& uid, std::int64_t updatedSeconds = 1773400000) {
        // Goes through the same eventToBackupJson that the read test expects from the source, so
        // sent and received records share one format. Creation is fixed at 1773300000 and the
        // update defaults to 1773400000; both differ from the fixed clock, which shows whether
        // stored times come from the payload.
        CalendarEvent event;
        event.uid = uid;
        event.title = draft.title;
        event.notes = draft.notes;
        event.location = draft.location;
        event.color = draft.color;
        event.allDay = draft.allDay;
        event.start = draft.start;
        event.end = draft.end;
        event.repeat = draft.repeat;
        event.reminder = draft.reminder;
        event.createdAt = instantAt(1773300000);
        event.updatedAt = instantAt(updatedSeconds);
        return nlohmann::json(eventToBackupJson(event));
    }

    // Finds tombstones as well as live rows. It throws when there is no row because the ASSERT
    // macros return without a value and cannot be used in a function that returns one.
    EventModelData row(const QString& uid) {
        const auto found = awaitTask(dao.findByUid(uid));
        if (!found) throw std::runtime_error("no row");
        return *found;
    }

    // Creates the event and snoozes its first occurrence; gives its uid.
    QString createSnoozed(const EventDraft& draft) {
        // The snooze belongs to the occurrence at draft.start, so both snooze columns are filled:
        // the occurrence and the time it is put off to, 09:10.
        const int id = awaitTask(store.create(draft, instantAt(1773000000)));
        awaitTask(store.setSnooze(id, draft.start, at(2026, 3, 20, 9, 10)));
        return awaitTask(dao.findById(id))->uid;
    }

    FixedClock now;
    DataChangeHub hub;
    int notified = 0;
    // Declared after the clock and the hub it is built with, so they are constructed before it and
    // destroyed after it.
    EventSyncSource source{dao, now, hub};
};

// The common starting point of the tests: 09:00 to 10:00 with a reminder 10 minutes before. Cases
// state their change against these values.
EventDraft meeting() {
    EventDraft draft = timedDraft(QStringLiteral("Reunião"), at(2026, 3, 20, 9), at(2026, 3, 20, 10));
    draft.reminder = MinutesBeforeReminder{10};
    return draft;
}

} // namespace

// ---- records ----

TEST_F(EventSyncSourceTest, ReadGivesTheRowsRecordWithItsClockValue) {
    // An unknown uid gives no record, which is different from the record of a deleted event
    // further down.
    EXPECT_EQ(awaitTask(source.read(kRemoteUid)), std::nullopt);

    const int id = awaitTask(store.create(meeting(), instantAt(1773000000)));
    const EventModelData live = *awaitTask(dao.findById(id));
    const auto record = awaitTask(source.read(live.uid));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->hlc, live.hlc);
    EXPECT_FALSE(record->deleted);
    ASSERT_TRUE(record->payload.has_value());
    EXPECT_EQ(*record->payload, nlohmann::json(eventToBackupJson(calendarEventFromRow(live))));
    EXPECT_EQ((*record->payload)["title"], "Reunião");

    // A row that never got a clock value: the zero-node value of its update time.
    exec(QStringLiteral("UPDATE event_model SET hlc = '', updated_at = 1773000123 WHERE id = ?"), {std::int64_t(id)});
    // 1773000123 seconds become 1773000123000 milliseconds, followed by a zero counterpart of
    // every other part. The value is derived from the row, so reading it again gives the same one.
    EXPECT_EQ(awaitTask(source.read(live.uid))->hlc,
              QStringLiteral("1773000123000-0000-00000000000000000000000000000000"));

    // Deleting keeps the row, and read still answers for it, but with the flag set and no payload.
    awaitTask(store.deleteEvent(id, instantAt(1773000200)));
    const auto tombstone = awaitTask(source.read(live.uid));
    ASSERT_TRUE(tombstone.has_value());
    EXPECT_TRUE(tombstone->deleted);
    EXPECT_FALSE(tombstone->payload.has_value());
    // The column was emptied above, so this match also shows that deleting gave the row a clock
    // value again; otherwise read would have answered with the zero-node fallback.
    EXPECT_EQ(tombstone->hlc, row(live.uid).hlc);
    EXPECT_EQ(source.entityName(), QStringLiteral("event"));
}

// ---- received versions ----

TEST_F(EventSyncSourceTest, AReceivedEventIsStoredWithItsClockAndTimesAndNothingIsRecorded) {
    // The update time passed below, 1773400001, is neither payloadOf's default nor the fixed
    // clock, so finding it in the row proves it came from the payload.
    EventDraft draft = meeting();
    draft.location = QStringLiteral("Sala 2");
    awaitTask(source.applyRemote(kRemoteUid, false, kHlc, payloadOf(draft, kRemoteUid, 1773400001)));
    const EventModelData stored = row(kRemoteUid);
    EXPECT_EQ(stored.title, QStringLiteral("Reunião"));
    EXPECT_EQ(stored.location, std::optional<QString>("Sala 2"));
    EXPECT_EQ(stored.hlc, kHlc);
    EXPECT_EQ(stored.createdAt, instantAt(1773300000));
    EXPECT_EQ(stored.updatedAt, instantAt(1773400001));
    EXPECT_EQ(stored.reminderMinutes, std::optional<int>(10));
    EXPECT_FALSE(stored.deletedAt.has_value());
    EXPECT_EQ(notified, 1);
    // A row in the outbox would mean that the received version had been recorded as a change made
    // on this device.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sync_outbox")), 0);
}

// A snooze put off one particular occurrence. It survives edits of the text, but not a change to
// when the event happens, how it repeats or when it reminds.
TEST_F(EventSyncSourceTest, ASnoozeIsClearedOnlyWhenTheTimingOrTheReminderChanged) {
    struct Case {
        const char* name;
        std::function<void(EventDraft&)> change;
        bool snoozeKept;
    };
    // Each change is applied to a fresh copy of the meeting. The all-day case also drops the
    // reminder and moves both ends to the day itself, so it changes timing and reminder together.
    const Case cases[] = {
        {"title only", [](EventDraft& d) { d.title = QStringLiteral("Reunião semanal"); }, true},
        {"notes and location", [](EventDraft& d) { d.notes = QStringLiteral("pauta"); d.location = QStringLiteral("Sala 9"); }, true},
        {"start moved", [](EventDraft& d) { d.start = at(2026, 3, 20, 8); }, false},
        {"end moved", [](EventDraft& d) { d.end = at(2026, 3, 20, 11); }, false},
        {"repeat changed", [](EventDraft& d) { d.repeat = RepeatRule::of(RepeatKind::daily, std::nullopt, {}); }, false},
        {"all-day", [](EventDraft& d) { d.allDay = true; d.start = at(2026, 3, 20); d.end = at(2026, 3, 20); d.reminder = NoReminder{}; }, false},
        {"reminder changed", [](EventDraft& d) { d.reminder = MinutesBeforeReminder{30}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new snoozed event for each case, so a snooze cleared in one round does not affect the
        // next.
        const QString uid = createSnoozed(meeting());
        // Without this check the cases that expect no snooze would pass even if none had ever been
        // set.
        ASSERT_TRUE(row(uid).snoozedUntil.has_value());
        EventDraft received = meeting();
        c.change(received);
        awaitTask(source.applyRemote(uid, false, kHlc, payloadOf(received, uid)));
        const EventModelData after = row(uid);
        // Shows that the version was really written, so a kept snooze is not just the result of
        // nothing having happened.
        EXPECT_EQ(after.title, received.title);
        EXPECT_EQ(after.snoozedUntil.has_value(), c.snoozeKept);
        // The two snooze columns are kept or cleared together; one without the other would leave
        // half a snooze.
        EXPECT_EQ(after.snoozedOccurrenceStartAt.has_value(), c.snoozeKept);
    }
}

TEST_F(EventSyncSourceTest, AReceivedLiveVersionRevivesATombstoneWithoutItsSnooze) {
    const QString uid = createSnoozed(meeting());
    const int id = row(uid).id;
    awaitTask(store.deleteEvent(id, instantAt(1773000300)));
    // A tombstone that still carries snooze columns (written by an older build).
    exec(QStringLiteral("UPDATE event_model SET snoozed_until = 5, snoozed_occurrence_start_at = 4 WHERE id = ?"), {std::int64_t(id)});
    // Start, end and reminder are those the event was created with, so the snooze has to go
    // because of the revival, not because of a new time.
    EventDraft received = meeting();
    received.title = QStringLiteral("De volta");
    awaitTask(source.applyRemote(uid, false, kHlc, payloadOf(received, uid)));
    const EventModelData revived = row(uid);
    // The same row comes back to life under its old id, instead of a second row being added for
    // the uid.
    EXPECT_EQ(revived.id, id);
    EXPECT_FALSE(revived.deletedAt.has_value());
    EXPECT_EQ(revived.title, QStringLiteral("De volta"));
    EXPECT_FALSE(revived.snoozedUntil.has_value());
    EXPECT_FALSE(revived.snoozedOccurrenceStartAt.has_value());
    EXPECT_EQ(revived.hlc, kHlc);
}

TEST_F(EventSyncSourceTest, TheChangesUidWinsOverThePayloads) {
    const QString otherUid = QStringLiteral("ffffffffffffffffffffffffffffffff");
    // The uid given with the change and the one inside the payload disagree on purpose. Everything
    // is stored under the first, and the checks below make sure no row exists under the second.
    awaitTask(source.applyRemote(kRemoteUid, false, kHlc, payloadOf(meeting(), otherUid)));
    EXPECT_EQ(row(kRemoteUid).title, QStringLiteral("Reunião"));
    EXPECT_FALSE(awaitTask(dao.findByUid(otherUid)).has_value());
    EXPECT_EQ(awaitTask(source.allUids()), QStringList{kRemoteUid});
}

TEST_F(EventSyncSourceTest, AReceivedTombstoneSoftDeletesAndKeepsAnEarlierDeletionTime) {
    const QString uid = createSnoozed(meeting());
    // A tombstone is marked by the flag and brings no payload, so there is no content to store.
    awaitTask(source.applyRemote(uid, true, kHlc, std::nullopt));
    EventModelData gone = row(uid);
    EXPECT_EQ(gone.deletedAt, std::optional<Instant>(now.instant));
    EXPECT_EQ(gone.hlc, kHlc);
    // The row stays for its uid and clock value, but its content does not: the title is emptied
    // and the snooze removed.
    EXPECT_TRUE(gone.title.isEmpty());
    EXPECT_FALSE(gone.snoozedUntil.has_value());
    EXPECT_EQ(notified, 1);

    // Deleted again later (a payload without the flag counts as a tombstone too).
    now.instant = instantAt(1773999999);
    const QString laterHlc = QStringLiteral("1773999999000-0000-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    awaitTask(source.applyRemote(uid, false, laterHlc, std::nullopt));
    gone = row(uid);
    // Written out as a number because now.instant has moved on by now. The first deletion time
    // stays while the clock value advances to the later one.
    EXPECT_EQ(gone.deletedAt, std::optional<Instant>(instantAt(1773478800)));
    EXPECT_EQ(gone.hlc, laterHlc);

    // A tombstone for a uid this device never had leaves nothing behind.
    awaitTask(source.applyRemote(kRemoteUid, true, kHlc, std::nullopt));
    EXPECT_FALSE(awaitTask(dao.findByUid(kRemoteUid)).has_value());
}

TEST_F(EventSyncSourceTest, AnUnreadableEventIsLoggedAndSkippedWithoutNotice) {
    const int id = awaitTask(store.create(meeting(), instantAt(1773000000)));
    // The whole row is kept for comparison, so a change to any compared column, the clock value
    // included, fails the test.
    const EventModelData before = *awaitTask(dao.findById(id));
    nlohmann::json broken = payloadOf(meeting(), before.uid);
    broken.erase("startAt");
    // Three ways to be unreadable: an object without its start, an array, and a bare string. The
    // last two are not objects at all.
    const nlohmann::json cases[] = {broken, nlohmann::json::array({1, 2}), nlohmann::json("texto")};
    for (const nlohmann::json& payload : cases) {
        SCOPED_TRACE(payload.dump());
        capturedLog.clear();
        // The handler is swapped only around the one call, because the captured list is compared
        // whole and a message from elsewhere would break it.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        awaitTask(source.applyRemote(before.uid, false, kHlc, payload));
        qInstallMessageHandler(previous);
        // The exact match also means that the log line carries neither the uid nor anything from
        // the payload.
        EXPECT_EQ(capturedLog, QStringList{QStringLiteral("sync: compromisso recebido ilegível (invalid)")});
        EXPECT_EQ(row(before.uid), before);
        EXPECT_EQ(notified, 0);
    }
}

// ---- uids and clearing ----

TEST_F(EventSyncSourceTest, AllUidsListsTombstonesInIdOrderAndClearAllEmptiesBothTables) {
    const int first = awaitTask(store.create(meeting(), instantAt(1)));
    const int second = awaitTask(store.create(meeting(), instantAt(2)));
    // In creation order, which is also id order. The first event is deleted next and must still be
    // listed in its place.
    const QStringList expected{awaitTask(dao.findById(first))->uid, awaitTask(dao.findById(second))->uid};
    awaitTask(store.deleteEvent(first, instantAt(3)));
    // Inserted by hand so that the second table has something to lose; otherwise its count of zero
    // after clearing would prove nothing.
    exec(QStringLiteral("INSERT INTO event_completion_model (event_id, occurrence_start_at, done_at) VALUES (?, 1, 2)"),
         {std::int64_t(second)});
    EXPECT_EQ(awaitTask(source.allUids()), expected);
    awaitTask(source.clearAll());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_completion_model")), 0);
    EXPECT_EQ(notified, 1);
}

TEST_F(EventSyncSourceTest, TheDatabaseSourceClearsAndNotifiesOnceEvenWhenCompactionFails) {
    // Built over the same dao, clock and hub as the fixture's source, so its notices land in the
    // same counter.
    DatabaseEventSyncSource databaseSource(dao, now, hub);
    const int id = awaitTask(store.create(meeting(), instantAt(1)));
    awaitTask(store.create(meeting(), instantAt(2)));
    awaitTask(store.deleteEvent(id, instantAt(3)));
    // One live event and one tombstone: both are counted, and both must be gone after clearing.
    EXPECT_EQ(awaitTask(databaseSource.allUids()).size(), 2);
    awaitTask(databaseSource.clearAll());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 0);
    EXPECT_EQ(notified, 1);

    // Inside a transaction VACUUM cannot run: the clearing still counts and the hub is told.
    awaitTask(store.create(meeting(), instantAt(4)));
    exec(QStringLiteral("INSERT INTO event_completion_model (event_id, occurrence_start_at, done_at) VALUES (1, 1, 2)"));
    // SQLite refuses VACUUM inside an open transaction, so running the clearing as the
    // transaction's work makes the compaction step fail while the deletes can still be committed.
    std::function<QCoro::Task<void>()> work = [&databaseSource]() { return databaseSource.clearAll(); };
    awaitTask(db.transaction<void>(work));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_completion_model")), 0);
    // One notice for each clearing, two in total, even though the second could not compact.
    EXPECT_EQ(notified, 2);
}

// ---- a page at a time ----

TEST_F(EventSyncSourceTest, ReadManyGivesEachUidsRecordInTheOrderAsked) {
    const QString live = createSnoozed(meeting());
    const int goneId = awaitTask(store.create(meeting(), instantAt(1773000000)));
    const QString gone = awaitTask(dao.findById(goneId))->uid;
    awaitTask(store.deleteEvent(goneId, instantAt(1773000100)));
    // Asked as unknown, deleted, live, the reverse of the order in which the two events were
    // created, so an answer in id order would fail.
    const auto records = awaitTask(source.readMany({kRemoteUid, gone, live}));
    ASSERT_EQ(records.size(), 3u);
    // An unknown uid keeps its slot as an empty record. Dropping it would shift the later records
    // and pair them with the wrong uids.
    EXPECT_EQ(records[0], std::nullopt);
    EXPECT_EQ(records[1], awaitTask(source.read(gone)));
    EXPECT_TRUE(records[1]->deleted);
    EXPECT_EQ(records[2], awaitTask(source.read(live)));
    EXPECT_TRUE(awaitTask(source.readMany({})).empty());
}

TEST_F(EventSyncSourceTest, ApplyRemoteManyWritesLikeApplyRemoteAndTellsTheHubOnce) {
    const QString snoozed = createSnoozed(meeting());
    const QString toDelete = createSnoozed(meeting());
    const QString laterHlc = QStringLiteral("1773999999000-0000-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    EventDraft moved = meeting();
    // Moves the start from 09:00 to 08:00 and leaves the reminder alone, enough to drop the
    // snooze.
    moved.start = at(2026, 3, 20, 8);
    nlohmann::json broken = payloadOf(meeting(), kRemoteUid);
    broken.erase("startAt");
    capturedLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    // One page with each kind of outcome: a new event whose payload names another uid, a moved
    // event, a deletion, and an unreadable version for the uid of the first.
    awaitTask(source.applyRemoteMany({
        RemoteVersion{kRemoteUid, false, kHlc, payloadOf(meeting(), QStringLiteral("ffffffffffffffffffffffffffffffff"))},
        RemoteVersion{snoozed, false, kHlc, payloadOf(moved, snoozed)},
        RemoteVersion{toDelete, true, kHlc, std::nullopt},
        RemoteVersion{kRemoteUid, false, laterHlc, broken},  // unreadable: logged, skipped
    }));
    qInstallMessageHandler(previous);

    EXPECT_EQ(row(kRemoteUid).title, QStringLiteral("Reunião"));  // under the change's uid
    // Still the first version's clock value: the skipped one carried laterHlc, and storing that
    // without its content would mark the row as newer than it is.
    EXPECT_EQ(row(kRemoteUid).hlc, kHlc);
    EXPECT_EQ(row(snoozed).startAt, at(2026, 3, 20, 8));
    EXPECT_FALSE(row(snoozed).snoozedUntil.has_value());  // the timing moved
    EXPECT_EQ(row(toDelete).deletedAt, std::optional<Instant>(now.instant));
    EXPECT_EQ(capturedLog, QStringList{QStringLiteral("sync: compromisso recebido ilegível (invalid)")});
    // Three versions were written, yet the hub hears of the page once.
    EXPECT_EQ(notified, 1);
    // Counted for this uid only, as the other two events were created locally through the store.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sync_outbox WHERE uid = ?"), {kRemoteUid}), 0);

    // Nothing readable: nothing written, nobody told.
    qInstallMessageHandler(captureMessage);
    awaitTask(source.applyRemoteMany({RemoteVersion{kRemoteUid, false, laterHlc, broken}}));
    qInstallMessageHandler(previous);
    EXPECT_EQ(notified, 1);
}

TEST_F(EventSyncSourceTest, ApplyRemoteManyWritesAllOrNothing) {
    const QString refused = QStringLiteral("ffffffffffffffffffffffffffffffff");
    // Makes the database refuse the second event of the page. The readable first one comes before
    // it, so it has to be undone, not merely never reached.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON event_model WHEN NEW.uid = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(refused));
    // Unlike an unreadable payload, a failed write is not skipped: the error reaches the caller.
    EXPECT_ANY_THROW(awaitTask(source.applyRemoteMany({RemoteVersion{kRemoteUid, false, kHlc, payloadOf(meeting(), kRemoteUid)},
                                                       RemoteVersion{refused, false, kHlc, payloadOf(meeting(), refused)}})));
    EXPECT_FALSE(awaitTask(dao.findByUid(kRemoteUid)).has_value());
    // Nothing was kept, so the hub must not be told of a change.
    EXPECT_EQ(notified, 0);
}
