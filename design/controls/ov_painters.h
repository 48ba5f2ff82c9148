#pragma once
// Small painters that controls share, and the widget that hosts one. A painter is a value: when
// its owner hands over a new one, the host compares it with the previous painter and repaints
// only when the painter says the picture changed.
#include "design/theme/ov_color.h"

#include <QPainterPath>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace orvanta {

class OvThemeTokens;

class OvPainter {
public:
    virtual ~OvPainter();
    virtual void paint(QPainter& painter, const QSizeF& size) const = 0;
    // Whether this painter, replacing `previous` (of the same type), draws something else.
    virtual bool shouldRepaint(const OvPainter& previous) const = 0;
};
using OvPainterPtr = std::shared_ptr<const OvPainter>;

// A widget that draws one painter over its whole rectangle. Replacing the painter repaints only
// when the new one is of another type or says so; `paintCount` counts the frames it drew.
class OvCustomPaint : public QWidget {
    Q_OBJECT
public:
    explicit OvCustomPaint(OvPainterPtr painter = {}, QWidget* parent = nullptr);

    void setPainter(OvPainterPtr painter);
    const OvPainterPtr& painter() const { return m_painter; }
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OvPainterPtr m_painter;
    int m_paintCount = 0;
};

// One straight stroke from the lower left to the upper right, 22 % of the shorter side in from
// the corners, 1.5 px with round caps: the no-colour swatch.
class DiagonalStrokePainter final : public OvPainter {
public:
    explicit DiagonalStrokePainter(const OvColor& color) : m_color(color) {}
    const OvColor& color() const { return m_color; }
    void paint(QPainter& painter, const QSizeF& size) const override;
    bool shouldRepaint(const OvPainter& previous) const override;

private:
    OvColor m_color;
};

// A rectangle 2 px inside the box with corners of radius 8, filled, then outlined 2 px wide in
// dashes of 6 every 10 along each contour: the file drop area's overlay.
class DashedRoundedRectPainter final : public OvPainter {
public:
    DashedRoundedRectPainter(const OvColor& strokeColor, const OvColor& fillColor)
        : m_stroke(strokeColor), m_fill(fillColor)
    {
    }
    const OvColor& strokeColor() const { return m_stroke; }
    const OvColor& fillColor() const { return m_fill; }
    void paint(QPainter& painter, const QSizeF& size) const override;
    bool shouldRepaint(const OvPainter& previous) const override;

private:
    OvColor m_stroke;
    OvColor m_fill;
};

// The drop area's overlay for a token set: accent outline over the selected overlay colour in
// light themes, the primary text colour in dark and high-contrast ones (its fill at 16 % in dark).
std::shared_ptr<const DashedRoundedRectPainter> dropAreaOverlayPainter(const OvThemeTokens& tokens);

// The dashes of `path`: `dash` on, `period - dash` off along every contour from its start, the
// last dash cut at the contour's end. As a path of open sub-paths to be stroked.
QPainterPath dashedContours(const QPainterPath& path, double dash, double period);

// The part of a progress track that is filled, as fractions of its width.
struct OvProgressSegment {
    double start = 0;
    double end = 0;
    bool isEmpty() const { return !(start < end); }
    bool operator==(const OvProgressSegment&) const = default;
};
// Determinate: [0, value]. Indeterminate with a loop at t: a 0.35 wide segment entering at the
// left and leaving at the right; without a loop (motion reduced) the still [0.325, 0.675].
OvProgressSegment progressSegment(std::optional<double> value, std::optional<double> loop);
// The segment's horizontal extent in a track of `width`, mirrored right to left.
std::pair<double, double> progressSpan(const OvProgressSegment& segment, double width, Qt::LayoutDirection direction);

// The thin progress bar: the pill-shaped track, the segment clipped to it and, when given, a
// 1-px outline of the track. It draws whatever its segment source says now, so it always
// repaints; between rebuilds its owner repaints it on every tick of its loop.
class ProgressBarPainter final : public OvPainter {
public:
    ProgressBarPainter(std::function<OvProgressSegment()> segment, const OvColor& trackColor, const OvColor& barColor,
                       std::optional<OvColor> borderColor, Qt::LayoutDirection direction);
    void paint(QPainter& painter, const QSizeF& size) const override;
    bool shouldRepaint(const OvPainter&) const override { return true; }

private:
    std::function<OvProgressSegment()> m_segment;
    OvColor m_track;
    OvColor m_bar;
    std::optional<OvColor> m_border;
    Qt::LayoutDirection m_direction;
};

// The clip of a tag's active layer at sweep fraction `fraction` (0..1) in a box of `size`: from
// the start edge to fraction x width with the moving (end) edge's corners rounded 12, or from the
// other side when `fromStart` is false.
QPainterPath tagSweepClip(const QSizeF& size, double fraction, bool fromStart, double radius = 12);

} // namespace orvanta
