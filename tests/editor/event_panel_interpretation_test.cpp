// Interpretation of the typed title in the panel, with a scripted interpreter: merging, stale and
// cancelled requests, failures and undo.
#include "tests/editor/panel_fixture.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Drives the panel controller through events and decides by hand when and how each interpretation
// request ends, so every ordering of edits, replies and cancellations can be staged. ask() brings
// the panel to a running request, answer() or fail() ends the request at a given index, and the
// test then waits before reading the state. Indexes count the requests that reached the
// interpreter since the test began, so a second ask() is answered as 1. A reply is built from the
// draft its own request carried, so later edits show up as differences from it.
class InterpretationTest : public PanelFixture {
protected:
    // A new event titled with a sentence, and a request for its interpretation.
    void ask(const QString& title = QStringLiteral(" dentista sexta 15h ")) {
        // A panel that is already open keeps its event, so a second ask() in a test retitles the
        // current draft instead of starting from an empty one.
        if (state().status != PanelStatus::ready) startNew(PanelNewEventRequested{at(2024, 5, 10)});
        panel->add(PanelTitleChanged{title});
        const int calls = interpreter->calls.size();
        panel->add(PanelInterpretRequested{});
        // The request reaches the interpreter asynchronously; without this wait answer() could
        // index a call that isn't there yet. A failed assertion here leaves only ask(), not the
        // calling test.
        ASSERT_TRUE(waitUntil([&] { return interpreter->calls.size() == calls + 1; }));
    }
    InterpretationResult dentist(const EventDraft& request, bool hasDate = true) {
        // Starting from the requested draft leaves the fields the reply says nothing about, such
        // as notes and colour, exactly as they were sent.
        EventDraft d = request;
        d.title = QStringLiteral("Dentista");
        if (hasDate) {
            d.start = at(2024, 5, 17, 15);
            d.end = at(2024, 5, 17, 16);
            d.location = QStringLiteral("Centro");
            d.reminder = MinutesBeforeReminder{60};
        }
        return InterpretationResult{d, hasDate, 0.9};
    }
    void answer(int index, bool hasDate = true) {
        interpreter->answer(index, dentist(interpreter->calls.at(index)->request.draft, hasDate));
    }
    // True for every outcome, failures included, and also before a request starts, so it proves an
    // ending only once parsing has been seen.
    bool idle() const { return state().aiStatus != PanelAiStatus::parsing; }
};

} // namespace

TEST_F(InterpretationTest, AnUntouchedDraftTakesTheWholeReply) {
    ask();
    const auto& request = interpreter->calls.first()->request;
    EXPECT_EQ(request.text, QStringLiteral("dentista sexta 15h"));
    EXPECT_EQ(request.draft, state().draft);
    EXPECT_EQ(state().aiStatus, PanelAiStatus::parsing);

    // One request at a time.
    panel->add(PanelInterpretRequested{});
    // Read while the request runs, so the check below shows that a reply changing title, times,
    // place and reminder together counts as one revision.
    const int revision = state().fieldsRevision;
    answer(0);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(interpreter->calls.size(), 1);
    const EventDraft expected = dentist(request.draft).draft;
    EXPECT_EQ(state().draft, expected);
    EXPECT_EQ(state().aiStatus, PanelAiStatus::understood);
    EXPECT_EQ(state().aiSuggestion, expected);
    EXPECT_TRUE(state().showProblems);
    EXPECT_EQ(state().fieldsRevision, revision + 1);
}

TEST_F(InterpretationTest, RequestsThatAreIgnored) {
    panel->add(PanelInterpretRequested{}); // closed
    startNew(PanelNewEventRequested{at(2024, 5, 10)});
    panel->add(PanelTitleChanged{QStringLiteral("   ")});
    panel->add(PanelInterpretRequested{}); // blank title
    EXPECT_TRUE(interpreter->calls.isEmpty());
    EXPECT_EQ(state().aiStatus, PanelAiStatus::idle);
}

