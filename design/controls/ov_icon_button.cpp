/*
 * Draws a single icon on a rounded box and can surround the box with an unpainted margin that
 * belongs to the widget. All geometry comes from margin() and box(), so sizing, painting and the
 * release test agree. Colours are chosen on each paint from the theme and the interaction state
 * that the base class reports, and the fill is eased by the animator.
 */
#include "design/controls/ov_icon_button.h"

#include "design/theme/ov_haptics.h"
#include "design/theme/ov_theme_tokens.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvanta {

double ovButtonEdge(OvButtonSizeType size)
{
    switch (size) {
    case OvButtonSizeType::xxs: return 36;
    }
    return 36;
}

OvIconButtonColors ovIconButtonColors(const OvThemeTokens& t)
{
    // High contrast replaces fill and icon colour but keeps the theme's highlight.
    if (t.highContrast)
        return {OvColor::fromRgb24(0xE0E0E0), ovcolors::black, t.iconButtonHighlight};
    return {t.iconButtonBackground, t.iconButtonForeground, t.iconButtonHighlight};
}

OvIconButton::OvIconButton(OvIcons icon, const QString& label, std::function<void()> onPressed,
                           OvButtonSizeType size, bool enlargedHitArea, QWidget* parent)
    : QvInteractive(parent), m_icon(icon), m_label(label), m_size(size), m_enlarged(enlargedHitArea),
      m_decoration(new QvDecorationAnimator(this))
{
    setSemanticLabel(label);
    setOnPressed(std::move(onPressed));
    // Fixing the size once is enough, since neither the size type nor the margin flag changes
    // afterwards.
    setFixedSize(sizeHint());
}

const OvIconButtonStyle& OvIconButton::style()
{
    static const OvIconButtonStyle s;
    return s;
}

void OvIconButton::setIcon(OvIcons icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    update();
}

void OvIconButton::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    setSemanticLabel(label);
}

double OvIconButton::margin() const
{
    const double edge = ovButtonEdge(m_size);
    // With enlargement an edge of 36 is below 48 and gets 6 on each side, making the widget 48
    // wide; an edge of 48 or more would get none.
    return m_enlarged && edge < style().enlargeBelow ? style().hitMargin : 0;
}

QRectF OvIconButton::box() const
{
    const double edge = ovButtonEdge(m_size);
    return QRectF(margin(), margin(), edge, edge);
}

QSize OvIconButton::sizeHint() const
{
    const int edge = qCeil(ovButtonEdge(m_size) + 2 * margin());
    return {edge, edge};
}

void OvIconButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A press caught by the margin alone comes with the platform's tap feedback.
    if (event->button() == Qt::LeftButton && hasOnPressed() && rect().contains(event->position().toPoint()) &&
        !box().contains(event->position()))
        requestHapticFeedback(OvHapticFeedback::tap);
    QvInteractive::mouseReleaseEvent(event);
}

void OvIconButton::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const OvIconButtonColors colors = ovIconButtonColors(*tokens);
    const QvInteractionStates states = interactionState();
    OvColor overlay = ovcolors::transparent;
    // Pressed is tested first, so it wins while the pointer also hovers.
    if (states.testFlag(QvInteractionState::pressed))
        overlay = colors.highlight;
    else if (states.testFlag(QvInteractionState::hovered))
        overlay = hoverOverlayColor(*tokens);
    const QvBoxDecoration decoration =
        m_decoration->follow({blendOver(overlay, colors.background), ovcolors::transparent, 0});
    // The alpha is scaled rather than replaced, so an icon colour that is already translucent gets
    // fainter still.
    const OvColor icon =
        states.testFlag(QvInteractionState::disabled) ? withAlpha(colors.icon, colors.icon.a * 0.38) : colors.icon;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b = box();
    paintBoxDecoration(p, b, decoration, style().radius);
    paintControlIcon(p, this, m_icon, b, icon, style().iconSize);
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, b, *tokens, style().radius);
}

} // namespace orvanta
