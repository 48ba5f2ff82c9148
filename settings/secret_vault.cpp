#include "settings/secret_vault.h"

#include "engine/type_names.h"
#include "settings/keychain_backend.h"
#include "settings/settings_log.h"

#include <QCoro/QCoroSignal>
#include <QHash>
#include <QObject>
#include <atomic>

namespace orvanta {

namespace {

std::atomic<int> vaultsConstructed{0};
std::atomic<int> keychainCalls{0};

// A change that ran past its time limit (its name is what the log line shows).
class KeychainTimeout : public std::runtime_error {
public:
    KeychainTimeout() : std::runtime_error("the keyring did not answer in time") {}
};

enum class Operation { write, remove };

// One change of one key. It waits until the keyring has finished the change of the same key
// before it, then makes its one keyring call unless its caller has given up by then. `finished`
// is emitted once the keyring has really finished with it (or it was dropped).
class Change : public QObject {
    Q_OBJECT
public:
    bool settled = false;
    bool abandoned = false;
    std::exception_ptr error;

signals:
    void finished();
};

void logLine(const char* text, const QString& detail)
{
    qCWarning(lcSettings).noquote() << QString::fromUtf8(text) + detail;
}

} // namespace

QString enumName(VaultProblem problem)
{
    return problem == VaultProblem::noKeyring ? QStringLiteral("noKeyring") : QStringLiteral("unavailable");
}

const VaultStatus& VaultStatus::available()
{
    static const VaultStatus status;
    return status;
}

QString VaultStatus::toString() const
{
    return problem ? QStringLiteral("unavailable(") + enumName(*problem) + QLatin1Char(')') : QStringLiteral("available");
}

VaultUnavailableException::VaultUnavailableException(VaultProblem problem)
    : std::runtime_error("VaultUnavailableException(" + enumName(problem).toStdString() + ")"), problem_(problem)
{
}

QString VaultUnavailableException::toString() const
{
    return QString::fromStdString(what());
}

struct SecretVault::State {
    std::shared_ptr<KeychainBackend> keychain;
    std::chrono::milliseconds stepTimeout;
    // The last change asked for per key, until the keyring has finished it.
    QHash<QString, std::shared_ptr<Change>> lastChange;
};

namespace {

// Runs in the background of the caller's wait and keeps everything it needs alive.
QCoro::Task<> runChange(std::shared_ptr<SecretVault::State> state, Operation operation, QString key, QString value,
                        std::shared_ptr<Change> previous, std::shared_ptr<Change> change)
{
    if (previous && !previous->settled) {
        auto before = qCoro(previous.get(), &Change::finished);
        co_await before;
    }
    if (!change->abandoned) {
        ++keychainCalls;
        try {
            if (operation == Operation::write) {
                QCoro::Task<> call = state->keychain->write(key, value);
                co_await call;
            } else {
                QCoro::Task<> call = state->keychain->remove(key);
                co_await call;
            }
        } catch (...) {
            change->error = std::current_exception();
        }
    }
    change->settled = true;
    if (state->lastChange.value(key) == change)
        state->lastChange.remove(key);
    emit change->finished();
}

// One change within the time limit, with the log lines of its kind.
QCoro::Task<> changeKey(std::shared_ptr<SecretVault::State> state, Operation operation, QString key, QString value)
{
    const bool writing = operation == Operation::write;
    auto change = std::make_shared<Change>();
    const std::shared_ptr<Change> previous = state->lastChange.value(key);
    state->lastChange.insert(key, change);
    runChange(state, operation, key, value, previous, change); // runs on in the background
    if (!change->settled) {
        auto settled = qCoro(change.get(), &Change::finished, state->stepTimeout);
        const auto answer = co_await settled;
        if (!answer && !change->settled) {
            // The keyring call, when it has started, is not cancelled; the next change of the key
            // waits for it.
            change->abandoned = true;
            logLine(writing ? "cofre: a gravação passou do prazo: " : "cofre: o apagar passou do prazo: ",
                    errorTypeName(KeychainTimeout()));
            throw VaultUnavailableException(VaultProblem::unavailable);
        }
    }
    if (!change->error)
        co_return;
    try {
        std::rethrow_exception(change->error);
    } catch (const KeychainError& error) {
        logLine(writing ? "cofre: a gravação falhou: " : "cofre: o apagar falhou: ", error.code());
        throw VaultUnavailableException(error.noKeyring() ? VaultProblem::noKeyring : VaultProblem::unavailable);
    }
}

QCoro::Task<std::optional<QString>> readKey(std::shared_ptr<SecretVault::State> state, QString key)
{
    ++keychainCalls;
    QCoro::Task<std::optional<QString>> call = state->keychain->read(std::move(key));
    co_return co_await call;
}

} // namespace

SecretVault::SecretVault(std::shared_ptr<KeychainBackend> keychain, std::chrono::milliseconds stepTimeout)
    : state_(std::make_shared<State>())
{
    state_->keychain = std::move(keychain);
    state_->stepTimeout = stepTimeout;
    ++vaultsConstructed;
}

SecretVault::~SecretVault() = default;

int SecretVault::constructedCount()
{
    return vaultsConstructed.load();
}

int SecretVault::keychainCallCount()
{
    return keychainCalls.load();
}

const KeychainBackend& SecretVault::keychain() const
{
    return *state_->keychain;
}

QCoro::Task<> SecretVault::write(QString key, QString value)
{
    // The keyring replaces an entry in place, so a failed write leaves the old value.
    QCoro::Task<> task = changeKey(state_, Operation::write, std::move(key), std::move(value));
    co_await task;
}

QCoro::Task<> SecretVault::remove(QString key)
{
    QCoro::Task<> task = changeKey(state_, Operation::remove, std::move(key), QString());
    co_await task;
}

QCoro::Task<std::optional<QString>> SecretVault::read(QString key)
{
    try {
        QCoro::Task<std::optional<QString>> task = readKey(state_, std::move(key));
        co_return co_await task;
    } catch (const std::exception& error) {
        logLine("cofre: a leitura falhou: ", errorTypeName(error));
    } catch (...) {
        logLine("cofre: a leitura falhou: ", QStringLiteral("unknown"));
    }
    co_return std::nullopt;
}

QCoro::Task<VaultStatus> SecretVault::probe()
{
    const auto state = state_;
    const QString key = QString::fromLatin1(probeKey);
    try {
        QCoro::Task<> write = changeKey(state, Operation::write, key, QStringLiteral("ok"));
        co_await write;
        QCoro::Task<std::optional<QString>> read = readKey(state, key);
        const std::optional<QString> value = co_await read;
        QCoro::Task<> remove = changeKey(state, Operation::remove, key, QString());
        co_await remove;
        if (value == QStringLiteral("ok"))
            co_return VaultStatus::available();
        co_return VaultStatus{VaultProblem::unavailable};
    } catch (const VaultUnavailableException& error) {
        co_return VaultStatus{error.problem()}; // the failing step has logged
    } catch (const std::exception& error) {
        logLine("cofre: a conferência falhou: ", errorTypeName(error));
    } catch (...) {
        logLine("cofre: a conferência falhou: ", QStringLiteral("unknown"));
    }
    co_return VaultStatus{VaultProblem::unavailable};
}

} // namespace orvanta

#include "secret_vault.moc"
