// Dictation in the event panel: the microphone button follows the gate and the running dictation,
// the transcript goes in at the title's caret (within the title's limit) and reaches the panel's
// controller, a provider problem goes to its dialog, and a cancel leaves the title alone.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/dictation/dictation_controller.h"
#include "ai/dictation/view/dictation_popover.h"
#include "ai/dictation/view/panel_dictation.h"
#include "ai/view/ai_screen_gate.h"
#include "design/controls/qv_icon_button.h"
#include "design/fields/qv_text_field.h"
#include "tests/ai/dictation_fakes.h"
#include "tests/editor/panel_view_fixture.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"

#include <QCoro/QCoroTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// Wires a real panel view, gate and controller to scripted recorder, transcriber, disclaimer and
// problem dialog, so a test drives a dictation by button, key or toggle() and reads the outcome
// from these members.
class PanelDictationTest : public PanelViewFixture {
protected:
    PreferencesFixture prefs;
    std::shared_ptr<DictationController> dictation = std::make_shared<DictationController>();
    // The gate gets its own recorder factory, so recorders it makes for itself never count in
    // recordersMade or replace the recorder member.
    std::shared_ptr<AiGate> gate = std::make_shared<AiGate>(
        std::make_shared<AiFeatureAvailability>(prefs.store, std::make_shared<AiClientFactory>(prefs.store)),
        [] { return std::make_shared<ScriptedDictationRecorder>(); });
    // Null until the panel asks for one, then the latest made; a new dictation replaces it, so its
    // counters start afresh.
    std::shared_ptr<ScriptedDictationRecorder> recorder;
    std::shared_ptr<ScriptedTranscriber> transcriber;
    int disclaimers = 0;
    int recordersMade = 0;
    // While set, the disclaimer stays open.
    bool holdDisclaimer = false;
    QList<AiClientErrorKind> problems;

    void SetUp() override
    {
        PanelViewFixture::SetUp();
        // TearDown switches this back, so that later tests do not inherit it.
        setPlatformAnimationsDisabled(true);
        prefs.backend->values.insert("ai_added_providers", "groq");
        prefs.vault->values.insert("ai_api_key_groq", "key-groq");
        PanelDictationServices services;
        services.controller = dictation;
        services.gate = gate;
        services.makeRecorder = [this] {
            recorder = std::make_shared<ScriptedDictationRecorder>();
            ++recordersMade;
            return recorder;
        };
        services.makeTranscriber = [this] {
            transcriber = std::make_shared<ScriptedTranscriber>();
            return transcriber;
        };
        // The count rises before the first suspension, so a test can tell that a press has got
        // this far while the disclaimer is still held open. With holdDisclaimer false the task
        // ends without suspending.
        services.ensureDisclaimer = [this](QWidget*) -> QCoro::Task<> {
            ++disclaimers;
            while (holdDisclaimer)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        };
        services.showProviderProblem = [this](QWidget*, AiClientErrorKind kind) {
            problems << kind;
            return true;
        };
        followAiGate(gate, view);
        attachPanelDictation(view, std::move(services));
    }
    void TearDown() override
    {
        setPlatformAnimationsDisabled(false);
        PanelViewFixture::TearDown();
    }
    // The gate's state is awaited because it need not change within refresh(); the event pass then
    // lets the view catch up. A failed ASSERT leaves only this helper, not the test that called
    // it.
    void dictationBecomesReady()
    {
        gate->refresh();
        ASSERT_TRUE(waitUntil([&] { return gate->state().dictationReady(); }));
        QApplication::processEvents();
    }
    QLineEdit* titleEdit() const { return qobject_cast<QLineEdit*>(view->titleField()->editor()); }
    // Sends the title change as well, so the controller's draft starts equal to the field. The
    // caret comes last because setting a line edit's text moves it.
    void typeTitle(const QString& text, int caret)
    {
        view->titleField()->setText(text);
        view->send(PanelTitleChanged{text});
        titleEdit()->setCursorPosition(caret);
    }
    // The popover on screen (a closed one may wait for its deletion).
    DictationPopover* popover() const
    {
        // Runs pending deleteLater() calls first; a popover that is closed but not yet deleted is
        // then passed over by the visibility check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (DictationPopover* p : window->findChildren<DictationPopover*>())
            if (p->isVisible())
                return p;
        return nullptr;
    }
    // Starts a dictation as the microphone button does and waits until it records.
    void startDictating()
    {
        // Without this wait, a popover still closing from the previous dictation could satisfy the
        // wait below.
        ASSERT_TRUE(waitUntil([&] { return popover() == nullptr; })) << "the last popover has closed";
        view->findChild<QvIconButton*>("event-panel-dictate")->activate();
        ASSERT_TRUE(waitUntil([&] { return popover() && dictation->active()
                                           && dictation->active()->phase() == DictationPhase::recording; }));
    }
};

