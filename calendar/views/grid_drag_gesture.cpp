#include "calendar/views/grid_drag_gesture.h"

#include "design/interaction/qv_interactive.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace orvanta {

GridDragGesture::GridDragGesture(QWidget* area, Callbacks callbacks)
    : QObject(area), area_(area), callbacks_(std::move(callbacks))
{
    // The pressed element (a block, a column) keeps the pointer's events for the whole gesture,
    // so the recogniser sits before every receiver and picks the ones inside its area.
    qApp->installEventFilter(this);
}

GridDragGesture::~GridDragGesture()
{
    qApp->removeEventFilter(this);
    if (active_) {
        const auto onCancel = callbacks_.onCancel;
        reset();
        if (onCancel)
            onCancel();
    }
}

void GridDragGesture::cancel()
{
    if (!active_)
        return;
    const auto onCancel = callbacks_.onCancel;
    const QPointer<QWidget> pressed = pressed_;
    reset();
    // The release of this press still belongs to the cancelled drag.
    swallowUntilRelease_ = pressed;
    if (onCancel)
        onCancel();
}

int GridDragGesture::panSlop()
{
    return 4;
}

bool GridDragGesture::inArea(QObject* watched) const
{
    if (!area_ || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget == area_ || area_->isAncestorOf(widget);
}

void GridDragGesture::reset()
{
    disconnect(pressedGone_);
    active_ = false;
    lastPosition_.reset();
    press_.reset();
    pressed_.clear();
    ++generation_;
}

bool GridDragGesture::handleKey(QEvent* event)
{
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        if (event->type() == QEvent::ShortcutOverride) {
            // The drag wants this Escape: no window shortcut takes it first.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            cancel(); // the release that follows belongs to the cancelled drag too
            return true;
        }
        return false;
    }
    if (key->key() == Qt::Key_Shift && event->type() != QEvent::ShortcutOverride && lastPosition_) {
        const bool down = event->type() == QEvent::KeyPress;
        const QPoint position = *lastPosition_;
        const int generation = generation_;
        // After this turn, so the update reads the new modifier state; others still see the key.
        QTimer::singleShot(0, this, [this, generation, position, down] {
            if (active_ && generation == generation_ && callbacks_.onUpdate)
                callbacks_.onUpdate(position, down);
        });
    }
    return false;
}

bool GridDragGesture::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return active_ && handleKey(event);
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        swallowUntilRelease_.clear();
        if (active_ || !inArea(watched))
            return false;
        // A press an element ignored reaches its parents too; the first receiver keeps the pointer.
        if (press_ && pressTimestamp_ == mouse->timestamp() && pressed_
            && static_cast<QWidget*>(watched)->isAncestorOf(pressed_))
            return false;
        pressTimestamp_ = mouse->timestamp();
        if (mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton
            && !(mouse->modifiers() & Qt::ControlModifier)) {
            press_ = mouse->globalPosition().toPoint();
            pressed_ = static_cast<QWidget*>(watched);
        } else {
            press_.reset();
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (swallowUntilRelease_ && watched == swallowUntilRelease_.data())
            return true;
        if (!press_ || watched != pressed_.data())
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint position = mouse->globalPosition().toPoint();
        const bool shift = mouse->modifiers() & Qt::ShiftModifier;
        if (!active_) {
            if (!(mouse->buttons() & Qt::LeftButton)) {
                press_.reset();
                return false;
            }
            if ((position - *press_).manhattanLength() < panSlop())
                return false;
            active_ = callbacks_.onStart && callbacks_.onStart(*press_);
            if (!active_) {
                press_.reset(); // this press is not a drag; the element keeps it
                return false;
            }
            // The press became a drag: the pressed control must not act on its release.
            if (auto* control = qobject_cast<QvInteractive*>(pressed_.data()))
                control->cancelPress();
            // A reload that replaces the pressed element mid-drag takes the pointer's events with
            // it: the drag ends without a change rather than waiting for a release that never comes.
            pressedGone_ = connect(pressed_.data(), &QObject::destroyed, this, [this] {
                if (!active_)
                    return;
                reset();
                if (callbacks_.onCancel)
                    callbacks_.onCancel();
            });
        }
        lastPosition_ = position;
        if (callbacks_.onUpdate)
            callbacks_.onUpdate(position, shift);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (swallowUntilRelease_ && watched == swallowUntilRelease_.data()) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                swallowUntilRelease_.clear();
            return true;
        }
        if (watched != pressed_.data())
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return active_;
        if (!active_) {
            press_.reset();
            return false;
        }
        reset();
        if (callbacks_.onEnd)
            callbacks_.onEnd();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return active_ && watched == pressed_.data();
    default:
        return false;
    }
}

} // namespace orvanta
