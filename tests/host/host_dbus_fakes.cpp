#include "tests/host/host_dbus_fakes.h"

#include <QDBusMessage>

namespace orvanta::testing {

QDBusVariant FakePortalSettings::Read(const QString& group, const QString& key)
{
    const auto it = values.constFind(group + QLatin1Char('/') + key);
    if (it == values.constEnd()) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
        return {};
    }
    if (doubleWrapped)
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*it)));
    return QDBusVariant(*it);
}

} // namespace orvanta::testing
