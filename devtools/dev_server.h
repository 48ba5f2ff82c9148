#pragma once
// The harness's transport: JSON-RPC 2.0 over a Unix-domain socket that only the user can reach.
// One request per line, one answer per line; requests of one or several clients may be in
// flight at the same time and are answered as they finish.
#include <QObject>
#include <QString>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace orvanta {

class DevExtensionRegistry;

class DevRpcServer : public QObject {
    Q_OBJECT
public:
    DevRpcServer(DevExtensionRegistry& registry, QObject* parent = nullptr);
    ~DevRpcServer() override;

    // Listens at `socketPath` in a folder made here with mode 0700, or found to be the user's own
    // and closed to others; a socket left there by a harness that ended gives its place, anything
    // else at that name is left alone and refused. False with errorText() when it cannot.
    bool listen(const QString& socketPath);
    // Whose folder and socket are accepted: this process's user unless a test names another.
    void setOwner(uid_t owner) { owner_ = owner; }
    QString errorText() const { return error_; }
    QString socketPath() const;

    // One request's answer line (without the newline); public for tests of the framing.
    static QByteArray errorLine(const QJsonValue& id, int code, const QString& message);

private:
    void accept();
    void readFrom(QLocalSocket* socket);
    void handleLine(QLocalSocket* socket, const QByteArray& line);

    DevExtensionRegistry& registry_;
    QLocalServer* server_ = nullptr;
    QString error_;
    uid_t owner_;
};

} // namespace orvanta
