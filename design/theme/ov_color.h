#pragma once
// A colour as four channels in 0..1 (alpha, red, green, blue; sRGB) kept at full precision
// until it is drawn; the two operations every derived colour of the kit comes from.
#include <QtGlobal>
#include <cstdint>

class QColor;
class QString;

namespace orvanta {

struct OvColor {
    double a = 1.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    // From 0xAARRGGBB.
    static constexpr OvColor fromArgb32(std::uint32_t argb)
    {
        return {((argb >> 24) & 0xFF) / 255.0, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                (argb & 0xFF) / 255.0};
    }
    // From 0xRRGGBB, opaque.
    static constexpr OvColor fromRgb24(std::uint32_t rgb) { return fromArgb32(0xFF000000u | (rgb & 0xFFFFFFu)); }

    // Each channel rounded to 8 bits, as 0xAARRGGBB.
    std::uint32_t toArgb32() const;
    // "#RRGGBB" when opaque after rounding, else "#AARRGGBB" (upper-case digits).
    QString toHex() const;
    QColor toQColor() const;
    static OvColor fromQColor(const QColor& color);

    bool operator==(const OvColor&) const = default;
};

// x + (y - x) * t per channel, alpha included, each result clamped to 0..1.
OvColor mix(const OvColor& x, const OvColor& y, double t);
// c with its alpha replaced by a.
OvColor withAlpha(const OvColor& c, double a);

namespace ovcolors {
inline constexpr OvColor black = OvColor::fromRgb24(0x000000);
inline constexpr OvColor white = OvColor::fromRgb24(0xFFFFFF);
inline constexpr OvColor transparent = {0.0, 0.0, 0.0, 0.0};
} // namespace ovcolors

} // namespace orvanta
