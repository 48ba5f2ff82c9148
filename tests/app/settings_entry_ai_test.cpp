// The window's way into the settings: the AI section is the AI area's page, and the AI
// availability is read again whenever the dialog closes (or at once when one is open already), so
// the window's AI commands follow what changed there.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/ui/ai_settings_section.h"
#include "app/entry/settings_entry_points.h"
#include "app/startup/service_registry.h"
#include "design/controls/qv_switch.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/theme/ov_theme.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/dialog/settings_dialog_state.h"
#include "settings/file_keychain_backend.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitUntil;

// The fixture registers the vault, the preferences store and the AI gate as lazy singletons over
// the fake backend, so the dialog opened through the registry and the test's own gate pointer work
// on the same stored values. Tests write to prefs.backend directly, behind the store, and then
// watch whether the gate's state catches up, which takes a new read.
class SettingsEntryAi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        registry.registerLazySingleton<SecretVault>([this](ServiceRegistry&) {
            return std::make_shared<SecretVault>(std::make_shared<FileKeychainBackend>(dir.filePath("secrets.json")));
        });
        registry.registerLazySingleton<PreferencesStore>([this](ServiceRegistry& r) {
            return std::make_shared<PreferencesStore>(r.get<SecretVault>(), prefs.backend, prefs.sink);
        });
        registry.registerLazySingleton<AiGate>([](ServiceRegistry& r) {
            const auto store = r.get<PreferencesStore>();
            return std::make_shared<AiGate>(
                std::make_shared<AiFeatureAvailability>(store, std::make_shared<AiClientFactory>(store)), nullptr);
        });
        // The provider and its key are stored before the gate is first resolved, so the first
        // refresh already finds them.
        prefs.backend->values.insert("ai_added_providers", "groq");
        testing::waitForTask(registry.get<SecretVault>()->write("ai_api_key_groq", "gk"));
        window.resize(1000, 700);
        OvTheme::install(&window, {OvBrightness::light, OvThemeTokens::defaultLight()});
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        gate = registry.get<AiGate>();
        // The first refresh must end here, since the tests take the gate's state as their starting
        // point.
        testing::waitForTask(gate->refresh());
    }
    void TearDown() override
    {
        // A failed assertion can leave the dialog open, so it is closed here while the window
        // still lives.
        if (auto* layer = QvOverlayLayer::existing(&window))
            layer->popAll();
        // The open-dialog count is static, so a dialog still closing would be counted in the next
        // test.
        waitUntil([] { return SettingsDialogState::openDialogCount() == 0; });
    }
    int reads() const { return int(prefs.backend->reads.count("ai_features_enabled")); }

    // Members are destroyed from the bottom up: the window goes before the registry, and the
    // directory and prefs that the registry's factories reach through this go last.
    QTemporaryDir dir;
    testing::PreferencesFixture prefs;
    ServiceRegistry registry;
    QWidget window;
    std::shared_ptr<AiGate> gate;
};

TEST_F(SettingsEntryAi, ClosingTheSettingsReadsTheAiAvailabilityAgain)
{
    ASSERT_TRUE(gate->state().parseEvent);
    openSettingsFrom(&window, registry, nullptr, SettingsSectionId::ai);
    auto* dialog = window.findChild<SettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<AiSettingsSection*>(dialog->page()) != nullptr; }));
    auto* feature = window.findChild<QvSwitch*>("settings-ai-feature-parseEvent");
    // Waiting for an idle gate keeps a read already under way from being taken for the switch's
    // effect.
    ASSERT_TRUE(waitUntil([&] { return feature && feature->isVisibleTo(&window) && !gate->isReading(); }));

    // Turned off in the section: stored, and the gate follows at once.
    feature->activate();
    ASSERT_TRUE(waitUntil([&] { return prefs.backend->values.value("ai_feature_enabled_parseEvent") == "false"; }));
    // The gate must be idle again, or a running read could pick up the value inserted next without
    // any close.
    ASSERT_TRUE(waitUntil([&] { return !gate->state().parseEvent && !gate->isReading(); }));

    // Changed behind the section's back (another device, say): the close reads it.
    prefs.backend->values.insert("ai_feature_enabled_parseEvent", "true");
    // Counted just before the close, so a higher number afterwards means a read that came later.
    const int before = reads();
    QvOverlayLayer::existing(&window)->popAll();
    ASSERT_TRUE(waitUntil([&] { return SettingsDialogState::openDialogCount() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return gate->state().parseEvent; }));
    EXPECT_GT(reads(), before);
}

TEST_F(SettingsEntryAi, ASecondRequestWhileOpenOpensNothingAndStillReads)
{
    openSettingsFrom(&window, registry, nullptr, SettingsSectionId::appearance);
    ASSERT_NE(window.findChild<SettingsDialog*>(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !gate->isReading(); }));
    // This turns off the overall key, not parseEvent's own, yet parseEvent is expected to go false
    // with it.
    prefs.backend->values.insert("ai_features_enabled", "false");
    openSettingsFrom(&window, registry, nullptr, SettingsSectionId::ai);
    EXPECT_EQ(window.findChildren<SettingsDialog*>().size(), 1);
    EXPECT_EQ(window.findChild<SettingsDialog*>()->state().selectedSection(), SettingsSectionId::appearance);
    // The dialog is still open here, so the change cannot come from a close.
    ASSERT_TRUE(waitUntil([&] { return !gate->state().parseEvent; }));
}

} // namespace
} // namespace orvanta
