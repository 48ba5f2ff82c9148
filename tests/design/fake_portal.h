/*
 * Serves one setting over D-Bus. Both read methods answer from the shared `scheme` value, and
 * `announce` stores a new value before broadcasting it, so a read made in response to the signal
 * agrees with it. `calls` rises on each read, refused or not. The constructor only keeps the
 * connection, so the object still has to be registered on the bus before it can answer.
 */
#pragma once
// A desktop portal on a private session bus: answers the appearance colour scheme and can
// announce changes. `legacy` portals only know Read, which wraps the value twice.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

namespace orvanta::testing {

// sendErrorReply comes from QDBusContext and works only while a slot is handling an incoming D-Bus
// call, so the refusals need a real bus call.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(QDBusConnection bus, bool legacy = false) : m_bus(bus), m_legacy(legacy) {}

    QVariant scheme = QVariant::fromValue(uint(0));
    int calls = 0;

    void announce(const QVariant& value)
    {
        scheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The QDBusVariant wrapper makes the last argument travel as a D-Bus variant instead of a
        // bare uint.
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key)
    {
        ++calls;
        if (m_legacy) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            // Once sendErrorReply has run, Qt sends no normal reply, so this empty value never
            // reaches the caller.
            return {};
        }
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(scheme);
    }

    QDBusVariant Read(const QString& group, const QString& key)
    {
        ++calls;
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }

private:
    QDBusConnection m_bus;
    bool m_legacy;
};

} // namespace orvanta::testing
