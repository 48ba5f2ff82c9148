// The secret vault against a real Secret Service: gnome-keyring-daemon on a private session bus,
// with an unlocked login keyring. When the keyring cannot be started on this machine the tests
// are skipped and ctest reports the program as skipped.
#include "settings/preferences_file.h"
#include "settings/preferences_store.h"
#include "settings/qt_keychain_backend.h"
#include "settings/secret_vault.h"

#include "tests/support/keyring_session.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::KeyringSession;
using testing::waitForTask;

KeyringSession*& keyring()
{
    static KeyringSession* instance = nullptr;
    return instance;
}

class SecretServiceVault : public ::testing::Test {
protected:
    // One bus and one daemon for the whole program: the keyring library keeps its first
    // session-bus connection for the life of the process.
    static void SetUpTestSuite() { keyring() = new KeyringSession; }
    static void TearDownTestSuite()
    {
        delete keyring();
        keyring() = nullptr;
    }

    void SetUp() override
    {
        if (!keyring()->ready()) {
            testing::markSkippedForMissingFacility(QStringLiteral("a Secret Service keyring"));
            GTEST_SKIP() << keyring()->failure().toStdString();
        }
    }

    // What the keyring itself holds, read by a keyring client of its own.
    static std::optional<QString> inKeyring(const QString& key)
    {
        QtKeychainBackend direct;
        return waitForTask(direct.read(key));
    }

    std::shared_ptr<SecretVault> vault = std::make_shared<SecretVault>(std::make_shared<QtKeychainBackend>());
};

TEST_F(SecretServiceVault, AKeyWrittenThroughTheStoreIsInTheKeyringAndNeverInThePreferencesFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orvanta/preferences.ini"));
    auto backend = std::make_shared<IniPreferencesBackend>(std::make_shared<PreferencesFile>(path));
    PreferencesStore store(vault, backend, nullptr);
    const QString key = QStringLiteral("ai_api_key_anthropic");
    const QString secret = QStringLiteral("sk-ant-3f9c1e77b0");

    waitForTask(store.writeAiSetting(key, secret));
    waitForTask(store.writeAiSetting(QStringLiteral("ai_model_anthropic"), QStringLiteral("claude")));
    EXPECT_EQ(inKeyring(key), secret);
    EXPECT_EQ(waitForTask(store.readRouted(key)), secret);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("ai_model_anthropic"));
    EXPECT_FALSE(text.contains(secret.toUtf8()));
    EXPECT_FALSE(text.contains("ai_api_key"));

    waitForTask(store.removeAiSetting(key));
    EXPECT_EQ(inKeyring(key), std::nullopt);
    EXPECT_EQ(waitForTask(store.readRouted(key)), std::nullopt);
}

TEST_F(SecretServiceVault, AnUpdateReplacesTheValueAndAbsentKeysReadAsNone)
{
    const QString key = QStringLiteral("ai_api_key_openai");
    waitForTask(vault->write(key, QStringLiteral("sk-first")));
    waitForTask(vault->write(key, QStringLiteral("sk-second")));
    EXPECT_EQ(waitForTask(vault->read(key)), QStringLiteral("sk-second"));
    EXPECT_EQ(waitForTask(vault->read(QStringLiteral("ai_api_key_never"))), std::nullopt);
    waitForTask(vault->remove(key));
    waitForTask(vault->remove(key)); // absent already: no failure
    EXPECT_EQ(waitForTask(vault->read(key)), std::nullopt);
}

TEST_F(SecretServiceVault, TheProbeFindsTheKeyringAvailableAndLeavesNoEntry)
{
    EXPECT_EQ(waitForTask(vault->probe()), VaultStatus::available());
    EXPECT_EQ(inKeyring(QString::fromLatin1(SecretVault::probeKey)), std::nullopt);
}

} // namespace
} // namespace orvanta
