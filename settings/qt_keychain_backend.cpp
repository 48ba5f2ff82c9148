#include "settings/qt_keychain_backend.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroDBusPendingReply>
#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingReply>
#include <qt6keychain/keychain.h>

#include <memory>

namespace orvanta {

KeychainError::KeychainError(QString code, bool noKeyring)
    : std::runtime_error("keyring error " + code.toStdString()), code_(std::move(code)), noKeyring_(noKeyring)
{
}

namespace {

QString errorCode(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return QStringLiteral("NoError");
    case QKeychain::EntryNotFound:
        return QStringLiteral("EntryNotFound");
    case QKeychain::CouldNotDeleteEntry:
        return QStringLiteral("CouldNotDeleteEntry");
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("AccessDeniedByUser");
    case QKeychain::AccessDenied:
        return QStringLiteral("AccessDenied");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("NoBackendAvailable");
    case QKeychain::NotImplemented:
        return QStringLiteral("NotImplemented");
    case QKeychain::OtherError:
        break;
    }
    return QStringLiteral("OtherError");
}

// The keyring services a Linux desktop may have: the freedesktop Secret Service (GNOME Keyring,
// KWallet's own implementation of it, KeePassXC) and KWallet itself.
const QStringList& keyringServiceNames()
{
    static const QStringList names{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                   QStringLiteral("org.kde.kwalletd5")};
    return names;
}

// Whether the session bus has a keyring service, running or started on demand. The keyring
// library reports a missing service as a plain failure; this tells that case apart, so the user
// hears that a keyring is needed rather than that something went wrong.
QCoro::Task<bool> keyringServiceExists()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        co_return false;
    QDBusConnectionInterface* names = bus.interface();
    for (const QString& name : keyringServiceNames()) {
        QDBusPendingReply<bool> owned = names->asyncCall(QStringLiteral("NameHasOwner"), name);
        co_await owned;
        if (owned.isValid() && owned.value())
            co_return true;
    }
    QDBusPendingReply<QStringList> activatable = names->asyncCall(QStringLiteral("ListActivatableNames"));
    co_await activatable;
    if (!activatable.isValid())
        co_return true; // the bus did not say: not known to be missing
    for (const QString& name : keyringServiceNames())
        if (activatable.value().contains(name))
            co_return true;
    co_return false;
}

QCoro::Task<KeychainError> failure(QKeychain::Error error)
{
    if (error == QKeychain::NoBackendAvailable)
        co_return KeychainError(errorCode(error), true);
    if (error == QKeychain::OtherError || error == QKeychain::AccessDenied) {
        QCoro::Task<bool> asking = keyringServiceExists();
        if (!co_await asking)
            co_return KeychainError(QStringLiteral("NoKeyringService"), true);
    }
    co_return KeychainError(errorCode(error), false);
}

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename Job> using JobPtr = std::unique_ptr<Job, LaterDeleter>;

template <typename Job> JobPtr<Job> makeJob(const QString& key)
{
    JobPtr<Job> job(new Job(QLatin1String(QtKeychainBackend::serviceName)));
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

// Starts the job and waits for its end. A job that never ends keeps its coroutine waiting; the
// vault's time limit ends the caller's wait.
QCoro::Task<QKeychain::Error> run(QKeychain::Job* job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
    co_return job->error();
}

} // namespace

QCoro::Task<std::optional<QString>> QtKeychainBackend::read(QString key)
{
    const auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    QCoro::Task<QKeychain::Error> call = run(job.get());
    const QKeychain::Error error = co_await call;
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (error != QKeychain::NoError) {
        QCoro::Task<KeychainError> describing = failure(error);
        const KeychainError described = co_await describing;
        throw described;
    }
    co_return job->textData();
}

QCoro::Task<> QtKeychainBackend::write(QString key, QString value)
{
    const auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    QCoro::Task<QKeychain::Error> call = run(job.get());
    const QKeychain::Error error = co_await call;
    if (error != QKeychain::NoError) {
        QCoro::Task<KeychainError> describing = failure(error);
        const KeychainError described = co_await describing;
        throw described;
    }
}

QCoro::Task<> QtKeychainBackend::remove(QString key)
{
    const auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    QCoro::Task<QKeychain::Error> call = run(job.get());
    const QKeychain::Error error = co_await call;
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        QCoro::Task<KeychainError> describing = failure(error);
        const KeychainError described = co_await describing;
        throw described;
    }
}

} // namespace orvanta
