// The AI section of the settings: what it shows for each state of the settings and the vault,
// its switches (the disclaimer on every switch-on, a failed write shown as not saved), adding and
// editing providers, the feature editors with the placeholder check and the reset, the dictation
// notice, and the section inside the real settings dialog. Pictures of the section and editors.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/ai_provider_settings_controller.h"
#include "ai/interpretation/interpret_prompt.h"
#include "ai/ui/ai_editor_parts.h"
#include "ai/ui/ai_feature_editor.h"
#include "ai/ui/ai_provider_editor.h"
#include "ai/ui/ai_settings_page.h"
#include "ai/ui/ai_settings_section.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_select.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/controls/qv_switch.h"
#include "design/fields/qv_text_field.h"
#include "design/lists/qv_list_rows.h"
#include "design/lists/qv_settings_row.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "l10n/locale.h"
#include "l10n/localization_scope.h"
#include "l10n/localizations.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/dialog/settings_dialog_state.h"
#include "settings/keychain_backend.h"
#include "tests/ai/ai_pictures.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroSignal>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::PreferencesFixture;
using testing::waitForTask;
using testing::waitUntil;

// A keyring in memory that can refuse every change.
class ScriptedKeychain final : public KeychainBackend {
public:
    QHash<QString, QString> values;
    std::optional<KeychainError> failure;
    bool silent = false; // changes wait, as a keyring behind an unlock prompt, until released
    // A signal of its own: QCoro's queued wait for QObject::objectNameChanged binds its private
    // tag to a null reference.
    testing::ReadGate release;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failure)
            throw *failure;
        const auto found = values.constFind(key);
        co_return found == values.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (silent) {
            auto waiting = qCoro(&release, &testing::ReadGate::released);
            co_await waiting;
        }
        if (failure)
            throw *failure;
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        if (failure)
            throw *failure;
        values.remove(key);
        co_return;
    }
};

