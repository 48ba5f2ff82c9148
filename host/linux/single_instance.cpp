#include "host/linux/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <unistd.h>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "orvanta.host.instance")

constexpr int replyTimeoutMs = 3000;
const QByteArray reopenLine = "reopen\n";

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
}

SingleInstance::~SingleInstance()
{
    if (channel_ == QLatin1String("dbus")) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(serviceName));
        bus.unregisterObject(QString::fromLatin1(objectPath));
    }
}

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/orvanta.sock");
    return QDir::tempPath() + QStringLiteral("/orvanta-%1.sock").arg(::getuid());
}

SingleInstance::Claim SingleInstance::claim(const QString& socketPath)
{
    Claim outcome = Claim::first;
    if (claimOnBus(outcome))
        return outcome;
    return claimOnSocket(socketPath);
}

bool SingleInstance::claimOnBus(Claim& outcome)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QString::fromLatin1(serviceName);
    const QString path = QString::fromLatin1(objectPath);
    if (!bus.registerObject(path, QString::fromLatin1(interfaceName), this, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcInstance) << "host: o objeto de instância única não foi registrado";
        return false;
    }
    const auto registered = bus.interface()->registerService(service, QDBusConnectionInterface::DontQueueService,
                                                             QDBusConnectionInterface::DontAllowReplacement);
    if (registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered) {
        channel_ = QStringLiteral("dbus");
        outcome = Claim::first;
        return true;
    }
    bus.unregisterObject(path);
    if (!registered.isValid()) {
        qCWarning(lcInstance).noquote() << QStringLiteral("host: o barramento recusou o nome (%1)")
                                               .arg(registered.error().name());
        return false;
    }
    // Another instance owns the name: ask it to bring its window back.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, QString::fromLatin1(interfaceName), QStringLiteral("Reopen"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, replyTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcInstance).noquote() << QStringLiteral("host: a instância aberta não respondeu (%1)")
                                               .arg(reply.errorName());
    outcome = Claim::alreadyRunning;
    return true;
}

SingleInstance::Claim SingleInstance::claimOnSocket(const QString& socketPath)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(replyTimeoutMs)) {
        probe.write(reopenLine);
        probe.waitForBytesWritten(replyTimeoutMs);
        probe.disconnectFromServer();
        return Claim::alreadyRunning;
    }
    // Nobody answers: a socket file left by a process that ended is removed.
    QLocalServer::removeServer(socketPath);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        qCWarning(lcInstance).noquote() << QStringLiteral("host: o soquete de instância única falhou (%1)")
                                               .arg(server_->errorString());
        delete server_;
        server_ = nullptr;
        return Claim::first;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            const auto consume = [this, peer] {
                while (peer->canReadLine()) {
                    if (peer->readLine() == reopenLine)
                        emit reopenRequested();
                }
            };
            connect(peer, &QLocalSocket::readyRead, this, consume);
            consume();
        }
    });
    channel_ = QStringLiteral("socket");
    return Claim::first;
}

void SingleInstance::Reopen()
{
    emit reopenRequested();
}

} // namespace orvanta
