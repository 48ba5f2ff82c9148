// The keychain session store against a real Secret Service: gnome-keyring-daemon on a private
// session bus with an unlocked login keyring. Where no keyring can start here the tests are
// skipped and ctest reports the program as skipped.
#include "sync/account/keychain_session_store.h"

#include "settings/qt_keychain_backend.h"

#include "tests/support/keyring_session.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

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

class KeyringSessionStore : public ::testing::Test {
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

    // What the keyring itself holds, read by a client of its own.
    static std::optional<QString> inKeyring(const char* key)
    {
        QtKeychainBackend direct;
        return waitForTask(direct.read(QString::fromLatin1(key)));
    }

    KeychainSessionStore store{std::make_shared<QtKeychainBackend>()};
};

TEST_F(KeyringSessionStore, SessionAndDeviceIdRoundTripThroughTheKeyring)
{
    AccountSession session;
    session.accessToken = QStringLiteral("at-keyring");
    session.accessExpiresAt = AccountSession::Instant(std::chrono::milliseconds(1798761600000));
    session.refreshToken = QStringLiteral("rt-keyring");
    session.user = AccountUser{QStringLiteral("u-9"), std::nullopt, QStringLiteral("ana@example.org")};
    session.provider = QStringLiteral("google");

    waitForTask(store.write(session));
    EXPECT_EQ(inKeyring(sessionEntryKey), session.toJsonText());
    session.accessToken = QStringLiteral("at-renewed");
    waitForTask(store.write(session)); // replaces the entry
    EXPECT_EQ(waitForTask(store.read()), session);

    const QString id = waitForTask(store.deviceId());
    EXPECT_TRUE(isValidDeviceId(id));
    EXPECT_EQ(inKeyring(deviceIdEntryKey), id);
    EXPECT_EQ(waitForTask(store.deviceId()), id);

    waitForTask(store.remove());
    EXPECT_EQ(inKeyring(sessionEntryKey), std::nullopt);
    EXPECT_EQ(waitForTask(store.read()), std::nullopt);
    EXPECT_EQ(inKeyring(deviceIdEntryKey), id); // signing out keeps the installation's id
}

TEST_F(KeyringSessionStore, ADamagedEntryInTheKeyringIsRemoved)
{
    QtKeychainBackend direct;
    waitForTask(direct.write(QString::fromLatin1(sessionEntryKey), QStringLiteral("{\"access_token\":1}")));
    EXPECT_EQ(waitForTask(store.read()), std::nullopt);
    EXPECT_EQ(inKeyring(sessionEntryKey), std::nullopt);
}

} // namespace
} // namespace orvanta