// A recorder check that the test sets.
struct CheckedRecorder final : DictationRecorder {
    RecorderCheck answer;
    explicit CheckedRecorder(RecorderCheck a) : answer(std::move(a)) {}
    QCoro::Task<RecorderCheck> check() override { co_return answer; }
    QCoro::Task<> dispose() override { co_return; }
    // The section never records.
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<> start() override
    {
        throw DictationStartException(DictationRecorderProblem::unsupported);
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override { co_return std::nullopt; }
    void deleteRecording() override {}
};

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class AiSectionTest : public ::testing::Test {
protected:
    PreferencesFixture prefs;
    std::shared_ptr<ScriptedKeychain> keychain = std::make_shared<ScriptedKeychain>();
    std::shared_ptr<SecretVault> vault = std::make_shared<SecretVault>(keychain);
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(vault, prefs.backend, prefs.sink);
    RecorderCheck recorderAnswer;
    std::shared_ptr<AiGate> gate = std::make_shared<AiGate>(
        std::make_shared<AiFeatureAvailability>(store, std::make_shared<AiClientFactory>(store)),
        [this]() -> std::shared_ptr<DictationRecorder> { return std::make_shared<CheckedRecorder>(recorderAnswer); });
    std::unique_ptr<QWidget> window;
    std::unique_ptr<AiProviderSettingsController> controller;
    AiSettingsSection* section = nullptr;
    QList<QPair<QString, bool>> toasts;

    void TearDown() override
    {
        if (window)
            if (auto* layer = QvOverlayLayer::existing(window.get()))
                layer->popAll();
        settle();
        window.reset();
        controller.reset();
        settle();
    }

    QHash<QString, QString>& stored() { return prefs.backend->values; }
    void set(const QString& key, const QString& value) { stored().insert(key, value); }
    void addStored(const QString& provider, const QString& key = {})
    {
        const QString list = stored().value("ai_added_providers");
        set("ai_added_providers", list.isEmpty() ? provider : list + "," + provider);
        if (!key.isEmpty())
            keychain->values.insert("ai_api_key_" + provider, key);
    }

    // The section in a themed window, loaded.
    void show(int theme = 0, bool waitForLoad = true, const QString& language = {})
    {
        window = testing::themedWindow(testing::kitThemes()[theme], {760, 900});
        if (!language.isEmpty())
            LocalizationScope::install(window.get(), Locale(language), standardLocalizationDelegates());
        controller = std::make_unique<AiProviderSettingsController>(store, vault, gate);
        AiSettingsSectionServices services;
        services.preferences = store;
        services.gate = gate;
        services.showToast = [this](const QString& message, bool error) { toasts << qMakePair(message, error); };
        auto* column = new QVBoxLayout(window.get());
        section = new AiSettingsSection(controller.get(), services, window.get());
        column->addWidget(section);
        section->show();
        if (waitForLoad) {
            ASSERT_TRUE(waitUntil([&] { return controller->loaded() && controller->vaultStatus() && !gate->isReading(); }));
            settle();
        }
    }

    template <class T = QWidget> T* find(const QString& key) const { return window->findChild<T*>(key); }
    bool visible(const QString& key) const
    {
        QWidget* widget = find(key);
        return widget && widget->isVisibleTo(window.get());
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
    QvDialog* top() const { return dialogs().isEmpty() ? nullptr : dialogs().last(); }
    QvButton* action(QvDialog* dialog, const QString& label) const
    {
        for (QvButton* button : dialog->actionButtons())
            if (button->label() == label)
                return button;
        return nullptr;
    }
    QStringList actionLabels(QvDialog* dialog) const
    {
        QStringList labels;
        for (QvButton* button : dialog->actionButtons())
            labels << button->label();
        return labels;
    }
    void click(const QString& key)
    {
        auto* control = find<QvInteractive>(key);
        ASSERT_NE(control, nullptr) << key.toStdString();
        control->activate();
        settle();
    }
    void gotIt()
    {
        ASSERT_NE(top(), nullptr);
        ASSERT_EQ(top()->title(), "Use of Artificial Intelligence");
        top()->actionButtons().first()->activate();
        settle();
    }
    void waitQuiet()
    {
        ASSERT_TRUE(waitUntil([&] { return !gate->isReading(); }));
        settle();
    }
};

TEST_F(AiSectionTest, ASkeletonStandsInUntilTheSettingsAreRead)
{
    prefs.backend->heldKeys.insert("ai_features_enabled");
    show(0, false);
    settle();
    auto* stack = section->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentWidget()->objectName(), "settings-ai-loading");
    EXPECT_FALSE(visible("settings-ai-enabled"));
    // Held no more: a read of the key made after the release does not wait for another one.
    prefs.backend->heldKeys.clear();
    emit prefs.backend->gate.released();
    ASSERT_TRUE(waitUntil([&] { return controller->loaded(); }));
    settle();
    EXPECT_TRUE(visible("settings-ai-enabled"));
}

TEST_F(AiSectionTest, WithoutProvidersTheHintAndAWorkingAddButton)
{
    show();
    EXPECT_TRUE(visible("settings-ai-empty"));
    EXPECT_EQ(find<OvText>("settings-ai-empty")->text(),
              "Add an AI provider with its API key and model to dictate and interpret your events.");
    EXPECT_TRUE(find<QvSwitch>("settings-ai-enabled")->value());
    EXPECT_FALSE(visible("settings-ai-vault"));
    ASSERT_TRUE(visible("settings-ai-add-provider"));
    EXPECT_TRUE(find<QvButton>("settings-ai-add-provider")->hasOnPressed());
    EXPECT_EQ(find<QvButton>("settings-ai-add-provider")->label(), "Add provider");
    EXPECT_TRUE(find<QvSwitch>("settings-ai-feature-speechToText")->value());
    EXPECT_TRUE(find<QvSwitch>("settings-ai-feature-parseEvent")->value());
    EXPECT_FALSE(visible("settings-ai-dictation-here")); // dictation is not available
}

TEST_F(AiSectionTest, RowsDescribeEachAddedProviderAndAllFiveHideAddProvider)
{
    addStored("openai", "sk-1");
    addStored("anthropic");
    keychain->values.insert("ai_api_key_anthropic", "");  // an empty key is no key
    addStored("mistral", "mk");
    set("ai_model_mistral", "pixtral-large");
    set("ai_model_openai", "");
    set("ai_provider_enabled_anthropic", "false");
    show();
    EXPECT_FALSE(visible("settings-ai-empty"));
    EXPECT_EQ(find<QvSettingsRow>("settings-ai-row-openai")->description(),
              QString("GPT-4o. High quality and precise answers. Model: gpt-4o"));
    EXPECT_EQ(find<QvSettingsRow>("settings-ai-row-anthropic")->description(),
              QString("Claude models by Anthropic. Excellent reasoning and instruction following. No key."));
    EXPECT_EQ(find<QvSettingsRow>("settings-ai-row-mistral")->description(),
              QString("Pixtral models. Good value and EU-based. Model: pixtral-large"));
    EXPECT_FALSE(find<QvSwitch>("settings-ai-provider-anthropic")->value());
    EXPECT_TRUE(find<QvSwitch>("settings-ai-provider-openai")->value());
    EXPECT_EQ(find<QvSwitch>("settings-ai-provider-mistral")->accessibleText(), "Use Mistral");
    // In the stored order, which is the fallback order.
    EXPECT_LT(find("settings-ai-row-openai")->y(), find("settings-ai-row-anthropic")->y());
    EXPECT_LT(find("settings-ai-row-anthropic")->y(), find("settings-ai-row-mistral")->y());
    EXPECT_TRUE(visible("settings-ai-add-provider"));

    window.reset();
    addStored("groq");
    addStored("openrouter");
    show();
    EXPECT_FALSE(visible("settings-ai-add-provider"));
    for (const QString name : {"openai", "openrouter", "groq", "mistral", "anthropic"})
        EXPECT_TRUE(visible("settings-ai-row-" + name)) << name.toStdString();
}

TEST_F(AiSectionTest, TabGoesDownThePageThroughTheRowsAddedAfterLoading)
{
    addStored("mistral", "mk");
    addStored("openai", "sk");
    show();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get());
    find("settings-ai-enabled")->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    EXPECT_EQ(order, (QStringList{"settings-ai-provider-mistral", "settings-ai-edit-mistral", "settings-ai-provider-openai",
                                  "settings-ai-edit-openai", "settings-ai-add-provider", "settings-ai-feature-speechToText",
                                  "settings-ai-configure-speechToText"}));
}

