// The AI assistance in the event panel: the interpret button follows the gate, a typed title goes
// through the panel's controller, the interpreter and a local provider into the panel's draft, and
// its undo leaves the keyboard focus where the user goes on.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/interpretation/event_interpreter.h"
#include "ai/interpretation/interpret_prompt.h"
#include "ai/view/ai_screen_gate.h"
#include "ai/view/panel_ai.h"
#include "design/controls/ov_text.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/fields/qv_text_field.h"
#include "tests/editor/panel_view_fixture.h"
#include "tests/support/ai_server/ai_provider_server.h"
#include "tests/support/preferences_fakes.h"

#include <QTest>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// Exercises the panel's AI actions against real and scripted interpreters. This fixture adds a
// local provider server and fake preferences to the panel fixture. The keyboard tests put a view
// over a controller that really asks that server, while the dialog tests keep the scripted
// interpreter, whose pending calls they answer or fail by index. State arrives asynchronously, so
// a test sends an event, waits for the controller's state, and lets the event loop run before it
// looks at widgets or focus.
class PanelAiTest : public PanelViewFixture {
protected:
    AiProviderServer server;
    PreferencesFixture prefs;

    // Has to run before an interpretation or a gate refresh that should find the provider. The key
    // goes to the vault, apart from the other two settings.
    void addProvider(const QString& provider)
    {
        prefs.backend->values.insert("ai_added_providers", provider);
        prefs.backend->values.insert("ai_api_base_url_" + provider, server.baseUrl());
        prefs.vault->values.insert("ai_api_key_" + provider, "key-" + provider);
    }
};

TEST_F(PanelAiTest, TheInterpretButtonFollowsTheGate)
{
    // Built without the address overrides: this test only asks whether a provider is available and
    // sends it nothing.
    auto gate = std::make_shared<AiGate>(
        std::make_shared<AiFeatureAvailability>(prefs.store, std::make_shared<AiClientFactory>(prefs.store)), nullptr);
    // Hides the fixture's member of the same name for the rest of this test, so window.refresh()
    // is a call on the gate.
    AiScreenGate window(gate);
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    // Ties the panel's buttons to the gate's state. With no provider added yet, the button has to
    // start out hidden.
    followAiGate(gate, view);
    EXPECT_FALSE(shown(QStringLiteral("event-panel-interpret")));

    addProvider("mistral");
    // The preferences were changed behind the gate's back, so it has to be told to look again.
    window.refresh();
    ASSERT_TRUE(waitUntil([&] { return gate->state().parseEvent; }));
    // The gate's state has changed, but the view follows through the event loop, so pending events
    // run before the button is checked.
    QApplication::processEvents();
    EXPECT_TRUE(shown(QStringLiteral("event-panel-interpret")));
    // No dictation is offered while there is no recorder.
    EXPECT_FALSE(shown(QStringLiteral("event-panel-dictate")));

    // The provider and its key are still there; the feature's own switch alone takes the button
    // away.
    prefs.backend->values.insert("ai_feature_enabled_parseEvent", "false");
    window.refresh();
    ASSERT_TRUE(waitUntil([&] { return !gate->state().parseEvent; }));
    QApplication::processEvents();
    EXPECT_FALSE(shown(QStringLiteral("event-panel-interpret")));
}

