/*
 * Computes how a menu surface looks at a given point of its entrance and paints nothing itself.
 * The functions keep no state: the surface passes one progress value t, from 0 to 1, to
 * menuStyleAt for the colours, to revealHeightFactor for its height and, through its rows, to
 * revealItemOpacity. At t = 1 they give the resting look.
 */
#include "design/overlays/qv_menu_style.h"

#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_data.h"

#include <QEasingCurve>
#include <QPointF>

namespace orvanta {
namespace {

template<typename T>
std::optional<T> pick(const std::optional<T>& first, const std::optional<T>& second)
{
    return first ? first : second;
}

// An easing curve from (0, 0) to (1, 1) with two control points. Progress outside 0 to 1 is
// clamped, so callers may pass a value past the end.
double cubic(double x1, double y1, double x2, double y2, double t)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

} // namespace

QvMenuStyle menuStyleMerge(const QvMenuStyle& s, const QvMenuStyle& o)
{
    // The values are positional and must follow the field order of QvMenuStyle.
    return {pick(s.background, o.background), pick(s.shadowColor, o.shadowColor), pick(s.borderColor, o.borderColor),
            pick(s.borderWidth, o.borderWidth),  pick(s.radius, o.radius),           pick(s.padding, o.padding),
            pick(s.elevation, o.elevation),      pick(s.minimumSize, o.minimumSize)};
}

QvMenuStyle menuStyleCopyWith(const QvMenuStyle& style, const QvMenuStyle& replacements)
{
    return menuStyleMerge(replacements, style);
}

QvMenuStyle menuStyleAt(const QWidget* context, double t, const std::optional<QvMenuStyle>& override)
{
    const OvThemeData theme =
        buildThemeData(OvTheme::of(context).brightness, OvScope::of(context).fontFamily, OvThemeTokens::of(context));
    // The theme part has no minimum size, so one can come only from the override.
    QvMenuStyle style{theme.menu.background, theme.menu.shadowColor, theme.menu.borderColor, theme.menu.borderWidth,
                      theme.menu.radius,     theme.menu.padding,     theme.menu.elevation,   std::nullopt};
    if (override)
        style = menuStyleMerge(style, *override);
    const double f = qMin(1.0, 3 * t);
    if (f >= 1)
        return style;
    // Scales the colour's own alpha, so a translucent shadow stays in proportion: alpha 0.5 at t =
    // 0.1 becomes 0.15. An unset colour stays unset.
    auto fade = [f](std::optional<OvColor>& c) {
        if (c)
            c = withAlpha(*c, c->a * f);
    };
    fade(style.background);
    fade(style.shadowColor);
    fade(style.borderColor);
    return style;
}

double revealItemOpacity(int index, int count, double t)
{
    if (t >= 1 || count <= 0)
        return 1.0;
    // Spreads the starts over the first 0.6, so the last row ends at t = 1. With 4 rows s is 0.2:
    // row 2 runs from 0.4 to 0.8 and is a quarter of the way, before easing, at t = 0.5. A single
    // row starts at once and is done at 0.4.
    const double s = count > 1 ? 0.6 / (count - 1) : 0.0;
    const double begin = index * s;
    const double local = (t - begin) / 0.4;
    if (local <= 0)
        return 0.0;
    return cubic(0, 0, 0.58, 1, local);
}

double revealHeightFactor(double t)
{
    if (t >= 1)
        return 1.0;
    return cubic(0.05, 0.7, 0.1, 1.0, t);
}

} // namespace orvanta