TEST_F(AiSectionTest, AddingWaitsUntilTheKeyringIsKnownToWork)
{
    keychain->silent = true;
    show(0, false);
    ASSERT_TRUE(waitUntil([&] { return controller->loaded(); }));
    settle();
    EXPECT_FALSE(controller->vaultStatus().has_value()); // the probe has not answered
    EXPECT_TRUE(visible("settings-ai-add-provider"));
    EXPECT_FALSE(find<QvButton>("settings-ai-add-provider")->hasOnPressed());
    EXPECT_FALSE(visible("settings-ai-vault"));

    // The keyring answers: adding is offered.
    keychain->silent = false;
    emit keychain->release.released();
    ASSERT_TRUE(waitUntil([&] { return controller->vaultStatus().has_value(); }));
    settle();
    EXPECT_TRUE(find<QvButton>("settings-ai-add-provider")->hasOnPressed());
}

TEST_F(AiSectionTest, WithoutAKeyringTheNoticeShowsAndOnlyAddingIsHeldBack)
{
    const struct {
        KeychainError error;
        const char* text;
    } cases[] = {
        {KeychainError("NoBackendAvailable", true), "To keep the key, Linux needs a keyring (GNOME Keyring or KWallet)."},
        {KeychainError("AccessDenied", false),
         "The system keychain is not available in this build. The key was not saved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.code().toStdString());
        window.reset();
        stored().clear();
        addStored("groq");
        keychain->failure = c.error;
        show();
        ASSERT_TRUE(visible("settings-ai-vault"));
        EXPECT_EQ(find<AiNotice>("settings-ai-vault")->text(), c.text);
        EXPECT_TRUE(find<AiNotice>("settings-ai-vault")->isWarning());
        EXPECT_TRUE(visible("settings-ai-add-provider"));
        EXPECT_FALSE(find<QvButton>("settings-ai-add-provider")->hasOnPressed());
        EXPECT_TRUE(find<QvButton>("settings-ai-edit-groq")->hasOnPressed());
    }
}

TEST_F(AiSectionTest, SwitchingAiOnShowsTheDisclaimerEveryTimeAndOffFadesTheBlocks)
{
    addStored("groq", "gk");
    set("ai_disclaimer_seen", "true");
    show();
    auto* providers = find("settings-ai-providers");
    auto* features = find("settings-ai-features");
    const auto opacity = [](QWidget* w) { return static_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())->opacity(); };
    EXPECT_DOUBLE_EQ(opacity(providers), 1.0);

    click("settings-ai-enabled"); // off: nothing is shown
    waitQuiet();
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_EQ(stored().value("ai_features_enabled"), "false");
    EXPECT_FALSE(find<QvSwitch>("settings-ai-enabled")->value());
    EXPECT_DOUBLE_EQ(opacity(providers), 0.4);
    EXPECT_DOUBLE_EQ(opacity(features), 0.4);
    for (const QString key : {"settings-ai-provider-groq", "settings-ai-edit-groq", "settings-ai-add-provider",
                              "settings-ai-feature-parseEvent", "settings-ai-configure-parseEvent"})
        EXPECT_FALSE(find<QvInteractive>(key)->hasOnPressed()) << key.toStdString();
    EXPECT_TRUE(find<QvSwitch>("settings-ai-enabled")->hasOnPressed()); // always usable
    EXPECT_FALSE(gate->state().parseEvent);

    for (int time = 0; time < 2; ++time) {
        click("settings-ai-enabled"); // on: the disclaimer first, also when seen before
        EXPECT_TRUE(find<QvSwitch>("settings-ai-enabled")->value());
        EXPECT_EQ(stored().value("ai_features_enabled"), "false"); // not before the dialog closes
        prefs.backend->writes.clear();
        gotIt();
        waitQuiet();
        EXPECT_EQ(stored().value("ai_features_enabled"), "true");
        EXPECT_TRUE(prefs.backend->writes.contains("ai_disclaimer_seen")) << time;
        EXPECT_DOUBLE_EQ(opacity(providers), 1.0);
        EXPECT_TRUE(gate->state().parseEvent);
        if (time == 0) {
            click("settings-ai-enabled");
            waitQuiet();
        }
    }
}

TEST_F(AiSectionTest, ASwitchWhoseValueCannotBeStoredShowsTheStoredValueAndSaysSo)
{
    addStored("groq", "gk");
    set("ai_disclaimer_seen", "true");
    show();
    const struct {
        QString control;
        QString key;
    } cases[] = {
        {"settings-ai-feature-parseEvent", "ai_feature_enabled_parseEvent"},
        {"settings-ai-provider-groq", "ai_provider_enabled_groq"},
        {"settings-ai-enabled", "ai_features_enabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control.toStdString());
        toasts.clear();
        prefs.backend->failingWrites = {c.key};
        click(c.control);
        waitQuiet();
        EXPECT_TRUE(find<QvSwitch>(c.control)->value());
        EXPECT_FALSE(stored().contains(c.key));
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts.first(), qMakePair(QString("Couldn't save. Try again."), true));
    }
    // Once the file takes it, the switch moves and stays.
    prefs.backend->failingWrites.clear();
    toasts.clear();
    click("settings-ai-feature-parseEvent");
    waitQuiet();
    EXPECT_FALSE(find<QvSwitch>("settings-ai-feature-parseEvent")->value());
    EXPECT_EQ(stored().value("ai_feature_enabled_parseEvent"), "false");
    EXPECT_EQ(prefs.sink->keys, QStringList{"ai_feature_enabled_parseEvent"});
    EXPECT_TRUE(toasts.isEmpty());
    click("settings-ai-provider-groq");
    waitQuiet();
    EXPECT_EQ(stored().value("ai_provider_enabled_groq"), "false");
    EXPECT_EQ(prefs.sink->keys, QStringList{"ai_feature_enabled_parseEvent"}); // a provider's switch never syncs
    EXPECT_EQ(keychain->values.value("ai_api_key_groq"), "gk");
    EXPECT_TRUE(visible("settings-ai-row-groq"));
}

