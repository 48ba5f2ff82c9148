#include "settings/qt_keychain_backend.h"

#include <QCoro/QCoroSignal>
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

KeychainError failure(QKeychain::Error error)
{
    return KeychainError(errorCode(error), error == QKeychain::NoBackendAvailable);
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
    if (error != QKeychain::NoError)
        throw failure(error);
    co_return job->textData();
}

QCoro::Task<> QtKeychainBackend::write(QString key, QString value)
{
    const auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    QCoro::Task<QKeychain::Error> call = run(job.get());
    const QKeychain::Error error = co_await call;
    if (error != QKeychain::NoError)
        throw failure(error);
}

QCoro::Task<> QtKeychainBackend::remove(QString key)
{
    const auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    QCoro::Task<QKeychain::Error> call = run(job.get());
    const QKeychain::Error error = co_await call;
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        throw failure(error);
}

} // namespace orvanta
