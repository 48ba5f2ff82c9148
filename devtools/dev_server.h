#pragma once
// The harness's transport: JSON-RPC 2.0 over a Unix-domain socket that only the user can reach.
// One request per line, one answer per line; requests of one or several clients may be in
// flight at the same time and are answered as they finish.
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace orvanta {

class DevExtensionRegistry;

class DevRpcServer : public QObject {
    Q_OBJECT
public:
    DevRpcServer(DevExtensionRegistry& registry, QObject* parent = nullptr);
    ~DevRpcServer() override;

    // Creates the socket's folder with mode 0700 (refusing one owned by someone else or open to
    // others) and listens; false with errorText() when it cannot.
    bool listen(const QString& socketPath);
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
};

} // namespace orvanta
