/*
 * Makes one blocking request to the harness over a local socket: the method name is completed, the
 * parameters are packed as JSON strings, one line is written and one line is read back. Command
 * words can be turned into the parameter map beforehand. The outcome starts as unreachable and
 * changes only once a reply line has arrived, so a failed connection or a timeout stays distinct
 * from an error reply.
 */
#include "devtools/dev_client.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLocalSocket>

namespace orvanta {

QString devExtensionName(const QString& name)
{
    if (name.startsWith(QStringLiteral("ext.")))
        return name;
    return QStringLiteral("ext.orvanta.dev.") + name;
}

QMap<QString, QString> devParamsFromWords(const QStringList& words)
{
    QMap<QString, QString> params;
    for (const QString& word : words) {
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // For example, "title=a=b" gives the key title with the value "a=b", and "date=" gives an
        // empty value. A key given twice keeps its last value, because insert replaces.
        if (equals < 0)
            params.insert(word, QStringLiteral("true"));
        else
            params.insert(word.left(equals), word.mid(equals + 1));
    }
    return params;
}

DevCallResult callDevExtension(const QString& socketPath, const QString& name, const QMap<QString, QString>& params,
                               int timeoutMs)
{
    DevCallResult outcome;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(std::min(timeoutMs, 5000))) {
        outcome.message = QStringLiteral("cannot reach %1: %2").arg(socketPath, socket.errorString());
        return outcome;
    }
    QJsonObject map;
    for (auto it = params.begin(); it != params.end(); ++it)
        map.insert(it.key(), it.value());
    const QJsonObject request{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                              {QStringLiteral("id"), 1},
                              {QStringLiteral("method"), devExtensionName(name)},
                              {QStringLiteral("params"), map}};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    socket.flush();
    QElapsedTimer timer;
    timer.start();
    // One wake-up may bring only part of the line, so each pass waits for the time left, not the
    // full timeout. The timer starts after connecting, so the connection wait of up to 5 seconds
    // comes on top.
    while (!socket.canReadLine()) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || (!socket.waitForReadyRead(int(left)) && !socket.canReadLine())) {
            outcome.message = socket.state() == QLocalSocket::ConnectedState
                ? QStringLiteral("no answer within %1 ms").arg(timeoutMs)
                : QStringLiteral("the program closed the connection");
            return outcome;
        }
    }
    const QJsonObject reply = QJsonDocument::fromJson(socket.readLine()).object();
    if (reply.contains(QStringLiteral("result"))) {
        outcome.kind = DevCallResult::Kind::result;
        outcome.result = reply.value(QStringLiteral("result")).toObject();
    } else {
        outcome.kind = DevCallResult::Kind::error;
        const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
        outcome.code = error.value(QStringLiteral("code")).toInt();
        outcome.message = error.value(QStringLiteral("message")).toString();
    }
    return outcome;
}

} // namespace orvanta
