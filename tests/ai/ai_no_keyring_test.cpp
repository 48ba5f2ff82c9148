// A desktop without a Secret Service (a session bus on which no keyring runs): the vault reports
// the "no keyring" state, and the AI section says that Linux needs a keyring and does not offer
// to add a provider, instead of a generic failure.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/ai_provider_settings_controller.h"
#include "ai/ui/ai_editor_parts.h"
#include "ai/ui/ai_settings_section.h"
#include "design/controls/qv_button.h"
#include "design/theme/ov_theme.h"
#include "settings/qt_keychain_backend.h"
#include "settings/secret_vault.h"
#include "tests/support/keyring_session.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// Returns a reference to the pointer, so the static suite functions can both set and clear it. It
// is null outside the suite's run.
KeyringSession*& session()
{
    static KeyringSession* bus = nullptr;
    return bus;
}

class NoKeyringTest : public ::testing::Test {
protected:
    // One bus serves the whole suite. The false argument asks for a session without a keyring,
    // where the keyring flow test passes true.
    static void SetUpTestSuite() { session() = new KeyringSession(false); }
    static void TearDownTestSuite()
    {
        delete session();
        session() = nullptr;
    }
    void SetUp() override
    {
        if (!session()->ready()) {
            // Must come before GTEST_SKIP, which returns from SetUp at once.
            markSkippedForMissingFacility(QStringLiteral("a private D-Bus daemon"));
            GTEST_SKIP() << session()->failure().toStdString();
        }
    }

    // Built anew for each test, after SetUpTestSuite has started the bus.
    std::shared_ptr<SecretVault> vault = std::make_shared<SecretVault>(std::make_shared<QtKeychainBackend>());
};

TEST_F(NoKeyringTest, TheVaultReportsNoKeyringAndItsChangesFailSo)
{
    EXPECT_EQ(waitForTask(vault->probe()), (VaultStatus{VaultProblem::noKeyring}));
    try {
        waitForTask(vault->write(QStringLiteral("ai_api_key_openai"), QStringLiteral("sk-1")));
        // Reached only if the write did not throw. An exception of another type is not caught here
        // and fails the test as well.
        ADD_FAILURE() << "the write went through";
    } catch (const VaultUnavailableException& error) {
        EXPECT_EQ(error.problem(), VaultProblem::noKeyring);
    }
    // Unlike the write, a read does not throw without a keyring: it yields nullopt, just as for a
    // key that was never stored.
    EXPECT_EQ(waitForTask(vault->read(QStringLiteral("ai_api_key_openai"))), std::nullopt);
}

TEST_F(NoKeyringTest, TheSectionSaysLinuxNeedsAKeyring)
{
    PreferencesFixture prefs;
    // Preferences come from the fake backend and only secrets go through the real vault, so the
    // settings can load while the keyring is absent.
    auto store = std::make_shared<PreferencesStore>(vault, prefs.backend, prefs.sink);
    auto gate = std::make_shared<AiGate>(
        std::make_shared<AiFeatureAvailability>(store, std::make_shared<AiClientFactory>(store)), nullptr);
    AiProviderSettingsController controller(store, vault, gate);
    // Declared after the controller so that it is destroyed first, together with the section,
    // which holds a plain pointer to the controller.
    QWidget window;
    OvTheme::install(&window, {OvBrightness::light, OvThemeTokens::defaultLight()});
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new AiSettingsSection(&controller, {store, gate, {}}, &window));
    window.resize(760, 900);
    window.show();
    // Nothing here calls load(), so showing the section has to start it. The vault status is empty
    // until the probe answers, hence both conditions.
    ASSERT_TRUE(waitUntil([&] { return controller.loaded() && controller.vaultStatus().has_value(); }, 20000));
    QApplication::processEvents();
    auto* notice = window.findChild<AiNotice*>(QStringLiteral("settings-ai-vault"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(&window));
    EXPECT_EQ(notice->text(), QStringLiteral("To keep the key, Linux needs a keyring (GNOME Keyring or KWallet)."));
    // The button still exists in the section; having no press handler is what makes adding
    // unavailable.
    EXPECT_FALSE(window.findChild<QvButton*>(QStringLiteral("settings-ai-add-provider"))->hasOnPressed());
}

} // namespace
} // namespace orvanta::testing
