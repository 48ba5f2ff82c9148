#pragma once
// A private D-Bus daemon started by the test, and fake desktop services on it: the portal's
// settings, timedated and logind answer and signal from a connection of their own.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QString>
#include <memory>

namespace orvanta::testing {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    bool started() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // A new connection to the bus under `name`.
    QDBusConnection connect(const QString& name) const;
    // A round trip on `connection`, so the daemon has seen everything it sent before.
    static void sync(QDBusConnection& connection);

private:
    QProcess daemon_;
    QString address_;
};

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

} // namespace orvanta::testing
