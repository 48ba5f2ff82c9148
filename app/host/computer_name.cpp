/*
 * Reads the computer's pretty name over D-Bus without blocking and holds one name for the whole
 * process. Reading and storing are separate: readComputerName only returns its result, and
 * processComputerName stays absent until a caller passes a name to setProcessComputerName.
 */
#include "app/host/computer_name.h"

#include "app/startup/shell_log.h"
#include "engine/type_names.h"

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSysInfo>

namespace orvanta {

namespace {

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other files.
std::optional<QString>& storedName()
{
    static std::optional<QString> name;
    return name;
}

void logFailure(const QString& typeName)
{
    qCWarning(lcShell).noquote() << QStringLiteral("aparelho: falha ao ler o nome do computador: ") + typeName;
}

// A failure of the bus is named by its type, as every failure line names its failure.
QString busFailure()
{
    return shortTypeName(typeid(QDBusError));
}

} // namespace

QCoro::Task<std::optional<QString>> readComputerName(QDBusConnection bus)
{
    if (!bus.isConnected()) {
        logFailure(busFailure());
        co_return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get takes the interface name first, then the property name.
    call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    // hostnamed starts on demand; a bus that does not answer soon must not hold the window back.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 2000));
    // The wait is for a signal, so it is skipped when the call has already finished.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QDBusVariant> reply = watcher;
    // A call that runs past its 2000 ms also arrives here, as an error reply.
    if (reply.isError()) {
        logFailure(busFailure());
        co_return std::nullopt;
    }
    const QVariant value = reply.value().variant();
    // The type is checked first because QVariant::toString would quietly turn a number, for one,
    // into text.
    if (value.typeId() != QMetaType::QString) {
        logFailure(QStringLiteral("TypeError"));
        co_return std::nullopt;
    }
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
