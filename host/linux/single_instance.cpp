#include "host/linux/single_instance.h"

#include "host/linux/x11_desktop.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QWindow>
#include <unistd.h>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "orvanta.host.instance")

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
const QString tokenKey = QStringLiteral("activation-token");
const QString startupIdKey = QStringLiteral("desktop-startup-id");

// The socket's lines: the token's two parts, then "reopen"; the running instance answers "ok".
const QByteArray tokenLine = "token ";
const QByteArray startupIdLine = "startup-id ";
const QByteArray reopenLine = "reopen\n";
const QByteArray answerLine = "ok\n";

QVariantMap platformDataOf(const ActivationToken& token)
{
    QVariantMap data;
    if (!token.activationToken.isEmpty())
        data.insert(tokenKey, QString::fromUtf8(token.activationToken));
    if (!token.startupId.isEmpty())
        data.insert(startupIdKey, QString::fromUtf8(token.startupId));
    return data;
}

// A token is one line of printable text: anything else is not passed on.
QByteArray cleanToken(QByteArray value)
{
    for (const char c : value) {
        if (uchar(c) < 0x20 || c == 0x7f)
            return {};
    }
    return value.left(4096);
}

} // namespace

// org.freedesktop.Application on the instance's object: how launchers and D-Bus activation
// bring a running application forward.
class FreedesktopApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit FreedesktopApplicationAdaptor(SingleInstance* instance) : QDBusAbstractAdaptor(instance), instance_(instance)
    {
    }

public slots:
    void Activate(const QVariantMap& platformData) { instance_->activate(platformData); }
    // Orvanta opens no files or links given to it: it comes forward as for Activate.
    void Open(const QStringList&, const QVariantMap& platformData) { instance_->activate(platformData); }
    // It has no actions of its own.
    void ActivateAction(const QString&, const QVariantList&, const QVariantMap& platformData)
    {
        instance_->activate(platformData);
    }

private:
    SingleInstance* instance_;
};

ActivationToken ActivationToken::fromEnvironment()
{
    return {cleanToken(qgetenv("XDG_ACTIVATION_TOKEN")), cleanToken(qgetenv("DESKTOP_STARTUP_ID"))};
}

void handOnActivationToken(QWindow* window, const ActivationToken& token)
{
    if (!token.activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.activationToken);
    if (!token.startupId.isEmpty())
        x11::completeStartup(window, token.startupId);
}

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

SingleInstance::Claim SingleInstance::claim(const ActivationToken& token, const QString& socketPath)
{
    Claim outcome = Claim::first;
    if (claimOnBus(token, outcome))
        return outcome;
    return claimOnSocket(token, socketPath);
}

void SingleInstance::activate(const QVariantMap& platformData)
{
    emit reopenRequested({cleanToken(platformData.value(tokenKey).toString().toUtf8()),
                          cleanToken(platformData.value(startupIdKey).toString().toUtf8())});
}

bool SingleInstance::claimOnBus(const ActivationToken& token, Claim& outcome)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QString::fromLatin1(serviceName);
    const QString path = QString::fromLatin1(objectPath);
    auto* adaptor = new FreedesktopApplicationAdaptor(this);
    if (!bus.registerObject(path, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcInstance) << "host: o objeto de instância única não foi registrado";
        delete adaptor;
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
    delete adaptor;
    if (!registered.isValid()) {
        qCWarning(lcInstance).noquote() << QStringLiteral("host: o barramento recusou o nome (%1)")
                                               .arg(registered.error().name());
        return false;
    }
    // Another instance owns the name: ask it to bring its window back.
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, applicationInterface, QStringLiteral("Activate"));
    call << platformDataOf(token);
    const QDBusMessage reply = bus.call(call, QDBus::Block, replyTimeoutMs);
    outcome = Claim::alreadyRunning;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
            outcome = Claim::notAnswering; // the launch says so itself, in one line
        else
            qCWarning(lcInstance).noquote() << QStringLiteral("host: a instância aberta recusou o pedido (%1)")
                                                   .arg(reply.errorName());
    }
    return true;
}

SingleInstance::Claim SingleInstance::claimOnSocket(const ActivationToken& token, const QString& socketPath)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(replyTimeoutMs)) {
        QByteArray request;
        if (!token.activationToken.isEmpty())
            request += tokenLine + token.activationToken + '\n';
        if (!token.startupId.isEmpty())
            request += startupIdLine + token.startupId + '\n';
        probe.write(request + reopenLine);
        probe.waitForBytesWritten(replyTimeoutMs);
        // A running instance answers at once; one that hangs leaves the line unanswered.
        QByteArray answer;
        while (!answer.contains('\n') && probe.waitForReadyRead(replyTimeoutMs))
            answer += probe.readAll();
        probe.disconnectFromServer();
        return answer == answerLine ? Claim::alreadyRunning : Claim::notAnswering;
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
            auto pending = std::make_shared<ActivationToken>();
            const auto consume = [this, peer, pending] {
                while (peer->canReadLine()) {
                    const QByteArray line = peer->readLine(8192);
                    if (line.startsWith(tokenLine)) {
                        pending->activationToken = cleanToken(line.mid(tokenLine.size()).trimmed());
                    } else if (line.startsWith(startupIdLine)) {
                        pending->startupId = cleanToken(line.mid(startupIdLine.size()).trimmed());
                    } else if (line == reopenLine) {
                        peer->write(answerLine);
                        emit reopenRequested(*pending);
                        *pending = {};
                    }
                }
            };
            connect(peer, &QLocalSocket::readyRead, this, consume);
            consume();
        }
    });
    channel_ = QStringLiteral("socket");
    return Claim::first;
}

} // namespace orvanta

#include "single_instance.moc"
