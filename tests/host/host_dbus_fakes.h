#pragma once
// Fake desktop services for the private bus of tests/support/private_bus.h: the portal's settings
// answer from a connection of their own.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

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

} // namespace orvanta::testing