TEST_F(InterpretationTest, EditsMadeWhileTheRequestRunsAreKept) {
    ask();
    // The reply still carries the notes as they were when the request left; the newer text has to
    // win while the untouched fields take the reply.
    panel->add(PanelNotesChanged{QStringLiteral("minhas notas")});
    answer(0);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(state().draft.notes, QStringLiteral("minhas notas"));
    EXPECT_EQ(state().draft.title, QStringLiteral("Dentista"));
    EXPECT_EQ(state().draft.location, QStringLiteral("Centro"));
    EXPECT_EQ(state().draft.start, at(2024, 5, 17, 15));

    ask(QStringLiteral("dentista sexta 16h"));
    panel->add(PanelStartTimeChanged{8 * 60});
    // Taken after the edit. The request left with 17 May 15:00 and the reply brings that same
    // start, so only keeping the edit can match this snapshot. The title wasn't edited since the
    // request and is still replaced.
    const EventDraft edited = state().draft;
    answer(1);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(state().draft.title, QStringLiteral("Dentista"));
    EXPECT_EQ(state().draft.start, edited.start);
    EXPECT_EQ(state().draft.end, edited.end);
    EXPECT_EQ(state().draft.reminder, edited.reminder);
}

TEST_F(InterpretationTest, AReplyWithoutADateChangesTheTitleOnly) {
    ask();
    const EventDraft before = state().draft;
    answer(0, false);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(state().aiStatus, PanelAiStatus::noDate);
    // With no date found there is no suggestion, although the reply's title was applied.
    EXPECT_FALSE(state().aiSuggestion);
    EXPECT_EQ(state().draft, before.copyWith({.title = QStringLiteral("Dentista")}));
}

TEST_F(InterpretationTest, UndoRestoresTheExactDraftOnce) {
    ask();
    panel->add(PanelColorChosen{EventColor::fromKey(QStringLiteral("green"))});
    // Includes the colour picked after the request left, so undo must return to the draft just
    // before the merge, not to the one that was sent.
    const EventDraft replaced = state().draft;
    answer(0);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    const int revision = state().fieldsRevision;
    panel->add(PanelInterpretationUndone{});
    EXPECT_EQ(state().draft, replaced);
    EXPECT_EQ(state().aiStatus, PanelAiStatus::idle);
    EXPECT_FALSE(state().aiSuggestion);
    EXPECT_EQ(state().fieldsRevision, revision + 1);
    panel->add(PanelTitleChanged{QStringLiteral("outra coisa")});
    // The first undo used up the saved draft; a second one must not overwrite what was typed
    // since.
    panel->add(PanelInterpretationUndone{});
    EXPECT_EQ(state().draft.title, QStringLiteral("outra coisa"));
}

