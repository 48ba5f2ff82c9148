// The local cloud server on its own, for running the app against it by hand:
//   orvanta-cloud-server [--port N] [--access-ttl SECONDS]
// It prints its base URL and serves until interrupted; all state is in memory.
#include "tests/support/cloud_server/local_cloud_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-cloud-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local stand-in for the cloud service, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8787)."),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption ttlOption(QStringLiteral("access-ttl"),
                                       QStringLiteral("Lifetime of access tokens in seconds (default 3600)."),
                                       QStringLiteral("seconds"), QStringLiteral("3600"));
    parser.addOption(portOption);
    parser.addOption(ttlOption);
    parser.process(app);

    bool portOk = false;
    bool ttlOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const qint64 ttl = parser.value(ttlOption).toLongLong(&ttlOk);
    QTextStream err(stderr);
    if (!portOk || port > 65535 || !ttlOk || ttl <= 0) {
        err << "orvanta-cloud-server: --port takes 0-65535 and --access-ttl a positive number\n";
        return 2;
    }
    orvanta::testing::LocalCloudServer server;
    server.service().setAccessTokenLifetime(ttl);
    orvanta::testing::LocalCloudServerOptions options;
    options.port = quint16(port);
    if (!server.start(options)) {
        err << "orvanta-cloud-server: cannot listen: " << server.errorString() << '\n';
        return 1;
    }
    QObject::connect(&server, &orvanta::testing::LocalCloudServer::requestCaptured, &server,
                     [](const orvanta::testing::CapturedRequest& captured) {
                         // Method and path only: headers and bodies carry tokens.
                         QTextStream(stdout) << captured.request.method << ' ' << captured.request.path
                                             << (captured.webSocket ? " (web socket)" : "") << Qt::endl;
                     });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    QTextStream(stdout) << "Local cloud server at " << server.baseUrl().toString()
                        << " (sign in with an ID token of the form test:<sub>:<email>:<name>)" << Qt::endl;
    return app.exec();
}
