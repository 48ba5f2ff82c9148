/*
 * Paints a square icon button whose look is a pure function of theme tokens and interaction
 * states. Each paint computes that target, lets the animator follow the overlay fill, then draws
 * fill, icon and focus ring in that order. The tooltip text lives in the shortcut hint, and the
 * widget's fixed size is derived from the box size.
 */
#include "design/controls/qv_icon_button.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/interaction/qv_shortcut_hint.h"

#include <QPainter>

namespace orvanta {

// Overlay and icon colour are chosen separately, each by its own precedence. The overlay ranks
// pressed, then selected, then hovered; the icon looks at disabled first. A selected and disabled
// button therefore keeps the selected overlay but takes the secondary text colour for its icon.
QvIconButtonSurface qvIconButtonSurface(const OvThemeTokens& t, QvInteractionStates states)
{
    QvIconButtonSurface s;
    if (states.testFlag(QvInteractionState::pressed))
        s.overlay = pressedOverlayColor(t);
    else if (states.testFlag(QvInteractionState::selected))
        s.overlay = selectedOverlayColor(t);
    else if (states.testFlag(QvInteractionState::hovered))
        s.overlay = hoverOverlayColor(t);
    else
        s.overlay = ovcolors::transparent;
    if (states.testFlag(QvInteractionState::disabled))
        s.icon = t.textSecondary;
    else if (states.testFlag(QvInteractionState::selected))
        s.icon = t.textPrimary;
    else
        s.icon = t.icon;
    return s;
}

QvIconButton::QvIconButton(OvIcons icon, const QString& tooltip, std::function<void()> onPressed, QWidget* parent)
    : QvInteractive(parent), m_icon(icon), m_boxSize(style().boxSize),
      m_hint(new QvShortcutHint(this, tooltip, std::nullopt, true)), m_decoration(new QvDecorationAnimator(this))
{
    setSemanticLabel(tooltip);
    setOnPressed(std::move(onPressed));
    setFixedSize(sizeHint());
}

const QvIconButtonStyle& QvIconButton::style()
{
    static const QvIconButtonStyle s;
    return s;
}

void QvIconButton::setIcon(OvIcons icon)
{
    m_icon = icon;
    update();
}

void QvIconButton::setTooltip(const QString& tooltip)
{
    // The hint and the semantic label hold separate copies of the text, so both must change
    // together.
    m_hint->setMessage(tooltip);
    setSemanticLabel(tooltip);
}

QString QvIconButton::tooltip() const
{
    return m_hint->message();
}

void QvIconButton::setShortcut(std::optional<ShortcutPair> shortcut)
{
    m_hint->setShortcut(shortcut);
}

void QvIconButton::setBoxSize(double size)
{
    m_boxSize = size;
    // sizeHint() reads m_boxSize, so the new size has to be stored first. A size of 24.5 gives a
    // 25-pixel widget, while painting still uses the 24.5 box.
    setFixedSize(sizeHint());
    update();
}

QvIconButtonSurface QvIconButton::surface() const
{
    return qvIconButtonSurface(*OvThemeTokens::of(this), interactionState());
}

QSize QvIconButton::sizeHint() const
{
    const int edge = qCeil(m_boxSize);
    return {edge, edge};
}

void QvIconButton::paintEvent(QPaintEvent*)
{
    const QvIconButtonStyle& s = style();
    const QvIconButtonSurface target = surface();
    const QvBoxDecoration decoration = m_decoration->follow({target.overlay, ovcolors::transparent, 0});
    QPainter p(this);
    const QRectF box(0, 0, m_boxSize, m_boxSize);
    paintBoxDecoration(p, box, decoration, s.radius);
    paintControlIcon(p, this, m_icon, box, target.icon, s.iconSize);
    if (interactionState().testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, *OvThemeTokens::of(this), s.radius);
}

} // namespace orvanta
