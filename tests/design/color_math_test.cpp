// Colour arithmetic of the chooser and picker: hex texts, HSV and HSL, contrast, field values.
#include "design/theme/ov_color_math.h"
#include "design/theme/ov_theme_tokens.h"
#include "tests/design/test_printers.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// Checks the colour functions as plain calls with fixed inputs, without any widget. Texts go to
// colours and back, colours go through HSV and HSL and must return unchanged, and the field values
// of each picker format follow from one HSV state. The last test covers contrast ratios and the
// choice of a readable foreground from a theme's colours. Expected colours are mostly compared as
// packed ARGB numbers, so a wrong alpha fails too.
TEST(ParseHexColor, AcceptsThreeOrSixDigitsWithHashesAndBlanks)
{
    struct Row {
        const char* text;
        std::optional<std::uint32_t> rgb;
    };
    const Row rows[] = {
        {"#1A2B3C", 0x1A2B3C},
        {"1a2b3c", 0x1A2B3C},
        {"  #1a2b3c  ", 0x1A2B3C},
        {"fff", 0xFFFFFF},
        {"#1a2", 0x11AA22},
        {"##1#a2#", 0x11AA22},     // every "#" goes, wherever it stands
        {"\t#000000\n", 0x000000},
        {"ffff", std::nullopt},     // four digits
        {"fffff", std::nullopt},    // five digits
        {"1234567", std::nullopt},  // seven
        {"#12 345", std::nullopt},  // a blank inside
        {"#gggggg", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"0x1234", std::nullopt},
    };
    for (const Row& row : rows) {
        const std::optional<OvColor> parsed = parseHexColor(QString::fromLatin1(row.text));
        // Stops at the first row where acceptance is wrong, because reading the value of an empty
        // result below would be undefined.
        ASSERT_EQ(parsed.has_value(), row.rgb.has_value()) << row.text;
        if (row.rgb) {
            // A text has no alpha, so every parsed colour must be fully opaque.
            EXPECT_EQ(parsed->toArgb32(), 0xFF000000u | *row.rgb) << row.text;
        }
    }
    // The other way round, alpha 0x80 is dropped and the digits come out in capitals.
    EXPECT_EQ(hexColorText(OvColor::fromArgb32(0x801a2b3c)), QStringLiteral("#1A2B3C"));
}

TEST(ColorSpaces, RoundTripsEveryEightBitColourOnAGrid)
{
    // 15, 17 and 51 all divide 255, so each channel takes both 0 and 255. That makes 18 * 16 * 6 =
    // 1728 colours, greys, black and white among them.
    for (std::uint32_t r = 0; r < 256; r += 15)
        for (std::uint32_t g = 0; g < 256; g += 17)
            for (std::uint32_t b = 0; b < 256; b += 51) {
                const OvColor c = OvColor::fromRgb24(r << 16 | g << 8 | b);
                EXPECT_EQ(OvHsvColor::fromColor(c).toColor().toArgb32(), c.toArgb32()) << std::hex << c.toArgb32();
                EXPECT_EQ(OvHslColor::fromColor(c).toColor().toArgb32(), c.toArgb32()) << std::hex << c.toArgb32();
            }
}

