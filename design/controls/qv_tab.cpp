/*
 * Paints a tab from its interaction states: surface turns them into a target fill and underline,
 * the animator's follow returns the decoration to draw, and paintEvent adds the label and the
 * focus ring. A press runs the handler; the selected state comes in through setSelected.
 */
#include "design/controls/qv_tab.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orvanta {

QvTab::QvTab(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent)
    : QvInteractive(parent), m_label(label), m_decoration(new QvDecorationAnimator(this))
{
    setSelected(selected);
    setOnPressed(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const QvTabStyle& QvTab::style()
{
    static const QvTabStyle s;
    return s;
}

void QvTab::setLabel(const QString& label)
{
    m_label = label;
    updateGeometry();
    update();
}

QvBoxDecoration QvTab::surface(const OvThemeTokens& t, QvInteractionStates states)
{
    QvBoxDecoration d;
    d.fill = states.testFlag(QvInteractionState::hovered) ? hoverOverlayColor(t) : ovcolors::transparent;
    d.border = states.testFlag(QvInteractionState::selected) ? (t.highContrast ? t.textPrimary : t.accent)
                                                              : ovcolors::transparent;
    // Set for unselected tabs too, where the colour is transparent, so selecting a tab changes the
    // colour and not the thickness.
    d.borderWidth = style().underline;
    return d;
}

QSize QvTab::sizeHint() const
{
    // Wide enough for the semibold label, so selecting a tab never moves its neighbours.
    const QFontMetricsF metrics(textStyle14Semibold(this).font);
    // A semibold label 50.3 px wide gives 50.3 + 2 * 10 = 70.3, rounded up to 71 so that a lost
    // fraction can't elide it.
    return QSize(qCeil(metrics.horizontalAdvance(m_label) + 2 * style().paddingHorizontal), qCeil(style().height));
}

void QvTab::paintEvent(QPaintEvent*)
{
    const QvTabStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    const QvBoxDecoration d = m_decoration->follow(surface(*tokens, states));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // Rounded top corners, square bottom ones.
    QPainterPath shape;
    // Clockwise from the bottom left, with each top corner of the box as the control point of its
    // curve.
    shape.moveTo(box.bottomLeft());
    shape.lineTo(box.left(), box.top() + s.radius);
    shape.quadTo(box.topLeft(), QPointF(box.left() + s.radius, box.top()));
    shape.lineTo(box.right() - s.radius, box.top());
    shape.quadTo(box.topRight(), QPointF(box.right(), box.top() + s.radius));
    shape.lineTo(box.bottomRight());
    shape.closeSubpath();
    p.fillPath(shape, d.fill.toQColor());
    // Painted over the fill inside the box: at a height of 32 it covers 30 to 32. The square
    // bottom corners let it run the full width.
    p.fillRect(QRectF(box.left(), box.bottom() - d.borderWidth, box.width(), d.borderWidth), d.border.toQColor());

    const bool selected = states.testFlag(QvInteractionState::selected);
    const OvTextStyle text = selected ? textStyle14Semibold(this) : textStyle14(this);
    p.setFont(text.font);
    p.setPen((selected ? tokens->textPrimary : tokens->textSecondary).toQColor());
    const QRectF label = box.adjusted(s.paddingHorizontal, 0, -s.paddingHorizontal, 0);
    // Text is cut with an ellipsis only when the tab is narrower than its size hint.
    p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetricsF(text.font).elidedText(m_label, Qt::ElideRight, label.width()));
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, *tokens, s.radius);
}

} // namespace orvanta
