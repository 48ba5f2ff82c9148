// Saving and deleting from the panel over a real database: the version check, conflicts, the
// read-back, failures, and deletions of the event shown and of others.
#include "tests/editor/panel_fixture.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Raw SQL reaches the table without going through the panel, so a test can count events or break a
// write independently of the code it checks.
class SaveTest : public PanelFixture {
protected:
    // Deletion is soft: a deleted event keeps its row with deleted_at set. Counting all rows would
    // therefore still find it after a successful delete.
    std::int64_t liveEvents() { return scalar(QStringLiteral("SELECT count(*) FROM event_model WHERE deleted_at IS NULL")); }
    // The operation goes in twice, in the trigger's name and in its condition: "UPDATE" gives
    // refuse_UPDATE BEFORE UPDATE. RAISE(ABORT) fails the statement and undoes what it changed,
    // while reads go on working. The text is pasted into the SQL as it is, so pass a plain SQLite
    // keyword.
    void failWritesOf(const char* operation) {
        exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON event_model BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(QLatin1String(operation)));
    }
    // Needs the same operation as an earlier failWritesOf: without IF EXISTS, dropping a trigger
    // that is not there is an error.
    void allowWritesOf(const char* operation) {
        exec(QStringLiteral("DROP TRIGGER refuse_%1").arg(QLatin1String(operation)));
    }
};

// Task and slot are taken by value, so the coroutine's frame owns both while it is suspended. The
// slot stays valid even if the caller lets go of its pointer first.
QCoro::Task<> keepAnswer(QCoro::Task<PanelSaveResult> task, std::shared_ptr<std::optional<PanelSaveResult>> out) {
    *out = co_await task;
}

// Runs the save on by itself; its answer appears once it has finished.
std::shared_ptr<std::optional<PanelSaveResult>> collectTask(QCoro::Task<PanelSaveResult> task) {
    auto out = std::make_shared<std::optional<PanelSaveResult>>();
    // The task returned here is dropped on purpose. A QCoro task starts running when it is called
    // and carries on after its Task object is gone, so the save proceeds while the caller does
    // other things.
    keepAnswer(std::move(task), out);
    return out;
}

} // namespace

TEST_F(SaveTest, ANewEventsFirstSaveCreatesTheSecondUpdates) {
    startNew(PanelNewEventRequested{at(2024, 5, 12)});
    panel->add(PanelTitleChanged{QStringLiteral("Almoço")});
    // The serial and the revision are compared with this snapshot, not with fixed numbers, since
    // they count on from whatever opening and typing left.
    const EventPanelState before = state();
    ASSERT_EQ(awaitTask(panel->save()), PanelSaveResult::saved);
    ASSERT_EQ(liveEvents(), 1);
    const int id = *state().outcomeEventId;
    const CalendarEvent event = stored(id);
    EXPECT_EQ(state().status, PanelStatus::ready);
    // These checks compare the state with the row read back from the database, so the panel has to
    // take over what was stored, its version included, and not just keep what was typed.
    EXPECT_EQ(state().event, event);
    EXPECT_EQ(state().version, row(event.uid).hlc);
    EXPECT_EQ(state().draft, EventDraft::fromEvent(event));
    EXPECT_EQ(state().baseline, state().draft);
    EXPECT_FALSE(state().occurrence);
    EXPECT_EQ(state().outcome, PanelOutcome::saved);
    EXPECT_EQ(state().outcomeTitle, QStringLiteral("Almoço"));
    EXPECT_EQ(state().outcomeSerial, before.outcomeSerial + 1);
    // A title typed clean does not make the view reload its boxes.
    EXPECT_EQ(state().fieldsRevision, before.fieldsRevision);
    // The last state published is the ready one, so the one before it must show the save in
    // progress. One more state published after the save would shift this index.
    EXPECT_EQ(published[published.size() - 2].status, PanelStatus::saving);

    panel->add(PanelLocationChanged{QStringLiteral("Cantina")});
    ASSERT_EQ(awaitTask(panel->save()), PanelSaveResult::saved);
    EXPECT_EQ(liveEvents(), 1);
    EXPECT_EQ(stored(id).location, QStringLiteral("Cantina"));
    EXPECT_EQ(state().outcomeSerial, before.outcomeSerial + 2);
    // The panel now follows the created event.
    EventDraft changed = EventDraft::fromEvent(stored(id));
    changed.title = QStringLiteral("Jantar");
    changeElsewhere(id, changed);
    // The change arrives through the panel's watch, so it has to be waited for. Nothing is unsaved
    // at this point, which is why the new title goes straight into the draft instead of raising a
    // notice.
    ASSERT_TRUE(waitUntil([&] { return state().draft.title == QStringLiteral("Jantar"); }));
}

