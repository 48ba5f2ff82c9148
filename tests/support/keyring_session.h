#pragma once
// A real Secret Service for a test program: gnome-keyring-daemon on a private session bus with an
// unlocked login keyring, started once for the whole program (the keyring library keeps its first
// session-bus connection for the life of the process). Where the daemon cannot start, `failure`
// says why and the tests skip themselves (ctest shows the program as skipped).
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QTemporaryFile>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

namespace orvanta::testing {

class KeyringSession {
public:
    // Starts the bus and, unless `withSecretService` is false, the keyring daemon on it; from then
    // on the process's session bus is the private one. Without the Secret Service the bus is one
    // on which no keyring can be started on demand either, as on a desktop without any.
    explicit KeyringSession(bool withSecretService = true)
    {
        if (!withSecretService) {
            config_.setFileTemplate(QDir::tempPath() + QStringLiteral("/orvanta-bus-XXXXXX.conf"));
            if (!config_.open()) {
                failure_ = QStringLiteral("no bus configuration could be written");
                return;
            }
            config_.write(QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                              .arg(QDir::tempPath())
                              .toUtf8());
            config_.flush();
        }
        bus_ = std::make_unique<PrivateBus>(withSecretService ? QString() : config_.fileName());
        if (!bus_->started()) {
            failure_ = bus_->failure();
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
        if (!withSecretService)
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
            failure_ = QStringLiteral("gnome-keyring-daemon is not installed");
            return;
        }
        daemon_.setProgram(QStringLiteral("gnome-keyring-daemon"));
        daemon_.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                              QStringLiteral("--components=secrets")});
        daemon_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        daemon_.start();
        if (!daemon_.waitForStarted(5000)) {
            failure_ = QStringLiteral("gnome-keyring-daemon did not start: ") + daemon_.errorString();
            return;
        }
        // The login keyring's password, then the end of input: the keyring is created unlocked.
        daemon_.write("orvanta-test");
        daemon_.closeWriteChannel();
        QDBusConnection probe = bus_->connect(QStringLiteral("keyring-probe"));
        const bool registered = waitUntil(
            [&] { return probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
            10000);
        if (!registered)
            failure_ = QStringLiteral("the Secret Service did not appear: ") + QString::fromUtf8(daemon_.readAll());
    }

    ~KeyringSession()
    {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(3000)) {
                daemon_.kill();
                daemon_.waitForFinished(3000);
            }
        }
    }

    bool ready() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }
    PrivateBus& bus() { return *bus_; }

private:
    QTemporaryFile config_;
    std::unique_ptr<PrivateBus> bus_;
    QProcess daemon_;
    QString failure_;
};

} // namespace orvanta::testing
