#pragma once
// The look of a drop-down menu surface and its entrance: the surface fades in during the first
// third of the 250-ms reveal while it unrolls downwards and its rows fade in one after another.
#include "design/theme/ov_color.h"

#include <QSizeF>
#include <optional>

class QWidget;

namespace orvanta {

struct QvMenuStyle {
    std::optional<OvColor> background;
    std::optional<OvColor> shadowColor;
    std::optional<OvColor> borderColor;
    std::optional<double> borderWidth;
    std::optional<double> radius;
    std::optional<double> padding;
    std::optional<double> elevation;
    std::optional<QSizeF> minimumSize;

    bool operator==(const QvMenuStyle&) const = default;
};

// `style` with its unset properties taken from `other`.
QvMenuStyle menuStyleMerge(const QvMenuStyle& style, const QvMenuStyle& other);
// `style` with the properties that `replacements` sets replaced.
QvMenuStyle menuStyleCopyWith(const QvMenuStyle& style, const QvMenuStyle& replacements);
// The theme's menu style of `context` (merged with `override`), its background, shadow and
// outline alphas multiplied by min(1, 3t).
QvMenuStyle menuStyleAt(const QWidget* context, double t, const std::optional<QvMenuStyle>& override = std::nullopt);

// The opacity of row `index` of `count` at entrance progress t: the interval
// [index s, index s + 0.4] (s = 0.6 / (count - 1)) eased with cubic (0, 0, 0.58, 1).
double revealItemOpacity(int index, int count, double t);
// The share of the menu's height shown at progress t: cubic (0.05, 0.7, 0.1, 1.0).
double revealHeightFactor(double t);

} // namespace orvanta
