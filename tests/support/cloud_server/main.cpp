// The local cloud server on its own, for running the app against it by hand:
//   orvanta-cloud-server [--port N] [--access-ttl SECONDS] [--tls-certificate FILE]
//                        [--sign-in-as SUB:EMAIL:NAME]
// It prints its base URL and serves until interrupted; all state is in memory. With
// --tls-certificate it serves https with a certificate made at start and written to FILE, and
// its sign-in page (/oauth/authorize) signs in the --sign-in-as identity.
#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/cloud_server/test_certificate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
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
    const QCommandLineOption tlsOption(QStringLiteral("tls-certificate"),
                                       QStringLiteral("Serve https; write the certificate (PEM) to this file."),
                                       QStringLiteral("file"));
    const QCommandLineOption identityOption(
        QStringLiteral("sign-in-as"), QStringLiteral("Who the sign-in page signs in (default ana:ana@example.org:Ana)."),
        QStringLiteral("sub:email:name"), QStringLiteral("ana:ana@example.org:Ana"));
    parser.addOption(portOption);
    parser.addOption(ttlOption);
    parser.addOption(tlsOption);
    parser.addOption(identityOption);
    parser.process(app);

    bool portOk = false;
    bool ttlOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const qint64 ttl = parser.value(ttlOption).toLongLong(&ttlOk);
    QTextStream err(stderr);
    const auto identity = orvanta::testing::TestIdentity::parse(parser.value(identityOption));
    if (!portOk || port > 65535 || !ttlOk || ttl <= 0 || !identity) {
        err << "orvanta-cloud-server: --port takes 0-65535, --access-ttl a positive number and --sign-in-as a subject\n";
        return 2;
    }
    orvanta::testing::LocalCloudServer server;
    server.service().setAccessTokenLifetime(ttl);
    server.oauth().setIdentity(*identity);
    orvanta::testing::LocalCloudServerOptions options;
    options.port = quint16(port);
    const QString certificateFile = parser.value(tlsOption);
    if (!certificateFile.isEmpty()) {
        options.tls = orvanta::testing::makeTestCertificate();
        QFile out(certificateFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(options.tls->first.toPem()) < 0) {
            err << "orvanta-cloud-server: cannot write " << certificateFile << '\n';
            return 1;
        }
    }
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
    if (!certificateFile.isEmpty()) {
        // What a test or developer build of the app needs to use it, sign-in included.
        const QString url = server.baseUrl().toString();
        QTextStream(stdout) << "Developer build: ORVANTA_TEST_CLOUD_URL=" << url << " ORVANTA_TEST_SIGN_IN_URL=" << url
                            << " ORVANTA_TEST_CA_FILE=" << certificateFile << " (signs in as "
                            << identity->idToken() << ")" << Qt::endl;
    }
    return app.exec();
}
