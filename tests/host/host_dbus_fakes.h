#pragma once
// Fake desktop services for the private bus of tests/support/private_bus.h: the portal's settings
// and inhibitions, and logind's inhibitor locks, answer from a connection of their own.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace orvanta::testing {

class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // "group/key" -> value; a missing entry answers the portal's not-found error.
    QMap<QString, QVariant> values;
    // Older portals wrap the value in one more variant.
    bool doubleWrapped = true;

public slots:
    QDBusVariant Read(const QString& group, const QString& key);
};

// A status-notifier watcher as a panel runs it: whether a host shows the items.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    bool host = false;
    bool hostRegistered() const { return host; }

signals:
    void StatusNotifierHostRegistered();
};

// logind's manager as far as inhibitor locks go. Each lock handed out is the writing end of a
// pipe whose reading end the fake keeps: the lock is held while some process holds that end.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    struct Request {
        QString what;
        QString who;
        QString why;
        QString mode;
        int readingEnd = -1;
    };
    ~FakeLoginManager() override;

    std::vector<Request> requests;
    // Whether the descriptor of request `index` is still open somewhere.
    bool held(std::size_t index) const;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);
};

// One inhibition of the portal: closed through its request object.
class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    bool closed = false;

public slots:
    void Close() { closed = true; }
};

// The portal's inhibitions, each with a request object registered on the fake's connection.
class FakePortalInhibit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    explicit FakePortalInhibit(QDBusConnection connection) : connection_(std::move(connection)) {}

    struct Request {
        QString window;
        uint flags = 0;
        QVariantMap options;
        QString handle;
        std::unique_ptr<FakePortalRequest> object;
    };
    std::vector<Request> requests;

public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options);

private:
    QDBusConnection connection_;
};

} // namespace orvanta::testing
