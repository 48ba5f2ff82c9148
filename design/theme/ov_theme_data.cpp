/*
 * Derives the styles of the components from one token set and returns them as a plain value. The
 * text theme is filled first because tool tips, menu items and dialogs copy their styles from it.
 * The set's highContrast flag, not the brightness, decides between soft shadows with faint borders
 * and no shadows with strong borders.
 */
#include "design/theme/ov_theme_data.h"

namespace orvanta {
namespace {

// Works on a copy of the cached style, so the changes stay local. The font takes whole pixels,
// hence the rounding, while style.size keeps the exact value.
OvTextStyle sized(OvFontFamily font, double size, int weight, const OvColor& color)
{
    OvTextStyle style = cachedFontStyle(font, weight);
    style.size = size;
    style.font.setPixelSize(qRound(size));
    style.weight = weight;
    style.color = color;
    return style;
}

} // namespace

OvThemeData buildThemeData(OvBrightness brightness, OvFontFamily font, OvThemeTokensPtr tokens)
{
    // Brightness picks the set only when none is given; with tokens passed in, it is just recorded
    // in the result.
    if (!tokens)
        tokens = brightness == OvBrightness::dark ? OvThemeTokens::currentDark() : OvThemeTokens::currentLight();
    const OvThemeTokens& t = *tokens;
    const bool hc = t.highContrast;

    OvThemeData d;
    d.brightness = brightness;
    d.tokens = tokens;
    d.pageBackground = t.background;
    d.cursorColor = t.cursor;
    d.selectionColor = withAlpha(t.accent, 0.25);
    d.selectionHandleColor = t.accent;

    const OvColor& text = t.textPrimary;
    d.textTheme.headlineSmall = sized(font, 24, 600, text);
    d.textTheme.titleLarge = sized(font, 20, 600, text);
    d.textTheme.titleMedium = sized(font, 17, 600, text);
    d.textTheme.titleSmall = sized(font, 15, 600, text);
    d.textTheme.bodyLarge = sized(font, 14, 400, text);
    d.textTheme.bodyMedium = sized(font, 14, 400, text);
    d.textTheme.bodySmall = sized(font, 12, 400, text);
    d.textTheme.labelLarge = sized(font, 14, 500, text);
    d.textTheme.labelMedium = sized(font, 12, 500, text);
    d.textTheme.labelSmall = sized(font, 11, 600, text);

    d.iconColor = t.icon;
    d.scrollBar.thumbColor = withAlpha(t.textSecondary, 0.4);

    d.toolTip.background = t.menuBackground;
    d.toolTip.borderColor = hc ? t.menuBorder : t.controlOutline;
    // Offset 0 by 4, blur 16, no spread. High contrast sets the alpha to 0, and paintShadow()
    // draws nothing for a transparent colour.
    d.toolTip.shadow = {withAlpha(t.textPrimary, hc ? 0.0 : 0.16), 0, 4, 16, 0};
    d.toolTip.textStyle = d.textTheme.bodySmall;

    d.menu.background = t.background;
    d.menu.shadowColor = withAlpha(t.textPrimary, hc ? 0.0 : 0.3);
    // With the shadow gone in high contrast, the border alone sets the menu apart: full text
    // colour at 1.5 instead of 14% at 1.
    d.menu.borderColor = hc ? t.textPrimary : withAlpha(t.textPrimary, 0.14);
    d.menu.borderWidth = hc ? 1.5 : 1.0;

    d.menuBar.background = t.background;

    d.menuItem.textStyle = d.textTheme.bodyMedium;
    d.menuItem.textColor = t.textPrimary;
    // Secondary text is as bright as the primary in the dark sets and nearly so in the light
    // one: an item that cannot act is drawn at half its strength, so it reads as disabled.
    d.menuItem.disabledTextColor = withAlpha(t.textSecondary, t.textSecondary.a * (hc ? 0.6 : 0.5));
    d.menuItem.iconColor = t.icon;
    d.menuItem.disabledIconColor = d.menuItem.disabledTextColor;

    d.dialog.background = t.background;
    d.dialog.shadowColor = withAlpha(t.textPrimary, hc ? 0.0 : 0.3);
    // Width 0 leaves dialogs without a border outside high contrast, although borderColor is
    // filled in either case.
    d.dialog.borderWidth = hc ? 1.5 : 0.0;
    d.dialog.borderColor = t.textPrimary;
    d.dialog.titleStyle = d.textTheme.titleMedium;
    d.dialog.contentStyle = d.textTheme.bodyMedium;

    d.divider.color = hc ? t.dividerStrong : t.divider;
    d.focusColor = hc ? withAlpha(t.textPrimary, 0.12) : withAlpha(t.accent, 0.12);
    return d;
}

// Uses the fixed set directly, so OvThemeTokens::setCurrent() has no effect on it.
OvThemeData highContrastThemeData(OvFontFamily font)
{
    return buildThemeData(OvBrightness::light, font, OvThemeTokens::highContrastSet());
}

} // namespace orvanta
