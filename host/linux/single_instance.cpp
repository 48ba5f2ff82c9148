/*
 * Settles at launch whether this process is the first instance or hands over to one already
 * running. The session bus is tried first, by owning a name there, and a local socket is used when
 * the bus cannot decide. Either way the newcomer sends its activation token with the request, the
 * running instance emits reopenRequested with it, and the reply tells the newcomer whether it was
 * heard. channel_ records which way this instance listens, and the destructor relies on it.
 */
#include "host/linux/single_instance.h"

#include "host/linux/x11_desktop.h"
#include "platform/app_directories.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QWindow>
#include <optional>
#include <stdexcept>
#include <sys/socket.h>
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

// An empty part is left out; activate reads a missing key as empty, so the receiver sees the same
// token.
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
    // On the socket a line break inside a token would start a new request line. One control
    // character empties the whole value, while a long value is only cut. The cast matters where
    // char is signed: UTF-8 bytes from 0x80 up would otherwise be negative and count as control
    // characters.
    for (const char c : value) {
        if (uchar(c) < 0x20 || c == 0x7f)
            return {};
    }
    return value.left(4096);
}

// The user of the process at the other end of a connected local socket; none when the system
// does not tell.
std::optional<uid_t> peerUser(qintptr descriptor)
{
    // The kernel fills these in for a Unix socket; they are not something the other process sends.
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

} // namespace

// org.freedesktop.Application on the instance's object: how launchers and D-Bus activation
// bring a running application forward.
class FreedesktopApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // Being a child of the instance is what lets QtDBus find the adaptor when the object is
    // registered with ExportAdaptors.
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

// The activation token goes back into the environment, where toolkits look for it, while the
// startup id is completed on the window itself. An empty part is skipped.
void handOnActivationToken(QWindow* window, const ActivationToken& token)
{
    if (!token.activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.activationToken);
    if (!token.startupId.isEmpty())
        x11::completeStartup(window, token.startupId);
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), user_(::geteuid())
{
}

SingleInstance::~SingleInstance()
{
    // Only the bus claim has registrations to undo here; the socket server is a child object and
    // goes with this one.
    if (channel_ == QLatin1String("dbus")) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(serviceName));
        bus.unregisterObject(QString::fromLatin1(objectPath));
    }
}

QString SingleInstance::defaultSocketPath()
{
    return appTemporaryDirectory() + QStringLiteral("/instance.sock");
}

SingleInstance::Claim SingleInstance::claim(const ActivationToken& token, const QString& socketPath)
{
    // Holds a result only when claimOnBus returns true; false means the bus could not decide and
    // the socket has to.
    Claim outcome = Claim::first;
    if (claimOnBus(token, outcome))
        return outcome;
    return claimOnSocket(token, socketPath);
}

