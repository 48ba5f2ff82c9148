// The whole way from the settings to a filled event, against a real keyring (gnome-keyring on a
// private bus) and a local provider server: the user adds a provider with its key in the AI
// section (the key lands in the keyring, never in preferences.ini), closes the settings, types
// "Dentist Friday at 3pm for an hour" into a new event's title and chooses Interpret with AI; the
// panel fills the date, the times and the title.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/interpretation/event_interpreter.h"
#include "ai/interpretation/interpret_prompt.h"
#include "ai/ui/ai_settings_page.h"
#include "ai/ui/ai_settings_section.h"
#include "ai/view/ai_screen_gate.h"
#include "ai/view/panel_ai.h"
#include "design/controls/qv_button.h"
#include "design/fields/qv_text_field.h"
#include "design/fields/qv_time_field.h"
#include "design/lists/qv_list_rows.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "settings/dialog/settings_dialog_state.h"
#include "settings/preferences_file.h"
#include "settings/qt_keychain_backend.h"
#include "tests/editor/panel_view_fixture.h"
#include "tests/support/ai_server/ai_provider_server.h"
#include "tests/support/keyring_session.h"
#include "tests/support/isolated_environment.h"
#include "tests/support/task_wait.h"

#include <QFile>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

KeyringSession*& keyring()
{
    static KeyringSession* session = nullptr;
    return session;
}

class AiKeyringFlowTest : public PanelViewFixture {
protected:
    static void SetUpTestSuite() { keyring() = new KeyringSession(true); }
    static void TearDownTestSuite()
    {
        delete keyring();
        keyring() = nullptr;
    }

    void SetUp() override
    {
        if (!keyring()->ready()) {
            markSkippedForMissingFacility(QStringLiteral("a Secret Service keyring"));
            GTEST_SKIP() << keyring()->failure().toStdString();
        }
        PanelViewFixture::SetUp();
    }
    void TearDown() override
    {
        if (!window)
            return;
        if (auto* layer = QvOverlayLayer::existing(window.get()))
            layer->popAll();
        if (aiController) {
            aiController->close();
            waitUntil([this] { return watcher->idle(); });
        }
        PanelViewFixture::TearDown();
    }

    QList<QvDialog*> dialogs() const
    {
        QList<QvDialog*> found;
        if (QvOverlayLayer* layer = QvOverlayLayer::existing(window.get()))
            for (QvOverlayEntry* entry : layer->entries())
                if (auto* dialog = entry->findChild<QvDialog*>())
                    found << dialog;
        return found;
    }
    QvButton* action(QvDialog* dialog, const QString& label) const
    {
        for (QvButton* button : dialog->actionButtons())
            if (button->label() == label)
                return button;
        return nullptr;
    }
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::shared_ptr<EventPanelController> aiController;
};

