#include "design/window/qv_resize_handle.h"

#include "l10n/quorvel_localizations.h"

#include <QAccessible>
#include <QMouseEvent>

namespace orvanta {

QvResizeHandle::QvResizeHandle(std::function<void()> onDragStart, std::function<void(double)> onDragUpdate,
                               std::function<void()> onDragEnd, QWidget* parent)
    : QWidget(parent), m_onDragStart(std::move(onDragStart)), m_onDragUpdate(std::move(onDragUpdate)),
      m_onDragEnd(std::move(onDragEnd))
{
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_NoMousePropagation);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    retext();
}

void QvResizeHandle::retext()
{
    setAccessibleName(QuorvelLocalizations::ofOrEnglish(this)->resizePanel());
}

bool QvResizeHandle::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        retext();
    else if (e->type() == QEvent::UngrabMouse)
        end(); // the drag was taken away (a window change, a popup): it ends here
    return QWidget::event(e);
}

void QvResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_lastX = event->globalPosition().x();
}

void QvResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_lastX || !(event->buttons() & Qt::LeftButton))
        return;
    const double x = event->globalPosition().x();
    if (x == *m_lastX)
        return;
    if (!m_dragging) {
        m_dragging = true;
        if (m_onDragStart)
            m_onDragStart();
    }
    // Each update carries the distance since the previous one, counted from the press, so the
    // updates of a drag add up to the whole movement.
    const double delta = x - *m_lastX;
    m_lastX = x;
    if (m_onDragUpdate)
        m_onDragUpdate(delta);
}

void QvResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        end();
}

void QvResizeHandle::hideEvent(QHideEvent* event)
{
    end();
    QWidget::hideEvent(event);
}

void QvResizeHandle::end()
{
    m_lastX.reset();
    if (!m_dragging)
        return;
    m_dragging = false;
    if (m_onDragEnd)
        m_onDragEnd();
}

} // namespace orvanta
