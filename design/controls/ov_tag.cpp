/*
 * Draws a pill-shaped tag as two complete layers, idle and active, and reveals the active one
 * through a moving clip. setActive() stores the state and passes it to the sweep animation, which
 * calls back recomputeDirection() for the side; paintEvent() then combines progress() with that
 * side. The code here does not change the state on a press but hands the press to onTap, so the
 * owner calls setActive() to change the look.
 */
#include "design/controls/ov_tag.h"

#include "design/theme/ov_motion.h"
#include "design/controls/ov_painters.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orvanta {

OvTag::OvTag(const QString& label, double height, bool active, OvTagSweep sweep, std::function<void()> onTap,
             QWidget* parent)
    : QvInteractive(parent), m_label(label), m_height(height), m_active(active), m_sweep(sweep),
      m_animation(new OvSweepAnimation(this, active))
{
    setIsButton(false);
    setSemanticLabel(label);
    setOnPressed(std::move(onTap));
    // Called directly once, because the callback is installed only on the next line.
    recomputeDirection();
    m_animation->onDirectionRecompute = [this] { recomputeDirection(); };
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const OvTagStyle& OvTag::style()
{
    static const OvTagStyle s;
    return s;
}

void OvTag::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    setSemanticLabel(label);
    updateGeometry();
    update();
}

void OvTag::setTagHeight(double height)
{
    m_height = height;
    updateGeometry();
    update();
}

void OvTag::recomputeDirection()
{
    // Activating comes from the sweep's side; deactivating lets the idle look follow from it.
    const bool toRight = m_sweep == OvTagSweep::toRight;
    // For toRight the active layer holds the start edge while it grows and the end edge while it
    // shrinks, so its boundary moves the same way both times; toLeft swaps the two.
    m_fromStart = m_active ? toRight : !toRight;
}

void OvTag::setActive(bool active)
{
    if (m_active == active)
        return;
    // Stored before the animation is told, because the direction callback reads m_active.
    m_active = active;
    // The animation asks for the direction only when it starts from rest; a sweep in flight
    // turns back on its own side.
    m_animation->setActive(active);
    // The active label has weight 600 instead of 400, so the width hint depends on the state.
    updateGeometry();
    update();
    QAccessible::State changed;
    // Marks which state changed, not its new value; addAccessibleState() reports the value.
    changed.checked = true;
    QAccessibleStateChangeEvent e(this, changed);
    QAccessible::updateAccessibility(&e);
}

// Easing is applied on each call, on top of the animation's own value. The curve is symmetrical,
// so halfway stays halfway.
double OvTag::progress() const
{
    static const QEasingCurve curve = ovmotion::cubicCurve(0.83, 0.0, 0.17, 1.0);
    return curve.valueForProgress(m_animation->value());
}

bool OvTag::isSweeping() const
{
    return m_animation->isRunning();
}

void OvTag::addAccessibleState(QAccessible::State& state) const
{
    state.checkable = true;
    state.checked = m_active;
}

QSize OvTag::sizeHint() const
{
    const OvTagStyle& s = style();
    const OvTextStyle text = textStyle(this, 12, std::nullopt, m_active ? 600 : 400);
    // A label 40.3 px wide gives 40.3 + 2 * 16 = 72.3, rounded up to 73.
    const double width = QFontMetricsF(text.font).horizontalAdvance(m_label) + 2 * s.paddingHorizontal;
    return QSize(qCeil(width), qCeil(m_height));
}

void OvTag::paintEvent(QPaintEvent*)
{
    const OvTagStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const OvThemeTokens& t = *tokens;
    const QRectF box(rect());
    const double p = progress();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, s.radius, s.radius);
    painter.setClipPath(shape);

    const OvTextStyle text = textStyle(this, 12, std::nullopt, m_active ? 600 : 400);
    const QFontMetricsF metrics(text.font);
    const QRectF labelBox = box.adjusted(s.paddingHorizontal, s.paddingVertical, -s.paddingHorizontal, -s.paddingVertical);
    // The extra pixel keeps small rounding differences from eliding a label that just fits.
    const QString label = metrics.elidedText(m_label, Qt::ElideRight, labelBox.width() + 1);
    // Both layers put the same label in the same place, so where the clip cuts through a letter
    // only the colour changes.
    auto layer = [&](const OvColor& fill, const OvColor& ink) {
        painter.fillRect(box, fill.toQColor());
        painter.setFont(text.font);
        painter.setPen(ink.toQColor());
        painter.drawText(labelBox, Qt::AlignCenter | Qt::TextSingleLine, label);
    };
    if (p < 1)
        layer(t.tagBackground, t.tagText);
    if (p != 0) {
        // Mirrored in a right-to-left context: the start edge is on the right.
        const bool fromLeft = layoutDirection() == Qt::RightToLeft ? !m_fromStart : m_fromStart;
        // setClipPath() replaces the previous clip, so the pill shape has to be intersected in
        // again to keep the rounded corners.
        painter.setClipPath(shape.intersected(tagSweepClip(box.size(), p, fromLeft, s.radius)));
        layer(t.tagActiveBackground, t.tagActiveText);
        // Back to the whole pill, or the tints below would cover only the swept part.
        painter.setClipPath(shape);
    }
    // Hover and press tint the whole pill.
    const QvInteractionStates states = interactionState();
    if (states.testFlag(QvInteractionState::pressed))
        painter.fillRect(box, pressedOverlayColor(t).toQColor());
    else if (states.testFlag(QvInteractionState::hovered))
        painter.fillRect(box, hoverOverlayColor(t).toQColor());
    // The focus ring is drawn without the clip, which would cut off whatever reaches past the
    // pill's outline.
    painter.setClipping(false);
    if (states.testFlag(QvInteractionState::focused)) {
        // The chosen tag is filled with the ring's own colour on some themes.
        const bool chosenLook = p >= 0.5;
        paintFocusRingOver(painter, box, t, s.radius, chosenLook ? t.tagActiveBackground : t.tagBackground,
                           chosenLook ? t.tagActiveText : t.tagText);
    }
}

} // namespace orvanta
