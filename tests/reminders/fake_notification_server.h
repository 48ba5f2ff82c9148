#pragma once
// A desktop notification server on a private session bus, standing in for the desktop's: it
// records every call with its arguments, answers with ids of its own (from 100 on, so they
// never equal the app's ids), and emits the server's signals when the test says so.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace orvanta::testing {

struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    static inline const QString kName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    explicit FakeNotificationServer(QDBusConnection bus) : bus_(bus) {}

    // Takes the server's name on the bus; false when it could not.
    bool registerOnBus()
    {
        return bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
            && bus_.registerService(kName);
    }

    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    // Notify answers this D-Bus error instead of an id when not empty.
    QString notifyError;
    QList<NotifyCall> notifies;
    QList<uint> closes;
    QStringList calls; // method names in order

    void invokeAction(uint id, const QString& action) { emitSignal(bus_, QStringLiteral("ActionInvoked"), {id, action}); }
    void closed(uint id, uint reason) { emitSignal(bus_, QStringLiteral("NotificationClosed"), {id, reason}); }
    void activationToken(uint id, const QString& token)
    {
        emitSignal(bus_, QStringLiteral("ActivationToken"), {id, token});
    }

    // The same signal sent from another connection (a program that is not the server).
    static void emitSignal(QDBusConnection& from, const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kName, name);
        signal.setArguments(arguments);
        from.send(signal);
    }

public slots:
    QStringList GetCapabilities()
    {
        calls << QStringLiteral("GetCapabilities");
        return capabilities;
    }

    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        calls << QStringLiteral("Notify");
        if (!notifyError.isEmpty()) {
            sendErrorReply(notifyError, QStringLiteral("refused"));
            return 0;
        }
        notifies << NotifyCall{appName, replacesId, icon, summary, body, actions, hints, timeout};
        return replacesId != 0 ? replacesId : nextId_++;
    }

    void CloseNotification(uint id)
    {
        calls << QStringLiteral("CloseNotification");
        closes << id;
        closed(id, 3);
    }

    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("orvanta-tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    QDBusConnection bus_;
    uint nextId_ = 100;
};

} // namespace orvanta::testing
