/*
 * Builds the colour sets and keeps the pair currently in use. light() and dark() expand a few base
 * colours plus optional overrides into the full list of roles, while the high-contrast set is a
 * fixed table. Two tables generated from the role macro let code reach roles by index, which the
 * high-contrast builder and lerp() rely on. Finished sets are shared as pointers to const, so
 * switching sets replaces a pointer and leaves the old set intact for whoever still holds it.
 */
#include "design/theme/ov_theme_tokens.h"

#include <cmath>

namespace orvanta {
namespace {

using Role = OvColor OvThemeTokens::*;

// Member pointers in the order of the macro list. Index i here and in kRoleNames means the same
// role because both tables expand that one list.
constexpr std::array<Role, OvThemeTokens::roleCount> kRoles = {
#define OV_ROLE_POINTER(name) &OvThemeTokens::name,
    OV_THEME_TOKEN_ROLES(OV_ROLE_POINTER)
#undef OV_ROLE_POINTER
};

constexpr std::array<std::string_view, OvThemeTokens::roleCount> kRoleNames = {
#define OV_ROLE_NAME(name) #name,
    OV_THEME_TOKEN_ROLES(OV_ROLE_NAME)
#undef OV_ROLE_NAME
};

const OvColor kScrim = OvColor::fromArgb32(0x40A49F9F);

OvColor hex(std::uint32_t rgb) { return OvColor::fromRgb24(rgb); }

// The table is matched to the roles purely by position, so reordering or inserting a role in the
// macro list means moving the values too. With fewer values than roles the array still compiles
// and fills the rest with zeros, which gives fully transparent colours.
OvThemeTokens buildHighContrast()
{
    const std::array<std::uint32_t, OvThemeTokens::roleCount> argb = {
        0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF444444, 0xFF000000, 0xFFFFFFFF, 0xFF444444, 0xFFFFFFFF,
        0xFF000000, 0xFF000000, 0x80D9D9D9, 0xFFE0E0E0, 0x0F000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000,
        0xFFEFEFEF, 0xFF595959, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFF5F5F5, 0xFFF5F5F5,
        0xFF767676, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF767676, 0xFFDDDDDD, 0xFF000000,
        0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000,
        0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000,
        0xFF000000, 0xFF767676, 0xFFFFFFFF, 0xFF767676, 0xFF767676, 0xFF000000, 0xFF000000, 0xFFFFFFFF,
        0xFF000000, 0xFFEEEEEE, 0xFF444444, 0xFFB0B0B0, 0xFFE0E0E0,
    };
    OvThemeTokens t;
    for (int i = 0; i < OvThemeTokens::roleCount; ++i)
        t.role(i) = OvColor::fromArgb32(argb[i]);
    t.highContrast = true;
    return t;
}

// A function-local static is built on first use, so defaultLight() is ready whatever the order in
// which other statics are initialised. The reference lets setCurrent() replace the pointer in
// place.
OvThemeTokensPtr& currentLightRef()
{
    static OvThemeTokensPtr current = OvThemeTokens::defaultLight();
    return current;
}

OvThemeTokensPtr& currentDarkRef()
{
    static OvThemeTokensPtr current = OvThemeTokens::defaultDark();
    return current;
}

} // namespace

// light(), dark() and lerp() write the dark flag through here; buildHighContrast() leaves it at
// its default.
struct OvThemeTokensAccess {
    static void setDark(OvThemeTokens& t, bool dark) { t.m_dark = dark; }
};

// at() throws std::out_of_range for an index outside 0 to roleCount - 1; a negative one becomes a
// huge unsigned number and throws as well.
const OvColor& OvThemeTokens::role(int index) const
{
    return this->*kRoles.at(index);
}

OvColor& OvThemeTokens::role(int index)
{
    return this->*kRoles.at(index);
}

// The view points at a string literal, so it stays valid for the whole run.
std::string_view OvThemeTokens::roleName(int index)
{
    return kRoleNames.at(index);
}

// Fills the roles from seven base colours. An override replaces the derived value of its role, and
// some overrides reach further because other roles are derived from the same intermediate colour.
// The base colours share one type, so swapping two arguments compiles without complaint.
OvThemeTokens OvThemeTokens::light(const OvColor& accent, const OvColor& background, const OvColor& icon,
                                   const OvColor& strong, const OvColor& panel, const OvColor& surface,
                                   const OvColor& text, const OvThemeTokenOverrides& o)
{
    // A quarter of the way from text to background. Also the fallback for inputPlaceholder and
    // dateMuted, so overriding textSecondary moves those two unless they have overrides of their
    // own.
    const OvColor s = o.textSecondary.value_or(mix(text, background, 0.25));
    // Feeds the icon button highlight, the tag background and the border, and is the fallback for
    // the switch track and swatch border. With a border of 0xD9D9D9, the tag background becomes
    // that grey at alpha 0.4.
    const OvColor b = o.border.value_or(mix(surface, text, 0.15));
    // Also becomes textStrong and switchTrackOn, so one override changes all three roles.
    const OvColor f = o.iconButtonForeground.value_or(icon);
    // The skeleton base has no override: it follows surface and text, and its highlight below is
    // mixed from it.
    const OvColor k = mix(surface, text, 0.07);
    const OvColor white = ovcolors::white;

    OvThemeTokens t;
    t.background = background;
    t.emphasis = accent;
    t.textPrimary = text;
    t.textSecondary = s;
    t.cursor = text;
    t.inputFill = surface;
    t.inputPlaceholder = o.inputPlaceholder.value_or(s);
    t.panelBackground = panel;
    t.icon = icon;
    t.iconButtonForeground = f;
    t.iconButtonHighlight = withAlpha(b, 0.5);
    t.iconButtonBackground = surface;
    t.shade = withAlpha(ovcolors::black, 0.06);
    t.accentAlt = o.accentAlt.value_or(accent);
    t.onAccentAlt = o.onAccentAlt.value_or(white);
    t.controlBackground = surface;
    t.controlHover = withAlpha(surface, 0.75);
    t.disabledText = withAlpha(ovcolors::black, 0.15);
    t.accent = accent;
    t.onAccent = white;
    t.canvas = background;
    t.divider = surface;
    t.surfaceAlt1 = surface;
    t.surfaceAlt2 = surface;
    t.scrim = kScrim;
    t.strong = strong;
    t.backgroundTranslucent = withAlpha(background, 0.5);
    t.backgroundAlt = background;
    t.sheetBackground = background;
    t.sheetHandle = surface;
    t.tagBackground = withAlpha(b, 0.4);
    t.tagText = text;
    t.tagActiveBackground = strong;
    t.tagActiveText = background;
    t.strongAlt = strong;
    t.progressBar = strong;
    t.toastBackground = panel;
    t.toastBorder = surface;
    t.surfaceAlt3 = surface;
    t.surfaceAlt4 = surface;
    t.border = b;
    t.textStrong = f;
    t.backgroundTranslucentAlt = withAlpha(background, 0.5);
    t.surfaceRaised = background;
    t.controlOutline = surface;
    t.strongText = strong;
    t.menuBackground = panel;
    t.menuBorder = panel;
    t.switchTrackOn = f;
    t.switchTrackOff = o.switchTrackOff.value_or(mix(b, background, 0.3));
    t.switchThumb = background;
    t.swatchBorder = o.swatchBorder.value_or(b);
    // Without an override this equals the plain divider, as both take the surface colour.
    t.dividerStrong = o.dividerStrong.value_or(surface);
    t.textEmphasis = text;
    t.dateSelectedBackground = o.dateSelectedBackground.value_or(strong);
    t.dateSelectedText = o.dateSelectedText.value_or(background);
    t.dateText = o.dateText.value_or(text);
    t.dateTodayBackground = o.dateTodayBackground.value_or(surface);
    t.dateMuted = o.dateMuted.value_or(s);
    t.skeletonBase = k;
    t.skeletonHighlight = mix(k, background, 0.65);
    t.highContrast = false;
    OvThemeTokensAccess::setDark(t, false);
    return t;
}

// Differs from light() in more than its fractions. The colour on the accent is a parameter instead
// of white, and the accent also fills strong, strongAlt, progressBar and textEmphasis. The
// `strong` argument goes to textStrong, strongText, the active tag, the switched-on track and the
// selected date.
OvThemeTokens OvThemeTokens::dark(const OvColor& accent, const OvColor& background, const OvColor& icon,
                                  const OvColor& onAccent, const OvColor& strong, const OvColor& panel,
                                  const OvColor& surface, const OvColor& text, const OvThemeTokenOverrides& o)
{
    const OvColor s = o.textSecondary.value_or(mix(text, background, 0.3));
    // Reaches the icon button highlight and serves as the fallback for swatchBorder and
    // dividerStrong, where light() falls back to the surface for the latter.
    const OvColor b = o.border.value_or(mix(surface, text, 0.25));
    const OvColor f = o.iconButtonForeground.value_or(icon);
    const OvColor k = mix(surface, text, 0.1);

    OvThemeTokens t;
    t.background = background;
    t.emphasis = background;
    t.textPrimary = text;
    t.textSecondary = s;
    t.cursor = text;
    t.inputFill = surface;
    t.inputPlaceholder = o.inputPlaceholder.value_or(s);
    t.panelBackground = panel;
    t.icon = icon;
    t.iconButtonForeground = f;
    t.iconButtonHighlight = withAlpha(b, 0.5);
    t.iconButtonBackground = surface;
    // A faint white veil where light() uses black, since a black one would hardly show on a dark
    // background.
    t.shade = withAlpha(ovcolors::white, 0.08);
    t.accentAlt = o.accentAlt.value_or(accent);
    t.onAccentAlt = o.onAccentAlt.value_or(onAccent);
    t.controlBackground = surface;
    t.controlHover = withAlpha(surface, 0.75);
    t.disabledText = icon;
    t.accent = accent;
    t.onAccent = onAccent;
    t.canvas = background;
    t.divider = surface;
    t.surfaceAlt1 = surface;
    t.surfaceAlt2 = surface;
    t.scrim = kScrim;
    t.strong = accent;
    t.backgroundTranslucent = withAlpha(background, 0.25);
    t.backgroundAlt = background;
    t.sheetBackground = background;
    t.sheetHandle = surface;
    t.tagBackground = surface;
    t.tagText = text;
    t.tagActiveBackground = strong;
    t.tagActiveText = surface;
    t.strongAlt = accent;
    t.progressBar = accent;
    t.toastBackground = background;
    t.toastBorder = surface;
    t.surfaceAlt3 = surface;
    t.surfaceAlt4 = surface;
    t.border = kScrim;
    t.textStrong = strong;
    t.backgroundTranslucentAlt = withAlpha(background, 0.25);
    t.surfaceRaised = surface;
    t.controlOutline = surface;
    t.strongText = strong;
    t.menuBackground = panel;
    t.menuBorder = panel;
    t.switchTrackOn = strong;
    t.switchTrackOff = o.switchTrackOff.value_or(mix(surface, text, 0.12));
    t.switchThumb = background;
    t.swatchBorder = o.swatchBorder.value_or(b);
    t.dividerStrong = o.dividerStrong.value_or(b);
    t.textEmphasis = accent;
    t.dateSelectedBackground = o.dateSelectedBackground.value_or(strong);
    t.dateSelectedText = o.dateSelectedText.value_or(background);
    t.dateText = o.dateText.value_or(text);
    t.dateTodayBackground = o.dateTodayBackground.value_or(surface);
    t.dateMuted = o.dateMuted.value_or(s);
    t.skeletonBase = k;
    // Mixed towards the text here and towards the background in light(): with light text on dark,
    // or a light page, both directions make the highlight brighter than the base.
    t.skeletonHighlight = mix(k, text, 0.12);
    t.highContrast = false;
    OvThemeTokensAccess::setDark(t, true);
    return t;
}

// Built once, on the first call, then shared. It sets each override that light() reads, so the
// fallbacks there do not apply; the skeleton colours and the roles made with withAlpha() are still
// derived.
const OvThemeTokensPtr& OvThemeTokens::defaultLight()
{
    static const OvThemeTokensPtr set = [] {
        OvThemeTokenOverrides o;
        o.textSecondary = hex(0x454545);
        o.inputPlaceholder = hex(0x607D8B);
        o.border = hex(0xD9D9D9);
        o.iconButtonForeground = hex(0x171717);
        o.accentAlt = hex(0x000000);
        o.onAccentAlt = hex(0xFFFFFF);
        o.switchTrackOff = hex(0xE1E1E1);
        o.swatchBorder = hex(0xC8C8C8);
        o.dividerStrong = hex(0xF5F5F5);
        o.dateSelectedBackground = hex(0x1A1A1A);
        o.dateSelectedText = hex(0xFFFFFF);
        o.dateText = hex(0x1A1A1A);
        o.dateTodayBackground = hex(0xEEEEEE);
        o.dateMuted = hex(0x888888);
        // In order: accent, background, icon, strong, panel, surface, text.
        return std::make_shared<const OvThemeTokens>(light(hex(0x0D0D0D), hex(0xFFFFFF), hex(0x323232), hex(0x222222),
                                                           hex(0xFAFAFA), hex(0xF5F5F5), hex(0x222222), o));
    }();
    return set;
}

const OvThemeTokensPtr& OvThemeTokens::defaultDark()
{
    static const OvThemeTokensPtr set = [] {
        OvThemeTokenOverrides o;
        o.textSecondary = hex(0xDDDDDD);
        o.inputPlaceholder = hex(0x454545);
        o.border = hex(0xD9D9D9);
        o.iconButtonForeground = hex(0xCDCDCD);
        o.accentAlt = hex(0xFFFFFF);
        o.onAccentAlt = hex(0x000000);
        o.switchTrackOff = hex(0x282828);
        o.swatchBorder = hex(0x7D7D7D);
        o.dividerStrong = hex(0x323232);
        o.dateSelectedBackground = hex(0xFFFFFF);
        o.dateSelectedText = hex(0x1A1A1A);
        o.dateText = hex(0xFFFFFF);
        o.dateTodayBackground = hex(0x3A3A3A);
        // hex() takes no alpha, so this translucent white needs the 32-bit form; 0x8A is 138 of
        // 255, about 54% opaque.
        o.dateMuted = OvColor::fromArgb32(0x8AFFFFFF);
        // dark() has one base colour more than light(): onAccent, in fourth place before strong.
        // Here it is 0x0D0D0D, the same as the background, against a white accent.
        return std::make_shared<const OvThemeTokens>(dark(hex(0xFFFFFF), hex(0x0D0D0D), hex(0xCDCDCD), hex(0x0D0D0D),
                                                          hex(0xDDDDDD), hex(0x121212), hex(0x171717), hex(0xDDDDDD),
                                                          o));
    }();
    return set;
}

const OvThemeTokensPtr& OvThemeTokens::highContrastSet()
{
    static const OvThemeTokensPtr set = std::make_shared<const OvThemeTokens>(buildHighContrast());
    return set;
}

// Returns a copy of the pointer, so the caller's set stays alive and unchanged after setCurrent()
// installs another.
OvThemeTokensPtr OvThemeTokens::currentLight()
{
    return currentLightRef();
}

OvThemeTokensPtr OvThemeTokens::currentDark()
{
    return currentDarkRef();
}

// A null argument restores the default of that brightness; it does not mean "keep the present
// one". Nothing is repainted or notified here, and setApplicationTheme() with an unchanged
// attachment returns early, so after a swap the caller has to use OvTheme::notifyAll() for widgets
// to pick up the new colours.
void OvThemeTokens::setCurrent(OvThemeTokensPtr light, OvThemeTokensPtr dark)
{
    currentLightRef() = light ? std::move(light) : defaultLight();
    currentDarkRef() = dark ? std::move(dark) : defaultDark();
}

// Blends role by role into a new set, leaving both sources untouched. At t = 0.25 each colour is a
// quarter of the way to `other` and the flags are still this set's. A null `other` gives a plain
// copy.
OvThemeTokens OvThemeTokens::lerp(const OvThemeTokens* other, double t) const
{
    if (!other)
        return *this;
    // Flags cannot be blended, so they switch at the midpoint, 0.5 included. The explicit NaN test
    // is needed because NaN >= 0.5 is false, which would pair the target's colours with this set's
    // flags.
    const bool takeOther = std::isnan(t) || t >= 0.5;
    // A fraction that is not a number has no meaningful blend; it lands on the target.
    const double f = std::isnan(t) ? 1.0 : t;
    OvThemeTokens result;
    for (int i = 0; i < roleCount; ++i)
        result.role(i) = mix(role(i), other->role(i), f);
    result.highContrast = takeOther ? other->highContrast : highContrast;
    OvThemeTokensAccess::setDark(result, takeOther ? other->m_dark : m_dark);
    return result;
}

// The midpoint of background and text at 30% opacity, so what lies beneath still shows through.
// The one formula serves light and dark sets because it names roles, not fixed colours.
OvColor barrierColor(const OvThemeTokens& tokens)
{
    return withAlpha(mix(tokens.background, tokens.textPrimary, 0.5), 0.3);
}

} // namespace orvanta
