/*
 * Keeps two facts, whether a status-notifier host is registered and whether an XEmbed tray exists,
 * and reports a change only when their combination changes. The D-Bus side asks the watcher
 * service again whenever that service or its hosts come or go. The X11 side looks once at
 * construction and then listens for tray announcements among the native events. Later updates from
 * both sides go through setState, which compares availability before and after.
 */
#include "host/linux/tray_availability.h"

#include "host/linux/x11_desktop.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace orvanta {

namespace {

const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

DesktopTrayAvailability::DesktopTrayAvailability(QDBusConnection sessionBus, QObject* parent)
    : TrayAvailability(parent), bus_(std::move(sessionBus))
{
    if (bus_.isConnected()) {
        const QString service = QString::fromLatin1(watcherService);
        serviceWatcher_ = std::make_unique<QDBusServiceWatcher>(
            service, bus_, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
        connect(serviceWatcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
                &DesktopTrayAvailability::checkStatusNotifierHost);
        connect(serviceWatcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this,
                &DesktopTrayAvailability::checkStatusNotifierHost);
        // These are matched by name at run time, so the slot must stay a declared slot; it takes
        // no arguments and asks for the current state instead.
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus_.connect(service, watcherPath, watcherInterface, QString::fromLatin1(signal), this,
                         SLOT(checkStatusNotifierHost()));
        // Asked after the subscriptions are in place, so a host that registers in between is not
        // missed. The answer comes through the event loop, so the constructor returns before it is
        // known.
        checkStatusNotifierHost();
    }
    if (x11::isX11()) {
        // Selecting the events before looking for an owner leaves no gap in which a starting tray
        // goes unnoticed.
        x11::watchForTrayManagers();
        QCoreApplication::instance()->installNativeEventFilter(this);
        xembedTray_ = x11::hasXEmbedTray();
    }
}

DesktopTrayAvailability::~DesktopTrayAvailability()
{
    // The application object may already be gone when this one is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void DesktopTrayAvailability::checkStatusNotifierHost()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService), watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(ask, 2000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // No watcher, or one without a host to show its items: no tray of this kind.
        const bool host = reply.isValid() && reply.value().variant().toBool();
        // Reads xembedTray_ when the answer arrives, so an XEmbed tray found during the call is
        // kept.
        setState(host, xembedTray_);
    });
}

bool DesktopTrayAvailability::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType == "xcb_generic_event_t" && x11::isTrayManagerAnnouncement(message))
        setState(statusNotifierHost_, true);
    // The event is only observed; returning true would keep it from Qt.
    return false;
}

void DesktopTrayAvailability::setState(bool statusNotifierHost, bool xembedTray)
{
    const bool before = available();
    statusNotifierHost_ = statusNotifierHost;
    xembedTray_ = xembedTray;
    // With a host already present, a new XEmbed tray moves the pair from (true, false) to (true,
    // true) and emits nothing.
    if (available() != before)
        emit changed();
}

} // namespace orvanta
