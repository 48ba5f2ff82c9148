// The AI assistance in the event panel: the interpret button follows the gate, and a typed title
// goes through the panel's controller, the interpreter and a local provider into the panel's draft.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/interpretation/event_interpreter.h"
#include "ai/interpretation/interpret_prompt.h"
#include "ai/view/ai_screen_gate.h"
#include "tests/editor/panel_view_fixture.h"
#include "tests/support/ai_server/ai_provider_server.h"
#include "tests/support/preferences_fakes.h"

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

class PanelAiTest : public PanelViewFixture {
protected:
    AiProviderServer server;
    PreferencesFixture prefs;

    void addProvider(const QString& provider)
    {
        prefs.backend->values.insert("ai_added_providers", provider);
        prefs.backend->values.insert("ai_api_base_url_" + provider, server.baseUrl());
        prefs.vault->values.insert("ai_api_key_" + provider, "key-" + provider);
    }
};

TEST_F(PanelAiTest, TheInterpretButtonFollowsTheGate)
{
    auto gate = std::make_shared<AiGate>(
        std::make_shared<AiFeatureAvailability>(prefs.store, std::make_shared<AiClientFactory>(prefs.store)), nullptr);
    AiScreenGate window(gate);
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    followAiGate(gate, view);
    EXPECT_FALSE(shown(QStringLiteral("event-panel-interpret")));

    addProvider("mistral");
    window.refresh();
    ASSERT_TRUE(waitUntil([&] { return gate->state().parseEvent; }));
    QApplication::processEvents();
    EXPECT_TRUE(shown(QStringLiteral("event-panel-interpret")));
    // No dictation is offered while there is no recorder.
    EXPECT_FALSE(shown(QStringLiteral("event-panel-dictate")));

    prefs.backend->values.insert("ai_feature_enabled_parseEvent", "false");
    window.refresh();
    ASSERT_TRUE(waitUntil([&] { return !gate->state().parseEvent; }));
    QApplication::processEvents();
    EXPECT_FALSE(shown(QStringLiteral("event-panel-interpret")));
}

TEST_F(PanelAiTest, ATypedTitleBecomesAFilledDraft)
{
    addProvider("openai");
    wallClock->current = at(2026, 3, 4, 9, 30);
    auto factory = std::make_shared<AiClientFactory>(prefs.store, AiBaseUrlOverrides::honoured);
    auto interpreter = std::make_shared<EventInterpreter>(factory, std::make_shared<InterpretPromptSource>(prefs.store),
                                                          prefs.store, wallClock);
    EventPanelServices withAi = services();
    withAi.interpreter = std::make_shared<AiInterpretEventTextUseCase>(interpreter);
    auto panel = std::make_shared<EventPanelController>(std::move(withAi));
    server.enqueue(ScriptedReply::chat(R"({"title": "Dentist", "start": "2026-03-06T15:00", "end": "2026-03-06T15:45",)"
                                       R"( "location": "Main St 4", "reminderMinutes": 25, "confidence": 0.8})"));

    const int serial = panel->state().openSerial;
    panel->add(PanelNewEventRequested{at(2026, 3, 4)});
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
    server.enqueue(ScriptedReply::withStatus(400, R"({"error":{"message":"Your credit balance is too low"}})"));

    panel->add(PanelNewEventRequested{at(2026, 3, 4)});
    ASSERT_TRUE(waitUntil([&] { return panel->state().status == PanelStatus::ready; }));
    panel->add(PanelTitleChanged{QStringLiteral("dentist")});
    panel->add(PanelInterpretRequested{});
    ASSERT_TRUE(waitUntil([&] { return panel->state().aiFailureSerial == 1; }));
    EXPECT_EQ(panel->state().aiFailure, AiClientErrorKind::providerLimitReached);
    EXPECT_EQ(panel->state().draft.title, "dentist");
    panel->close();
}

} // namespace
} // namespace orvanta::testing
