// Token sets: the builders against the standard tables, variants, colour operations, blending.
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_theme_variant.h"
#include "tests/design/test_printers.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QString>
#include <cmath>
#include <limits>

namespace orvanta {
namespace {

// Colours are written as toHex prints them: #RRGGBB when opaque and #AARRGGBB otherwise. A row
// such as "#80D9D9D9" therefore starts with its alpha, and the text must match exactly, including
// upper case.
struct GoldenRow {
    const char* role;
    const char* light;
    const char* dark;
    const char* highContrast;
};

// role, standard light, standard dark, high contrast
const GoldenRow kGolden[] = {
    {"background", "#FFFFFF", "#0D0D0D", "#FFFFFF"},
    {"emphasis", "#0D0D0D", "#0D0D0D", "#000000"},
    {"textPrimary", "#222222", "#DDDDDD", "#000000"},
    {"textSecondary", "#454545", "#DDDDDD", "#444444"},
    {"cursor", "#222222", "#DDDDDD", "#000000"},
    {"inputFill", "#F5F5F5", "#171717", "#FFFFFF"},
    {"inputPlaceholder", "#607D8B", "#454545", "#444444"},
    {"panelBackground", "#FAFAFA", "#121212", "#FFFFFF"},
    {"icon", "#323232", "#CDCDCD", "#000000"},
    {"iconButtonForeground", "#171717", "#CDCDCD", "#000000"},
    {"iconButtonHighlight", "#80D9D9D9", "#80D9D9D9", "#80D9D9D9"},
    {"iconButtonBackground", "#F5F5F5", "#171717", "#E0E0E0"},
    {"shade", "#0F000000", "#14FFFFFF", "#0F000000"},
    {"accentAlt", "#000000", "#FFFFFF", "#000000"},
    {"onAccentAlt", "#FFFFFF", "#000000", "#FFFFFF"},
    {"controlBackground", "#F5F5F5", "#171717", "#000000"},
    {"controlHover", "#BFF5F5F5", "#BF171717", "#EFEFEF"},
    {"disabledText", "#26000000", "#CDCDCD", "#595959"},
    {"accent", "#0D0D0D", "#FFFFFF", "#000000"},
    {"onAccent", "#FFFFFF", "#0D0D0D", "#FFFFFF"},
    {"canvas", "#FFFFFF", "#0D0D0D", "#FFFFFF"},
    {"divider", "#F5F5F5", "#171717", "#000000"},
    {"surfaceAlt1", "#F5F5F5", "#171717", "#F5F5F5"},
    {"surfaceAlt2", "#F5F5F5", "#171717", "#F5F5F5"},
    {"scrim", "#40A49F9F", "#40A49F9F", "#767676"},
    {"strong", "#222222", "#FFFFFF", "#000000"},
    {"backgroundTranslucent", "#80FFFFFF", "#400D0D0D", "#FFFFFF"},
    {"backgroundAlt", "#FFFFFF", "#0D0D0D", "#FFFFFF"},
    {"sheetBackground", "#FFFFFF", "#0D0D0D", "#FFFFFF"},
    {"sheetHandle", "#F5F5F5", "#171717", "#767676"},
    {"tagBackground", "#66D9D9D9", "#171717", "#DDDDDD"},
    {"tagText", "#222222", "#DDDDDD", "#000000"},
    {"tagActiveBackground", "#222222", "#DDDDDD", "#000000"},
    {"tagActiveText", "#FFFFFF", "#171717", "#FFFFFF"},
    {"strongAlt", "#222222", "#FFFFFF", "#000000"},
    {"progressBar", "#222222", "#FFFFFF", "#000000"},
    {"toastBackground", "#FAFAFA", "#0D0D0D", "#FFFFFF"},
    {"toastBorder", "#F5F5F5", "#171717", "#000000"},
    {"surfaceAlt3", "#F5F5F5", "#171717", "#FFFFFF"},
    {"surfaceAlt4", "#F5F5F5", "#171717", "#000000"},
    {"border", "#D9D9D9", "#40A49F9F", "#000000"},
    {"textStrong", "#171717", "#DDDDDD", "#FFFFFF"},
    {"backgroundTranslucentAlt", "#80FFFFFF", "#400D0D0D", "#FFFFFF"},
    {"surfaceRaised", "#FFFFFF", "#171717", "#000000"},
    {"controlOutline", "#F5F5F5", "#171717", "#000000"},
    {"strongText", "#222222", "#DDDDDD", "#000000"},
    {"menuBackground", "#FAFAFA", "#121212", "#FFFFFF"},
    {"menuBorder", "#FAFAFA", "#121212", "#000000"},
    {"switchTrackOn", "#171717", "#DDDDDD", "#000000"},
    {"switchTrackOff", "#E1E1E1", "#282828", "#767676"},
    {"switchThumb", "#FFFFFF", "#0D0D0D", "#FFFFFF"},
    {"swatchBorder", "#C8C8C8", "#7D7D7D", "#767676"},
    {"dividerStrong", "#F5F5F5", "#323232", "#767676"},
    {"textEmphasis", "#222222", "#FFFFFF", "#000000"},
    {"dateSelectedBackground", "#1A1A1A", "#FFFFFF", "#000000"},
    {"dateSelectedText", "#FFFFFF", "#1A1A1A", "#FFFFFF"},
    {"dateText", "#1A1A1A", "#FFFFFF", "#000000"},
    {"dateTodayBackground", "#EEEEEE", "#3A3A3A", "#EEEEEE"},
    {"dateMuted", "#888888", "#8AFFFFFF", "#444444"},
    {"skeletonBase", "#E6E6E6", "#2B2B2B", "#B0B0B0"},
    {"skeletonHighlight", "#F6F6F6", "#404040", "#E0E0E0"},
};

// Going through toHex rounds each channel to 8 bits. Derived colours are kept unrounded, so this
// is what makes them comparable with the table.
QString hexOf(const OvThemeTokens& t, int i)
{
    return t.role(i).toHex();
}

TEST(ThemeTokens, RolesAreInTableOrder)
{
    // An ASSERT, because the loop uses the role number as an index into the table and would read
    // past its end if a role had no row.
    ASSERT_EQ(std::size(kGolden), size_t(OvThemeTokens::roleCount));
    for (int i = 0; i < OvThemeTokens::roleCount; ++i)
        EXPECT_EQ(OvThemeTokens::roleName(i), kGolden[i].role) << i;
}

TEST(ThemeTokens, StandardSetsMatchTheirTables)
{
    const OvThemeTokens& light = *OvThemeTokens::defaultLight();
    const OvThemeTokens& dark = *OvThemeTokens::defaultDark();
    const OvThemeTokens& hc = *OvThemeTokens::highContrastSet();
    for (int i = 0; i < OvThemeTokens::roleCount; ++i) {
        // The failing comparison prints just two hex strings, so the trace supplies the name of
        // the role.
        SCOPED_TRACE(kGolden[i].role);
        EXPECT_EQ(hexOf(light, i), QString::fromLatin1(kGolden[i].light));
        EXPECT_EQ(hexOf(dark, i), QString::fromLatin1(kGolden[i].dark));
        EXPECT_EQ(hexOf(hc, i), QString::fromLatin1(kGolden[i].highContrast));
    }
    EXPECT_FALSE(light.highContrast);
    EXPECT_FALSE(dark.highContrast);
    EXPECT_TRUE(hc.highContrast);
    EXPECT_FALSE(light.isDark());
    EXPECT_TRUE(dark.isDark());
    // High contrast has a white page and counts as light. Code that needs to detect it has to read
    // highContrast, since isDark does not tell it from the standard light set.
    EXPECT_FALSE(hc.isDark());
}

TEST(ThemeTokens, NamedFieldsAreTheIndexedRoles)
{
    const OvThemeTokens& light = *OvThemeTokens::defaultLight();
    // Addresses are compared and not values: role(i) must refer to the named field itself. Index 0
    // is the first row of the table, 8 is `icon` and 60 the last row, so a field inserted in
    // between shifts the later ones and fails here.
    EXPECT_EQ(&light.role(0), &light.background);
    EXPECT_EQ(&light.role(8), &light.icon);
    EXPECT_EQ(&light.role(60), &light.skeletonHighlight);
    EXPECT_EQ(light.skeletonBase.toHex(), "#E6E6E6");
    EXPECT_EQ(light.skeletonHighlight.toHex(), "#F6F6F6");
}

// Code may compare token sets by pointer as long as repeated calls return the same object.
TEST(ThemeTokens, StandardSetsAreBuiltOnce)
{
    EXPECT_EQ(OvThemeTokens::defaultLight().get(), OvThemeTokens::defaultLight().get());
    EXPECT_EQ(OvThemeTokens::defaultDark().get(), OvThemeTokens::defaultDark().get());
}

TEST(ThemeTokens, DerivedColoursKeepFullPrecision)
{
    // mix(#F5F5F5, #222222, 0.07) is 230.23 per channel: kept unrounded until drawn.
    const OvColor surface = OvColor::fromRgb24(0xF5F5F5);
    const OvColor text = OvColor::fromRgb24(0x222222);
    const OvColor k = mix(surface, text, 0.07);
    // 0xF5 is 245 and 0x22 is 34, and the weight counts towards the second colour: 245 - 211 *
    // 0.07 = 230.23.
    EXPECT_NEAR(k.r * 255.0, 245 + (34 - 245) * 0.07, 1e-9);
    // Rounding inside mix would give a whole number here, and the error would grow when one
    // derived colour is mixed into another.
    EXPECT_NE(k.r * 255.0, std::round(k.r * 255.0));
}

TEST(ThemeTokens, MixAndWithAlpha)
{
    // Half-transparent red, with alpha 128/255, against opaque blue. The different alphas show how
    // transparency is treated in the mix.
    const OvColor x = OvColor::fromArgb32(0x80FF0000);
    const OvColor y = OvColor::fromArgb32(0xFF0000FF);
    // Exact equality at both ends: a weight of 0 or 1 must give back the input without any
    // floating-point remainder.
    EXPECT_EQ(mix(x, y, 0.0), x);
    EXPECT_EQ(mix(x, y, 1.0), y);
    // Alpha is averaged like the other channels, (0.502 + 1) / 2 = 0.751, and does not weight the
    // colour. Red is therefore exactly halfway at 0.5, where a mix of premultiplied colours would
    // give about 0.33.
    const OvColor half = mix(x, y, 0.5);
    EXPECT_NEAR(half.a, (128 / 255.0 + 1.0) / 2, 1e-12);
    EXPECT_NEAR(half.r, 0.5, 1e-12);
    EXPECT_NEAR(half.b, 0.5, 1e-12);
    // Results are clamped to 0..1.
    const OvColor beyond = mix(x, y, 2.0);
    EXPECT_EQ(beyond.r, 0.0);
    EXPECT_EQ(beyond.b, 1.0);
    EXPECT_EQ(beyond.a, 1.0);
    const OvColor a = withAlpha(y, 0.25);
    EXPECT_EQ(a.a, 0.25);
    EXPECT_EQ(a.b, 1.0);
    // 0.25 * 255 is 63.75, which becomes 64 or 0x40. The stored alpha stays exactly 0.25.
    EXPECT_EQ(a.toHex(), "#400000FF");
}

TEST(ThemeTokens, BarrierColour)
{
    // White and 0x22 meet at (255 + 34) / 2 = 144.5, and alpha 0.3 gives 76.5. These become 144
    // (0x90) and 76 (0x4C), while rounding halves upwards would give #4D919191.
    const OvColor barrier = barrierColor(*OvThemeTokens::defaultLight());
    EXPECT_EQ(barrier, withAlpha(mix(OvColor::fromRgb24(0xFFFFFF), OvColor::fromRgb24(0x222222), 0.5), 0.3));
    // 144.5 and 76.5 round to the even levels.
    EXPECT_EQ(barrier.toHex(), "#4C909090");
}

// The two light sets share the same seven inputs and differ by one override, so each difference
// between them comes from textSecondary.
TEST(ThemeTokens, OverridesReplaceTheirFormulaOnly)
{
    const OvColor accent = OvColor::fromRgb24(0x112233);
    const OvColor bg = OvColor::fromRgb24(0xFFFFFF);
    const OvColor icon = OvColor::fromRgb24(0x333333);
    const OvColor panel = OvColor::fromRgb24(0xFAFAFA);
    const OvColor surface = OvColor::fromRgb24(0xF0F0F0);
    const OvColor text = OvColor::fromRgb24(0x101010);
    const OvThemeTokens plain = OvThemeTokens::light(accent, bg, icon, accent, panel, surface, text);
    OvThemeTokenOverrides o;
    o.textSecondary = OvColor::fromRgb24(0x777777);
    const OvThemeTokens withS = OvThemeTokens::light(accent, bg, icon, accent, panel, surface, text, o);
    // Secondary text lies a quarter of the way from the text to the background: 16 + 239 * 0.25 =
    // 75.75 per channel for these inputs.
    EXPECT_EQ(plain.textSecondary, mix(text, bg, 0.25));
    EXPECT_EQ(withS.textSecondary, *o.textSecondary);
    // S also feeds the placeholder and muted date colours when they have no override.
    EXPECT_EQ(withS.inputPlaceholder, *o.textSecondary);
    EXPECT_EQ(withS.dateMuted, *o.textSecondary);
    // The border does not depend on textSecondary, so the override must leave it alone.
    EXPECT_EQ(withS.border, plain.border);
    EXPECT_EQ(plain.emphasis, accent);

    // `text` and `bg` trade places here: near-black becomes the background and white the text. The
    // fourth argument is the colour on the accent, which the light builder does not take.
    const OvThemeTokens dark = OvThemeTokens::dark(accent, text, icon, bg, accent, panel, surface, bg);
    // The role follows the background in a dark set, whereas in a light set it follows the accent.
    EXPECT_EQ(dark.emphasis, dark.background);
    // The dark builder moves secondary text further towards the background than the light one, 0.3
    // instead of 0.25: 255 - 239 * 0.3 = 183.3.
    EXPECT_EQ(dark.textSecondary, mix(bg, text, 0.3));
    EXPECT_EQ(dark.dividerStrong, mix(surface, bg, 0.25));
    EXPECT_TRUE(dark.isDark());
    EXPECT_FALSE(dark.highContrast);
}

struct VariantSpot {
    OvThemeVariant variant;
    // An index into the roles and not a name, so that the loop can call role() directly.
    int role;
    const char* hex;
};

TEST(ThemeVariants, SpotValues)
{
    // Looks the index up by name, which keeps the rows readable and independent of the role order.
    // The name must match exactly, since -1 stands for no match and is not a role.
    auto idx = [](const char* name) {
        for (int i = 0; i < OvThemeTokens::roleCount; ++i)
            if (OvThemeTokens::roleName(i) == name)
                return i;
        return -1;
    };
    // The rows sample colours that the builders derive. For ocean, the red channel of
    // textSecondary is 19 + (246 - 19) * 0.25 = 75.75, so 0x4C. For midnight the dark weight
    // applies: 214 - 204 * 0.3 = 152.8, so 0x99.
    const VariantSpot spots[] = {
        {OvThemeVariant::ocean, idx("textSecondary"), "#4C5D6D"},
        {OvThemeVariant::ocean, idx("border"), "#C3D0D9"},
        {OvThemeVariant::ocean, idx("switchTrackOff"), "#D2DCE4"},
        {OvThemeVariant::ocean, idx("skeletonBase"), "#D4DFE8"},
        {OvThemeVariant::ocean, idx("skeletonHighlight"), "#EAF1F6"},
        {OvThemeVariant::ocean, idx("emphasis"), "#1D6FB8"},
        {OvThemeVariant::midnight, idx("textSecondary"), "#99A3B2"},
        {OvThemeVariant::midnight, idx("swatchBorder"), "#465268"},
        {OvThemeVariant::midnight, idx("switchTrackOff"), "#2D3A50"},
        {OvThemeVariant::midnight, idx("skeletonBase"), "#29364C"},
        {OvThemeVariant::midnight, idx("skeletonHighlight"), "#3E4B60"},
        {OvThemeVariant::midnight, idx("emphasis"), "#0A1220"},
        {OvThemeVariant::midnight, idx("onAccent"), "#0A1220"},
    };
    for (const VariantSpot& s : spots) {
        SCOPED_TRACE(std::string(OvThemeTokens::roleName(s.role)));
        EXPECT_EQ(themeVariantTokens(s.variant)->role(s.role).toHex(), QString::fromLatin1(s.hex));
    }
}

// A null onAccent marks a light variant and leads the test into its light branch, so a dark row
// must fill it in.
struct VariantInputs {
    OvThemeVariant variant;
    const char* accent;
    const char* background;
    const char* icon;
    const char* onAccent; // dark variants only
    const char* strong;
    const char* panel;
    const char* surface;
    const char* text;
};

// The builder inputs of every variant.
const VariantInputs kVariantInputs[] = {
    {OvThemeVariant::ocean, "#1D6FB8", "#F6FAFD", "#2C4A63", nullptr, "#1D6FB8", "#EEF5FA", "#E2EDF5", "#13293D"},
    {OvThemeVariant::sage, "#4F7942", "#F7FAF6", "#3A4D36", nullptr, "#4F7942", "#EFF5EC", "#E4EDDF", "#1E2B1C"},
    {OvThemeVariant::lavender, "#6A4FB8", "#FAF8FD", "#453563", nullptr, "#6A4FB8", "#F3F0FA", "#EAE4F5", "#241B38"},
    {OvThemeVariant::peach, "#A85B1D", "#FDF9F5", "#5C4326", nullptr, "#A85B1D", "#FAF1E9", "#F4E5D7", "#33220F"},
    {OvThemeVariant::rose, "#B84A6E", "#FDF8F9", "#5F3242", nullptr, "#B84A6E", "#F9EFF2", "#F3E2E8", "#351721"},
    {OvThemeVariant::mint, "#177863", "#F5FBF9", "#2A5348", nullptr, "#177863", "#EBF6F2", "#DEEEE8", "#10322A"},
    {OvThemeVariant::sand, "#866B3A", "#FBF8F2", "#55492E", nullptr, "#866B3A", "#F6F1E6", "#EEE6D4", "#2E2718"},
    {OvThemeVariant::sky, "#1D74B3", "#F4FAFE", "#2A4E6E", nullptr, "#1D74B3", "#E9F4FC", "#DBEBF8", "#0F2A40"},
    {OvThemeVariant::terracotta, "#B25438", "#FCF8F6", "#5E3B2C", nullptr, "#B25438", "#F8EFEA", "#F1E1D9", "#351F16"},
    {OvThemeVariant::mist, "#3B4754", "#F8F9FA", "#343A42", nullptr, "#3B4754", "#F1F3F5", "#E7EAEE", "#1B1F24"},
    {OvThemeVariant::midnight, "#6FA8E8", "#0A1220", "#B7C7DD", "#0A1220", "#6FA8E8", "#101A2B", "#16233A", "#D6E1F0"},
    {OvThemeVariant::abyss, "#4FC3D9", "#071417", "#AECDD2", "#071417", "#4FC3D9", "#0C1B1F", "#122529", "#D2E6E9"},
    {OvThemeVariant::forest, "#6FBF73", "#0B140D", "#B4CBB7", "#0B140D", "#6FBF73", "#101B12", "#162419", "#D8E5D9"},
    {OvThemeVariant::wine, "#D96A8B", "#170B10", "#D4B6C0", "#170B10", "#D96A8B", "#1F1016", "#2A161E", "#EBD9DF"},
    {OvThemeVariant::amethyst, "#A17FE0", "#120D1C", "#C5B8DA", "#120D1C", "#A17FE0", "#191226", "#221933", "#E2DAEE"},
    {OvThemeVariant::amber, "#E0A458", "#121110", "#C8C2B8", "#121110", "#E0A458", "#181715", "#201E1B", "#E0DCD5"},
    {OvThemeVariant::petrol, "#3FB8AF", "#0A1416", "#AFC9CC", "#0A1416", "#3FB8AF", "#101D20", "#15272B", "#D4E4E6"},
    {OvThemeVariant::chocolate, "#C88A5E", "#150F0B", "#D0BFB1", "#150F0B", "#C88A5E", "#1D1510", "#271C15", "#E8DDD4"},
    {OvThemeVariant::slate, "#8FA6C2", "#10141A", "#B9C1CC", "#10141A", "#8FA6C2", "#161B23", "#1E252F", "#D9DEE6"},
    {OvThemeVariant::moss, "#9CB868", "#10130C", "#BEC7AD", "#10130C", "#9CB868", "#161A11", "#1D2317", "#DCE2D2"},
};

TEST(ThemeVariants, EveryVariantCarriesItsInputs)
{
    // One less than the number of variants, because `standard` has no row of its own: it stands
    // for the two default sets.
    ASSERT_EQ(std::size(kVariantInputs), size_t(ovThemeVariantCount - 1));
    for (const VariantInputs& v : kVariantInputs) {
        SCOPED_TRACE(enumName(v.variant).toStdString());
        const OvThemeTokens& t = *themeVariantTokens(v.variant);
        // The presence of onAccent in the row serves as the expected brightness, which ties the
        // table to the builder each variant uses.
        EXPECT_EQ(t.isDark(), v.onAccent != nullptr);
        EXPECT_EQ(t.accent.toHex(), QString::fromLatin1(v.accent));
        EXPECT_EQ(t.background.toHex(), QString::fromLatin1(v.background));
        EXPECT_EQ(t.icon.toHex(), QString::fromLatin1(v.icon));
        // The strong input feeds `strong` in a light set and `tagActiveBackground` in both.
        EXPECT_EQ(t.tagActiveBackground.toHex(), QString::fromLatin1(v.strong));
        EXPECT_EQ(t.panelBackground.toHex(), QString::fromLatin1(v.panel));
        EXPECT_EQ(t.inputFill.toHex(), QString::fromLatin1(v.surface));
        EXPECT_EQ(t.textPrimary.toHex(), QString::fromLatin1(v.text));
        // The two builders send the same inputs to different roles. In a dark set the background
        // feeds `emphasis` and the accent feeds `strong`.
        if (v.onAccent) {
            EXPECT_EQ(t.onAccent.toHex(), QString::fromLatin1(v.onAccent));
            EXPECT_EQ(t.emphasis.toHex(), QString::fromLatin1(v.background));
            EXPECT_EQ(t.strong.toHex(), QString::fromLatin1(v.accent));
        } else {
            // Light variants do not choose this colour: text on the accent is white in each of
            // them.
            EXPECT_EQ(t.onAccent.toHex(), "#FFFFFF");
            EXPECT_EQ(t.emphasis.toHex(), QString::fromLatin1(v.accent));
            EXPECT_EQ(t.strong.toHex(), QString::fromLatin1(v.strong));
        }
    }
}

TEST(ThemeVariants, EveryBuiltSetIsNotHighContrastAndKnowsItsBrightness)
{
    // Starts at 1 to leave out `standard`, whose set depends on the requested brightness and is
    // checked after the loop.
    for (int i = 1; i < ovThemeVariantCount; ++i) {
        const auto v = static_cast<OvThemeVariant>(i);
        SCOPED_TRACE(enumName(v).toStdString());
        const OvThemeTokensPtr t = themeVariantTokens(v);
        // An ASSERT, since the next lines dereference the pointer.
        ASSERT_TRUE(t);
        EXPECT_FALSE(t->highContrast);
        EXPECT_EQ(t->isDark(), isDarkVariant(v));
        EXPECT_EQ(isLightVariant(v), !isDarkVariant(v));
        // Built once: the same shared set every time.
        EXPECT_EQ(t.get(), themeVariantTokens(v).get());
        // The requested brightness is ignored for a named variant: asking for dark with a light
        // variant still returns the light set. A caller that needs a certain brightness must pick
        // a variant that has it.
        EXPECT_EQ(tokensForVariant(OvBrightness::light, v).get(), t.get());
        EXPECT_EQ(tokensForVariant(OvBrightness::dark, v).get(), t.get());
    }
    EXPECT_EQ(tokensForVariant(OvBrightness::light, OvThemeVariant::standard).get(), OvThemeTokens::defaultLight().get());
    EXPECT_EQ(tokensForVariant(OvBrightness::dark, OvThemeVariant::standard).get(), OvThemeTokens::defaultDark().get());
    // `standard` is neither light nor dark, so a false isDarkVariant does not mean that the
    // variant is light.
    EXPECT_FALSE(isLightVariant(OvThemeVariant::standard));
    EXPECT_FALSE(isDarkVariant(OvThemeVariant::standard));
}

TEST(ThemeVariants, NamesRoundTripInOrder)
{
    // Listed in the numeric order of the enum, because the loop casts the index to a variant. A
    // new variant must be inserted at the matching place.
    const char* expected[] = {"standard", "ocean",    "sage",   "lavender", "peach",    "rose",  "mint",
                              "sand",     "sky",      "terracotta", "mist", "midnight", "abyss", "forest",
                              "wine",     "amethyst", "amber",  "petrol",   "chocolate", "slate", "moss"};
    for (int i = 0; i < ovThemeVariantCount; ++i) {
        const auto v = static_cast<OvThemeVariant>(i);
        EXPECT_EQ(enumName(v), QString::fromLatin1(expected[i]));
        EXPECT_EQ(themeVariantByName(enumName(v)), v);
    }
    // Lookup by name respects case, and empty text gives no value instead of `standard`.
    EXPECT_EQ(themeVariantByName(u"Ocean"), std::nullopt);
    EXPECT_EQ(themeVariantByName(u""), std::nullopt);
}

TEST(ThemeTokensLerp, EndPointsAndFlagSwitch)
{
    const OvThemeTokens& light = *OvThemeTokens::defaultLight();
    const OvThemeTokens& hc = *OvThemeTokens::highContrastSet();
    const OvThemeTokens& dark = *OvThemeTokens::defaultDark();

    // Both ends must equal the input sets exactly, flags included, so a finished blend cannot be
    // told apart from the target set.
    EXPECT_EQ(light.lerp(&dark, 0.0), light);
    EXPECT_EQ(light.lerp(&dark, 1.0), dark);
    // Brightness cannot be mixed, so it switches in one step at 0.5, and 0.5 itself already
    // belongs to the target.
    EXPECT_FALSE(light.lerp(&dark, 0.49).isDark());
    EXPECT_TRUE(light.lerp(&dark, 0.5).isDark());

    EXPECT_FALSE(light.lerp(&hc, 0.4999).highContrast);
    EXPECT_TRUE(light.lerp(&hc, 0.5).highContrast);
    // The same threshold holds in the other direction, so the flag follows the nearer set and is
    // not kept on for as long as possible.
    EXPECT_TRUE(hc.lerp(&light, 0.4999).highContrast);
    EXPECT_FALSE(hc.lerp(&light, 0.5).highContrast);
    // Any ordered comparison with NaN is false. The expected result is the flag of the other set,
    // as a test for t < 0.5 would give, and reversing that test would change it.
    EXPECT_TRUE(light.lerp(&hc, std::numeric_limits<double>::quiet_NaN()).highContrast);

    // Channel by channel, alpha included.
    const OvThemeTokens mid = light.lerp(&dark, 0.5);
    for (int i = 0; i < OvThemeTokens::roleCount; ++i)
        EXPECT_EQ(mid.role(i), mix(light.role(i), dark.role(i), 0.5)) << OvThemeTokens::roleName(i);

    // No other set: unchanged.
    EXPECT_EQ(light.lerp(nullptr, 0.7), light);
}

TEST(ThemeTokens, HexFormatting)
{
    // Full alpha is left out of the text, and each channel keeps its leading zero.
    EXPECT_EQ(OvColor::fromArgb32(0xFF0A0B0C).toHex(), "#0A0B0C");
    EXPECT_EQ(OvColor::fromArgb32(0x0F000000).toHex(), "#0F000000");
    // Channels are held as fractions, so going back to 8 bits must restore the original levels:
    // 0x8A is 138, stored as 138/255.
    EXPECT_EQ(OvColor::fromArgb32(0x8AFFFFFF).toArgb32(), 0x8AFFFFFFu);
    // QColor keeps 16 bits per channel, which is enough for an 8-bit level to survive the way
    // there and back.
    EXPECT_EQ(OvColor::fromQColor(OvColor::fromArgb32(0x80102030).toQColor()).toArgb32(), 0x80102030u);
}

} // namespace
} // namespace orvanta
