// orvanta-devctl: calls one extension of a running developer build and prints its answer.
//   orvanta-devctl [--socket PATH] [--timeout MS] call NAME [key=value ...]
// The answer is printed as one line of JSON: the result map (exit 0), or {"error": {"code",
// "message"}} (exit 1). Exit 2 when the program cannot be reached, 64 for a wrong command line.
#include "devtools/dev_client.h"
#include "devtools/dev_harness.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString socket = qEnvironmentVariable("ORVANTA_DEV_SOCKET");
    int timeoutMs = 60000;
    while (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        if (args.isEmpty())
            break;
        if (option == QStringLiteral("--socket"))
            socket = args.takeFirst();
        else if (option == QStringLiteral("--timeout"))
            timeoutMs = args.takeFirst().toInt();
    }
    if (args.size() < 2 || args.first() != QStringLiteral("call")) {
        std::fprintf(stderr, "usage: orvanta-devctl [--socket PATH] [--timeout MS] call NAME [key=value ...]\n");
        return 64;
    }
    if (socket.isEmpty())
        socket = orvanta::DevHarnessConfig::defaultSocketPath();
    const orvanta::DevCallResult outcome =
        orvanta::callDevExtension(socket, args.at(1), orvanta::devParamsFromWords(args.mid(2)), timeoutMs);
    switch (outcome.kind) {
    case orvanta::DevCallResult::Kind::result:
        std::printf("%s\n", QJsonDocument(outcome.result).toJson(QJsonDocument::Compact).constData());
        return 0;
    case orvanta::DevCallResult::Kind::error: {
        const QJsonObject error{{QStringLiteral("code"), outcome.code}, {QStringLiteral("message"), outcome.message}};
        std::printf("%s\n",
                    QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact).constData());
        return 1;
    }
    case orvanta::DevCallResult::Kind::unreachable:
        break;
    }
    std::fprintf(stderr, "orvanta-devctl: %s\n", qPrintable(outcome.message));
    return 2;
}
