/*
 * Draws a push button whose look is worked out afresh for each paint from theme, kind, default
 * flag and interaction state. qvButtonSurface() makes that choice without touching the widget;
 * paintEvent() hands the resulting box to the decoration animator and draws what it returns, while
 * icon and label take the target colour directly. Changing the label or icon also asks for a new
 * layout, because both count towards the width.
 */
#include "design/controls/qv_button.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvanta {

QvButtonSurface qvButtonSurface(const OvThemeTokens& t, QvButtonKind kind, bool isDefault, QvInteractionStates states)
{
    // The default flag is resolved first, so everything below, the disabled look included, treats
    // a default button as primary.
    const QvButtonKind effective = isDefault ? QvButtonKind::primary : kind;
    OvColor fill;
    OvColor foreground;
    if (states.testFlag(QvInteractionState::disabled)) {
        fill = effective == QvButtonKind::text ? ovcolors::transparent : t.controlHover;
        foreground = t.textSecondary;
    } else {
        switch (effective) {
        case QvButtonKind::primary:
            fill = t.accent;
            foreground = t.onAccent;
            break;
        case QvButtonKind::secondary:
            fill = t.highContrast ? t.background : t.controlBackground;
            foreground = t.textPrimary;
            break;
        case QvButtonKind::text:
            fill = ovcolors::transparent;
            foreground = t.textPrimary;
            break;
        }
    }
    const bool primary = effective == QvButtonKind::primary;
    OvColor overlay = ovcolors::transparent;
    // Pressed wins over hovered. On the accent fill the tint is made from the foreground colour,
    // at 16 or 8 percent; the other kinds use the theme's common overlays.
    if (states.testFlag(QvInteractionState::pressed))
        overlay = primary ? withAlpha(foreground, 0.16) : pressedOverlayColor(t);
    else if (states.testFlag(QvInteractionState::hovered))
        overlay = primary ? withAlpha(foreground, 0.08) : hoverOverlayColor(t);

    QvButtonSurface surface;
    surface.foreground = foreground;
    // The tint is merged into the fill, which leaves the animator a single colour to follow
    // instead of two layers.
    surface.decoration.fill = blendOver(overlay, fill);
    // In high contrast a secondary button is filled with the plain background, so this outline is
    // what sets it apart; it stays when the button is disabled.
    if (effective == QvButtonKind::secondary && t.highContrast) {
        surface.decoration.border = t.textPrimary;
        surface.decoration.borderWidth = 1;
    }
    return surface;
}

QvButton::QvButton(const QString& label, std::function<void()> onPressed, QvButtonKind kind, QWidget* parent)
    : QvInteractive(parent), m_label(label), m_kind(kind), m_decoration(new QvDecorationAnimator(this))
{
    setOnPressed(std::move(onPressed));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

const QvButtonStyle& QvButton::style()
{
    static const QvButtonStyle s;
    return s;
}

void QvButton::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    updateGeometry();
    update();
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

// A repaint is enough, since the size hint does not depend on the kind.
void QvButton::setKind(QvButtonKind kind)
{
    m_kind = kind;
    update();
}

void QvButton::setDefault(bool isDefault)
{
    m_isDefault = isDefault;
    update();
}

void QvButton::setIcon(std::optional<OvIcons> icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

QvButtonSurface QvButton::surface() const
{
    return qvButtonSurface(*OvThemeTokens::of(this), m_kind, m_isDefault, interactionState());
}

// An icon adds 16 + 6 = 22 px and the padding 24. A 60 px label with an icon gives 106, while a 30
// px label alone gives 54 and is raised to the minimum of 64.
QSize QvButton::sizeHint() const
{
    const QvButtonStyle& s = style();
    const QFontMetricsF metrics(textStyle13Medium(this).font);
    double content = metrics.horizontalAdvance(m_label);
    if (m_icon)
        content += s.iconSize + s.iconGap;
    return QSize(qCeil(qMax(s.minWidth, content + 2 * s.paddingHorizontal)), qCeil(s.minHeight));
}

// Smaller than the hint for long labels, which paintEvent() then elides.
QSize QvButton::minimumSizeHint() const
{
    return QSize(qCeil(style().minWidth), qCeil(style().minHeight));
}

// A semantic label, once set, replaces the drawn one even if it is empty.
QString QvButton::accessibleText() const
{
    return semanticLabel().value_or(m_label);
}

void QvButton::paintEvent(QPaintEvent*)
{
    const QvButtonStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const QvButtonSurface target = surface();
    // What is drawn now may still be on its way to the target, so the box and the focus ring below
    // use this value and not target.decoration.
    const QvBoxDecoration decoration = m_decoration->follow(target.decoration);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    paintBoxDecoration(p, box, decoration, s.radius);

    // Content: icon and label as one centred row, the label elided to what is left.
    const OvTextStyle text = textStyle13Medium(this);
    const QFontMetricsF metrics(text.font);
    // In a button 100 px wide with an icon, 100 - 24 - 22 leaves 54 for the label. In a very
    // narrow one this goes negative, so the width passed on is kept at 0 or more.
    const double available = box.width() - 2 * s.paddingHorizontal - (m_icon ? s.iconSize + s.iconGap : 0);
    const QString label = metrics.elidedText(m_label, Qt::ElideRight, qMax(0.0, available));
    const double labelWidth = metrics.horizontalAdvance(label);
    const double rowWidth = labelWidth + (m_icon ? s.iconSize + s.iconGap : 0);
    // The row is centred but never starts inside the padding: with a 30 px label and an icon it is
    // 52 wide, so in 100 px it starts at 24.
    double x = box.left() + qMax(s.paddingHorizontal, (box.width() - rowWidth) / 2);
    if (m_icon) {
        paintControlIcon(p, this, *m_icon, QRectF(x, box.center().y() - s.iconSize / 2, s.iconSize, s.iconSize),
                         target.foreground, s.iconSize);
        x += s.iconSize + s.iconGap;
    }
    p.setFont(text.font);
    p.setPen(target.foreground.toQColor());
    // The text is left-aligned because x already centres the row; the extra pixel leaves room for
    // rounding of the measured width.
    p.drawText(QRectF(x, box.top(), labelWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               label);

    // Drawn last, so that the ring lies over the box and its content.
    if (interactionState().testFlag(QvInteractionState::focused))
        paintFocusRingOver(p, box, *tokens, s.radius, decoration.fill, target.foreground);
}

} // namespace orvanta
