/*
 * Draws an on/off switch and moves its thumb between the two ends. setValue() stores the new state
 * at once and runs one QVariantAnimation towards it; its value changes ask for repaints, and
 * paintEvent() uses position() both to place the thumb and to mix the track colour. position()
 * follows the animation only while it runs and otherwise answers from the stored state.
 */
#include "design/controls/ov_switch.h"

#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme_tokens.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace orvanta {

const OvSwitchMetrics& ovSwitchMetrics(OvSwitchSize size)
{
    static const OvSwitchMetrics m{{52, 30}, 10, {24, 24}, 7};
    static const OvSwitchMetrics s{{52, 27}, 9, {21, 21}, 6};
    static const OvSwitchMetrics xs{{40.8, 24.3}, 8.1, {18.9, 18.9}, 5.4};
    switch (size) {
    case OvSwitchSize::m: return m;
    case OvSwitchSize::s: return s;
    case OvSwitchSize::xs: return xs;
    }
    return xs;
}

OvSwitch::OvSwitch(bool value, OvSwitchSize size, QWidget* parent)
    : QWidget(parent), m_value(value), m_size(size), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1.0), QPointF(1, 1));
    m_animation->setEasingCurve(curve);
    m_animation->setStartValue(value ? 1.0 : 0.0);
    m_animation->setEndValue(value ? 1.0 : 0.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
}

void OvSwitch::setValue(bool value)
{
    if (m_value == value)
        return;
    // Read before m_value changes: at rest position() answers from m_value, so a later read would
    // already give the target. During a run it is the thumb's present place, so a reversal at 0.3
    // sets off from 0.3 without a jump.
    const double from = position();
    m_value = value;
    m_animation->stop();
    const int ms = int(motionDuration(this, std::chrono::milliseconds(200)).count());
    m_animation->setStartValue(ms > 0 ? from : (value ? 1.0 : 0.0));
    m_animation->setEndValue(value ? 1.0 : 0.0);
    // With a zero duration nothing starts, and position() gives the end value straight away.
    if (ms > 0) {
        m_animation->setDuration(ms);
        m_animation->start();
    }
    update();
}

void OvSwitch::setSwitchSize(OvSwitchSize size)
{
    m_size = size;
    setFixedSize(sizeHint());
    update();
}

void OvSwitch::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

double OvSwitch::position() const
{
    if (m_animation->state() == QAbstractAnimation::Running)
        return m_animation->currentValue().toDouble();
    return m_value ? 1.0 : 0.0;
}

QSize OvSwitch::sizeHint() const
{
    const OvSwitchMetrics& m = ovSwitchMetrics(m_size);
    // Rounded up so that a fractional track fits: xs, 40.8 by 24.3, gives a 41 by 25 widget.
    return {int(std::ceil(m.track.width())), int(std::ceil(m.track.height()))};
}

void OvSwitch::paintEvent(QPaintEvent*)
{
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const OvSwitchMetrics& m = ovSwitchMetrics(m_size);
    const double at = position();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const QRectF track(0, 0, m.track.width(), m.track.height());
    p.setPen(Qt::NoPen);
    p.setBrush(mix(t.switchTrackOff, t.switchTrackOn, at).toQColor());
    p.drawRoundedRect(track, m.trackRadius, m.trackRadius);
    // The thumb is inset 3 px from the track on every side.
    const double inset = 3;
    // This cuts down only xs: 24.3 - 6 leaves 18.3 for its 18.9 thumb, while m (24) and s (21) fit
    // exactly. The corner radius below shrinks in the same ratio.
    const double side = qMin(m.thumb.width(), track.height() - 2 * inset);
    // The travel is what insets and thumb leave over: 52 - 6 - 24 = 22 for m, so the left edge
    // moves from 3 to 25.
    const double left = track.left() + inset + (track.width() - 2 * inset - side) * at;
    const QRectF thumb(left, track.top() + (track.height() - side) / 2, side, side);
    p.setBrush(t.switchThumb.toQColor());
    p.drawRoundedRect(thumb, m.thumbRadius * side / m.thumb.width(), m.thumbRadius * side / m.thumb.width());
}

} // namespace orvanta