// In German and Russian the provider rows and the add-provider pick show no English, and a
// description the pick's row must cut short (Anthropic's) shows whole in the row's tooltip.
TEST_F(AiSectionTest, ProviderTextsInOtherLanguagesAreTranslatedAndShownWhole)
{
    addStored("groq", "gk");
    addStored("mistral");
    for (const char* language : {"de", "ru"}) {
        SCOPED_TRACE(language);
        show(0, true, QString::fromLatin1(language));
        for (const char* row : {"settings-ai-row-groq", "settings-ai-row-mistral"}) {
            const std::optional<QString> description = find<QvSettingsRow>(row)->description();
            ASSERT_TRUE(description.has_value()) << row;
            EXPECT_FALSE(description->contains("Model:") || description->contains("No key")) << description->toStdString();
        }
        click("settings-ai-add-provider");
        QvDialog* pick = top();
        ASSERT_NE(pick, nullptr);
        EXPECT_NE(pick->title(), "AI provider");
        bool anthropicCut = false;
        for (SettingsRowButton* row : pick->findChildren<SettingsRowButton*>()) {
            ASSERT_TRUE(row->subtitle().has_value());
            const QString subtitle = *row->subtitle();
            const double room = row->width() - 2 * QvListRow::style().paddingHorizontal - QvListRow::style().leadingSlot -
                QvListRow::style().leadingGap;
            const bool cut = QFontMetricsF(textStyle12Muted(row).font).elidedText(subtitle, Qt::ElideRight, room) != subtitle;
            if (cut) {
                ASSERT_NE(row->cutTextHint(), nullptr) << row->objectName().toStdString();
                EXPECT_TRUE(row->cutTextHint()->message().contains(subtitle));
            } else {
                EXPECT_EQ(row->cutTextHint(), nullptr) << row->objectName().toStdString();
            }
            if (row->objectName() == "ai-provider-pick-anthropic")
                anthropicCut = cut;
        }
        EXPECT_TRUE(anthropicCut) << "the case the tooltip is for";
        QvOverlayLayer::existing(window.get())->popAll();
        settle();
        section = nullptr;
        window.reset();
        controller.reset();
        settle();
    }
}

TEST_F(AiSectionTest, AddingAProviderPicksItThenConnectsItWithItsKey)
{
    addStored("groq", "gk");
    show();
    click("settings-ai-add-provider");
    QvDialog* pick = top();
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->title(), "AI provider");
    EXPECT_EQ(actionLabels(pick), QStringList{"Cancel"});
    QStringList offered;
    for (SettingsRowButton* row : pick->findChildren<SettingsRowButton*>())
        offered << row->objectName();
    EXPECT_EQ(offered, (QStringList{"ai-provider-pick-openai", "ai-provider-pick-openrouter", "ai-provider-pick-mistral",
                                    "ai-provider-pick-anthropic"}));
    pick->findChild<SettingsRowButton*>("ai-provider-pick-openai")->activate();
    settle();

    QvDialog* editor = top();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), "OpenAI");
    EXPECT_EQ(actionLabels(editor), (QStringList{"Cancel", "Connect"}));
    auto* key = editor->findChild<QvTextField*>("ai-provider-key");
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->isObscured());
    EXPECT_EQ(key->placeholder(), "sk-\u2026");
    EXPECT_TRUE(key->text().isEmpty());
    EXPECT_TRUE(key->hasEditorFocus());
    EXPECT_EQ(editor->findChild<QvTextField*>("ai-provider-model")->placeholder(), "gpt-4o");
    ASSERT_NE(editor->findChild<QvTextField*>("ai-provider-stt-model"), nullptr);
    EXPECT_EQ(editor->findChild<QvTextField*>("ai-provider-stt-model")->placeholder(), "gpt-4o-mini-transcribe");
    EXPECT_FALSE(editor->findChild<QWidget*>("ai-provider-error")->isVisibleTo(editor));

    QTest::keyClicks(key->editor(), "  sk-proj-123 ");
    QTest::keyClick(key->editor(), Qt::Key_Return); // Enter in the key field saves
    ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    waitQuiet();
    EXPECT_EQ(keychain->values.value("ai_api_key_openai"), "sk-proj-123");
    EXPECT_EQ(stored().value("ai_added_providers"), "groq,openai");
    for (const QString& value : stored())
        EXPECT_FALSE(value.contains("sk-proj-123"));
    EXPECT_TRUE(visible("settings-ai-row-openai"));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), qMakePair(QString("API key saved successfully."), false));
}