TEST_F(PanelDictationTest, TheMicrophoneButtonFollowsTheGateAndTheRunningDictation)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    EXPECT_FALSE(shown("event-panel-dictate"));
    dictationBecomesReady();
    EXPECT_TRUE(shown("event-panel-dictate"));
    EXPECT_TRUE(view->aiOffer().dictate);
    EXPECT_FALSE(view->aiOffer().dictating);
    startDictating();
    EXPECT_TRUE(view->aiOffer().dictating);
    EXPECT_EQ(disclaimers, 1);
    EXPECT_TRUE(dictation->hasDictateAction());

    // The button again (as the main window's shortcut) stops the recording.
    view->findChild<QvIconButton*>("event-panel-dictate")->activate();
    ASSERT_TRUE(waitUntil([&] { return !dictation->active(); }));
    EXPECT_FALSE(view->aiOffer().dictating);
    // One stop shows that the second press finished the recording; a cancel leaves this count at
    // 0.
    EXPECT_EQ(recorder->stops, 1);

    // Turning the feature off in the preferences has to hide the button again after the next
    // refresh, although the provider and its key are still there.
    prefs.backend->values.insert("ai_feature_enabled_speechToText", "false");
    gate->refresh();
    ASSERT_TRUE(waitUntil([&] { return !gate->state().dictation; }));
    QApplication::processEvents();
    EXPECT_FALSE(shown("event-panel-dictate"));
}

TEST_F(PanelDictationTest, TheTranscriptGoesInAtTheCaretAndReachesTheController)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    dictationBecomesReady();
    typeTitle("Lunch Bob", 5);
    startDictating();
    // Scripted only after the start, since the transcriber does not exist before it. The caret at
    // 5 splits "Lunch" from " Bob", and the outer spaces of " with " must not double the one
    // already there: five characters go in, so the caret ends at 10.
    transcriber->text = " with ";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dictation->active(); }));
    QApplication::processEvents();
    EXPECT_EQ(view->titleField()->text(), "Lunch with Bob");
    EXPECT_EQ(titleEdit()->cursorPosition(), 10);
    EXPECT_EQ(current().draft.title, "Lunch with Bob");
    EXPECT_TRUE(waitUntil([&] { return titleEdit()->hasFocus(); }));
    EXPECT_TRUE(waitUntil([&] { return popover() == nullptr; }));
    EXPECT_FALSE(recorder->fileExists());
    EXPECT_TRUE(problems.isEmpty());
}

