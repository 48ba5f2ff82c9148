/*
 * Runs a dbus-daemon as a child process and hands out named connections to it. The constructor
 * blocks until the daemon prints its address or startup fails, and records either the address or a
 * failure text. Connections are opened at that address and remembered by name, so the destructor
 * can close them before it stops the daemon.
 */
#include "tests/support/private_bus.h"

#include "tests/support/test_support.h"

#include <QDBusMessage>

namespace orvanta::testing {

namespace {

constexpr int startTimeoutMs = 5000;

// Qt's connection names are global to the process: every one made here is new.
QString uniqueConnectionName(const QString& role)
{
    // One counter serves all roles: "probe" and then "client" give orvanta-test-probe-1 and
    // orvanta-test-client-2.
    static int serial = 0;
    return QStringLiteral("orvanta-test-%1-%2").arg(role).arg(++serial);
}

} // namespace

PrivateBus::PrivateBus(const QString& configFile)
{
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // --nofork keeps the daemon as the direct child, so that terminate() and kill() reach it; the
    // address goes to descriptor 1, standard output.
    daemon_.setArguments({configFile.isEmpty() ? QStringLiteral("--session") : QStringLiteral("--config-file=") + configFile,
                          QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    // Error output kept apart cannot mix into the address line.
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    // What the bus starts on demand (a notification daemon, say) must not reach the display of
    // whoever runs the tests: a test of "no server on the bus" would find one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    daemon_.setProcessEnvironment(environment);
    daemon_.start();
    if (!daemon_.waitForStarted(startTimeoutMs)) {
        failure_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return;
    }
    QByteArray line;
    // The address may arrive in pieces, so reading goes on until a newline. The timeout applies to
    // each wait, not to the whole loop.
    while (!line.contains('\n') && daemon_.state() == QProcess::Running && daemon_.waitForReadyRead(startTimeoutMs))
        line += daemon_.readAllStandardOutput();
    address_ = QString::fromUtf8(line).trimmed();
    if (address_.isEmpty())
        failure_ = QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(daemon_.readAllStandardError());
}

PrivateBus::~PrivateBus()
{
    // Qt keeps a named connection open until it is disconnected by name, even when no
    // QDBusConnection copy is left.
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000)) {
            daemon_.kill();
            daemon_.waitForFinished(3000);
        }
    }
}

QDBusConnection PrivateBus::connect(const QString& role)
{
    const QString name = uniqueConnectionName(role);
    connections_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

// Blocks for a round trip to the bus itself. The bus handles one connection's messages in order,
// so once the reply is here it has processed what this connection sent before, such as match
// rules.
void PrivateBus::sync(QDBusConnection& connection)
{
    connection.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                   QStringLiteral("/org/freedesktop/DBus"),
                                                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
}

PrivateBusTest::~PrivateBusTest() = default;

void PrivateBusTest::SetUp()
{
    bus_ = std::make_unique<PrivateBus>();
    SKIP_UNLESS_BUS_STARTED(*bus_);
}

} // namespace orvanta::testing