TEST_F(AiSectionTest, ANewProviderConnectedWithoutAKeyIsAddedButNotUsed)
{
    show();
    section->addProvider(); // runs on
    settle();
    ASSERT_NE(top(), nullptr);
    top()->findChild<SettingsRowButton*>("ai-provider-pick-openrouter")->activate();
    settle();
    QvDialog* editor = top();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), "OpenRouter");
    EXPECT_EQ(editor->findChild<QvTextField*>("ai-provider-key")->placeholder(), "sk-or-\u2026");
    EXPECT_EQ(editor->findChild<QvTextField*>("ai-provider-stt-model"), nullptr);
    action(editor, "Connect")->activate();
    ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    waitQuiet();
    EXPECT_EQ(stored().value("ai_added_providers"), "openrouter");
    EXPECT_EQ(stored().value("ai_provider_enabled_openrouter"), "true");
    EXPECT_FALSE(keychain->values.contains("ai_api_key_openrouter"));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), qMakePair(QString("Without an API key, this provider isn't used."), false));
    EXPECT_TRUE(find<QvSettingsRow>("settings-ai-row-openrouter")->description().value_or(QString()).endsWith(" No key."));
    EXPECT_FALSE(gate->state().parseEvent);

    // The pick dialog's Cancel adds nothing.
    section->addProvider(); // runs on
    settle();
    action(top(), "Cancel")->activate();
    ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    settle();
    EXPECT_EQ(stored().value("ai_added_providers"), "openrouter");
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(AiSectionTest, TheEditorOfAnAddedProviderStartsFromItsStoredValues)
{
    addStored("anthropic", "sk-ant-9");
    set("ai_model_anthropic", "claude-x");
    addStored("groq");
    show();
    click("settings-ai-edit-anthropic");
    QvDialog* editor = top();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), "Anthropic");
    EXPECT_EQ(actionLabels(editor), (QStringList{"Delete the key", "Cancel", "Save"}));
    EXPECT_EQ(editor->findChild<QvTextField*>("ai-provider-key")->text(), "sk-ant-9");
    EXPECT_EQ(editor->findChild<QvTextField*>("ai-provider-model")->text(), "claude-x");
    EXPECT_EQ(editor->findChild<QvTextField*>("ai-provider-stt-model"), nullptr); // Anthropic does not transcribe
    action(editor, "Cancel")->activate();
    ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    settle();
    EXPECT_TRUE(toasts.isEmpty());

    // A provider without a stored key: empty fields and no delete button.
    click("settings-ai-edit-groq");
    editor = top();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(actionLabels(editor), (QStringList{"Cancel", "Save"}));
    EXPECT_TRUE(editor->findChild<QvTextField*>("ai-provider-key")->text().isEmpty());
    EXPECT_TRUE(editor->findChild<QvTextField*>("ai-provider-model")->text().isEmpty());
    EXPECT_TRUE(editor->findChild<QvTextField*>("ai-provider-stt-model")->text().isEmpty());
    EXPECT_EQ(editor->findChild<QvTextField*>("ai-provider-key")->placeholder(), "gsk_\u2026");
    // Saved without a key: the provider stays and is not used.
    action(editor, "Save")->activate();
    ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    waitQuiet();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), qMakePair(QString("Without an API key, this provider isn't used."), false));
    EXPECT_EQ(find<QvSettingsRow>("settings-ai-row-groq")->description(),
              QString("Very fast inference with Llama models. Low cost. No key."));
}

TEST_F(AiSectionTest, DeletingTheKeyKeepsTheProviderAndItsSwitch)
{
    addStored("mistral", "mk");
    set("ai_provider_enabled_mistral", "false");
    show();
    click("settings-ai-edit-mistral");
    QvDialog* editor = top();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QvTextField*>("ai-provider-key")->placeholder(), "\u2026");
    action(editor, "Delete the key")->activate();
    ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    waitQuiet();
    EXPECT_FALSE(keychain->values.contains("ai_api_key_mistral"));
    EXPECT_EQ(stored().value("ai_added_providers"), "mistral");
    EXPECT_EQ(stored().value("ai_provider_enabled_mistral"), "false");
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first, "Without an API key, this provider isn't used.");
}

