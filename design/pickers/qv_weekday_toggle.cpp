/*
 * Draws a pill whose look is derived from the interaction state at paint time. paintEvent asks
 * pill for the target fill and border and passes them through the decoration animator, then layers
 * the pressed overlay, the label and the focus ring on top in that order.
 */
#include "design/pickers/qv_weekday_toggle.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvanta {

WeekdayToggle::WeekdayToggle(const QString& shortLabel, const QString& longName, bool selected,
                             std::function<void()> onPressed, QWidget* parent)
    : QvInteractive(parent), m_shortLabel(shortLabel), m_decoration(new QvDecorationAnimator(this))
{
    setSemanticLabel(longName);
    setExcludeChildSemantics(true);
    setSelected(selected);
    setOnPressed(std::move(onPressed));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const QvWeekdayToggleStyle& WeekdayToggle::style()
{
    static const QvWeekdayToggleStyle s;
    return s;
}

QvBoxDecoration WeekdayToggle::pill(const OvThemeTokens& t, QvInteractionStates states)
{
    const bool selected = states.testFlag(QvInteractionState::selected);
    QvBoxDecoration d;
    // Hover changes the fill only while unselected; a selected pill keeps its fill under the
    // pointer.
    if (selected)
        d.fill = selectedOverlayColor(t);
    else
        d.fill = states.testFlag(QvInteractionState::hovered) ? pressedOverlayColor(t) : hoverOverlayColor(t);
    if (selected)
        d.border = t.highContrast ? t.textPrimary : t.accent;
    else
        d.border = t.highContrast ? t.textPrimary : t.controlOutline;
    // In high contrast both states take textPrimary as border colour, so the border tells them
    // apart by width alone: 2 when selected, 1 otherwise.
    d.borderWidth = selected && t.highContrast ? 2 : 1;
    return d;
}

QSize WeekdayToggle::sizeHint() const
{
    const QFontMetricsF metrics(textStyle13Medium(this).font);
    // Never narrower than it is high, so a short label still gets a full pill: a label 3 wide
    // needs 3 + 2 * 12 = 27 and gets 28, one 10 wide gets 34.
    return QSize(qCeil(qMax(style().height, metrics.horizontalAdvance(m_shortLabel) + 2 * style().paddingHorizontal)),
                 qCeil(style().height));
}

void WeekdayToggle::paintEvent(QPaintEvent*)
{
    const QvWeekdayToggleStyle& s = style();
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    QPainter p(this);
    const QRectF box(rect());
    paintBoxDecoration(p, box, m_decoration->follow(pill(t, states)), s.radius);
    // Painted outside the animated decoration, so the press feedback does not depend on a running
    // transition.
    if (states.testFlag(QvInteractionState::pressed))
        paintBoxDecoration(p, box, {pressedOverlayColor(t), ovcolors::transparent, 0}, s.radius);
    const OvTextStyle text = textStyle13Medium(this);
    p.setFont(text.font);
    p.setPen(t.textPrimary.toQColor());
    p.drawText(box.adjusted(s.paddingHorizontal, 0, -s.paddingHorizontal, 0), Qt::AlignCenter | Qt::TextSingleLine,
               m_shortLabel);
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, t, s.radius);
}

} // namespace orvanta
