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

} // namespace orvanta::testing