TEST_F(AiSectionTest, AnUnusableVaultKeepsTheEditorOpenWithItsText)
{
    show();
    ASSERT_TRUE(find<QvButton>("settings-ai-add-provider")->hasOnPressed());
    // The keyring goes away after the page was read.
    keychain->failure = KeychainError("NoBackendAvailable", true);
    section->editProvider(AiProvider::groq, std::nullopt); // runs on
    settle();
    QvDialog* editor = top();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->findChild<QvTextField*>("ai-provider-key")->editor(), "gsk_1");
    action(editor, "Connect")->activate();
    ASSERT_TRUE(waitUntil([&] { return editor->findChild<QWidget*>("ai-provider-error")->isVisibleTo(editor); }));
    settle();
    EXPECT_EQ(top(), editor);
    EXPECT_EQ(editor->findChild<AiNotice*>("ai-provider-error")->text(),
              "To keep the key, Linux needs a keyring (GNOME Keyring or KWallet).");
    EXPECT_TRUE(action(editor, "Connect")->hasOnPressed()); // usable again
    EXPECT_TRUE(action(editor, "Cancel")->hasOnPressed());
    EXPECT_TRUE(stored().isEmpty()); // neither models nor the added list
    // The page behind shows the notice and holds adding back.
    EXPECT_TRUE(visible("settings-ai-vault"));
    EXPECT_FALSE(find<QvButton>("settings-ai-add-provider")->hasOnPressed());
    action(editor, "Cancel")->activate();
    ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(AiSectionTest, TheInterpretationEditorRefusesAPromptWithoutItsPlaceholders)
{
    addStored("groq", "gk");
    addStored("anthropic", "ak");
    addStored("openrouter", "ok");
    set("ai_provider_enabled_openrouter", "false");
    set("ai_feature_provider_parseEvent", "openrouter"); // disabled: shown as automatic
    show();
    click("settings-ai-configure-parseEvent");
    QvDialog* editor = top();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), "Interpret the event");
    EXPECT_EQ(actionLabels(editor), (QStringList{"Reset to default configuration", "Cancel", "Save"}));
    EXPECT_FALSE(action(editor, "Save")->isDefault()); // Enter in the prompt makes a new line
    auto* select = editor->findChild<QvSelect*>("ai-feature-provider");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->selectedLabel(), "Automatic");
    QStringList options;
    for (const QvSelectOption& option : select->options())
        options << option.label;
    EXPECT_EQ(options, (QStringList{"Automatic", "Groq", "Anthropic"}));
    auto* prompt = editor->findChild<QvTextField*>("ai-feature-prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), defaultInterpretPrompt());
    EXPECT_FALSE(editor->findChild<QWidget*>("ai-feature-error")->isVisibleTo(editor));

    prompt->setText("Only {language} and {time_format}");
    action(editor, "Save")->activate();
    ASSERT_TRUE(waitUntil([&] { return editor->findChild<QWidget*>("ai-feature-error")->isVisibleTo(editor); }));
    settle();
    QStringList texts;
    for (OvText* text : editor->findChild<QWidget*>("ai-feature-error")->findChildren<OvText*>())
        texts << text->text();
    EXPECT_EQ(texts, (QStringList{"The prompt is missing placeholders",
                                  "The app puts each call's data into these placeholders, so the prompt must keep them: "
                                  "{now}, {weekday}. Nothing was saved."}));
    EXPECT_EQ(stored().value("ai_feature_provider_parseEvent"), "openrouter"); // nothing was written
    EXPECT_FALSE(stored().contains("ai_feature_prompt_parseEvent"));
    EXPECT_TRUE(action(editor, "Save")->hasOnPressed());

    // Saved untouched, the select writes the stored choice back.
    prompt->setText("{now} {weekday} {language} {time_format} mine");
    action(editor, "Save")->activate();
    ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    waitQuiet();
    EXPECT_EQ(stored().value("ai_feature_prompt_parseEvent"), "{now} {weekday} {language} {time_format} mine");
    EXPECT_EQ(stored().value("ai_feature_provider_parseEvent"), "openrouter");
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), qMakePair(QString("Feature configuration updated."), false));
}

TEST_F(AiSectionTest, ChoosingAProviderAndTheDictationEditor)
{
    addStored("anthropic", "ak");
    addStored("openrouter", "ok");
    addStored("groq", "gk");
    addStored("mistral", "mk");
    show();
    click("settings-ai-configure-speechToText");
    QvDialog* editor = top();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), "Dictation");
    EXPECT_EQ(actionLabels(editor), (QStringList{"Cancel", "Save"}));
    EXPECT_TRUE(action(editor, "Save")->isDefault());
    EXPECT_EQ(editor->findChild<QvTextField*>("ai-feature-prompt"), nullptr);
    auto* select = editor->findChild<QvSelect*>("ai-feature-provider");
    QStringList options;
    for (const QvSelectOption& option : select->options())
        options << option.label;
    EXPECT_EQ(options, (QStringList{"Automatic", "Groq", "Mistral"})); // never OpenRouter or Anthropic
    auto* editorWidget = editor->findChild<AiFeatureEditor*>();
    ASSERT_NE(editorWidget, nullptr);
    const auto hintShown = [&](const QString& text) {
        for (OvText* t : editorWidget->findChildren<OvText*>())
            if (t->text() == text && t->isVisibleTo(editorWidget))
                return true;
        return false;
    };
    EXPECT_TRUE(hintShown("Use the first active provider automatically."));
    EXPECT_TRUE(hintShown("Dictation uses the provider's transcription, without a prompt."));
    editorWidget->choose(QVariant(QString("mistral")));
    EXPECT_EQ(select->selectedLabel(), "Mistral");
    EXPECT_TRUE(hintShown("Choose which active provider handles this feature's calls."));
    action(editor, "Save")->activate();
    ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    waitQuiet();
    EXPECT_EQ(stored().value("ai_feature_provider_speechToText"), "mistral");
    EXPECT_FALSE(stored().contains("ai_feature_prompt_speechToText"));
    EXPECT_TRUE(prefs.sink->keys.isEmpty()); // the choice stays on this computer
}

TEST_F(AiSectionTest, ResetRestoresTheDefaultPromptAndKeepsTheEditorOpen)
{
    addStored("groq", "gk");
    set("ai_feature_prompt_parseEvent", "custom {now} {weekday} {language} {time_format}");
    set("ai_feature_provider_parseEvent", "groq");
    show();
    click("settings-ai-configure-parseEvent");
    QvDialog* editor = top();
    ASSERT_NE(editor, nullptr);
    auto* prompt = editor->findChild<QvTextField*>("ai-feature-prompt");
    EXPECT_EQ(prompt->text(), "custom {now} {weekday} {language} {time_format}");
    editor->findChild<AiFeatureEditor*>()->choose(QVariant());
    action(editor, "Reset to default configuration")->activate();
    settle();
    QvDialog* confirm = top();
    ASSERT_NE(confirm, editor);
    EXPECT_EQ(confirm->title(), "Reset prompt?");
    action(confirm, "Reset")->activate();
    ASSERT_TRUE(waitUntil([&] { return !stored().contains("ai_feature_prompt_parseEvent"); }));
    settle();
    EXPECT_EQ(top(), editor); // still open
    EXPECT_EQ(prompt->text(), defaultInterpretPrompt());
    EXPECT_EQ(stored().value("ai_feature_provider_parseEvent"), "groq"); // the choice is not written by a reset
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), qMakePair(QString("The prompt was restored to the default value."), false));
}