TEST(ColorSpaces, KnownValues)
{
    const OvHsvColor orange = OvHsvColor::fromColor(OvColor::fromRgb24(0xFF8000));
    // Green is 128 of 255, so the hue is 60 * 128 / 255 = 30.12 and not exactly 30.
    EXPECT_NEAR(orange.hue, 30.1, 0.1);
    EXPECT_DOUBLE_EQ(orange.saturation, 1.0);
    EXPECT_DOUBLE_EQ(orange.value, 1.0);
    // Hues of every sextant, and the wrap above 300.
    EXPECT_EQ(OvHsvColor({200, 1, 1}).toColor().toArgb32(), 0xFF00AAFFu);
    EXPECT_EQ(OvHsvColor({330, 1, 1}).toColor().toArgb32(), 0xFFFF0080u);
    // A negative hue wraps: -30 is the same as 330. Blue is then half of 255, 127.5, which rounds
    // up to 0x80.
    EXPECT_EQ(OvHsvColor({-30, 1, 1}).toColor().toArgb32(), 0xFFFF0080u);
    EXPECT_EQ(OvHslColor({120, 1, 0.25}).toColor().toArgb32(), 0xFF008000u);
    // Black and white have no HSL saturation (no division by zero).
    EXPECT_EQ(OvHslColor::fromColor(ovcolors::black).saturation, 0.0);
    EXPECT_EQ(OvHslColor::fromColor(ovcolors::white).saturation, 0.0);
    EXPECT_EQ(OvHslColor::fromColor(ovcolors::white).lightness, 1.0);
}

TEST(ColorPickerFieldValues, PerFormatWithTheHueOfTheState)
{
    const OvHsvColor teal{180, 0.5, 0.8, 1};
    using A = std::array<int, 3>;
    EXPECT_EQ(colorPickerFieldValues(teal, OvColorPickerFormat::hex), (A{102, 204, 204}));
    EXPECT_EQ(colorPickerFieldValues(teal, OvColorPickerFormat::rgb), (A{102, 204, 204}));
    EXPECT_EQ(colorPickerFieldValues(teal, OvColorPickerFormat::hsb), (A{180, 50, 80}));
    // The largest channel is 0.8 and the smallest 0.4, so the lightness is 0.6 and the saturation
    // 0.4 / (1 - 0.2) = 0.5. It equals the HSB saturation here only by the choice of numbers.
    EXPECT_EQ(colorPickerFieldValues(teal, OvColorPickerFormat::hsl), (A{180, 50, 60}));
    // A grey keeps the state's hue in HSB and HSL alike.
    const OvHsvColor grey{212, 0, 0.5, 1};
    EXPECT_EQ(colorPickerFieldValues(grey, OvColorPickerFormat::hsl), (A{212, 0, 50}));
    EXPECT_EQ(colorPickerFieldValues(grey, OvColorPickerFormat::hsb), (A{212, 0, 50}));
    // 359.6 rounds to 360, which is 0.
    EXPECT_EQ(colorPickerFieldValues({359.6, 1, 1, 1}, OvColorPickerFormat::hsb)[0], 0);
    EXPECT_EQ(colorPickerFieldValues({359.4, 1, 1, 1}, OvColorPickerFormat::hsb)[0], 359);
    EXPECT_EQ(colorPickerFieldValues({0, 0.504, 1, 1}, OvColorPickerFormat::hsb)[1], 50);
}

TEST(Contrast, RatioAndReadableForeground)
{
    // The ratio is (1 + 0.05) / (0 + 0.05) = 21, and the order of the two colours does not matter.
    EXPECT_NEAR(contrastRatio(ovcolors::black, ovcolors::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(ovcolors::white, ovcolors::black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(OvColor::fromRgb24(0x777777), ovcolors::white), 4.48, 0.01);
    // A channel that is not a number must show in the result and not turn into a plausible ratio.
    EXPECT_TRUE(std::isnan(contrastRatio({1, std::nan(""), 0, 0}, ovcolors::white)));

    const OvThemeTokens& light = *OvThemeTokens::defaultLight();
    // A white swatch in the light theme: the text colour; a near-black one: the background.
    EXPECT_EQ(contrastingForeground(ovcolors::white, light), light.textPrimary);
    EXPECT_EQ(contrastingForeground(OvColor::fromRgb24(0x111111), light), light.background);
    const OvThemeTokens& dark = *OvThemeTokens::defaultDark();
    // The dark theme's background serves as the text colour on white, so the choice follows
    // contrast and not the role a colour has in the theme.
    EXPECT_EQ(contrastingForeground(ovcolors::white, dark), dark.background);
}

} // namespace
} // namespace orvanta
