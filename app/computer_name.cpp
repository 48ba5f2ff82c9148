/*
 * Asks hostnamed over D-Bus for the computer's display name, and separately holds one name for the
 * whole process. A missing bus connection, an error reply and a value of another type are logged
 * and give nullopt. Reading does not store anything: processComputerName() returns only what was
 * handed to setProcessComputerName().
 */
#include "app/computer_name.h"

#include "app/shell_log.h"

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSysInfo>

namespace orvanta {

namespace {

std::optional<QString>& storedName()
{
    // Built on first use, so it does not depend on the initialization order of other globals.
    static std::optional<QString> name;
    return name;
}

void logFailure(const QString& errorName)
{
    qCWarning(lcShell).noquote() << QStringLiteral("aparelho: falha ao ler o nome do computador: ") + errorName;
}

} // namespace

QCoro::Task<std::optional<QString>> readComputerName(QDBusConnection bus)
{
    if (!bus.isConnected()) {
        const QString name = bus.lastError().name();
        logFailure(name.isEmpty() ? QStringLiteral("QDBusError") : name);
        co_return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    // hostnamed starts on demand; a bus that does not answer soon must not hold the window back.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 2000));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    // Converting to the typed reply also checks its signature: a reply that does not carry a
    // variant counts as an error below.
    const QDBusPendingReply<QDBusVariant> reply = watcher;
    if (reply.isError()) {
        logFailure(reply.error().name());
        co_return std::nullopt;
    }
    const QVariant value = reply.value().variant();
    if (value.typeId() != QMetaType::QString) {
        logFailure(QStringLiteral("TypeError"));
        co_return std::nullopt;
    }
    // An empty name is returned as a value, not as nullopt, so a caller can tell it from a failed
    // read.
    co_return value.toString();
}

QCoro::Task<std::optional<QString>> readComputerName()
{
    return readComputerName(QDBusConnection::systemBus());
}

QString localHostName()
{
    return QSysInfo::machineHostName();
}

void setProcessComputerName(std::optional<QString> name)
{
    storedName() = std::move(name);
}

std::optional<QString> processComputerName()
{
    return storedName();
}

} // namespace orvanta