TEST_F(SaveTest, ATrimmedTitleComesBackAndReloadsTheFields) {
    const int id = storeEvent(meeting());
    open(id, at(2024, 5, 13, 10));
    panel->add(PanelTitleChanged{QStringLiteral("  Reunião longa  ")});
    // Read after the typing, so that the one increment expected below belongs to the save.
    const int revision = state().fieldsRevision;
    ASSERT_EQ(awaitTask(panel->save()), PanelSaveResult::saved);
    EXPECT_EQ(state().draft.title, QStringLiteral("Reunião longa"));
    EXPECT_EQ(state().fieldsRevision, revision + 1);
    EXPECT_EQ(state().occurrence, at(2024, 5, 13, 10));
    // Even a save that succeeds leaves the display of problems on.
    EXPECT_TRUE(state().showProblems);
}

TEST_F(SaveTest, SavesThatWriteNothing) {
    const int id = storeEvent(meeting());
    open(id);
    // Compared again at the end: an unchanged version shows that neither save touched the row.
    const QString hlc = row(state().event->uid).hlc;

    // Unchanged: saved, without a write and without an outcome.
    const int outcomes = state().outcomeSerial;
    EXPECT_EQ(awaitTask(panel->save()), PanelSaveResult::saved);
    EXPECT_EQ(state().outcomeSerial, outcomes);

    // An empty title: invalid, problems shown, still ready.
    panel->add(PanelTitleChanged{QStringLiteral("   ")});
    // A valid edit beside the blank title: an invalid draft is held back as a whole, so these
    // notes must not reach the row either.
    panel->add(PanelNotesChanged{QStringLiteral("x")});
    EXPECT_EQ(awaitTask(panel->save()), PanelSaveResult::invalid);
    EXPECT_EQ(state().status, PanelStatus::ready);
    EXPECT_TRUE(state().showProblems);

    EXPECT_EQ(row(state().event->uid).hlc, hlc);
    EXPECT_EQ(trigger.runs, 1); // the first store only
}

