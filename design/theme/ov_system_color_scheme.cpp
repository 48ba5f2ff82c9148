/*
 * Asks the desktop portal over D-Bus for its colour scheme and turns each answer into a
 * dark-or-light flag. start() subscribes to changes and sends the first question without blocking.
 * The reply handler and the change slot both go through parsePortalColorScheme() and setValue(),
 * so both sources share the same parsing and change detection.
 */
#include "design/theme/ov_system_color_scheme.h"

#include "design/theme/ov_log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace orvanta {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
const QString kReadOne = QStringLiteral("ReadOne");
const QString kRead = QStringLiteral("Read");

} // namespace

std::optional<bool> parsePortalColorScheme(const QVariant& value)
{
    QVariant v = value;
    // Four layers at most are unwrapped; a value nested deeper is still a QDBusVariant here and
    // fails the type check below.
    for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // toUInt() also converts strings, so a text "1" would pass with ok set; the type check turns
    // it away.
    if (!ok || (v.metaType().id() != QMetaType::UInt && v.metaType().id() != QMetaType::Int))
        return std::nullopt;
    switch (scheme) {
    case 1:
        return true;
    case 0:
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

OvSystemColorScheme::OvSystemColorScheme(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

void OvSystemColorScheme::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_bus.isConnected()) {
        qCInfo(lcDesign) << "Portal de aparência indisponível; tema claro";
        m_ready = true;
        // Emitted from inside start() here, so listeners must be connected before start() is
        // called.
        emit ready();
        return;
    }
    // The slot's argument types must be known by name before Qt D-Bus can match the signal to it;
    // nothing else may have used QDBusVariant yet this early in the process.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before asking, so a change made while the question is under way still arrives.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    ask(kReadOne);
}

void OvSystemColorScheme::ask(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kGroup << kKey;
    // No answer within 2000 ms counts as an error, so ready() still comes. As a child of this
    // object, the watcher dies with it.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            // Portals older than version 2 only have Read.
            if (method == kReadOne && reply.error().type() == QDBusError::UnknownMethod) {
                // Returns without ready(): the second question reports it. That one carries kRead,
                // so it cannot come back to this branch.
                ask(kRead);
                return;
            }
            qCInfo(lcDesign).noquote() << "Portal de aparência indisponível; tema claro:" << reply.error().name();
            setValue(std::nullopt);
        } else {
            setValue(parsePortalColorScheme(QVariant::fromValue(reply.value())));
        }
        // Set after setValue(), so a dark first answer emits changed() before ready().
        m_ready = true;
        emit ready();
    });
}

void OvSystemColorScheme::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != kGroup || key != kKey)
        return;
    setValue(parsePortalColorScheme(QVariant::fromValue(value)));
}

// An unusable value counts as light but clears m_known. Going from 2 to no value therefore updates
// isKnown() without emitting changed(), which follows the flag alone.
void OvSystemColorScheme::setValue(std::optional<bool> dark)
{
    m_known = dark.has_value();
    const bool prefersDark = dark.value_or(false);
    if (prefersDark == m_prefersDark)
        return;
    m_prefersDark = prefersDark;
    emit changed(m_prefersDark);
}

} // namespace orvanta
