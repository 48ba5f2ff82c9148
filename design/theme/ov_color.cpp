#include "design/theme/ov_color.h"

#include <QColor>
#include <QString>
#include <algorithm>
#include <cfenv>
#include <cmath>

namespace orvanta {
namespace {

double clamp01(double v)
{
    if (std::isnan(v))
        return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

// Ties go to the even level (a blend that lands exactly between two 8-bit levels, such as
// 82.5, gives 82), matching the colour tables the themes were designed with.
std::uint32_t channel8(double v)
{
    return static_cast<std::uint32_t>(std::nearbyint(clamp01(v) * 255.0));
}

} // namespace

std::uint32_t OvColor::toArgb32() const
{
    return (channel8(a) << 24) | (channel8(r) << 16) | (channel8(g) << 8) | channel8(b);
}

QString OvColor::toHex() const
{
    const std::uint32_t argb = toArgb32();
    if ((argb >> 24) == 0xFF)
        return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

QColor OvColor::toQColor() const
{
    return QColor::fromRgbF(float(clamp01(r)), float(clamp01(g)), float(clamp01(b)), float(clamp01(a)));
}

OvColor OvColor::fromQColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return {c.alphaF(), c.redF(), c.greenF(), c.blueF()};
}

OvColor mix(const OvColor& x, const OvColor& y, double t)
{
    // x + (y - x) * t, written so that t = 0 and t = 1 give x and y exactly.
    auto lerp = [t](double p, double q) { return clamp01(p * (1.0 - t) + q * t); };
    return {lerp(x.a, y.a), lerp(x.r, y.r), lerp(x.g, y.g), lerp(x.b, y.b)};
}

OvColor withAlpha(const OvColor& c, double a)
{
    return {a, c.r, c.g, c.b};
}

} // namespace orvanta
