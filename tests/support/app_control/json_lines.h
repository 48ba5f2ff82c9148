#pragma once
// One JSON object per line each way over a local socket: how a test talks to the program it
// started. The program's side (a test build of the application library) listens with
// serveLinesWhenRunning; the test asks with askOverLine.
#include "tests/support/program_home.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <functional>
#include <nlohmann/json.hpp>

namespace orvanta::testing {

// One request and its answer; {"ok": false, "error"} when nobody listens or no answer comes in
// time. The event loop runs meanwhile (the program may be calling a server this process runs).
inline nlohmann::json askOverLine(const QString& path, const nlohmann::json& request)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!waitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000))
        return nlohmann::json{{"ok", false}, {"error", "no socket"}};
    socket.write(QByteArray::fromStdString(request.dump()) + '\n');
    socket.flush();
    if (!waitFor([&] { return socket.canReadLine(); }, 10000))
        return nlohmann::json{{"ok", false}, {"error", "no answer"}};
    return nlohmann::json::parse(socket.readLine().toStdString(), nullptr, false);
}

// In the program: once its application object runs, listens on the local socket named by the
// environment variable `variable` (not at all when it is unset) and hands every line a client
// sends, trimmed, to `onLine` with that client's socket. `what` names the listener in a warning.
// Answers whether it will listen, for a static initialiser to call it.
inline bool serveLinesWhenRunning(const char* variable, const char* what,
                                  std::function<void(QLocalSocket*, const QByteArray&)> onLine)
{
    QCoreApplication* application = QCoreApplication::instance();
    const QString path = qEnvironmentVariable(variable);
    if (!application || path.isEmpty())
        return false;
    QTimer::singleShot(0, application, [application, path, what, onLine = std::move(onLine)] {
        auto* server = new QLocalServer(application);
        QLocalServer::removeServer(path);
        if (!server->listen(path)) {
            qWarning("%s: cannot listen on %s", what, qPrintable(path));
            return;
        }
        QObject::connect(server, &QLocalServer::newConnection, server, [server, onLine] {
            while (QLocalSocket* socket = server->nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, onLine] {
                    while (socket->canReadLine())
                        onLine(socket, socket->readLine().trimmed());
                });
            }
        });
    });
    return true;
}

} // namespace orvanta::testing
