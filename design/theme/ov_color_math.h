#pragma once
// Colour arithmetic of the colour chooser and picker: HSV and HSL, the "#RRGGBB" text and its
// parser, the WCAG contrast ratio, and the foreground that stays readable on a colour.
#include "design/theme/ov_color.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace orvanta {

class OvThemeTokens;

// Hue in degrees [0, 360), saturation and value in [0, 1].
struct OvHsvColor {
    double hue = 0;
    double saturation = 0;
    double value = 0;
    double alpha = 1;

    static OvHsvColor fromColor(const OvColor& color);
    // Rounded to 8 bits per channel, as colours are stored and compared.
    OvColor toColor() const;
    bool operator==(const OvHsvColor&) const = default;
};

// Hue in degrees [0, 360), saturation and lightness in [0, 1].
struct OvHslColor {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
    double alpha = 1;

    static OvHslColor fromColor(const OvColor& color);
    OvColor toColor() const;
    bool operator==(const OvHslColor&) const = default;
};

// "#" and six upper-case hexadecimal digits of the colour's red, green and blue.
QString hexColorText(const OvColor& color);
// Three or six hexadecimal digits in either case, "#" characters anywhere, blanks around: the
// opaque colour; anything else: none.
std::optional<OvColor> parseHexColor(QStringView text);

// The colour with alpha forced to opaque, as its 32-bit value.
std::uint32_t opaqueArgb(const OvColor& color);

// The relative luminance of WCAG 2 (sRGB).
double relativeLuminance(const OvColor& color);
// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter; not a number when either luminance is not one.
double contrastRatio(const OvColor& a, const OvColor& b);
// `textPrimary` when it contrasts with `color` at least as much as `background` does, else
// `background`.
OvColor contrastingForeground(const OvColor& color, const OvThemeTokens& tokens);

enum class OvColorPickerFormat { hex, rgb, hsb, hsl };
inline constexpr OvColorPickerFormat allColorPickerFormats[] = {OvColorPickerFormat::hex, OvColorPickerFormat::rgb,
                                                                OvColorPickerFormat::hsb, OvColorPickerFormat::hsl};
QString enumName(OvColorPickerFormat format);

// The three field values of a format for the current colour (made opaque): red, green, blue
// (hex, rgb); hue, saturation and value in whole degrees and percent (hsb); hue, HSL saturation
// and lightness (hsl). The hue always comes from the HSV state, so a grey keeps it.
std::array<int, 3> colorPickerFieldValues(const OvHsvColor& current, OvColorPickerFormat format);

// The modulo that is never negative.
double positiveModulo(double value, double modulus);

} // namespace orvanta
