/*
 * Holds small painters that draw into a given size, a widget that hosts one of them, and the
 * geometry helpers they use. The host swaps painters through setPainter() and asks the new one
 * whether the change is visible, so equal replacements cost no repaint. The helpers for dashes,
 * progress spans and the sweep clip are pure functions of their arguments. The painters save and
 * restore the QPainter state around their own changes.
 */
#include "design/controls/ov_painters.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/interaction/qv_interaction.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace orvanta {

OvPainter::~OvPainter() = default;

OvCustomPaint::OvCustomPaint(OvPainterPtr painter, QWidget* parent) : QWidget(parent), m_painter(std::move(painter))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OvCustomPaint::setPainter(OvPainterPtr painter)
{
    // Keeps the old painter alive until the comparison below is done.
    const OvPainterPtr previous = std::exchange(m_painter, std::move(painter));
    if (previous == m_painter)
        return;
    // The type check must come before shouldRepaint(), whose overrides cast the previous painter
    // to their own type unchecked. A missing painter on either side also repaints.
    const bool repaint = !previous || !m_painter || typeid(*previous) != typeid(*m_painter) ||
        m_painter->shouldRepaint(*previous);
    if (repaint)
        update();
}

void OvCustomPaint::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    if (!m_painter)
        return;
    QPainter p(this);
    m_painter->paint(p, QSizeF(size()));
}

void DiagonalStrokePainter::paint(QPainter& painter, const QSizeF& size) const
{
    // The shorter side sets the inset: 24 x 24 gives 5.28, so the line runs from (5.28, 18.72) to
    // (18.72, 5.28).
    const double inset = 0.22 * std::min(size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color.toQColor(), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(inset, size.height() - inset), QPointF(size.width() - inset, inset));
    painter.restore();
}

bool DiagonalStrokePainter::shouldRepaint(const OvPainter& previous) const
{
    // Valid only for a painter of the same type, which setPainter() ensures.
    return static_cast<const DiagonalStrokePainter&>(previous).m_color != m_color;
}

// Cuts the outline into separate dash segments; curves arrive already flattened into short edges.
// The period must be above zero, and the dash shorter than it for gaps to appear. With dash 6 and
// period 10, an edge of 25 gets dashes at 0-6, 10-16 and 20-25; the next edge starts at phase 5
// and draws the last unit of that dash without lifting the pen.
QPainterPath dashedContours(const QPainterPath& path, double dash, double period)
{
    QPainterPath dashes;
    // Each figure of the path is its own contour, walked from its own start.
    for (const QPolygonF& contour : path.toSubpathPolygons()) {
        double position = 0;  // distance along the contour at the start of the current edge
        bool penDown = false; // a dash runs on across the corner into the next edge
        for (qsizetype i = 1; i < contour.size(); ++i) {
            const QPointF a = contour[i - 1];
            const QPointF b = contour[i];
            const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
            if (length <= 0)
                continue;
            double along = 0;
            while (along < length) {
                const double phase = std::fmod(position + along, period);
                const bool on = phase < dash;
                // Each step ends at the next dash or gap boundary or at the end of the edge, so it
                // is wholly drawn or wholly skipped.
                const double step = std::min(on ? dash - phase : period - phase, length - along);
                if (on) {
                    if (!penDown)
                        dashes.moveTo(a + (b - a) * (along / length));
                    dashes.lineTo(a + (b - a) * ((along + step) / length));
                }
                along += step;
                // The pen stays down only when the edge ended inside a dash.
                penDown = on && along >= length && step < dash - phase;
            }
            position += length;
        }
    }
    return dashes;
}

