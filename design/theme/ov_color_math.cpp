/*
 * Converts colours between red, green and blue and the hue-based HSV and HSL models, reads and
 * writes hexadecimal text, and picks a readable foreground by luminance. Both models find the hue
 * in hueOf and go back through fromHueChroma, which rounds to 8 bits per channel. A grey has no
 * hue of its own and reads as 0, so colorPickerFieldValues takes the hue from the HSV state it is
 * given and not from the colour.
 */
#include "design/theme/ov_color_math.h"

#include "design/theme/ov_theme_tokens.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// Red, green and blue of a hue with chroma c and the second-largest component x.
OvColor fromHueChroma(double alpha, double hue, double chroma, double secondary, double match)
{
    // The hue must already be reduced to 0..360, since everything from 300 up lands in the last
    // branch. Hue 210, saturation 0.5 and value 0.8 arrive as chroma 0.4, secondary 0.2 and match
    // 0.4, so the channels become 0.4, 0.6 and 0.8.
    double r = 0, g = 0, b = 0;
    if (hue < 60) {
        r = chroma; g = secondary;
    } else if (hue < 120) {
        r = secondary; g = chroma;
    } else if (hue < 180) {
        g = chroma; b = secondary;
    } else if (hue < 240) {
        g = secondary; b = chroma;
    } else if (hue < 300) {
        r = secondary; b = chroma;
    } else {
        r = chroma; b = secondary;
    }
    const OvColor exact{alpha, r + match, g + match, b + match};
    return OvColor::fromArgb32(exact.toArgb32());
}

// max must be exactly one of r, g and b, because the equality tests pick the sector from it.
double hueOf(double r, double g, double b, double max, double delta)
{
    // A grey would divide by zero below.
    if (delta == 0)
        return 0;
    double hue = 0;
    if (max == r)
        hue = 60 * std::fmod((g - b) / delta, 6);
    else if (max == g)
        hue = 60 * ((b - r) / delta + 2);
    else
        hue = 60 * ((r - g) / delta + 4);
    // With red greatest and blue above green the angle is negative: (1, 0, 0.5) gives -30,
    // returned as 330.
    return positiveModulo(hue, 360);
}

} // namespace

double positiveModulo(double value, double modulus)
{
    const double m = std::fmod(value, modulus);
    return m < 0 ? m + modulus : m;
}

OvHsvColor OvHsvColor::fromColor(const OvColor& c)
{
    const double max = std::max({c.r, c.g, c.b});
    const double min = std::min({c.r, c.g, c.b});
    const double delta = max - min;
    // Black has max 0, so its saturation is set to 0 instead of dividing by it.
    return {hueOf(c.r, c.g, c.b, max, delta), max == 0 ? 0 : delta / max, max, c.a};
}

OvColor OvHsvColor::toColor() const
{
    const double h = positiveModulo(hue, 360);
    const double chroma = value * saturation;
    // Rises from 0 to the full chroma and falls back over every 120 degrees; hue 90 gives half the
    // chroma.
    const double secondary = chroma * (1 - std::abs(std::fmod(h / 60, 2) - 1));
    return fromHueChroma(alpha, h, chroma, secondary, value - chroma);
}

OvHslColor OvHslColor::fromColor(const OvColor& c)
{
    const double max = std::max({c.r, c.g, c.b});
    const double min = std::min({c.r, c.g, c.b});
    const double delta = max - min;
    const double lightness = (max + min) / 2;
    // Black and white have no saturation (the formula would divide zero by zero there).
    const double denominator = 1 - std::abs(2 * lightness - 1);
    // Rounding near black or white can push the quotient above 1, hence the clamp.
    const double saturation = denominator <= 0 ? 0 : std::clamp(delta / denominator, 0.0, 1.0);
    return {hueOf(c.r, c.g, c.b, max, delta), saturation, lightness, c.a};
}

OvColor OvHslColor::toColor() const
{
    const double h = positiveModulo(hue, 360);
    const double chroma = (1 - std::abs(2 * lightness - 1)) * saturation;
    const double secondary = chroma * (1 - std::abs(std::fmod(h / 60, 2) - 1));
    // Centres the channels on the lightness: 0.75 at full saturation has chroma 0.5, so they span
    // 0.5 to 1.
    return fromHueChroma(alpha, h, chroma, secondary, lightness - chroma / 2);
}

QString hexColorText(const OvColor& color)
{
    return QStringLiteral("#%1").arg(color.toArgb32() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<OvColor> parseHexColor(QStringView text)
{
    QString digits = text.trimmed().toString();
    digits.remove(QLatin1Char('#'));
    if (digits.size() == 3) {
        QString doubled;
        for (QChar c : digits)
            doubled += QString(2, c);
        // "1af" becomes "11aaff".
        digits = doubled;
    }
    static const QRegularExpression sixHex(QStringLiteral("^[0-9a-fA-F]{6}$"));
    // The conversion below ignores its success flag and would turn bad text into 0, which is
    // black, so bad digits have to be stopped here.
    if (digits.size() != 6 || !sixHex.match(digits).hasMatch())
        return std::nullopt;
    return OvColor::fromRgb24(digits.toUInt(nullptr, 16));
}

std::uint32_t opaqueArgb(const OvColor& color)
{
    return 0xFF000000u | (color.toArgb32() & 0xFFFFFFu);
}

double relativeLuminance(const OvColor& c)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrastRatio(const OvColor& a, const OvColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // std::max and std::min give an order-dependent answer for a NaN, so it is caught first.
    if (std::isnan(la) || std::isnan(lb))
        return std::nan("");
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

OvColor contrastingForeground(const OvColor& color, const OvThemeTokens& tokens)
{
    return contrastRatio(tokens.textPrimary, color) >= contrastRatio(tokens.background, color) ? tokens.textPrimary
                                                                                                  : tokens.background;
}

QString enumName(OvColorPickerFormat format)
{
    switch (format) {
    case OvColorPickerFormat::hex: return QStringLiteral("hex");
    case OvColorPickerFormat::rgb: return QStringLiteral("rgb");
    case OvColorPickerFormat::hsb: return QStringLiteral("hsb");
    case OvColorPickerFormat::hsl: return QStringLiteral("hsl");
    }
    return {};
}

std::array<int, 3> colorPickerFieldValues(const OvHsvColor& current, OvColorPickerFormat format)
{
    OvHsvColor opaque = current;
    opaque.alpha = 1;
    const OvColor color = opaque.toColor();
    // Rounding comes before the modulo so that 359.6 shows as 0 and not as 360.
    const int hue = int(positiveModulo(std::round(current.hue), 360));
    switch (format) {
    case OvColorPickerFormat::hex:
    case OvColorPickerFormat::rgb: {
        const std::uint32_t rgb = color.toArgb32();
        return {int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
    }
    case OvColorPickerFormat::hsb:
        return {hue, int(std::round(current.saturation * 100)), int(std::round(current.value * 100))};
    case OvColorPickerFormat::hsl: {
        const OvHslColor hsl = OvHslColor::fromColor(color);
        return {hue, int(std::round(hsl.saturation * 100)), int(std::round(hsl.lightness * 100))};
    }
    }
    return {0, 0, 0};
}

} // namespace orvanta
