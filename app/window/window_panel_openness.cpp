/*
 * Moves two openness values between 0 and 1. apply passes the visibilities to animateTo, which
 * runs an animation or jumps; both ways end in setValue, which stores the value and signals it.
 */
#include "app/window/window_panel_openness.h"

#include <QPointF>
#include <QVariantAnimation>

namespace orvanta {

QEasingCurve WindowPanelOpenness::curve()
{
    QEasingCurve easing(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) and ends at its last point, (1, 1); halfway through the time
    // the value is about 0.517.
    easing.addCubicBezierSegment(QPointF(0.645, 0.045), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return easing;
}

WindowPanelOpenness::WindowPanelOpenness(bool open, QObject* parent)
    : QObject(parent), value_(open ? 1.0 : 0.0), animation_(new QVariantAnimation(this))
{
    animation_->setDuration(int(duration.count()));
    animation_->setEasingCurve(curve());
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setValue(value.toDouble()); });
}

bool WindowPanelOpenness::animating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void WindowPanelOpenness::animateTo(bool open, bool animationsDisabled)
{
    const double target = open ? 1.0 : 0.0;
    // The value can still equal the target while an animation is just leaving it; that animation
    // has to be stopped.
    if (value_ == target && !animating())
        return;
    animation_->stop();
    if (animationsDisabled) {
        setValue(target);
        return;
    }
    // Starts from the present value: a panel reversed at 0.4 takes the full duration from 0.4 to
    // 0.
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->start();
}

void WindowPanelOpenness::setValue(double value)
{
    if (value == value_)
        return;
    value_ = value;
    emit valueChanged(value);
}

WindowSidePanels::WindowSidePanels(const QvWindowLayout& layout, QObject* parent)
    : QObject(parent), layout_(layout), sidebar_(layout.sidebarVisible, this), inspector_(layout.inspectorVisible, this)
{
}

void WindowSidePanels::apply(const QvWindowLayout& layout, bool firstLayoutDone, bool animationsDisabled)
{
    if (layout.sidebarWidth != layout_.sidebarWidth)
        draggedSidebarWidth_.reset(); // the given width wins over a drag in progress
    // Must follow the width comparison, which needs the previous layout.
    layout_ = layout;
    sidebar_.animateTo(layout.sidebarVisible, animationsDisabled);
    inspector_.animateTo(firstLayoutDone && layout.inspectorVisible, animationsDisabled);
}

} // namespace orvanta