TEST_F(InterpretationTest, MovingOnCancelsTheRequestAndDropsItsEnding) {
    const int id = storeEvent(meeting());
    struct Case {
        const char* name;
        std::function<void(InterpretationTest&)> moveOn;
    };
    const std::vector<Case> cases{
        {"open", [id](InterpretationTest& t) { t.open(id); }},
        {"new event", [](InterpretationTest& t) { t.startNew(PanelNewEventRequested{at(2024, 5, 11)}); }},
        {"close", [](InterpretationTest& t) { awaitTask(t.panel->closePanel()); }},
        {"delete", [](InterpretationTest& t) {
             // Opening this event already drops the request made by the loop, so a new one is
             // started here; the deletion then hits a request running for the deleted event
             // itself.
             t.open(t.storeEvent(meeting()));
             t.panel->add(PanelTitleChanged{QStringLiteral("apagar amanhã")});
             t.panel->add(PanelInterpretRequested{});
             ASSERT_TRUE(waitUntil([&] { return t.state().aiStatus == PanelAiStatus::parsing; }));
             ASSERT_TRUE(awaitTask(t.panel->deleteEvent(t.state().event->id)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts closed, so ask() begins a new event instead of typing into whatever
        // the previous case left open.
        awaitTask(panel->closePanel());
        ask();
        const int failures = state().aiFailureSerial;
        c.moveOn(*this);
        const auto& call = interpreter->calls.last();
        EXPECT_TRUE(call->request.cancellation->isCancelled());
        // No answer is given here: the cancelled call settles by itself. The state is read only
        // after that, so an ending that leaked through would be seen.
        ASSERT_TRUE(waitUntil([&] { return call->settled; }));
        EXPECT_NE(state().aiStatus, PanelAiStatus::parsing);
        EXPECT_EQ(state().aiFailureSerial, failures);
        EXPECT_NE(state().draft.title, QStringLiteral("Dentista"));
    }
}

TEST_F(InterpretationTest, AReplyAfterCloseOrAfterAnotherOpenIsStale) {
    // A provider that answers although the request was cancelled.
    interpreter->ignoreCancellation = true;
    ask();
    awaitTask(panel->closePanel());
    const EventPanelState closed = state();
    answer(0);
    // Waits for the interpreter's count of ended calls, because idle() already holds on a closed
    // panel and would return before the late reply was handled.
    ASSERT_TRUE(waitUntil([&] { return interpreter->ended == 1; }));
    EXPECT_EQ(state(), closed);

    ask();
    startNew(PanelNewEventRequested{at(2024, 5, 12)});
    ask(QStringLiteral("almoço amanhã"));
    const EventPanelState asking = state();
    answer(1); // the earlier request answers into the new event
    ASSERT_TRUE(waitUntil([&] { return interpreter->ended == 2; }));
    // Both replies would set the same title, so the whole state is compared: the new event must
    // still be waiting for its own answer.
    EXPECT_EQ(state(), asking);
    answer(2);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(state().draft.title, QStringLiteral("Dentista"));
}

TEST_F(InterpretationTest, EachFailureIsReportedOnceAndACancellationNever) {
    ask();
    interpreter->fail(0, std::make_exception_ptr(AiClientException(AiClientErrorKind::providerLimitReached)));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(state().aiFailure, AiClientErrorKind::providerLimitReached);
    EXPECT_EQ(state().aiFailureSerial, 1);

    ask();
    // A new request clears the last failure but not the serial, which goes on to 2 below; that is
    // how two failures in a row stay distinguishable.
    EXPECT_FALSE(state().aiFailure);
    // Not a client exception, so it is reported as the general requestFailed and its type name
    // goes to the log.
    interpreter->fail(1, std::make_exception_ptr(ReplyUnreadable()));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(state().aiFailure, AiClientErrorKind::requestFailed);
    EXPECT_EQ(state().aiFailureSerial, 2);
    EXPECT_EQ(log.count(QStringLiteral("painel: a IA não deu um compromisso: ReplyUnreadable")), 1);

    ask();
    // The interpreter itself reports a cancellation here, though the panel didn't move on; the
    // status returns to idle and the serial stays at 2.
    interpreter->fail(2, std::make_exception_ptr(AiClientException(AiClientErrorKind::cancelled)));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(state().aiStatus, PanelAiStatus::idle);
    EXPECT_EQ(state().aiFailureSerial, 2);
}

TEST_F(InterpretationTest, WithoutAnInterpreterARequestFailsAsNoKey) {
    // The old controller is destroyed before its replacement is built, so the two never run on the
    // fixture's services together.
    panel.reset();
    EventPanelServices withoutAi = services();
    withoutAi.interpreter = nullptr;
    panel = std::make_unique<EventPanelController>(withoutAi);
    startNew(PanelNewEventRequested{at(2024, 5, 10)});
    panel->add(PanelTitleChanged{QStringLiteral("dentista")});
    // Sent directly because ask() waits for an interpreter call, which can't come here.
    panel->add(PanelInterpretRequested{});
    ASSERT_TRUE(waitUntil([&] { return state().aiFailureSerial == 1; }));
    EXPECT_EQ(state().aiFailure, AiClientErrorKind::noApiKey);
}
