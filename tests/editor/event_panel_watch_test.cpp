// The panel following its open event: its own saves, snoozes, changes and deletions elsewhere,
// and the answers to a conflict notice.
#include "tests/editor/panel_fixture.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Every test starts with open(), which returns once the watch has read the event and gone idle, so
// later reads come from what the test does next. Where a change is expected the tests poll with
// waitUntil; where none is, they call settleWatch() and compare states.
class WatchTest : public PanelFixture {
protected:
    // Differs from meeting() in the title alone, so a change elsewhere collides with typed notes
    // only as an event, not in the same field.
    EventDraft retitled(const QString& title) {
        EventDraft d = meeting();
        d.title = title;
        return d;
    }
};

} // namespace

TEST_F(WatchTest, ThePanelsOwnSaveComesBackAndIsIgnored) {
    const int id = storeEvent(meeting());
    open(id);
    panel->add(PanelTitleChanged{QStringLiteral("Reunião geral")});
    const int readsBefore = watcher->started;
    ASSERT_EQ(awaitTask(panel->save()), PanelSaveResult::saved);
    const EventPanelState saved = state();
    const int publishedAfterSave = published.size();
    settleWatch();
    // settleWatch() returns at once on an idle watcher, so the count proves that the watch's own
    // read took place: with readsBefore at 1, started has to reach 4.
    EXPECT_GT(watcher->started, readsBefore + 2); // the version check, the read-back, then the watch
    EXPECT_EQ(published.size(), publishedAfterSave);
    EXPECT_EQ(state(), saved);
    EXPECT_EQ(state().version, row(state().event->uid).hlc);
}

TEST_F(WatchTest, ASnoozeReplacesOnlyTheStoredEvent) {
    const int id = storeEvent(meeting());
    open(id);
    panel->add(PanelNotesChanged{QStringLiteral("minhas notas")});
    const EventPanelState before = state();
    // Writes through the store without telling the panel, which can learn of the snooze only from
    // its watch.
    SnoozeOccurrenceUseCase snooze(store, trigger, *wallClock);
    ASSERT_TRUE(awaitTask(snooze.call(SnoozeRequest{id, at(2024, 5, 13, 10)})));
    ASSERT_TRUE(waitUntil([&] { return state().event->snoozedUntil.has_value(); }));
    EXPECT_EQ(state().event, stored(id));
    EXPECT_EQ(state().version, before.version);
    EXPECT_EQ(state().draft, before.draft);
    EXPECT_EQ(state().baseline, before.baseline);
    EXPECT_EQ(state().fieldsRevision, before.fieldsRevision);
}

TEST_F(WatchTest, ANewVersionWithTheSameContentOnlyMovesTheVersion) {
    const int id = storeEvent(meeting());
    open(id);
    panel->add(PanelNotesChanged{QStringLiteral("edição não salva")});
    const EventPanelState before = state();
    // Writes the same fields under a new remote clock text, so the version moves while the content
    // still matches the baseline.
    changeElsewhere(id, meeting());
    ASSERT_TRUE(waitUntil([&] { return state().version != before.version; }));
    EXPECT_EQ(state().version, row(before.event->uid).hlc);
    EXPECT_EQ(state().draft, before.draft);
    EXPECT_EQ(state().baseline, before.baseline);
    // Unsaved edits and a newer version are not enough for a notice; their content has to differ
    // from the baseline too.
    EXPECT_FALSE(state().notice);
}

TEST_F(WatchTest, AChangeElsewhereWithoutEditsIsAdopted) {
    const int id = storeEvent(meeting());
    open(id);
    const int revision = state().fieldsRevision;
    changeElsewhere(id, retitled(QStringLiteral("Reunião adiada")));
    ASSERT_TRUE(waitUntil([&] { return state().draft.title == QStringLiteral("Reunião adiada"); }));
    EXPECT_EQ(state().baseline, state().draft);
    EXPECT_EQ(state().event, stored(id));
    // One adoption raises the revision once; it stays put when the watch leaves the draft alone,
    // as after a snooze.
    EXPECT_EQ(state().fieldsRevision, revision + 1);
    EXPECT_FALSE(state().hasUnsavedChanges());
}

TEST_F(WatchTest, AChangeElsewhereUnderEditsShowsANoticeThatKeepMineResolves) {
    const int id = storeEvent(meeting());
    open(id);
    panel->add(PanelNotesChanged{QStringLiteral("minhas notas")});
    changeElsewhere(id, retitled(QStringLiteral("Título deles")));
    ASSERT_TRUE(waitUntil([&] { return state().notice.has_value(); }));
    EXPECT_EQ(state().notice, PanelNotice::changedElsewhere);
    EXPECT_EQ(state().theirs, stored(id));
    EXPECT_EQ(state().theirsVersion, row(stored(id).uid).hlc);
    // This notice blocks saving until it is answered, unlike the deletion notice, under which a
    // plain save creates a new event.
    EXPECT_EQ(awaitTask(panel->save()), PanelSaveResult::conflict);

    // A later change replaces theirs.
    changeElsewhere(id, retitled(QStringLiteral("Título deles 2")));
    ASSERT_TRUE(waitUntil([&] { return state().theirs->title == QStringLiteral("Título deles 2"); }));

    // Keeping mine leaves the draft whole and moves the baseline and version to theirs. The
    // draft's "Reunião" now stands against a baseline of "Título deles 2", so the title counts as
    // an edit although the user never typed it.
    panel->add(PanelKeepMineRequested{});
    EXPECT_FALSE(state().notice);
    EXPECT_FALSE(state().theirs);
    EXPECT_EQ(state().draft.title, QStringLiteral("Reunião"));
    EXPECT_EQ(state().draft.notes, QStringLiteral("minhas notas"));
    EXPECT_EQ(state().baseline.title, QStringLiteral("Título deles 2"));
    EXPECT_EQ(state().version, row(stored(id).uid).hlc);

    // The next save writes the old title back with the notes, over their version.
    ASSERT_EQ(awaitTask(panel->save()), PanelSaveResult::saved);
    EXPECT_EQ(stored(id).title, QStringLiteral("Reunião"));
    EXPECT_EQ(stored(id).notes, QStringLiteral("minhas notas"));
}

