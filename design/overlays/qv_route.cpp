#include "design/overlays/qv_route.h"

#include "design/overlays/qv_overlay_layer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace orvanta::detail {

namespace {

// What the resumes of completed routes are posted to: they can be delivered on their own
// (deliverRouteCompletions) when the program quits and no turn of the event loop is left.
QObject* routeResumer()
{
    static QPointer<QObject> resumer;
    if (!resumer && QCoreApplication::instance()) {
        resumer = new QObject(QCoreApplication::instance());
        resumer->setObjectName(QStringLiteral("qv-route-resumer"));
    }
    return resumer.data();
}

} // namespace

void deliverRouteCompletions()
{
    if (QObject* resumer = routeResumer())
        QCoreApplication::sendPostedEvents(resumer, QEvent::MetaCall);
}

QvRouteCore::~QvRouteCore() = default;

QvOverlayEntry* QvRouteCore::entry() const
{
    return m_entry.data();
}

void QvRouteCore::attach(QvOverlayEntry* entry)
{
    m_entry = entry;
    entry->addCloseHook([weak = std::weak_ptr<QvRouteCore>(shared_from_this())] {
        if (auto core = weak.lock())
            core->finish();
    });
}

void QvRouteCore::closeEntry()
{
    if (m_entry && !m_entry->isClosing())
        m_entry->pop();
}

void QvRouteCore::finish()
{
    if (m_completed)
        return;
    m_completed = true;
    const auto waiters = std::move(m_waiters);
    m_waiters.clear();
    // The waiter resumes on its own turn of the event loop, after the code that closed the route
    // (a button's click, a window's destruction) has returned. The state stays alive until then.
    for (const auto waiter : waiters) {
        if (QObject* resumer = routeResumer())
            QMetaObject::invokeMethod(resumer, [waiter, keep = shared_from_this()] { waiter.resume(); },
                                      Qt::QueuedConnection);
    }
}

} // namespace orvanta::detail
