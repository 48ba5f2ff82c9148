/*
 * Carries JSON-RPC requests from a local socket to the extension registry and the answers back.
 * listen checks the folder and any leftover socket before it binds; accept ties each client to
 * readFrom, which cuts the stream into lines, and handleLine validates a line and starts
 * answerRequest for it. Nobody awaits that coroutine, so reading goes on while a handler is
 * suspended and answers may come in another order than their requests, matched by id. Malformed
 * lines are answered at once, without reaching the registry.
 */
#include "devtools/dev_server.h"

#include "devtools/dev_harness.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

// The arguments are taken by value because the coroutine outlives handleLine's local variables
// once it suspends. The registry is the one reference and has to live until the call ends.
QCoro::Task<> answerRequest(DevExtensionRegistry& registry, QPointer<QLocalSocket> socket, QJsonValue id,
                            QString method, DevParams params)
{
    QCoro::Task<DevAnswer> running = registry.call(std::move(method), std::move(params));
    const DevAnswer answer = co_await running;
    // The client may have left while the handler ran. The QPointer turns null when the socket is
    // deleted, and the state check covers the time between disconnecting and that deletion; the
    // answer is dropped in both cases.
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        co_return;
    QJsonObject reply{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id}};
    if (answer.ok) {
        reply.insert(QStringLiteral("result"), answer.result);
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    } else {
        socket->write(DevRpcServer::errorLine(id, answer.code, answer.detail) + '\n');
    }
    socket->flush();
}

// A parameter value as the text the handler expects: texts as they are, numbers and flags in
// their JSON spelling.
QString parameterText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        const double number = value.toDouble();
        // JSON numbers arrive as doubles. A whole one is written as an integer, so 5.0 becomes 5.
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        // Seventeen significant digits are enough to read back the same double: 0.1 is written as
        // 0.10000000000000001.
        return QString::number(number, 'g', 17);
    }
    // Arrays and objects are passed on as compact JSON text; a null makes an empty document and so
    // an empty text.
    return QString::fromUtf8(QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
}

} // namespace

DevRpcServer::DevRpcServer(DevExtensionRegistry& registry, QObject* parent)
    : QObject(parent), registry_(registry), owner_(::geteuid())
{
}

DevRpcServer::~DevRpcServer() = default;

QString DevRpcServer::socketPath() const
{
    return server_ ? server_->fullServerName() : QString();
}

bool DevRpcServer::listen(const QString& socketPath)
{
    const QString folder = QFileInfo(socketPath).absolutePath();
    const QByteArray native = QFile::encodeName(folder);
    // Creates the parents only. The last folder is left to mkdir, which gives it mode 0700 in the
    // same step, so it never exists with wider rights.
    if (!QDir().mkpath(QFileInfo(folder).absolutePath())) {
        error_ = QStringLiteral("cannot create ") + folder;
        return false;
    }
    // A folder made here, closed to others; or one that already is this user's and closed. The
    // mode of a folder found open is left as it is: it may be anybody's shared folder.
    const bool made = ::mkdir(native.constData(), 0700) == 0;
    // An entry that already exists is no error yet; the checks below decide whether it can be
    // used.
    if (!made && errno != EEXIST) {
        error_ = QStringLiteral("cannot create ") + folder;
        return false;
    }
    struct stat info {};
    // lstat does not follow symbolic links, so a link in the folder's place is refused even when
    // it points to a folder of this user.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != owner_) {
        error_ = folder + QStringLiteral(" is not a folder of this user");
        return false;
    }
    // 077 covers the rights of group and others: mode 0700 leaves 0 and passes, 0750 leaves 050
    // and is refused.
    if ((info.st_mode & 077) != 0) {
        error_ = folder + QStringLiteral(" is open to other users");
        return false;
    }
    // Only a socket of this user's, left by a harness that ended, gives its place; anything else
    // at that name stays untouched.
    struct stat entry {};
    if (::lstat(QFile::encodeName(socketPath).constData(), &entry) == 0) {
        if (!S_ISSOCK(entry.st_mode) || entry.st_uid != owner_) {
            error_ = socketPath + QStringLiteral(" is there and is not a socket of this user");
            return false;
        }
        // Binding to a path that still exists fails, so the leftover socket file has to go first.
        QLocalServer::removeServer(socketPath);
    }
    server_ = new QLocalServer(this);
    // Has to be set before listen, which applies the access rights while it creates the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        error_ = server_->errorString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &DevRpcServer::accept);
    return true;
}

QByteArray DevRpcServer::errorLine(const QJsonValue& id, int code, const QString& message)
{
    const QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    const QJsonObject reply{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id}, {QStringLiteral("error"), error}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

void DevRpcServer::accept()
{
    // Takes all waiting connections, so clients that arrive close together are served by one
    // signal.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Data may have arrived before readyRead was connected; without this call such a request
        // would wait until more bytes came in.
        readFrom(socket);
    }
}

void DevRpcServer::readFrom(QLocalSocket* socket)
{
    // An unfinished line stays in the socket's buffer until a later readyRead brings its newline,
    // and several complete lines are handled in one go.
    while (socket->canReadLine())
        handleLine(socket, socket->readLine().trimmed());
}

void DevRpcServer::handleLine(QLocalSocket* socket, const QByteArray& line)
{
    if (line.isEmpty())
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The id cannot be read from a line that does not parse, so the answer carries a null id.
        socket->write(errorLine(QJsonValue::Null, devParseErrorCode, parseError.errorString()) + '\n');
        return;
    }
    const QJsonObject request = document.object();
    const QJsonValue id = request.value(QStringLiteral("id"));
    const QJsonValue method = request.value(QStringLiteral("method"));
    const QJsonValue params = request.value(QStringLiteral("params"));
    // For an array, document.object() is empty, so batches are refused here. Parameters may be
    // absent or an object; a list by position is refused as well.
    if (!document.isObject() || request.value(QStringLiteral("jsonrpc")) != QStringLiteral("2.0") || !method.isString()
        || !(params.isUndefined() || params.isObject())) {
        // An undefined value would drop the id member from the reply, so a missing id is sent as
        // null.
        socket->write(errorLine(id.isUndefined() ? QJsonValue(QJsonValue::Null) : id, devInvalidRequestCode,
                                QStringLiteral("invalid request"))
                      + '\n');
        return;
    }
    DevParams texts;
    const QJsonObject map = params.toObject();
    for (auto it = map.begin(); it != map.end(); ++it)
        texts.insert(it.key(), parameterText(it.value()));
    // The returned task is let go on purpose: a QCoro coroutine starts at once and runs on without
    // its task object.
    answerRequest(registry_, socket, id, method.toString(), std::move(texts)); // answers when done
}

} // namespace orvanta