TEST_F(AiSectionTest, AFeatureSaveThatCannotBeWrittenLeavesTheEditorUsable)
{
    addStored("groq", "gk");
    show();
    click("settings-ai-configure-parseEvent");
    QvDialog* editor = top();
    ASSERT_NE(editor, nullptr);
    editor->findChild<QvTextField*>("ai-feature-prompt")->setText("x {now} {weekday} {language} {time_format}");
    prefs.backend->failingWrites.insert("ai_feature_prompt_parseEvent");
    action(editor, "Save")->activate();
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    settle();
    EXPECT_EQ(toasts.first(), qMakePair(QString("Couldn't save. Try again."), true));
    EXPECT_EQ(top(), editor);
    EXPECT_FALSE(editor->findChild<AiFeatureEditor*>()->isSaving());
    EXPECT_TRUE(action(editor, "Save")->hasOnPressed());

    prefs.backend->failingWrites.clear();
    action(editor, "Save")->activate();
    ASSERT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    EXPECT_EQ(stored().value("ai_feature_prompt_parseEvent"), "x {now} {weekday} {language} {time_format}");
}

TEST_F(AiSectionTest, TheDictationNoticeFollowsTheRecorderWhileDictationIsAvailable)
{
    const struct {
        RecorderCheck check;
        bool warning;
        const char* text;
    } cases[] = {
        {{}, false,
         "Dictation on this computer: The microphone is ready. The first time, the system asks whether Orvanta may use "
         "it."},
        {{DictationRecorderProblem::missingTools, {"parecord", "ffmpeg"}}, true,
         "Dictation on this computer: To dictate on Linux, install PulseAudio (or PipeWire with pipewire-pulse) and "
         "ffmpeg. Missing: parecord, ffmpeg."},
        {{DictationRecorderProblem::noInputDevice, {}}, true, "Dictation on this computer: No microphone on this computer."},
        {{DictationRecorderProblem::permissionDenied, {}}, true,
         "Dictation on this computer: Orvanta doesn't have permission to use the microphone."},
    };
    addStored("groq", "gk");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        window.reset();
        recorderAnswer = c.check;
        show();
        ASSERT_TRUE(visible("settings-ai-dictation-here"));
        EXPECT_EQ(find<AiNotice>("settings-ai-dictation-here")->text(), c.text);
        EXPECT_EQ(find<AiNotice>("settings-ai-dictation-here")->isWarning(), c.warning);
        // Dictation sits above the interpretation row, the notice between them.
        EXPECT_LT(find("settings-ai-dictation-here")->y(), find("settings-ai-feature-row-parseEvent")->y());
        EXPECT_EQ(find("settings-ai-mic-settings"), nullptr); // no privacy settings to open on Linux
    }
    // Dictation turned off: no check, no notice.
    click("settings-ai-feature-speechToText");
    waitQuiet();
    EXPECT_FALSE(visible("settings-ai-dictation-here"));
}

TEST_F(AiSectionTest, InTheSettingsDialogTheStateOutlivesTheSectionUntilTheDialogCloses)
{
    addStored("groq", "gk");
    window = testing::themedWindow(testing::kitThemes()[0], {1000, 700});
    SettingsDialogServices services;
    services.preferences = store;
    services.pages[SettingsSectionId::ai] = aiSettingsPageFactory(vault, gate);
    services.hooks.showToast = [this](SettingsToastKind kind, const QString& message) {
        toasts << qMakePair(message, kind == SettingsToastKind::error);
    };
    bool closed = false;
    [](QWidget* context, SettingsDialogServices s, bool* done) -> QCoro::Task<> {
        QCoro::Task<> showing = openSettings(context, nullptr, std::move(s), SettingsSectionId::ai);
        co_await showing;
        *done = true;
    }(window.get(), services, &closed);
    settle();
    auto* dialog = window->findChild<SettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(qobject_cast<AiSettingsSection*>(dialog->page()), nullptr);
    QPointer<AiProviderSettingsController> kept = aiSettingsControllerOf(*dialog);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(waitUntil([&] { return kept->loaded(); }));

    waitForTask(dialog->state().selectSection("appearance"));
    settle();
    waitForTask(dialog->state().selectSection("ai"));
    settle();
    EXPECT_EQ(aiSettingsControllerOf(*dialog), kept.data()); // the same state, read again
    EXPECT_NE(window->findChild<QvSwitch*>("settings-ai-provider-groq"), nullptr);

    QvOverlayLayer::existing(window.get())->popAll();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    // The state ends with the dialog, once its closing has run.
    EXPECT_TRUE(waitUntil([&] { return !kept; }));
    EXPECT_EQ(SettingsDialogState::openDialogCount(), 0);
}