TEST_F(PanelAiTest, ATypedTitleBecomesAFilledDraft)
{
    addProvider("openai");
    // The interpreter gets this same clock, so the prompt has to show 09:30 on Wednesday 4 March.
    wallClock->current = at(2026, 3, 4, 9, 30);
    auto factory = std::make_shared<AiClientFactory>(prefs.store, AiBaseUrlOverrides::honoured);
    auto interpreter = std::make_shared<EventInterpreter>(factory, std::make_shared<InterpretPromptSource>(prefs.store),
                                                          prefs.store, wallClock);
    // Takes the fixture's services and swaps only the interpreter, so the rest of the panel works
    // as in the other tests. The controller built from them has no view and is watched through its
    // state.
    EventPanelServices withAi = services();
    withAi.interpreter = std::make_shared<AiInterpretEventTextUseCase>(interpreter);
    auto panel = std::make_shared<EventPanelController>(std::move(withAi));
    // The 25 minutes are not an allowed choice: 30 is five away and 15 is ten away, so the draft
    // must end up with 30.
    server.enqueue(ScriptedReply::chat(R"({"title": "Dentist", "start": "2026-03-06T15:00", "end": "2026-03-06T15:45",)"
                                       R"( "location": "Main St 4", "reminderMinutes": 25, "confidence": 0.8})"));

    // Taken before the request, so the wait below ends on this opening and not on an earlier
    // value.
    const int serial = panel->state().openSerial;
    panel->add(PanelNewEventRequested{at(2026, 3, 4)});
    // Opening is asynchronous, and the title has to be typed into the draft that it creates.
    ASSERT_TRUE(waitUntil([&] { return panel->state().openSerial == serial + 1; }));
    panel->add(PanelTitleChanged{QStringLiteral("  dentist friday 3pm at Main St 4 ")});
    panel->add(PanelInterpretRequested{});
    ASSERT_TRUE(waitUntil([&] { return panel->state().aiStatus == PanelAiStatus::understood; }));

    const EventDraft& draft = panel->state().draft;
    EXPECT_EQ(draft.title, "Dentist");
    EXPECT_FALSE(draft.allDay);
    EXPECT_EQ(draft.start, at(2026, 3, 6, 15));
    EXPECT_EQ(draft.end, at(2026, 3, 6, 15, 45));
    EXPECT_EQ(draft.location, QString("Main St 4"));
    EXPECT_EQ(draft.reminder, EventReminder(MinutesBeforeReminder{30}));
    // The provider was asked with the trimmed title and today's date.
    ASSERT_EQ(server.requests().size(), 1);
    // A search in the raw bytes, so it depends on compact JSON without a space after the colon. It
    // also shows that the spaces around the typed title were removed.
    EXPECT_TRUE(server.requests().first().body.contains(R"("content":"dentist friday 3pm at Main St 4")"));
    EXPECT_TRUE(server.requests().first().body.contains("Now: 2026-03-04T09:30 (Wednesday)"));
    panel->close();
}

TEST_F(PanelAiTest, AProviderFailureReachesThePanel)
{
    addProvider("anthropic");
    auto factory = std::make_shared<AiClientFactory>(prefs.store, AiBaseUrlOverrides::honoured);
    auto interpreter = std::make_shared<EventInterpreter>(factory, std::make_shared<InterpretPromptSource>(prefs.store),
                                                          prefs.store, wallClock);
    EventPanelServices withAi = services();
    withAi.interpreter = std::make_shared<AiInterpretEventTextUseCase>(interpreter);
    auto panel = std::make_shared<EventPanelController>(std::move(withAi));
    // The status is 400 rather than one that speaks of limits, and the text is about the balance.
    // The panel is expected to report a reached limit, not a plain request failure.
    server.enqueue(ScriptedReply::withStatus(400, R"({"error":{"message":"Your credit balance is too low"}})"));

    panel->add(PanelNewEventRequested{at(2026, 3, 4)});
    ASSERT_TRUE(waitUntil([&] { return panel->state().status == PanelStatus::ready; }));
    panel->add(PanelTitleChanged{QStringLiteral("dentist")});
    panel->add(PanelInterpretRequested{});
    // The count starts at zero in a new controller, so 1 means this first failure has arrived.
    ASSERT_TRUE(waitUntil([&] { return panel->state().aiFailureSerial == 1; }));
    EXPECT_EQ(panel->state().aiFailure, AiClientErrorKind::providerLimitReached);
    // A failure leaves what the user typed untouched.
    EXPECT_EQ(panel->state().draft.title, "dentist");
    panel->close();
}

