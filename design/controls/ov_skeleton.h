#pragma once
// Skeleton placeholders: boxes that stand in for content while it loads. All placeholders of one
// OvSkeletonArea show slices of one highlight band that sweeps across the whole area, so
// neighbouring boxes stay in step; outside an area a placeholder is a flat grey box.
#include "design/theme/ov_color.h"

#include <QWidget>
#include <QLinearGradient>
#include <optional>

namespace orvanta {

class OvLoopAnimation;

// What an area hands to the placeholders inside it.
struct OvSkeletonScopeData {
    const OvLoopAnimation* animation = nullptr; // none while animations are disabled
    OvColor base = OvColor::fromRgb24(0xE0E0E0);
    OvColor highlight = OvColor::fromRgb24(0xE0E0E0);
    const QWidget* area = nullptr; // the area's own box: the band's extent

    bool operator==(const OvSkeletonScopeData&) const = default;
};

namespace OvSkeletonScope {
// The data of the nearest area above `widget`, or none.
std::optional<OvSkeletonScopeData> maybeOf(const QWidget* widget);
} // namespace OvSkeletonScope

// Runs the 1.5 s sweep while animations are enabled and provides the scope to its subtree. For
// assistive technology it is one node with its label; the placeholders are hidden.
class OvSkeletonArea : public QWidget {
    Q_OBJECT
public:
    explicit OvSkeletonArea(const QString& label = {}, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    OvSkeletonScopeData scopeData() const;
    OvLoopAnimation* loop() const { return m_loop; }

protected:
    bool event(QEvent* event) override;

private:
    QString m_label;
    OvLoopAnimation* m_loop;
    std::optional<OvSkeletonScopeData> m_lastData;
};

// One placeholder box (corner radius 4): a given height and, optionally, a given width (else it
// takes the width it is given).
class OvSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit OvSkeleton(std::optional<double> width, double height, QWidget* parent = nullptr);

    void setBoxWidth(std::optional<double> width);
    void setBoxHeight(double height);
    std::optional<double> boxWidth() const { return m_width; }
    double boxHeight() const { return m_height; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updatePolicy();

    std::optional<double> m_width;
    double m_height;
};

// The brush of a placeholder at `position` (its origin in the area's coordinates) for the
// sweep value t in an area of width `areaWidth`: a horizontal band from (2t - 1) x width to
// 2t x width of the area, in the placeholder's own coordinates.
QLinearGradient skeletonGradient(const OvSkeletonScopeData& scope, double t, double position, double areaWidth);

} // namespace orvanta
