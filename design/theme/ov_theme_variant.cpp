/*
 * Turns a theme variant into its name, its brightness group or a shared token set. The integer
 * value of the enum is the index throughout: the name table follows it directly, while the two
 * colour tables cover values 1 to 10 and 11 to 20 in enum order. themeVariantTokens builds the
 * twenty coloured sets together on its first call, and tokensForVariant returns one of them or
 * falls back to the standard set of the requested brightness.
 */
#include "design/theme/ov_theme_variant.h"

#include <array>

namespace orvanta {
namespace {

// The order must match OvThemeVariant: enumName indexes by enum value, and themeVariantByName
// casts a position back to one.
constexpr const char* kNames[ovThemeVariantCount] = {
    "standard", "ocean", "sage",     "lavender", "peach",  "rose",   "mint",   "sand",      "sky",   "terracotta", "mist",
    "midnight", "abyss", "forest",   "wine",     "amethyst", "amber", "petrol", "chocolate", "slate", "moss",
};

// Light rows: accent, background, icon, panel, surface, text (strong equals the accent).
struct LightInputs {
    // Both tables share this row type; the other builder inputs are derived from these six in
    // themeVariantTokens.
    std::uint32_t accent, background, icon, panel, surface, text;
};
constexpr LightInputs kLight[10] = {
    {0x1D6FB8, 0xF6FAFD, 0x2C4A63, 0xEEF5FA, 0xE2EDF5, 0x13293D}, // ocean
    {0x4F7942, 0xF7FAF6, 0x3A4D36, 0xEFF5EC, 0xE4EDDF, 0x1E2B1C}, // sage
    {0x6A4FB8, 0xFAF8FD, 0x453563, 0xF3F0FA, 0xEAE4F5, 0x241B38}, // lavender
    {0xA85B1D, 0xFDF9F5, 0x5C4326, 0xFAF1E9, 0xF4E5D7, 0x33220F}, // peach
    {0xB84A6E, 0xFDF8F9, 0x5F3242, 0xF9EFF2, 0xF3E2E8, 0x351721}, // rose
    {0x177863, 0xF5FBF9, 0x2A5348, 0xEBF6F2, 0xDEEEE8, 0x10322A}, // mint
    {0x866B3A, 0xFBF8F2, 0x55492E, 0xF6F1E6, 0xEEE6D4, 0x2E2718}, // sand
    {0x1D74B3, 0xF4FAFE, 0x2A4E6E, 0xE9F4FC, 0xDBEBF8, 0x0F2A40}, // sky
    {0xB25438, 0xFCF8F6, 0x5E3B2C, 0xF8EFEA, 0xF1E1D9, 0x351F16}, // terracotta
    {0x3B4754, 0xF8F9FA, 0x343A42, 0xF1F3F5, 0xE7EAEE, 0x1B1F24}, // mist
};

// Dark rows: accent, background, icon, panel, surface, text (onAccent equals the background,
// strong the accent).
constexpr LightInputs kDark[10] = {
    {0x6FA8E8, 0x0A1220, 0xB7C7DD, 0x101A2B, 0x16233A, 0xD6E1F0}, // midnight
    {0x4FC3D9, 0x071417, 0xAECDD2, 0x0C1B1F, 0x122529, 0xD2E6E9}, // abyss
    {0x6FBF73, 0x0B140D, 0xB4CBB7, 0x101B12, 0x162419, 0xD8E5D9}, // forest
    {0xD96A8B, 0x170B10, 0xD4B6C0, 0x1F1016, 0x2A161E, 0xEBD9DF}, // wine
    {0xA17FE0, 0x120D1C, 0xC5B8DA, 0x191226, 0x221933, 0xE2DAEE}, // amethyst
    {0xE0A458, 0x121110, 0xC8C2B8, 0x181715, 0x201E1B, 0xE0DCD5}, // amber
    {0x3FB8AF, 0x0A1416, 0xAFC9CC, 0x101D20, 0x15272B, 0xD4E4E6}, // petrol
    {0xC88A5E, 0x150F0B, 0xD0BFB1, 0x1D1510, 0x271C15, 0xE8DDD4}, // chocolate
    {0x8FA6C2, 0x10141A, 0xB9C1CC, 0x161B23, 0x1E252F, 0xD9DEE6}, // slate
    {0x9CB868, 0x10130C, 0xBEC7AD, 0x161A11, 0x1D2317, 0xDCE2D2}, // moss
};

OvColor c(std::uint32_t rgb) { return OvColor::fromRgb24(rgb); }

} // namespace

QString enumName(OvThemeVariant variant)
{
    return QString::fromLatin1(kNames[static_cast<int>(variant)]);
}

// The match is exact and case-sensitive: "sage" is found at i = 2 and gives OvThemeVariant::sage,
// while "Sage" gives nullopt.
std::optional<OvThemeVariant> themeVariantByName(QStringView name)
{
    for (int i = 0; i < ovThemeVariantCount; ++i)
        if (name == QLatin1String(kNames[i]))
            return static_cast<OvThemeVariant>(i);
    return std::nullopt;
}

bool isLightVariant(OvThemeVariant variant)
{
    const int i = static_cast<int>(variant);
    return i >= 1 && i <= 10;
}

bool isDarkVariant(OvThemeVariant variant)
{
    return static_cast<int>(variant) >= 11;
}

OvThemeTokensPtr themeVariantTokens(OvThemeVariant variant)
{
    // The initialiser runs once, and the language makes that thread-safe; later calls only copy a
    // shared pointer. Slot 0 (standard) stays null, so code that needs a set for every variant
    // goes through tokensForVariant.
    static const std::array<OvThemeTokensPtr, ovThemeVariantCount> map = [] {
        std::array<OvThemeTokensPtr, ovThemeVariantCount> m{};
        for (int i = 0; i < 10; ++i) {
            const LightInputs& l = kLight[i];
            m[1 + i] = std::make_shared<const OvThemeTokens>(OvThemeTokens::light(
                c(l.accent), c(l.background), c(l.icon), c(l.accent), c(l.panel), c(l.surface), c(l.text)));
            // The dark builder takes onAccent between icon and strong, so the background is passed
            // a second time there and the accent again as strong. For example, wine has enum value
            // 14: its colours come from kDark[3] and its set lands in m[14].
            const LightInputs& d = kDark[i];
            m[11 + i] = std::make_shared<const OvThemeTokens>(
                OvThemeTokens::dark(c(d.accent), c(d.background), c(d.icon), c(d.background), c(d.accent),
                                    c(d.panel), c(d.surface), c(d.text)));
        }
        return m;
    }();
    return map[static_cast<int>(variant)];
}

OvThemeTokensPtr tokensForVariant(OvBrightness brightness, OvThemeVariant variant)
{
    if (variant != OvThemeVariant::standard)
        if (OvThemeTokensPtr tokens = themeVariantTokens(variant))
            return tokens;
    return brightness == OvBrightness::dark ? OvThemeTokens::defaultDark() : OvThemeTokens::defaultLight();
}

} // namespace orvanta
