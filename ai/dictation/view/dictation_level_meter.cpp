/*
 * Paints the levels as rounded bars whose geometry comes from barRect alone, with the sizes in
 * style(). New levels or a new colour only schedule a repaint, since the size of the meter does
 * not depend on them.
 */
#include "ai/dictation/view/dictation_level_meter.h"

#include "design/theme/ov_theme_tokens.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvanta {

DictationLevelMeter::DictationLevelMeter(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(style().height);
    setAccessibleName(QString()); // the level is not read out
}

const DictationLevelMeterStyle& DictationLevelMeter::style()
{
    static const DictationLevelMeterStyle s;
    return s;
}

void DictationLevelMeter::setLevels(const QList<double>& levels)
{
    if (levels == m_levels)
        return;
    m_levels = levels;
    update();
}

void DictationLevelMeter::setColor(std::optional<OvColor> color)
{
    m_color = color;
    update();
}

// At 200 px wide the 25 bars of 3 px with 2 px gaps take 125, so the row starts at 75: bar 0 is at
// x 77 and bar 24 at 197, ending on the edge. Level 0.5 gives a height of 3 + 10.5 = 13.5. An
// index past the list counts as level 0 and keeps the 3 px minimum.
QRectF DictationLevelMeter::barRect(int index) const
{
    const DictationLevelMeterStyle& s = style();
    const double rowWidth = s.bars * (s.barGap + s.barWidth);
    const double left = width() - rowWidth; // aligned to the end
    const double level = index < m_levels.size() ? std::clamp(m_levels.at(index), 0.0, 1.0) : 0.0;
    const double h = s.minBar + s.barRange * level;
    double x = left + index * (s.barGap + s.barWidth) + s.barGap;
    // Mirrored for right-to-left: in the 200 px example bar 24 moves from 197 to 0.
    if (layoutDirection() == Qt::RightToLeft)
        x = width() - x - s.barWidth;
    return QRectF(x, (height() - h) / 2.0, s.barWidth, h);
}

QSize DictationLevelMeter::sizeHint() const
{
    const DictationLevelMeterStyle& s = style();
    return QSize(int(std::ceil(s.bars * (s.barGap + s.barWidth))), s.height);
}

void DictationLevelMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color ? m_color->toQColor() : OvThemeTokens::of(this)->textPrimary.toQColor());
    for (int i = 0; i < style().bars; ++i)
        painter.drawRoundedRect(barRect(i), style().radius, style().radius);
}

} // namespace orvanta
