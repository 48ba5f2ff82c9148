#pragma once
// The component styles of a theme, all derived from one token set: text theme, icons, scroll
// bars, tool tips, menus, the menu bar, menu items, dialogs, dividers and the focus colour.
#include "design/theme/ov_theme.h"
#include "design/theme/ov_typography.h"

#include <Qt>

namespace orvanta {

struct OvTextTheme {
    OvTextStyle headlineSmall; // 24, 600
    OvTextStyle titleLarge;    // 20, 600
    OvTextStyle titleMedium;   // 17, 600
    OvTextStyle titleSmall;    // 15, 600
    OvTextStyle bodyLarge;     // 14
    OvTextStyle bodyMedium;    // 14
    OvTextStyle bodySmall;     // 12
    OvTextStyle labelLarge;    // 14, 500
    OvTextStyle labelMedium;   // 12, 500
    OvTextStyle labelSmall;    // 11, 600

    bool operator==(const OvTextTheme&) const = default;
};

struct OvShadow {
    OvColor color;
    double dx = 0;
    double dy = 0;
    double blur = 0;
    double spread = 0;

    bool operator==(const OvShadow&) const = default;
};

struct OvThemeData {
    OvBrightness brightness = OvBrightness::light;
    OvThemeTokensPtr tokens;
    OvColor pageBackground;

    // Text selection.
    OvColor cursorColor;
    OvColor selectionColor;
    OvColor selectionHandleColor;

    OvTextTheme textTheme;

    double iconSize = 16;
    OvColor iconColor;

    struct ScrollBar {
        bool thumbAlwaysShown = true;
        double thickness = 8;
        double radius = 4;
        double crossAxisMargin = 2;
        OvColor thumbColor;
        bool operator==(const ScrollBar&) const = default;
    } scrollBar;

    struct ToolTip {
        double paddingHorizontal = 8;
        double paddingVertical = 4;
        OvColor background;
        double radius = 6;
        double borderWidth = 1;
        OvColor borderColor;
        OvShadow shadow;
        OvTextStyle textStyle; // the small body style
        int waitMs = 600;
        bool operator==(const ToolTip&) const = default;
    } toolTip;

    struct Menu {
        OvColor background;
        OvColor shadowColor;
        double elevation = 8;
        double padding = 4;
        double radius = 8;
        OvColor borderColor;
        double borderWidth = 1;
        bool operator==(const Menu&) const = default;
    } menu;

    struct MenuBar {
        OvColor background;
        double elevation = 0;
        double paddingHorizontal = 4;
        double paddingVertical = 0;
        bool operator==(const MenuBar&) const = default;
    } menuBar;

    struct MenuItem {
        OvTextStyle textStyle; // the medium body style
        OvColor textColor;
        OvColor disabledTextColor;
        OvColor iconColor;
        OvColor disabledIconColor;
        double paddingHorizontal = 12;
        double paddingVertical = 0;
        double minimumHeight = 28;
        double iconSize = 16;
        double radius = 6;
        Qt::CursorShape cursor = Qt::PointingHandCursor;
        Qt::CursorShape disabledCursor = Qt::ArrowCursor;
        bool operator==(const MenuItem&) const = default;
    } menuItem;

    struct Dialog {
        OvColor background;
        double elevation = 12;
        OvColor shadowColor;
        double radius = 12;
        double borderWidth = 0; // 1.5 in high contrast
        OvColor borderColor;
        OvTextStyle titleStyle;   // the medium title style
        OvTextStyle contentStyle; // the medium body style
        bool operator==(const Dialog&) const = default;
    } dialog;

    struct Divider {
        OvColor color;
        double thickness = 1;
        double space = 1;
        bool operator==(const Divider&) const = default;
    } divider;

    OvColor focusColor;

    bool operator==(const OvThemeData&) const = default;
};

// The theme of a brightness built from `tokens` (the set's highContrast flag picks the
// high-contrast rule of each component).
OvThemeData buildThemeData(OvBrightness brightness, OvFontFamily font, OvThemeTokensPtr tokens);
// The fixed high-contrast theme: light, on the high-contrast token set.
OvThemeData highContrastThemeData(OvFontFamily font);

} // namespace orvanta