TEST_F(PanelDictationTest, ASelectionIsReplacedAndTheLimitHolds)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    dictationBecomesReady();
    typeTitle("Call Bob today", 0);
    // Selects "Bob", three characters from position 5. The selection has to survive the popover
    // opening for the transcript to replace it.
    titleEdit()->setSelection(5, 3);
    startDictating();
    transcriber->text = "Ana";
    // The returned task is not awaited here; the wait on active() below covers the transcription
    // and the insertion.
    dictation->toggle();
    ASSERT_TRUE(waitUntil([&] { return !dictation->active(); }));
    EXPECT_EQ(current().draft.title, "Call Ana today");

    // With 120 characters the title is already full, so field and draft must both come out
    // unchanged.
    const QString full(120, QLatin1Char('x'));
    typeTitle(full, 120);
    startDictating();
    dictation->toggle();
    ASSERT_TRUE(waitUntil([&] { return !dictation->active(); }));
    EXPECT_EQ(view->titleField()->text(), full);
    EXPECT_EQ(current().draft.title, full);

    // Three places are left, and the joining space takes one of them: 117 + " lu" = 120, so
    // "lunch" is cut to two letters and the caret stands at the end.
    const QString nearly(117, QLatin1Char('y'));
    typeTitle(nearly, 117);
    startDictating();
    transcriber->text = "lunch";
    dictation->toggle();
    ASSERT_TRUE(waitUntil([&] { return !dictation->active(); }));
    EXPECT_EQ(current().draft.title, nearly + " lu");
    EXPECT_EQ(titleEdit()->cursorPosition(), 120);
}

TEST_F(PanelDictationTest, TwoPressesWhileTheDisclaimerIsOpenStartOneDictation)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    dictationBecomesReady();
    holdDisclaimer = true;
    auto* button = view->findChild<QvIconButton*>("event-panel-dictate");
    button->activate();
    button->activate();
    // Both presses must be waiting in the disclaimer before it is released; otherwise the second
    // would merely meet a running dictation and the race would go untested.
    ASSERT_TRUE(waitUntil([&] { return disclaimers == 2; }));
    holdDisclaimer = false;
    ASSERT_TRUE(waitUntil([&] { return dictation->active() && dictation->active()->phase() == DictationPhase::recording; }));
    // Gives the other press time to resume from its 5 ms polling, so that a second recorder or
    // popover would show up in the counts.
    QTest::qWait(50);
    EXPECT_EQ(recordersMade, 1);
    EXPECT_EQ(window->findChildren<DictationPopover*>().size(), 1);
    dictation->active()->cancel();
    ASSERT_TRUE(waitUntil([&] { return !dictation->active() && popover() == nullptr; }));
}

TEST_F(PanelDictationTest, AProviderProblemGoesToItsDialogAndACancelChangesNothing)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    dictationBecomesReady();
    typeTitle("Gym", 3);
    startDictating();
    transcriber->outcome = ScriptedTranscriber::Outcome::clientError;
    transcriber->kind = AiClientErrorKind::providerKeyRejected;
    dictation->toggle();
    ASSERT_TRUE(waitUntil([&] { return !dictation->active(); }));
    EXPECT_EQ(problems, QList<AiClientErrorKind>{AiClientErrorKind::providerKeyRejected});
    EXPECT_EQ(view->titleField()->text(), "Gym");

    // This start makes a new recorder, so the stops checked below belong to the cancelled
    // dictation alone and not to the failed one before it.
    startDictating();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dictation->active(); }));
    EXPECT_EQ(view->titleField()->text(), "Gym");
    EXPECT_EQ(recorder->stops, 0);
    // Waited for, as the recorder may be disposed of after the dictation has ceased to be active.
    EXPECT_TRUE(waitUntil([&] { return recorder->disposals >= 1; }));
    EXPECT_EQ(problems.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return popover() == nullptr; }));
}

TEST_F(PanelDictationTest, NothingStartsWhileThePanelIsNotReadyAndThePanelsStarterGoesWithIt)
{
    dictationBecomesReady();
    // Awaited to its end, so the checks that nothing was made or asked cannot pass merely by
    // running too early.
    waitForTask(dictation->toggle()); // no event open
    EXPECT_EQ(recorder, nullptr);
    EXPECT_EQ(disclaimers, 0);
    EXPECT_TRUE(dictation->hasDictateAction());
    EXPECT_TRUE(dictation->hasInterpretAction());
    // The controller outlives the view through the fixture's shared pointer, so its actions must
    // be withdrawn when the view dies. The pointer is cleared so the fixture keeps no dangling
    // one.
    delete view;
    view = nullptr;
    EXPECT_FALSE(dictation->hasDictateAction());
    EXPECT_FALSE(dictation->hasInterpretAction());
}

} // namespace
} // namespace orvanta::testing
