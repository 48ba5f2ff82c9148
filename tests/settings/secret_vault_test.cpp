// The secret vault over a keyring that the test drives: time limits, failures and their log
// lines, the probe, and changes of one key that never overtake one another.
#include "settings/keychain_backend.h"
#include "settings/secret_vault.h"

#include "tests/app/category_log_capture.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::waitForTask;

class VaultLog : public testing::CategoryLogCapture {
public:
    VaultLog() : CategoryLogCapture("orvanta.settings") {}
};

// A keyring in memory. `hold` makes writes and deletes wait for gate.released(); the failure
// fields make the next calls fail with the keyring's error.
class ScriptedKeychain final : public KeychainBackend {
public:
    QHash<QString, QString> entries;
    QStringList calls;
    bool hold = false;
    std::optional<QString> failChanges; // an error code
    bool noKeyring = false;
    std::optional<QString> failReads;
    std::optional<QString> readsGive; // a keyring that answers another value
    testing::ReadGate gate;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        calls << QStringLiteral("read ") + key;
        if (failReads)
            throw KeychainError(*failReads, false);
        if (readsGive)
            co_return *readsGive;
        const auto found = entries.constFind(key);
        co_return found == entries.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        calls << QStringLiteral("write ") + key + QLatin1Char('=') + value;
        QCoro::Task<> wait = waitIfHeld();
        co_await wait;
        if (failChanges)
            throw KeychainError(*failChanges, noKeyring);
        entries.insert(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        calls << QStringLiteral("delete ") + key;
        QCoro::Task<> wait = waitIfHeld();
        co_await wait;
        if (failChanges)
            throw KeychainError(*failChanges, noKeyring);
        entries.remove(key);
    }

private:
    QCoro::Task<> waitIfHeld()
    {
        if (!hold)
            co_return;
        auto released = qCoro(&gate, &testing::ReadGate::released);
        co_await released;
    }
};

class SecretVaultTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedKeychain> keychain = std::make_shared<ScriptedKeychain>();
    SecretVault vault{keychain, 200ms};
    const QString key = QStringLiteral("ai_api_key_openai");

    void release()
    {
        keychain->hold = false;
        emit keychain->gate.released();
    }
};

TEST_F(SecretVaultTest, WritesReadsAndDeletesOneCallEach)
{
    const int before = SecretVault::keychainCallCount();
    waitForTask(vault.write(key, QStringLiteral("sk-1")));
    EXPECT_EQ(waitForTask(vault.read(key)), QStringLiteral("sk-1"));
    waitForTask(vault.remove(key));
    EXPECT_EQ(waitForTask(vault.read(key)), std::nullopt);
    // A write replaces the entry in place: no delete goes first.
    EXPECT_EQ(keychain->calls, (QStringList{QStringLiteral("write ai_api_key_openai=sk-1"),
                                            QStringLiteral("read ai_api_key_openai"),
                                            QStringLiteral("delete ai_api_key_openai"),
                                            QStringLiteral("read ai_api_key_openai")}));
    EXPECT_EQ(SecretVault::keychainCallCount() - before, 4);
}

TEST_F(SecretVaultTest, AReadOfAnAbsentKeyGivesNoneSilentlyAndAFailingReadGivesNoneWithALine)
{
    VaultLog log;
    EXPECT_EQ(waitForTask(vault.read(QStringLiteral("never"))), std::nullopt);
    EXPECT_TRUE(log.taken().isEmpty());
    keychain->entries.insert(key, QStringLiteral("sk-1"));
    keychain->failReads = QStringLiteral("AccessDenied");
    EXPECT_EQ(waitForTask(vault.read(key)), std::nullopt);
    EXPECT_EQ(log.taken(), QStringList{QStringLiteral("cofre: a leitura falhou: KeychainError")});
}

TEST_F(SecretVaultTest, KeyringErrorsBecomeTheVaultExceptionWithTheirCode)
{
    struct Case {
        const char* code;
        bool noKeyring;
        VaultProblem problem;
    };
    const Case cases[] = {{"AccessDenied", false, VaultProblem::unavailable},
                          {"OtherError", false, VaultProblem::unavailable},
                          {"NoBackendAvailable", true, VaultProblem::noKeyring}};
    for (const Case& c : cases) {
        VaultLog log;
        keychain->failChanges = QString::fromLatin1(c.code);
        keychain->noKeyring = c.noKeyring;
        try {
            waitForTask(vault.write(key, QStringLiteral("sk-2")));
            ADD_FAILURE() << "the write did not fail";
        } catch (const VaultUnavailableException& error) {
            EXPECT_EQ(error.problem(), c.problem);
        }
        try {
            waitForTask(vault.remove(key));
            ADD_FAILURE() << "the delete did not fail";
        } catch (const VaultUnavailableException& error) {
            EXPECT_EQ(error.problem(), c.problem);
        }
        EXPECT_EQ(log.taken(), (QStringList{QStringLiteral("cofre: a gravação falhou: ") + QLatin1String(c.code),
                                            QStringLiteral("cofre: o apagar falhou: ") + QLatin1String(c.code)}));
    }
    EXPECT_EQ(VaultUnavailableException().toString(), QStringLiteral("VaultUnavailableException(unavailable)"));
}