// The panel over a controller that interprets through the local provider, driven from the keyboard.
class PanelAiKeyboardTest : public PanelAiTest {
protected:
    void SetUp() override
    {
        // Runs first because the code below uses the window, the view and the services that the
        // fixture prepares.
        PanelAiTest::SetUp();
        addProvider("openai");
        wallClock->current = at(2026, 3, 4, 9, 30);
        auto factory = std::make_shared<AiClientFactory>(prefs.store, AiBaseUrlOverrides::honoured);
        auto interpreter = std::make_shared<EventInterpreter>(
            factory, std::make_shared<InterpretPromptSource>(prefs.store), prefs.store, wallClock);
        EventPanelServices withAi = services();
        withAi.interpreter = std::make_shared<AiInterpretEventTextUseCase>(interpreter);
        // The fixture's view gives way to one over this controller, in the same window.
        delete view;
        // Replaced only after the old view is deleted, so that view is gone before the fixture
        // lets go of its controller.
        controller = std::make_shared<EventPanelController>(std::move(withAi));
        // The window becomes the parent and so owns the new view; the pointer here only refers to
        // it.
        view = new EventPanel(controller, recordingActions(), environment(), window.get());
        window->layout()->addWidget(view);
        view->show();
        // Set directly instead of through a gate, so the keyboard tests do not depend on how
        // availability is worked out.
        EventPanelAiOffer offer;
        offer.interpret = true;
        view->setAiOffer(offer);
        begin(PanelNewEventRequested{at(2026, 3, 4)});
    }
    void press(Qt::Key key)
    {
        // Keys go to whichever widget has the focus, as from a real keyboard. The fatal check
        // leaves this helper only, so the calling test runs on after a failure.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    }
};

// Undo of an interpretation hides its own button: the focus goes back to Interpret with AI, where
// the user asked for it, or to the title when interpretation is no longer offered; never on to
// the next field of the form.
TEST_F(PanelAiKeyboardTest, UndoGivesTheFocusBackToInterpretOrTheTitle)
{
    // Both rounds use the same view, one after the other, and differ in whether interpretation is
    // still offered at the moment of undo.
    const struct {
        const char* name;
        bool stillOffered;
    } cases[] = {{"offered", true}, {"no longer offered", false}};
    auto* title = view->titleField();
    auto* interpret = view->findChild<QvButton*>(QStringLiteral("event-panel-interpret"));
    auto* undo = view->findChild<QvButton*>(QStringLiteral("event-panel-ai-undo"));
    ASSERT_TRUE(title && interpret && undo);
    // The server keeps the requests of earlier rounds, so its list is compared with a running
    // count.
    int asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Offered anew in each round, so that a round does not depend on what the one before it
        // left.
        view->setAiOffer([] {
            EventPanelAiOffer offer;
            offer.interpret = true;
            return offer;
        }());
        server.enqueue(ScriptedReply::chat(R"({"title": "Dentist", "start": "2026-03-06T15:00", "end": "2026-03-06T15:45",)"
                                           R"( "confidence": 0.8})"));
        // The tab reason makes the focus look as if it came from the keyboard, which is how the
        // user in this test moves about.
        title->editor()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(title->editor()->hasFocus());
        if (title->text().isEmpty()) // the first round types it; undo puts it back for the next
            QTest::keyClicks(title->editor(), QStringLiteral("dentist friday 3pm"));
        // Waits until the typed text has reached the controller's draft, since interpretation
        // works from there and not from the editor.
        ASSERT_TRUE(waitUntil([&] { return current().draft.title == QStringLiteral("dentist friday 3pm"); }));
        QApplication::processEvents();
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), interpret) << "Tab from the title reaches Interpret with AI";
        // Space presses the focused button, so the request starts with the focus on Interpret with
        // AI.
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return current().aiStatus == PanelAiStatus::understood; }));
        ++asked;
        ASSERT_EQ(server.requests().size(), asked);
        QApplication::processEvents();
        EXPECT_EQ(title->text(), QStringLiteral("Dentist"));
        if (!c.stillOffered) {
            // Withdrawn after the reply and before undo, so the button the focus would return to
            // is already hidden when undo runs.
            view->setAiOffer({});
            QApplication::processEvents();
            EXPECT_FALSE(interpret->isVisibleTo(view));
        }
        // Focus is set directly, so the test does not depend on how many stops lie between the
        // title and undo.
        undo->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(undo->isVisibleTo(view) && undo->hasFocus());

        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return current().aiStatus == PanelAiStatus::idle; }));
        QApplication::processEvents();
        EXPECT_EQ(current().draft.title, QStringLiteral("dentist friday 3pm")) << "undone";
        EXPECT_EQ(title->text(), QStringLiteral("dentist friday 3pm"));
        // The button that had the focus is hidden by its own action, so the focus needs a new
        // place at that moment.
        EXPECT_FALSE(undo->isVisibleTo(view));
        // The cast gives both branches a common type; a button pointer and an editor pointer would
        // not combine without it.
        QWidget* expected = c.stillOffered ? static_cast<QWidget*>(interpret) : title->editor();
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                                    : std::string("nothing"));
    }
}

// The panel with the AI dialogs around it, interpretation offered, a new event being typed.
class PanelAiDialogsTest : public PanelAiTest {
protected:
    // Counts how often a dialog asked for the settings. The callback given to attachAiDialogs
    // captures this fixture.
    int settingsOpened = 0;

    void SetUp() override
    {
        PanelAiTest::SetUp();
        // These tests keep the fixture's own controller and scripted interpreter, so no provider
        // has to be added.
        attachAiDialogs(view, prefs.store, [this] { ++settingsOpened; });
        EventPanelAiOffer offer;
        offer.interpret = true;
        view->setAiOffer(offer);
        begin(PanelNewEventRequested{at(2026, 3, 4)});
    }