void SingleInstance::activate(const QVariantMap& platformData)
{
    // The map comes from another process, so its values are cleaned again. A request without a
    // token still asks for the window.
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
    // The order matters: the adaptor has to exist before the object is registered, and the object
    // before the name is taken, so a call that arrives as soon as the name is owned finds
    // something to answer it.
    auto* adaptor = new FreedesktopApplicationAdaptor(this);
    if (!bus.registerObject(path, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcInstance) << "host: o objeto de instância única não foi registrado";
        delete adaptor;
        return false;
    }
    // Without queueing, a second launch learns at once that the name is taken instead of
    // inheriting it later; without replacement, a later launch cannot take it from this one.
    const auto registered = bus.interface()->registerService(service, QDBusConnectionInterface::DontQueueService,
                                                             QDBusConnectionInterface::DontAllowReplacement);
    if (registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered) {
        channel_ = QStringLiteral("dbus");
        outcome = Claim::first;
        return true;
    }
    // This process does not serve the name, so its object and adaptor go before it calls the owner
    // or falls back to the socket.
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
    // An owner that replies with some other error is alive, so the outcome stays alreadyRunning
    // and only a warning is logged. Silence until the timeout gives notAnswering.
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
    // A folder only this user can enter: nobody else can put a socket at the instance's name.
    try {
        // Without a private folder no socket is tried, and the launch goes on as the first
        // instance.
        ensurePrivateFolder(QFileInfo(socketPath).absolutePath());
    } catch (const std::exception& error) {
        qCWarning(lcInstance).noquote() << QStringLiteral("host: sem soquete de instância única (%1)")
                                               .arg(QString::fromUtf8(error.what()));
        return Claim::first;
    }
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(replyTimeoutMs)) {
        // The activation token goes only to an instance of this same user; another user's
        // socket (left there before the folder was closed) is replaced by this instance's own.
        if (const std::optional<uid_t> peer = peerUser(probe.socketDescriptor()); peer != user_) {
            // A peer the system does not name also compares unequal to user_, so it is handled
            // like another user's and receives no token.
            probe.abort();
            qCWarning(lcInstance).noquote()
                << QStringLiteral("host: o soquete de instância única é de outro usuário (%1); esta instância "
                                  "abre a sua janela")
                       .arg(peer ? QString::number(*peer) : QStringLiteral("desconhecido"));
            listenOnSocket(socketPath);
            return Claim::first;
        }
        // The reopen line goes last because it triggers the request with whatever came before it:
        // a token abc alone gives "token abc", then "reopen".
        QByteArray request;
        if (!token.activationToken.isEmpty())
            request += tokenLine + token.activationToken + '\n';
        if (!token.startupId.isEmpty())
            request += startupIdLine + token.startupId + '\n';
        probe.write(request + reopenLine);
        probe.waitForBytesWritten(replyTimeoutMs);
        // A running instance answers at once; one that hangs leaves the line unanswered.
        QByteArray answer;
        // Each wait gets the full timeout again, and the loop ends at the first line break, or
        // when a wait fails by timeout or disconnection.
        while (!answer.contains('\n') && probe.waitForReadyRead(replyTimeoutMs))
            answer += probe.readAll();
        probe.disconnectFromServer();
        // Only the exact answer counts; a partial or different one is treated like silence.
        return answer == answerLine ? Claim::alreadyRunning : Claim::notAnswering;
    }
    listenOnSocket(socketPath);
    return Claim::first;
}

void SingleInstance::listenOnSocket(const QString& socketPath)
{
    // Nobody of this user answers: a socket file left by a process that ended is removed.
    QLocalServer::removeServer(socketPath);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        qCWarning(lcInstance).noquote() << QStringLiteral("host: o soquete de instância única falhou (%1)")
                                               .arg(server_->errorString());
        // With no server channel_ is not set, yet claimOnSocket still reports the first instance,
        // so the launch goes on.
        delete server_;
        server_ = nullptr;
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so they are taken until none is
        // left.
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            // Shared by the calls of consume on this connection, since the token and the reopen
            // line may arrive in separate reads.
            auto pending = std::make_shared<ActivationToken>();
            const auto consume = [this, peer, pending] {
                // An unfinished line stays in the socket's buffer until the rest of it arrives.
                while (peer->canReadLine()) {
                    // The limit leaves room for the longest cleaned token: "token ", 4096 bytes
                    // and the line break make 4103.
                    const QByteArray line = peer->readLine(8192);
                    if (line.startsWith(tokenLine)) {
                        // Trimming has to come first: cleanToken would reject the value for its
                        // closing line break.
                        pending->activationToken = cleanToken(line.mid(tokenLine.size()).trimmed());
                    } else if (line.startsWith(startupIdLine)) {
                        pending->startupId = cleanToken(line.mid(startupIdLine.size()).trimmed());
                    } else if (line == reopenLine) {
                        // The token serves one request and is then cleared, so a second reopen on
                        // the same connection does not reuse it.
                        peer->write(answerLine);
                        emit reopenRequested(*pending);
                        *pending = {};
                    }
                }
            };
            connect(peer, &QLocalSocket::readyRead, this, consume);
            // Data that came before readyRead was connected may bring no further signal, so it is
            // read once here.
            consume();
        }
    });
    channel_ = QStringLiteral("socket");
}

} // namespace orvanta

#include "single_instance.moc"