TEST_F(AiKeyringFlowTest, AProviderAddedInTheSettingsInterpretsATypedTitleIntoThePanel)
{
    AiProviderServer server;
    const QString iniPath = testHome() + QStringLiteral("/config/orvanta/preferences.ini");
    auto backend = std::make_shared<IniPreferencesBackend>(std::make_shared<PreferencesFile>(iniPath));
    auto vault = std::make_shared<SecretVault>(std::make_shared<QtKeychainBackend>());
    auto store = std::make_shared<PreferencesStore>(vault, backend, nullptr);
    // Where a developer build's harness points the provider: the local server.
    waitForTask(backend->write(QStringLiteral("ai_api_base_url_openai"), server.baseUrl()));
    auto factory = std::make_shared<AiClientFactory>(store, AiBaseUrlOverrides::honoured);
    auto gate = std::make_shared<AiGate>(std::make_shared<AiFeatureAvailability>(store, factory), nullptr);
    AiScreenGate windowGate(gate);

    // The panel with the real interpretation, in place of the fixture's scripted one.
    wallClock->current = at(2026, 3, 4, 9, 30); // a Wednesday
    EventPanelServices withAi = services();
    withAi.interpreter = std::make_shared<AiInterpretEventTextUseCase>(std::make_shared<EventInterpreter>(
        factory, std::make_shared<InterpretPromptSource>(store), store, wallClock));
    aiController = std::make_shared<EventPanelController>(std::move(withAi));
    view->hide();
    auto* panel = new EventPanel(aiController, recordingActions(), environment(), window.get());
    window->layout()->addWidget(panel);
    panel->show();
    followAiGate(gate, panel);
    attachAiDialogs(panel, store, [] {});
    window->resize(1100, 900);

    // Settings ▸ Artificial intelligence ▸ Add provider ▸ OpenAI, with its key.
    SettingsDialogServices settingsServices;
    settingsServices.preferences = store;
    settingsServices.pages[SettingsSectionId::ai] = aiSettingsPageFactory(vault, gate);
    QStringList toastsShown;
    settingsServices.hooks.showToast = [&](SettingsToastKind, const QString& message) { toastsShown << message; };
    bool settingsClosed = false;
    [](QWidget* context, SettingsDialogServices s, AiScreenGate* g, bool* closed) -> QCoro::Task<> {
        QCoro::Task<> showing = openSettings(context, nullptr, std::move(s), SettingsSectionId::ai);
        co_await showing;
        g->refresh(); // as the window does when the settings close
        *closed = true;
    }(window.get(), settingsServices, &windowGate, &settingsClosed);
    auto* add = window->findChild<QvButton*>(QStringLiteral("settings-ai-add-provider"));
    ASSERT_NE(add, nullptr);
    // The keyring answered the probe: adding is offered.
    ASSERT_TRUE(waitUntil([&] { return add->hasOnPressed(); }, 10000));
    add->activate();
    settle();
    ASSERT_FALSE(dialogs().isEmpty());
    auto* openai = dialogs().last()->findChild<SettingsRowButton*>(QStringLiteral("ai-provider-pick-openai"));
    ASSERT_NE(openai, nullptr);
    openai->activate();
    settle();
    QvDialog* editor = dialogs().last();
    ASSERT_EQ(editor->title(), QStringLiteral("OpenAI"));
    const QString secret = QStringLiteral("sk-test-5f0c9d2e71");
    QTest::keyClicks(editor->findChild<QvTextField*>(QStringLiteral("ai-provider-key"))->editor(), secret);
    action(editor, QStringLiteral("Connect"))->activate();
    ASSERT_TRUE(waitUntil([&] { return toastsShown.contains(QStringLiteral("API key saved successfully.")); }, 10000));

    // In the keyring, read by a client of its own; nowhere in the preferences file.
    EXPECT_EQ(waitForTask(QtKeychainBackend().read(QStringLiteral("ai_api_key_openai"))), secret);
    QFile ini(iniPath);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray stored = ini.readAll();
    EXPECT_TRUE(stored.contains("ai_added_providers")) << stored.toStdString();
    EXPECT_FALSE(stored.contains(secret.toUtf8()));
    EXPECT_FALSE(stored.contains("ai_api_key"));

    QvOverlayLayer::existing(window.get())->popAll();
    ASSERT_TRUE(waitUntil([&] { return settingsClosed && gate->state().parseEvent; }));
    settle();

    // A new event, its title typed, then Interpret with AI.
    const int serial = aiController->state().openSerial;
    aiController->add(PanelNewEventRequested{at(2026, 3, 4)});
    ASSERT_TRUE(waitUntil([&] { return aiController->state().openSerial == serial + 1; }));
    settle();
    QWidget* title = panel->titleField()->editor();
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Dentist Friday at 3pm for an hour"));
    ASSERT_TRUE(waitUntil([&] { return aiController->state().draft.title == "Dentist Friday at 3pm for an hour"; }));
    server.enqueue(ScriptedReply::chat(R"({"title": "Dentist", "allDay": false, "start": "2026-03-06T15:00",)"
                                       R"( "end": "2026-03-06T16:00", "repeat": "none", "confidence": 0.9})"));
    auto* interpret = panel->findChild<QvButton*>(QStringLiteral("event-panel-interpret"));
    ASSERT_TRUE(waitUntil([&] { return interpret && interpret->isVisibleTo(window.get()) && interpret->hasOnPressed(); }));
    interpret->activate();
    settle();
    // The first interpretation on this computer shows the disclaimer first.
    ASSERT_FALSE(dialogs().isEmpty());
    EXPECT_EQ(dialogs().last()->title(), QStringLiteral("Use of Artificial Intelligence"));
    EXPECT_TRUE(server.requests().isEmpty());
    dialogs().last()->actionButtons().first()->activate();
    ASSERT_TRUE(waitUntil([&] { return aiController->state().aiStatus == PanelAiStatus::understood; }, 10000));
    settle();

    const EventDraft& draft = aiController->state().draft;
    EXPECT_EQ(draft.title, "Dentist");
    EXPECT_FALSE(draft.allDay);
    EXPECT_EQ(draft.start, at(2026, 3, 6, 15));
    EXPECT_EQ(draft.end, at(2026, 3, 6, 16));
    // What the panel shows.
    EXPECT_EQ(panel->titleField()->text(), "Dentist");
    EXPECT_EQ(panel->dateFields()->startField()->value(), (QvTimeValue{15, 0, 0}));
    EXPECT_EQ(panel->dateFields()->endField()->value(), (QvTimeValue{16, 0, 0}));
    EXPECT_EQ(panel->dateFields()->dayButton()->label(), QStringLiteral("Fri, Mar 6"));
    // The provider was asked with the key from the keyring and the typed title.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("Authorization"), ("Bearer " + secret).toUtf8());
    EXPECT_TRUE(server.requests().first().body.contains("Dentist Friday at 3pm for an hour"));
    EXPECT_TRUE(panel->grab().save(screenshotDir(QStringLiteral("ai")) + QStringLiteral("/interpreted-panel.png")));
}

} // namespace
} // namespace orvanta::testing