    void type(const QString& title)
    {
        // Goes straight to the controller instead of the text field. The wait matters because
        // interpretTitle() would otherwise meet the old title.
        controller->add(PanelTitleChanged{title});
        ASSERT_TRUE(waitUntil([&] { return current().draft.title == title; }));
        QApplication::processEvents();
    }
    QList<QvDialog*> dialogs() const
    {
        QList<QvDialog*> found;
        // There may be no overlay layer at all, and then the list is simply empty. At most one
        // dialog is taken from each entry.
        if (QvOverlayLayer* layer = QvOverlayLayer::existing(window.get()))
            for (QvOverlayEntry* entry : layer->entries())
                if (auto* dialog = entry->findChild<QvDialog*>())
                    found << dialog;
        return found;
    }
    void settle()
    {
        // processEvents() leaves deferred deletions alone here, so they are sent explicitly; a
        // closed dialog would otherwise still be found. Several rounds are made because handling
        // one event can post the next.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

TEST_F(PanelAiDialogsTest, TheFirstInterpretationWaitsForTheDisclaimerTheNextOneDoesNot)
{
    type("Dentist Friday at 3pm for an hour");
    view->interpretTitle();
    settle();
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(dialogs().first()->title(), "Use of Artificial Intelligence");
    // Nothing may be sent until the user has agreed.
    EXPECT_TRUE(interpreter->calls.isEmpty());

    // In this dialog the first action lets the request go on. In the provider-problem dialogs
    // further down the confirm button is the last one.
    dialogs().first()->actionButtons().first()->activate();
    ASSERT_TRUE(waitUntil([&] { return interpreter->calls.size() == 1; }));
    EXPECT_EQ(interpreter->calls.first()->request.text, "Dentist Friday at 3pm for an hour");
    // The consent is stored, which is what lets the second request below skip the dialog.
    EXPECT_EQ(prefs.backend->values.value("ai_disclaimer_seen"), "true");
    // Ends the first call without an error dialog and brings the panel back to idle, since a new
    // request needs the earlier one to be over.
    interpreter->fail(0, std::make_exception_ptr(AiClientException(AiClientErrorKind::cancelled)));
    ASSERT_TRUE(waitUntil([&] { return current().aiStatus == PanelAiStatus::idle; }));
    settle();

    view->interpretTitle();
    ASSERT_TRUE(waitUntil([&] { return interpreter->calls.size() == 2; }));
    settle();
    // Checked after settling, so a dialog that came up late would still be seen.
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(PanelAiDialogsTest, TwoQuickRequestsShowOneDisclaimerAndInterpretOnce)
{
    type("dentist");
    view->interpretTitle();
    // Made before the first request has been confirmed, so two requests are waiting on the same
    // answer.
    view->interpretTitle();
    settle();
    ASSERT_EQ(dialogs().size(), 1);
    dialogs().first()->actionButtons().first()->activate();
    ASSERT_TRUE(waitUntil([&] { return interpreter->calls.size() == 1; }));
    // Gives the second request time to open another dialog or start another call if it were going
    // to.
    settle();
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_EQ(interpreter->calls.size(), 1); // the second request found the first one running
}

TEST_F(PanelAiDialogsTest, ABlankTitleOnlyTakesTheFocus)
{
    type("   ");
    // The focus starts in another field, so finding it in the title afterwards shows that
    // interpretTitle() moved it.
    view->detailFields()->locationField()->editor()->setFocus();
    view->interpretTitle();
    settle();
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_TRUE(interpreter->calls.isEmpty());
    EXPECT_TRUE(view->titleField()->editor()->hasFocus());
    // The disclaimer was not shown, so it must not be recorded as seen.
    EXPECT_FALSE(prefs.backend->values.contains("ai_disclaimer_seen"));
}

TEST_F(PanelAiDialogsTest, NothingHappensWhileInterpretationIsNotOffered)
{
    // Takes back the offer made in SetUp. The title below is a usable one, so the missing offer is
    // the only thing left to stop the request.
    view->setAiOffer({});
    type("dentist");
    // Called directly, past the hidden button, so the method itself has to refuse.
    view->interpretTitle();
    settle();
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_TRUE(interpreter->calls.isEmpty());
}

TEST_F(PanelAiDialogsTest, ProviderProblemsOpenTheirDialogOtherFailuresAToast)
{
    // Marks the disclaimer as seen, so a dialog found below can only be about the failure.
    prefs.backend->values.insert("ai_disclaimer_seen", "true");
    type("dentist");
    const struct {
        AiClientErrorKind kind;
        const char* dialog; // none: a toast
    } cases[] = {
        {AiClientErrorKind::providerKeyRejected, "The provider rejected your key"},
        {AiClientErrorKind::noApiKey, "No AI provider ready"},
        {AiClientErrorKind::noConnection, nullptr},
        {AiClientErrorKind::requestFailed, nullptr},
    };
    // Calls pile up in the interpreter across the rounds, so each round waits for one more and
    // fails the newest.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(enumName(c.kind).toStdString());
        toasts->shown.clear();
        view->interpretTitle();
        ASSERT_TRUE(waitUntil([&] { return interpreter->calls.size() == index + 1; }));
        // Fails the call of this round and then steps on, so the next round waits for a count one
        // higher.
        interpreter->fail(index++, std::make_exception_ptr(AiClientException(c.kind)));
        ASSERT_TRUE(waitUntil([&] { return current().aiStatus == PanelAiStatus::idle; }));
        settle();
        if (!c.dialog) {
            // These two kinds cannot be solved in the settings, so a short message is enough and
            // no dialog interrupts the user.
            EXPECT_TRUE(dialogs().isEmpty());
            ASSERT_EQ(toasts->shown.size(), 1);
            EXPECT_EQ(toasts->shown.first().second, ScreenToastKind::error);
            continue;
        }
        EXPECT_TRUE(toasts->shown.isEmpty());
        ASSERT_EQ(dialogs().size(), 1);
        EXPECT_EQ(dialogs().first()->title(), c.dialog);
        // The counter runs on through the rounds, so each one is measured against its own starting
        // value.
        const int before = settingsOpened;
        dialogs().first()->actionButtons().last()->activate(); // the confirm button
        ASSERT_TRUE(waitUntil([&] { return settingsOpened == before + 1; }));
        settle();
        EXPECT_TRUE(dialogs().isEmpty());
    }
}

TEST_F(PanelAiDialogsTest, TheFocusWaitsOnTheRunningInterpretationAndComesBackToTheButton)
{
    prefs.backend->values.insert("ai_disclaimer_seen", "true");
    type("Dentist Friday at 3pm");
    // Three ways for a run to end: with a reply, with a cancellation, and with a failure that puts
    // a dialog in between. An empty failure means that the interpreter answers.
    const struct {
        const char* name;
        std::optional<AiClientErrorKind> failure;
        PanelAiStatus after;
        bool dialog; // the provider-problem dialog comes up and is left with Escape
    } cases[] = {
        {"understood", std::nullopt, PanelAiStatus::understood, false},
        {"cancelled", AiClientErrorKind::cancelled, PanelAiStatus::idle, false},
        {"key rejected", AiClientErrorKind::providerKeyRejected, PanelAiStatus::idle, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* interpret = view->findChild<QvButton*>(QStringLiteral("event-panel-interpret"));
        auto* interpreting = view->findChild<OvText*>(QStringLiteral("event-panel-interpreting"));
        ASSERT_TRUE(interpret && interpreting);
        // The button must also have its action attached; without one, Space would start nothing
        // and the wait below would run out.
        ASSERT_TRUE(interpret->isVisible() && interpret->hasOnPressed());
        interpret->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(interpret->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return interpreter->calls.size() == index + 1; }));
        settle();
        ASSERT_EQ(current().aiStatus, PanelAiStatus::parsing);
        // Hiding a focused widget makes Qt move the focus elsewhere, so it has to be placed on the
        // running text on purpose, or keyboard users would lose their place.
        EXPECT_FALSE(interpret->isVisible());
        EXPECT_TRUE(interpreting->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), interpreting) << "the focus waits on the running text";

        if (!c.failure) {
            InterpretationResult result;
            // Starts from the current draft and changes the title alone, so the answer fills in
            // nothing else that could affect the focus.
            result.draft = current().draft;
            result.draft.title = QStringLiteral("Dentist");
            result.hasDate = true;
            result.confidence = 0.9;
            interpreter->answer(index, result);
        } else {
            interpreter->fail(index, std::make_exception_ptr(AiClientException(*c.failure)));
        }
        ++index;
        ASSERT_TRUE(waitUntil([&] { return current().aiStatus == c.after; }));
        settle();
        if (c.dialog) {
            ASSERT_EQ(dialogs().size(), 1);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            // Sent to the focused widget, so this also needs the dialog to have taken the focus;
            // Escape has to reach it to close it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
            settle();
        }
        // The button returns after an understood reply as well as after a failure, so the next
        // round can start from the same view without typing again.
        EXPECT_TRUE(interpret->isVisible());
        EXPECT_FALSE(interpreting->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), interpret) << "the focus is back on Interpret with AI";
        EXPECT_TRUE(dialogs().isEmpty());
    }
}

} // namespace
} // namespace orvanta::testing
