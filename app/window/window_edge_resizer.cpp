/*
 * Filters application events to give one window resize borders. A pointer move without buttons
 * goes through edgesAt to setCursorFor, which picks the cursor; a left press uses the same edgesAt
 * and hands the drag to the windowing system. The override cursor is application-wide, so
 * overriding_ records whether this object has one to restore.
 */
#include "app/window/window_edge_resizer.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace orvanta {

WindowEdgeResizer::WindowEdgeResizer(QWidget* window) : window_(window)
{
    // Mouse events reach the native window before any child widget, whichever child is under the pointer.
    qApp->installEventFilter(this);
}

WindowEdgeResizer::~WindowEdgeResizer()
{
    // Once the application object is gone, there is no filter or cursor to undo.
    if (!QCoreApplication::instance())
        return;
    qApp->removeEventFilter(this);
    setCursorFor({});
}

Qt::Edges WindowEdgeResizer::edgesAt(QPointF position) const
{
    Qt::Edges edges;
    if (!window_ || window_->isMaximized() || window_->isFullScreen())
        return edges;
    // With a grip of 6 and a width of 800, x below 6 is left and x from 794 is right; a corner
    // collects two edges.
    if (position.x() < grip)
        edges |= Qt::LeftEdge;
    if (position.x() >= window_->width() - grip)
        edges |= Qt::RightEdge;
    if (position.y() < grip)
        edges |= Qt::TopEdge;
    if (position.y() >= window_->height() - grip)
        edges |= Qt::BottomEdge;
    return edges;
}

void WindowEdgeResizer::setCursorFor(Qt::Edges edges)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    const bool wanted = edges != Qt::Edges();
    // Override cursors form a stack, so one already set is changed, not pushed again, and a single
    // restore suffices.
    if (wanted && overriding_)
        QGuiApplication::changeOverrideCursor(shape);
    else if (wanted)
        QGuiApplication::setOverrideCursor(shape);
    else if (overriding_)
        QGuiApplication::restoreOverrideCursor();
    overriding_ = wanted;
}

bool WindowEdgeResizer::eventFilter(QObject* watched, QEvent* event)
{
    if (!window_ || watched != window_->windowHandle())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() == Qt::NoButton)
            setCursorFor(edgesAt(mouse->position()));
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = edgesAt(mouse->position());
        // The press is swallowed only when the system accepts the resize; otherwise it goes on to
        // the widgets.
        if (mouse->button() == Qt::LeftButton && edges && window_->windowHandle()->startSystemResize(edges))
            return true;
        break;
    }
    case QEvent::Leave:
        setCursorFor({});
        break;
    default:
        break;
    }
    return false;
}

} // namespace orvanta
