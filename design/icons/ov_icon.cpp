/*
 * Draws one tinted icon as a fixed square widget that lets mouse events through to what lies
 * beneath. The picture is resolved again from scope and colour at each paint, so the setters store
 * a value and ask for a repaint.
 */
#include "design/icons/ov_icon.h"

#include "design/theme/ov_theme_tokens.h"

#include <QPainter>
#include <cmath>

namespace orvanta {

OvIcon::OvIcon(OvIcons icon, double size, std::optional<OvColor> color, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void OvIcon::setIcon(OvIcons icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    update();
}

void OvIcon::setIconSize(double size)
{
    if (m_size == size)
        return;
    m_size = size;
    setFixedSize(sizeHint());
    update();
}

void OvIcon::setColor(std::optional<OvColor> color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

OvIconPicture OvIcon::picture() const
{
    const OvScope scope = OvScope::of(this);
    const OvColor color = m_color ? *m_color : iconColorOf(this);
    return tintedIconPicture(iconAssetPicture(m_icon), color, m_size, m_size, scope.use16pxIcons,
                             scope.iconRendering);
}

QSize OvIcon::sizeHint() const
{
    // Fractions round up so the drawing is not cut: 16.5 gives an edge of 17. A zero, negative or
    // non-finite size gives 0, which keeps NaN and infinity out of the int conversion.
    const int edge = std::isfinite(m_size) && m_size > 0 ? int(std::ceil(m_size)) : 0;
    return {edge, edge};
}

void OvIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF box(0, 0, m_size, m_size);
    picture().paint(painter, box);
}

} // namespace orvanta
