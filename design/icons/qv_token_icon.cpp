/*
 * Paints one icon whose colour comes from a role function, called afresh at each paint with the
 * tokens found for the widget, so a repaint is enough to recolour it. The widget keeps a fixed
 * size derived from the icon size and the top padding.
 */
#include "design/icons/qv_token_icon.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/interaction/qv_interaction.h"

#include <QPainter>
#include <cmath>

namespace orvanta {

QvTokenIcon::QvTokenIcon(OvIcons icon, double size, QvColorRole role, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_role(std::move(role))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void QvTokenIcon::setIcon(OvIcons icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    update();
}

void QvTokenIcon::setTopPadding(double padding)
{
    m_top = padding;
    setFixedSize(sizeHint());
    update();
}

OvColor QvTokenIcon::color() const
{
    return m_role(*OvThemeTokens::of(this));
}

QSize QvTokenIcon::sizeHint() const
{
    const int edge = int(std::ceil(m_size));
    // Rounded up so that a fractional size is not cut off: size 16 with padding 2.5 gives 16 by
    // 19.
    return {edge, int(std::ceil(m_size + m_top))};
}

void QvTokenIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintControlIcon(p, this, m_icon, QRectF(0, m_top, m_size, m_size), color(), m_size);
}

} // namespace orvanta