TEST_F(SecretVaultTest, AFailedUpdateKeepsTheOldValue)
{
    waitForTask(vault.write(key, QStringLiteral("sk-old")));
    keychain->failChanges = QStringLiteral("OtherError");
    EXPECT_THROW(waitForTask(vault.write(key, QStringLiteral("sk-new"))), VaultUnavailableException);
    keychain->failChanges.reset();
    EXPECT_EQ(waitForTask(vault.read(key)), QStringLiteral("sk-old"));
}

TEST_F(SecretVaultTest, AHangingKeyringEndsTheWaitAfterTheTimeLimit)
{
    VaultLog log;
    keychain->hold = true;
    EXPECT_THROW(waitForTask(vault.write(key, QStringLiteral("sk-1"))), VaultUnavailableException);
    EXPECT_THROW(waitForTask(vault.remove(QStringLiteral("other"))), VaultUnavailableException);
    EXPECT_EQ(log.taken(), (QStringList{QStringLiteral("cofre: a gravação passou do prazo: KeychainTimeout"),
                                        QStringLiteral("cofre: o apagar passou do prazo: KeychainTimeout")}));
    release();
}

TEST_F(SecretVaultTest, ALateKeyringCallCannotPutBackAnOlderValue)
{
    keychain->hold = true;
    EXPECT_THROW(waitForTask(vault.write(key, QStringLiteral("sk-old"))), VaultUnavailableException);
    // The keyring is still busy with the first write: the second waits for it.
    auto second = vault.write(key, QStringLiteral("sk-new"));
    EXPECT_EQ(keychain->calls.size(), 1);
    release();
    waitForTask(std::move(second));
    EXPECT_EQ(keychain->calls, (QStringList{QStringLiteral("write ai_api_key_openai=sk-old"),
                                            QStringLiteral("write ai_api_key_openai=sk-new")}));
    EXPECT_EQ(keychain->entries.value(key), QStringLiteral("sk-new"));
}

TEST_F(SecretVaultTest, AChangeWhoseTimeRanOutWhileWaitingNeverReachesTheKeyring)
{
    keychain->hold = true;
    EXPECT_THROW(waitForTask(vault.write(key, QStringLiteral("sk-1"))), VaultUnavailableException);
    EXPECT_THROW(waitForTask(vault.remove(key)), VaultUnavailableException); // waited behind the write
    release();
    // Once the keyring answers, the next change goes through; the dropped delete never ran.
    waitForTask(vault.write(key, QStringLiteral("sk-3")));
    EXPECT_EQ(keychain->calls, (QStringList{QStringLiteral("write ai_api_key_openai=sk-1"),
                                            QStringLiteral("write ai_api_key_openai=sk-3")}));
    // Other keys never wait for this one.
    keychain->hold = true;
    auto stuck = vault.write(key, QStringLiteral("sk-4"));
    auto other = vault.write(QStringLiteral("ai_api_key_groq"), QStringLiteral("gsk"));
    EXPECT_EQ(keychain->calls.last(), QStringLiteral("write ai_api_key_groq=gsk"));
    release();
    waitForTask(std::move(stuck));
    waitForTask(std::move(other));
}

TEST_F(SecretVaultTest, ProbeWritesReadsAndDeletesItsEntry)
{
    const int before = SecretVault::keychainCallCount();
    EXPECT_EQ(waitForTask(vault.probe()), VaultStatus::available());
    EXPECT_EQ(keychain->calls, (QStringList{QStringLiteral("write orvanta_vault_probe=ok"),
                                            QStringLiteral("read orvanta_vault_probe"),
                                            QStringLiteral("delete orvanta_vault_probe")}));
    EXPECT_TRUE(keychain->entries.isEmpty());
    EXPECT_EQ(SecretVault::keychainCallCount() - before, 3);
    EXPECT_EQ(VaultStatus::available().toString(), QStringLiteral("available"));
}

TEST_F(SecretVaultTest, ProbeReportsEachKindOfProblem)
{
    {
        // Accepts writes but answers another value.
        VaultLog log;
        keychain->readsGive = QStringLiteral("not ok");
        const VaultStatus status = waitForTask(vault.probe());
        EXPECT_EQ(status.toString(), QStringLiteral("unavailable(unavailable)"));
        EXPECT_TRUE(log.taken().isEmpty());
        keychain->readsGive.reset();
    }
    {
        // A failing write has logged already.
        VaultLog log;
        keychain->failChanges = QStringLiteral("NoBackendAvailable");
        keychain->noKeyring = true;
        EXPECT_EQ(waitForTask(vault.probe()).toString(), QStringLiteral("unavailable(noKeyring)"));
        EXPECT_EQ(log.taken(), QStringList{QStringLiteral("cofre: a gravação falhou: NoBackendAvailable")});
        keychain->failChanges.reset();
    }
    {
        // A failing read is not swallowed by the probe: it logs its own line.
        VaultLog log;
        keychain->failReads = QStringLiteral("AccessDenied");
        EXPECT_EQ(waitForTask(vault.probe()), VaultStatus{VaultProblem::unavailable});
        EXPECT_EQ(log.taken(), QStringList{QStringLiteral("cofre: a conferência falhou: KeychainError")});
    }
    {
        // A keyring that hangs: the probe ends with the time limit.
        VaultLog log;
        keychain->failReads.reset();
        keychain->hold = true;
        EXPECT_EQ(waitForTask(vault.probe()), VaultStatus{VaultProblem::unavailable});
        EXPECT_EQ(log.count(QStringLiteral("cofre: a gravação passou do prazo: ")), 1);
        release();
    }
}

} // namespace
} // namespace orvanta