TEST_F(AiSectionTest, Pictures)
{
    testing::writeAiScenes("section-empty", {760, 820}, [&](QWidget* w) {
        controller = std::make_unique<AiProviderSettingsController>(store, vault, gate);
        auto* column = new QVBoxLayout(w);
        column->addWidget(new AiSettingsSection(controller.get(), {store, gate, {}}, w));
        waitUntil([&] { return controller->loaded() && controller->vaultStatus() && !gate->isReading(); });
    });
    // The add-provider pick in German and Russian, all five offered.
    for (const QString& language : {QStringLiteral("de"), QStringLiteral("ru")}) {
        testing::writeAiScenes("add-provider", {760, 620}, [&](QWidget* w) {
            controller = std::make_unique<AiProviderSettingsController>(store, vault, gate);
            auto* column = new QVBoxLayout(w);
            auto* shown = new AiSettingsSection(controller.get(), {store, gate, {}}, w);
            column->addWidget(shown);
            waitUntil([&] { return controller->loaded() && controller->vaultStatus() && !gate->isReading(); });
            shown->addProvider(); // runs on until the window goes
            settle();
            // The pointer rests on Anthropic's row: its description shows whole.
            if (auto* row = w->findChild<SettingsRowButton*>("ai-provider-pick-anthropic"); row && row->cutTextHint())
                row->cutTextHint()->showNow();
        }, language);
    }
    addStored("openai", "sk-1");
    addStored("anthropic");
    addStored("groq", "gk");
    set("ai_model_groq", "llama-3.3-70b");
    set("ai_provider_enabled_anthropic", "false");
    recorderAnswer = {DictationRecorderProblem::missingTools, {"ffmpeg"}};
    testing::writeAiScenes("section-providers", {760, 980}, [&](QWidget* w) {
        controller = std::make_unique<AiProviderSettingsController>(store, vault, gate);
        auto* column = new QVBoxLayout(w);
        column->addWidget(new AiSettingsSection(controller.get(), {store, gate, {}}, w));
        waitUntil([&] { return controller->loaded() && controller->vaultStatus() && !gate->isReading(); });
    });
    // The provider rows in German and Russian.
    for (const QString& language : {QStringLiteral("de"), QStringLiteral("ru")}) {
        testing::writeAiScenes("section-providers", {760, 980}, [&](QWidget* w) {
            controller = std::make_unique<AiProviderSettingsController>(store, vault, gate);
            auto* column = new QVBoxLayout(w);
            column->addWidget(new AiSettingsSection(controller.get(), {store, gate, {}}, w));
            waitUntil([&] { return controller->loaded() && controller->vaultStatus() && !gate->isReading(); });
        }, language);
    }
    set("ai_features_enabled", "false");
    testing::writeAiScenes("section-off", {760, 980}, [&](QWidget* w) {
        controller = std::make_unique<AiProviderSettingsController>(store, vault, gate);
        auto* column = new QVBoxLayout(w);
        column->addWidget(new AiSettingsSection(controller.get(), {store, gate, {}}, w));
        waitUntil([&] { return controller->loaded() && controller->vaultStatus() && !gate->isReading(); });
    });
    stored().remove("ai_features_enabled");
    keychain->failure = KeychainError("NoBackendAvailable", true);
    testing::writeAiScenes("section-no-keyring", {760, 980}, [&](QWidget* w) {
        controller = std::make_unique<AiProviderSettingsController>(store, vault, gate);
        auto* column = new QVBoxLayout(w);
        column->addWidget(new AiSettingsSection(controller.get(), {store, gate, {}}, w));
        waitUntil([&] { return controller->loaded() && controller->vaultStatus() && !gate->isReading(); });
    });
    keychain->failure.reset();
    controller = std::make_unique<AiProviderSettingsController>(store, vault, gate);
    waitForTask(controller->load());
    testing::writeAiScenes("provider-editor", {760, 760}, [&](QWidget* w) {
        auto task = showAiProviderEditor(w, controller.get(), AiProvider::openai, controller->providers().first());
        Q_UNUSED(task);
    });
    testing::writeAiScenes("provider-editor-vault", {760, 820}, [&](QWidget* w) {
        keychain->failure = KeychainError("NoBackendAvailable", true);
        auto task = showAiProviderEditor(w, controller.get(), AiProvider::mistral, std::nullopt);
        Q_UNUSED(task);
        settle();
        auto* editor = w->findChild<AiProviderEditor*>();
        editor->save(); // runs on
        waitUntil([&] { return editor->vaultError().has_value(); });
        keychain->failure.reset();
    });
    const AiFeatureSettings parse = waitForTask(controller->featureSettings(AiFeature::parseEvent));
    testing::writeAiScenes("feature-editor", {760, 880}, [&](QWidget* w) {
        auto task = showAiFeatureEditor(w, controller.get(), parse, {});
        Q_UNUSED(task);
    });
    testing::writeAiScenes("feature-editor-missing", {760, 960}, [&](QWidget* w) {
        auto task = showAiFeatureEditor(w, controller.get(), parse, {});
        Q_UNUSED(task);
        settle();
        w->findChild<QvTextField*>("ai-feature-prompt")->setText("Answer in {language} with {time_format}.");
        auto* editor = w->findChild<AiFeatureEditor*>();
        editor->save(); // runs on
        waitUntil([&] { return !editor->missing().isEmpty(); });
    });
    const AiFeatureSettings speech = waitForTask(controller->featureSettings(AiFeature::speechToText));
    testing::writeAiScenes("feature-editor-dictation", {760, 520}, [&](QWidget* w) {
        auto task = showAiFeatureEditor(w, controller.get(), speech, {});
        Q_UNUSED(task);
    });
}

} // namespace
} // namespace orvanta