TEST_F(SaveTest, TheVersionCheckCatchesChangesNotYetDelivered) {
    struct Case {
        const char* name;
        std::function<void(SaveTest&, int id)> elsewhere;
        PanelSaveResult result;
        std::optional<PanelNotice> notice;
        // The title expected in the row afterwards. Empty means the event is deleted, and the row
        // checks are skipped.
        QString storedTitle;
    };
    // Each change happens between opening and saving. The content decides, not the version alone:
    // a new version with the same content lets the save through, other content or a deletion ends
    // it as a conflict with a matching notice.
    const std::vector<Case> cases{
        {"same content, new version",
         [](SaveTest& t, int id) { t.changeElsewhere(id, meeting(), false); }, PanelSaveResult::saved, std::nullopt,
         QStringLiteral("Reunião")},
        {"other content",
         [](SaveTest& t, int id) {
             EventDraft d = meeting();
             d.title = QStringLiteral("Deles");
             t.changeElsewhere(id, d, false);
         },
         PanelSaveResult::conflict, PanelNotice::changedElsewhere, QStringLiteral("Deles")},
        {"deleted", [](SaveTest& t, int id) { t.deleteElsewhere(id, false); }, PanelSaveResult::conflict,
         PanelNotice::deletedElsewhere, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = storeEvent(meeting());
        open(id);
        const QString uid = state().event->uid;
        // Without an unsaved edit the save would return early with nothing to write and would not
        // show what the version check does.
        panel->add(PanelNotesChanged{QStringLiteral("minhas notas")});
        c.elsewhere(*this, id);
        EXPECT_EQ(awaitTask(panel->save()), c.result);
        EXPECT_EQ(state().notice, c.notice);
        EXPECT_EQ(state().status, PanelStatus::ready);
        if (c.notice == PanelNotice::changedElsewhere) {
            EXPECT_EQ(state().theirs->title, c.storedTitle);
        }
        if (!c.storedTitle.isEmpty()) {
            const CalendarEvent event = stored(id);
            EXPECT_EQ(event.title, c.storedTitle);
            // Comparing two booleans covers both directions: the notes are in the row exactly when
            // the result is saved. In the conflict case the row must hold "Deles" and none of the
            // local notes.
            EXPECT_EQ(event.notes == QStringLiteral("minhas notas"), c.result == PanelSaveResult::saved);
            if (c.result == PanelSaveResult::saved) {
                EXPECT_EQ(state().version, row(uid).hlc);
            }
        }
        // The next case opens an event of its own and must not start with this one's unsaved notes
        // or its notice.
        awaitTask(panel->closePanel());
    }
}

TEST_F(SaveTest, AVersionThatKeepsMovingEndsTheSaveAsFailed) {
    const int id = storeEvent(meeting());
    open(id);
    panel->add(PanelNotesChanged{QStringLiteral("minhas notas")});
    const QString uid = state().event->uid;
    // Every read first finds another device's write of the same content under a new version.
    watcher->beforeRead = [this, id] {
        // The content equals what the panel opened and only the hlc is new, so the save meets no
        // conflict. It can just take the new version and check again.
        EventModelCompanion companion = toCompanion(meeting().normalized());
        companion.hlc = nextRemoteHlc();
        // The hook cannot wait, so the write is started and left to run. It is requested before
        // the read it precedes.
        QCoro::Task<void> write = elsewhereDao.updateById(id, companion);
        Q_UNUSED(write);
    };
    // Every check finds a version newer than the one before it, and after the third the save gives
    // up instead of looping for as long as the other side writes.
    EXPECT_EQ(awaitTask(panel->save()), PanelSaveResult::failed);
    // The hook must go before the retry below, or the version would move under that save too.
    watcher->beforeRead = nullptr;
    settleWatch();
    EXPECT_TRUE(state().saveFailed);
    EXPECT_EQ(state().draft.notes, QStringLiteral("minhas notas"));
    EXPECT_FALSE(stored(id).notes);
    EXPECT_EQ(log.count(QStringLiteral("painel: falha ao salvar: a versão mudou a cada uma das 3 verificações")), 1);
    // Once the other device stops, the retry writes.
    EXPECT_EQ(awaitTask(panel->save()), PanelSaveResult::saved);
    EXPECT_EQ(stored(id).notes, QStringLiteral("minhas notas"));
    EXPECT_EQ(state().version, row(uid).hlc);
}

TEST_F(SaveTest, AnEventThatCannotBeReadBackFailsTheSaveAndKeepsTheDraft) {
    startNew(PanelNewEventRequested{at(2024, 5, 12)});
    panel->add(PanelTitleChanged{QStringLiteral("Sumiu")});
    // Right after the write, before the panel reads the event back, it is deleted elsewhere: the
    // deletion reaches the database worker ahead of the read.
    trigger.onReplan = [this, armed = true]() mutable {
        if (!armed) return;
        armed = false;
        // The hook does not know the new event's id, so it marks every live row as deleted. That
        // is enough here because the test creates a single event.
        QCoro::Task<int> remove = elsewhereDb.execute(
            QStringLiteral("UPDATE event_model SET deleted_at = 1715352000 WHERE deleted_at IS NULL"));
        Q_UNUSED(remove);
    };
    const EventPanelState before = state();
    EXPECT_EQ(awaitTask(panel->save()), PanelSaveResult::failed);
    EXPECT_TRUE(state().saveFailed);
    EXPECT_EQ(state().status, PanelStatus::ready);
    EXPECT_EQ(state().draft, before.draft);
    // The insert itself went through, yet no outcome is reported, because the save counts as done
    // only once the event has been read back.
    EXPECT_FALSE(state().outcome);
    EXPECT_EQ(log.count(QStringLiteral("painel: falha ao salvar: SavedEventNotReadBack")), 1);
}

TEST_F(SaveTest, AFailedWriteKeepsTheDraftAndTheRetryWrites) {
    const int id = storeEvent(meeting());
    open(id);
    panel->add(PanelTitleChanged{QStringLiteral("Nova")});
    failWritesOf("UPDATE");
    EXPECT_EQ(awaitTask(panel->save()), PanelSaveResult::failed);
    EXPECT_TRUE(state().saveFailed);
    EXPECT_EQ(state().draft.title, QStringLiteral("Nova"));
    // Only the fixed start of the message is given, as the rest depends on the error the database
    // reports.
    EXPECT_EQ(log.count(QStringLiteral("painel: falha ao salvar: ")), 1);
    allowWritesOf("UPDATE");
    EXPECT_EQ(awaitTask(panel->save()), PanelSaveResult::saved);
    EXPECT_FALSE(state().saveFailed);
    EXPECT_EQ(stored(id).title, QStringLiteral("Nova"));
}

TEST_F(SaveTest, DeletingTheEventShownClosesThePanel) {
    const int id = storeEvent(meeting());
    open(id);
    panel->add(PanelTitleChanged{QStringLiteral("Editado")});
    const EventPanelState before = state();
    EXPECT_TRUE(awaitTask(panel->deleteEvent(id)));
    EXPECT_EQ(liveEvents(), 0);
    // A closed state built from the current time alone, plus the counters and the outcome.
    // Comparing whole states catches anything left over from the event, such as its draft, version
    // or occurrence.
    EventPanelState expected(wallClock->current);
    expected.fieldsRevision = before.fieldsRevision + 1;
    expected.outcome = PanelOutcome::deleted;
    // The stored title is reported, not the unsaved "Editado".
    expected.outcomeTitle = QStringLiteral("Reunião");
    expected.outcomeEventId = id;
    expected.outcomeSerial = before.outcomeSerial + 1;
    EXPECT_EQ(state(), expected);
    // The watch is gone: later records of the event change nothing.
    settleWatch();
    EXPECT_EQ(state(), expected);
}

TEST_F(SaveTest, DeletingAnotherEventOnlyReportsIt) {
    const int shown = storeEvent(meeting());
    EventDraft other = meeting();
    other.title = QStringLiteral("Outro");
    const int otherId = storeEvent(other);
    open(shown);
    panel->add(PanelNotesChanged{QStringLiteral("notas")});
    const EventPanelState before = state();
    // With the clock moved on, a panel that refreshed its time while reporting the deletion would
    // no longer match the snapshot.
    wallClock->current = at(2024, 5, 10, 16, 0);
    EXPECT_TRUE(awaitTask(panel->deleteEvent(otherId)));
    EventPanelState expected = before;
    expected.outcome = PanelOutcome::deleted;
    expected.outcomeEventId = otherId;
    expected.outcomeSerial = before.outcomeSerial + 1;
    EXPECT_EQ(state(), expected); // `now` included
    EXPECT_EQ(liveEvents(), 1);

    // An event deleted elsewhere counts as not shown.
    deleteElsewhere(shown);
    ASSERT_TRUE(waitUntil([&] { return state().notice == PanelNotice::deletedElsewhere; }));
    EXPECT_TRUE(awaitTask(panel->deleteEvent(shown)));
    // The panel stays open, unlike after deleting the event shown: its draft may still hold text
    // to save as new.
    EXPECT_EQ(state().status, PanelStatus::ready);
    EXPECT_EQ(state().outcomeTitle, QString());
}

TEST_F(SaveTest, AFailedDeletionLeavesThePanelWatchingTheEvent) {
    const int id = storeEvent(meeting());
    open(id);
    const EventPanelState before = state();
    // Deleting sets deleted_at on the row, so it is UPDATE that has to be refused here, not
    // DELETE.
    failWritesOf("UPDATE");
    EXPECT_FALSE(awaitTask(panel->deleteEvent(id)));
    allowWritesOf("UPDATE");
    EXPECT_EQ(state(), before);
    EXPECT_EQ(log.count(QStringLiteral("painel: falha ao excluir: ")), 1);
    EventDraft changed = meeting();
    changed.title = QStringLiteral("Ainda acompanhado");
    changeElsewhere(id, changed);
    // Shows that the failed deletion did not end the watch: a change made elsewhere still reaches
    // the draft.
    ASSERT_TRUE(waitUntil([&] { return state().draft.title == QStringLiteral("Ainda acompanhado"); }));
}

TEST_F(SaveTest, SavingAnEventDeletedElsewhereTwiceCreatesOneEvent) {
    // The notice's "Save as new" pressed twice, or Control+Enter twice, before the first save ran:
    // both requests wait in the queue; the second finds the event already saved as new.
    for (const bool asNew : {true, false}) {
        SCOPED_TRACE(asNew ? "save as new" : "save");
        // Taken in each round, since the event saved as new in the round before is still live.
        // This round's own event is stored and then deleted, so the +1 below comes from the save
        // alone.
        const std::int64_t liveBefore = liveEvents();
        const int id = storeEvent(meeting());
        open(id);
        panel->add(PanelNotesChanged{QStringLiteral("keep these")});
        deleteElsewhere(id);
        ASSERT_TRUE(waitUntil([&] { return state().notice == PanelNotice::deletedElsewhere; }));
        // Both saves are requested before either is awaited. Awaiting the first would let it
        // finish, and the second would then no longer be waiting behind it.
        auto first = collectTask(panel->save(asNew));
        auto second = collectTask(panel->save(asNew));
        ASSERT_TRUE(waitUntil([&] { return first->has_value() && second->has_value(); }));
        EXPECT_EQ(**first, PanelSaveResult::saved);
        EXPECT_EQ(**second, PanelSaveResult::saved);
        EXPECT_EQ(liveEvents(), liveBefore + 1);
        ASSERT_TRUE(state().event);
        EXPECT_NE(state().event->id, id);
        EXPECT_EQ(stored(state().event->id).notes, QStringLiteral("keep these"));
        awaitTask(panel->closePanel());
    }
}
