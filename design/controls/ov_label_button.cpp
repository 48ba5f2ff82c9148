/*
 * Draws a wrapping text label, with an optional icon before it, on a rounded fill. Height depends
 * on width: sizeHint(), minimumSizeHint() and the layout all go through heightForWidth().
 * Measuring and painting share labelFont(), padding() and labelWidthFor(), and must go on doing
 * so, or the text would wrap differently from the height reserved for it. Colours come from the
 * theme and the interaction state on each paint.
 */
#include "design/controls/ov_label_button.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace orvanta {

OvLabelButtonLook ovLabelButtonLook(const OvThemeTokens& t, bool primary)
{
    // High contrast is tested first, so there a primary button differs from others only in its
    // weight.
    if (t.highContrast)
        return {ovcolors::black, ovcolors::white, primary ? 600 : 400};
    if (primary)
        return {t.accent, t.onAccent, 600};
    return {t.controlBackground, t.textPrimary, 400};
}

OvLabelButton::OvLabelButton(const QString& label, std::function<void()> onPressed, bool primary,
                             std::optional<OvIcons> icon, QWidget* parent)
    : QvInteractive(parent), m_label(label), m_primary(primary), m_icon(icon),
      m_decoration(new QvDecorationAnimator(this))
{
    setOnPressed(std::move(onPressed));
    QSizePolicy policy(icon ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

const OvLabelButtonStyle& OvLabelButton::style()
{
    static const OvLabelButtonStyle s;
    return s;
}

void OvLabelButton::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    // The size hints depend on the text, so the layout has to ask for them again.
    updateGeometry();
    update();
    // Without this event a screen reader could keep the former name.
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

QFont OvLabelButton::labelFont() const
{
    const OvLabelButtonLook look = ovLabelButtonLook(*OvThemeTokens::of(this), m_primary);
    return textStyle(this, style().fontSize, look.foreground, look.weight).font;
}

double OvLabelButton::padding() const
{
    return m_icon ? style().iconPadding : style().padding;
}

double OvLabelButton::labelWidthFor(double width) const
{
    const OvLabelButtonStyle& s = style();
    // A width of 200 leaves 132 for the label with an icon (200 - 32 - 36) and 167 without. The
    // floor of 1 keeps the text box valid when the button is narrower than its padding.
    return qMax(1.0, width - 2 * padding() - (m_icon ? s.iconSize + s.iconGap : 0));
}

QSize OvLabelButton::sizeHint() const
{
    const OvLabelButtonStyle& s = style();
    const QFontMetricsF metrics(labelFont());
    const double content = metrics.horizontalAdvance(m_label) + (m_icon ? s.iconSize + s.iconGap : 0);
    // A label advance of 80 gives 113 without an icon and 148 with one. Rounding up keeps the
    // label from wrapping for want of a fraction of a pixel.
    const int width = qCeil(content + 2 * padding());
    return QSize(width, heightForWidth(width));
}

QSize OvLabelButton::minimumSizeHint() const
{
    // Reserves 24 for the label itself, which makes the minimum 57 wide without an icon and 92
    // with one.
    const int width = qCeil(2 * padding() + (m_icon ? style().iconSize + style().iconGap : 0) + 24);
    return QSize(width, heightForWidth(width));
}

int OvLabelButton::heightForWidth(int width) const
{
    const QFontMetricsF metrics(labelFont());
    // The height of 1e6 is in effect unlimited, so only the width forces line breaks.
    const QRectF text = metrics.boundingRect(QRectF(0, 0, labelWidthFor(width), 1e6),
                                             Qt::AlignLeft | Qt::TextWordWrap, m_label);
    // The icon sets a lower bound: text 19 high beside an icon still gives 24 + 32 = 56.
    const double content = qMax(text.height(), m_icon ? style().iconSize : 0.0);
    return qCeil(content + 2 * padding());
}

void OvLabelButton::paintEvent(QPaintEvent*)
{
    const OvLabelButtonStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const OvLabelButtonLook look = ovLabelButtonLook(*tokens, m_primary);
    const QvInteractionStates states = interactionState();
    OvColor overlay = ovcolors::transparent;
    // Filled buttons tint with their own ink, as a theme overlay is meant for the ordinary control
    // colour.
    const bool filled = tokens->highContrast || m_primary;
    if (states.testFlag(QvInteractionState::pressed))
        overlay = filled ? withAlpha(look.foreground, 0.16) : pressedOverlayColor(*tokens);
    else if (states.testFlag(QvInteractionState::hovered))
        overlay = filled ? withAlpha(look.foreground, 0.08) : hoverOverlayColor(*tokens);
    const QvBoxDecoration decoration = m_decoration->follow({blendOver(overlay, look.background), {}, 0});
    OvColor ink = look.foreground;
    // Icon and label share this ink, so both fade together; the fill stays as it is.
    if (states.testFlag(QvInteractionState::disabled))
        ink = withAlpha(ink, ink.a * 0.38);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    paintBoxDecoration(p, box, decoration, s.radius);
    const QRectF content = box.adjusted(padding(), padding(), -padding(), -padding());
    double x = content.left();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (m_icon) {
        // At width 200 the content runs from 16 to 184. Left to right, the icon starts at 16 and
        // the label box at 52; right to left, the icon starts at 160 and the label box spans 16 to
        // 148.
        const QRectF iconBox(rtl ? content.right() - s.iconSize : x, content.center().y() - s.iconSize / 2,
                             s.iconSize, s.iconSize);
        paintControlIcon(p, this, *m_icon, iconBox, ink, s.iconSize);
        x += s.iconSize + s.iconGap;
    }
    const double labelWidth = labelWidthFor(width());
    const QRectF labelBox(rtl ? content.right() - (x - content.left()) - labelWidth : x, content.top(), labelWidth,
                          content.height());
    p.setFont(labelFont());
    p.setPen(ink.toQColor());
    p.drawText(labelBox, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextWordWrap, m_label);
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, *tokens, s.radius);
}

} // namespace orvanta