TEST_F(WatchTest, SeeTheirsDropsTheEdits) {
    const int id = storeEvent(meeting());
    open(id);
    panel->add(PanelNotesChanged{QStringLiteral("minhas notas")});
    panel->add(PanelSeeTheirsRequested{}); // no notice yet: nothing happens
    EXPECT_EQ(state().draft.notes, QStringLiteral("minhas notas"));
    changeElsewhere(id, retitled(QStringLiteral("Título deles")));
    ASSERT_TRUE(waitUntil([&] { return state().notice.has_value(); }));
    const int revision = state().fieldsRevision;
    panel->add(PanelSeeTheirsRequested{});
    EXPECT_FALSE(state().notice);
    EXPECT_EQ(state().draft, EventDraft::fromEvent(stored(id)));
    EXPECT_EQ(state().baseline, state().draft);
    EXPECT_EQ(state().event, stored(id));
    EXPECT_EQ(state().fieldsRevision, revision + 1);
}

TEST_F(WatchTest, ADeletionElsewhereClosesAnUneditedPanel) {
    const int id = storeEvent(meeting());
    open(id);
    // A copy, because state() returns a live reference and the closing changes the serial and the
    // revision compared below.
    const EventPanelState before = state();
    deleteElsewhere(id);
    ASSERT_TRUE(waitUntil([&] { return state().status == PanelStatus::closed; }));
    EXPECT_EQ(state().outcome, PanelOutcome::deletedElsewhere);
    EXPECT_EQ(state().outcomeTitle, QStringLiteral("Reunião"));
    EXPECT_EQ(state().outcomeEventId, id);
    EXPECT_EQ(state().outcomeSerial, before.outcomeSerial + 1);
    EXPECT_EQ(state().fieldsRevision, before.fieldsRevision + 1);
    EXPECT_FALSE(state().event);
}

TEST_F(WatchTest, ADeletionElsewhereUnderEditsIsKeptOnlyBySavingAsNew) {
    const int id = storeEvent(meeting());
    open(id, at(2024, 5, 13, 10));
    // Copied because the save below puts another event in the state, while the old uid is still
    // needed for lookups and comparison.
    const QString oldUid = state().event->uid;
    panel->add(PanelTitleChanged{QStringLiteral("Minha versão")});
    deleteElsewhere(id);
    ASSERT_TRUE(waitUntil([&] { return state().notice == PanelNotice::deletedElsewhere; }));
    EXPECT_FALSE(state().theirs);
    // The soft delete keeps the row and stamps it with a new clock text, so the deletion's version
    // can still be read by uid.
    EXPECT_EQ(state().theirsVersion, row(oldUid).hlc);
    EXPECT_TRUE(state().needsConfirmationToLeave());

    // Later records of the event change nothing.
    const EventPanelState noticed = state();
    awaitTask(store.importEvent(meeting(), instantAt(1715350000), oldUid, instantAt(1715350000)));
    settleWatch();
    EXPECT_EQ(state(), noticed);

    // A plain save creates a new event, with a new uid that the panel now watches.
    ASSERT_EQ(awaitTask(panel->save()), PanelSaveResult::saved);
    EXPECT_FALSE(state().notice);
    EXPECT_NE(state().event->uid, oldUid);
    EXPECT_NE(state().event->id, id);
    EXPECT_EQ(state().draft.title, QStringLiteral("Minha versão"));
    // The occurrence given to open() belonged to the old event and is not carried over to the new
    // one.
    EXPECT_FALSE(state().occurrence);
    changeElsewhere(state().event->id, retitled(QStringLiteral("Mudou depois")));
    // Adoption without a notice shows two things: the watch has moved to the new event, and the
    // save left no unsaved edits behind.
    ASSERT_TRUE(waitUntil([&] { return state().draft.title == QStringLiteral("Mudou depois"); }));
}

TEST_F(WatchTest, AFailedReadIsLoggedAndTheNextChangeIsFollowed) {
    const int id = storeEvent(meeting());
    open(id);
    // Set after open(), whose own read has to succeed, so the failure falls on the read that the
    // next change causes.
    watcher->failNext = true;
    changeElsewhere(id, retitled(QStringLiteral("Perdido")));
    settleWatch();
    EXPECT_EQ(log.count(QStringLiteral("painel: o acompanhamento falhou: WatchReadFailed")), 1);
    // The lost read is not repeated: the panel keeps the old title until another change brings a
    // new read.
    EXPECT_EQ(state().draft.title, QStringLiteral("Reunião"));
    changeElsewhere(id, retitled(QStringLiteral("Seguido")));
    ASSERT_TRUE(waitUntil([&] { return state().draft.title == QStringLiteral("Seguido"); }));
}
