#pragma once
// The colour vocabulary of the whole interface: 61 colour roles and the high-contrast flag.
// Every control takes its colours from the token set of its place in the widget tree.
#include "design/theme/ov_color.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>

class QObject;
class QWidget;

namespace orvanta {

// The 61 roles in their fixed order (the order of interpolation and of the builders' outputs).
#define OV_THEME_TOKEN_ROLES(X)                                                                                      \
    X(background) X(emphasis) X(textPrimary) X(textSecondary) X(cursor) X(inputFill) X(inputPlaceholder)             \
    X(panelBackground) X(icon) X(iconButtonForeground) X(iconButtonHighlight) X(iconButtonBackground) X(shade)       \
    X(accentAlt) X(onAccentAlt) X(controlBackground) X(controlHover) X(disabledText) X(accent) X(onAccent)           \
    X(canvas) X(divider) X(surfaceAlt1) X(surfaceAlt2) X(scrim) X(strong) X(backgroundTranslucent)                   \
    X(backgroundAlt) X(sheetBackground) X(sheetHandle) X(tagBackground) X(tagText) X(tagActiveBackground)            \
    X(tagActiveText) X(strongAlt) X(progressBar) X(toastBackground) X(toastBorder) X(surfaceAlt3) X(surfaceAlt4)     \
    X(border) X(textStrong) X(backgroundTranslucentAlt) X(surfaceRaised) X(controlOutline) X(strongText)             \
    X(menuBackground) X(menuBorder) X(switchTrackOn) X(switchTrackOff) X(switchThumb) X(swatchBorder)                \
    X(dividerStrong) X(textEmphasis) X(dateSelectedBackground) X(dateSelectedText) X(dateText)                       \
    X(dateTodayBackground) X(dateMuted) X(skeletonBase) X(skeletonHighlight)

// The fourteen optional inputs that both builders accept, each named after the role it sets.
struct OvThemeTokenOverrides {
    std::optional<OvColor> textSecondary;
    std::optional<OvColor> inputPlaceholder;
    std::optional<OvColor> border;
    std::optional<OvColor> iconButtonForeground;
    std::optional<OvColor> accentAlt;
    std::optional<OvColor> onAccentAlt;
    std::optional<OvColor> switchTrackOff;
    std::optional<OvColor> swatchBorder;
    std::optional<OvColor> dividerStrong;
    std::optional<OvColor> dateSelectedBackground;
    std::optional<OvColor> dateSelectedText;
    std::optional<OvColor> dateText;
    std::optional<OvColor> dateTodayBackground;
    std::optional<OvColor> dateMuted;

    bool operator==(const OvThemeTokenOverrides&) const = default;
};

class OvThemeTokens;
using OvThemeTokensPtr = std::shared_ptr<const OvThemeTokens>;

class OvThemeTokens {
public:
    static constexpr int roleCount = 61;

#ifndef Q_MOC_RUN // moc cannot expand the list
#define OV_DECLARE_ROLE(name) OvColor name;
    OV_THEME_TOKEN_ROLES(OV_DECLARE_ROLE)
#undef OV_DECLARE_ROLE
#endif
    bool highContrast = false;

    bool operator==(const OvThemeTokens&) const = default;

    // Whether the dark builder made this set. The fixed high-contrast set is light.
    bool isDark() const { return m_dark; }

    // The role at `index` (0..60) in table order, and its name.
    const OvColor& role(int index) const;
    OvColor& role(int index);
    static std::string_view roleName(int index);

    static OvThemeTokens light(const OvColor& accent, const OvColor& background, const OvColor& icon,
                               const OvColor& strong, const OvColor& panel, const OvColor& surface,
                               const OvColor& text, const OvThemeTokenOverrides& overrides = {});
    static OvThemeTokens dark(const OvColor& accent, const OvColor& background, const OvColor& icon,
                              const OvColor& onAccent, const OvColor& strong, const OvColor& panel,
                              const OvColor& surface, const OvColor& text,
                              const OvThemeTokenOverrides& overrides = {});

    // The standard sets, built on first use and kept for the life of the process.
    static const OvThemeTokensPtr& defaultLight();
    static const OvThemeTokensPtr& defaultDark();
    // The fixed set used for both brightnesses when the system asks for increased contrast.
    static const OvThemeTokensPtr& highContrastSet();

    // The two process-wide current sets: the standard ones until the application theme
    // replaces them (the chosen variants, or the high-contrast set for both).
    static OvThemeTokensPtr currentLight();
    static OvThemeTokensPtr currentDark();
    static void setCurrent(OvThemeTokensPtr light, OvThemeTokensPtr dark);

    // The token set governing `widget`: the nearest theme attached to it or an ancestor
    // (OvTheme::install), else the application's theme; a theme without its own token set
    // gives the current set of its brightness. Never fails (null widget: application theme).
    static OvThemeTokensPtr of(const QWidget* widget);

    // Role by role interpolation; `highContrast` (and the brightness) come from `other`
    // when t >= 0.5 or t is not a number. A null `other` gives this set unchanged.
    OvThemeTokens lerp(const OvThemeTokens* other, double t) const;

private:
    bool m_dark = false;
    friend struct OvThemeTokensAccess;
};

// The colour behind modal dialogs.
OvColor barrierColor(const OvThemeTokens& tokens);

} // namespace orvanta