void DashedRoundedRectPainter::paint(QPainter& painter, const QSizeF& size) const
{
    // The stroke is 2 wide and reaches 1 beyond its outline, so an inset of 2 keeps it inside the
    // widget. A side of 4 or less leaves nothing to draw.
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(2, 2, -2, -2);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QPainterPath outline;
    outline.addRoundedRect(box, 8, 8);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, m_fill.toQColor());
    // Flat caps keep each dash at its 6 units; round or square caps would add 1 at both ends and
    // shrink the gap from 4 to 2.
    painter.setPen(QPen(m_stroke.toQColor(), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // With a brush set, drawPath() would fill the dash figures as well as stroke them.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(dashedContours(outline, 6, 10));
    painter.restore();
}

bool DashedRoundedRectPainter::shouldRepaint(const OvPainter& previous) const
{
    const auto& old = static_cast<const DashedRoundedRectPainter&>(previous);
    return old.m_stroke != m_stroke || old.m_fill != m_fill;
}

std::shared_ptr<const DashedRoundedRectPainter> dropAreaOverlayPainter(const OvThemeTokens& t)
{
    // High contrast comes before the dark test, so it decides even when the theme is also dark.
    if (t.highContrast)
        return std::make_shared<DashedRoundedRectPainter>(t.textPrimary, selectedOverlayColor(t));
    if (t.isDark())
        return std::make_shared<DashedRoundedRectPainter>(t.textPrimary, withAlpha(t.textPrimary, 0.16));
    return std::make_shared<DashedRoundedRectPainter>(t.accent, selectedOverlayColor(t));
}

OvProgressSegment progressSegment(std::optional<double> value, std::optional<double> loop)
{
    // A known value wins over the loop and is clamped, so 1.4 shows a full bar.
    if (value)
        return {0, std::clamp(*value, 0.0, 1.0)};
    // With neither value nor loop, the bar rests where the loop stands at t = 0.5.
    if (!loop)
        return {0.325, 0.675};
    const double t = *loop;
    // The segment is at most 0.35 long and slides in and out: t = 0 gives 0 to 0, t = 0.2 gives 0
    // to 0.27, t = 0.5 gives 0.325 to 0.675, and t = 1 gives 1 to 1.
    return {std::clamp(1.35 * t - 0.35, 0.0, 1.0), std::clamp(1.35 * t, 0.0, 1.0)};
}

std::pair<double, double> progressSpan(const OvProgressSegment& segment, double width, Qt::LayoutDirection direction)
{
    // Mirroring also swaps the ends, so the first stays the left one: 0 to 0.25 of width 200
    // becomes 150 to 200.
    if (direction == Qt::RightToLeft)
        return {(1 - segment.end) * width, (1 - segment.start) * width};
    return {segment.start * width, segment.end * width};
}

ProgressBarPainter::ProgressBarPainter(std::function<OvProgressSegment()> segment, const OvColor& trackColor,
                                       const OvColor& barColor, std::optional<OvColor> borderColor,
                                       Qt::LayoutDirection direction)
    : m_segment(std::move(segment)), m_track(trackColor), m_bar(barColor), m_border(borderColor),
      m_direction(direction)
{
}

void ProgressBarPainter::paint(QPainter& painter, const QSizeF& size) const
{
    const QRectF track(QPointF(0, 0), size);
    const double radius = size.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_track.toQColor());
    painter.drawRoundedRect(track, radius, radius);
    // Asked anew on each paint, so a moving segment needs only a repaint, not a new painter.
    const OvProgressSegment segment = m_segment ? m_segment() : OvProgressSegment{};
    if (!segment.isEmpty()) {
        // A bar narrower than its height would stick out past the track's rounded ends without
        // this clip.
        QPainterPath clip;
        clip.addRoundedRect(track, radius, radius);
        painter.setClipPath(clip);
        const auto [left, right] = progressSpan(segment, size.width(), m_direction);
        painter.setBrush(m_bar.toQColor());
        painter.drawRoundedRect(QRectF(left, 0, right - left, size.height()), radius, radius);
        painter.setClipping(false);
    }
    if (m_border) {
        // Half a pixel inwards puts the one-pixel border wholly inside the track; the radius
        // shrinks by the same amount to stay concentric.
        const QRectF outline = track.adjusted(0.5, 0.5, -0.5, -0.5);
        const double r = std::max(0.0, radius - 0.5);
        painter.setPen(QPen(m_border->toQColor(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline, r, r);
    }
    painter.restore();
}

QPainterPath tagSweepClip(const QSizeF& size, double fraction, bool fromStart, double radius)
{
    const double w = size.width();
    const double h = size.height();
    const double extent = std::clamp(fraction, 0.0, 1.0) * w;
    // Limits the radius so the two corners fit the revealed strip. With width 100, height 36 and
    // radius 12, a fraction of 0.25 reveals 25 and keeps 12, while 0.1 reveals 10 and cuts the
    // radius to 5.
    const double r = std::min({radius, extent / 2, h / 2});
    QPainterPath path;
    if (extent <= 0)
        return path;
    if (fromStart) {
        // Square on the left, rounded on the moving right edge.
        path.moveTo(0, 0);
        path.lineTo(extent - r, 0);
        path.arcTo(QRectF(extent - 2 * r, 0, 2 * r, 2 * r), 90, -90);
        path.lineTo(extent, h - r);
        path.arcTo(QRectF(extent - 2 * r, h - 2 * r, 2 * r, 2 * r), 0, -90);
        path.lineTo(0, h);
    } else {
        // The mirror image: square on the right, rounded on the left edge, which moves from w
        // towards 0 as the fraction grows.
        const double left = w - extent;
        path.moveTo(w, 0);
        path.lineTo(w, h);
        path.lineTo(left + r, h);
        path.arcTo(QRectF(left, h - 2 * r, 2 * r, 2 * r), 270, -90);
        path.lineTo(left, r);
        path.arcTo(QRectF(left, 0, 2 * r, 2 * r), 180, -90);
    }
    path.closeSubpath();
    return path;
}

} // namespace orvanta
