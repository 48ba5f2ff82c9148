#include "design/overlays/qv_route.h"

#include "design/overlays/qv_overlay_layer.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvanta::detail {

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
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [waiter, keep = shared_from_this()] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

} // namespace orvanta::detail
