#pragma once
// The kit scope: the configuration that the in-house controls read from the widget tree (font
// family, icon rendering, 16-px icons, reduced motion and a few carried layout choices), and the
// reduced-motion rule that every timed transition follows.
#include "design/theme/ov_font_family.h"

#include <QString>
#include <QVariant>
#include <chrono>
#include <optional>

class QEasingCurve;
class QWidget;

namespace orvanta {

enum class OvHandedness { rightHanded };
enum class OvExtraTopSpacingTitlePosition { bottomLeft };
enum class OvIconRendering { raster, vector };

struct OvScope {
    std::optional<QString> appLogo; // asset path of a vector image
    double scale = 1.0;
    bool reduceMotion = false;
    std::optional<QVariant> option1; // carried, never set by this program
    bool switch1 = false;
    OvHandedness handedness = OvHandedness::rightHanded;
    bool switch2 = false;
    OvExtraTopSpacingTitlePosition titlePosition = OvExtraTopSpacingTitlePosition::bottomLeft;
    bool switch3 = true;
    bool switch4 = false;
    bool switch5 = false;
    OvFontFamily fontFamily = OvFontFamily::notoSans;
    std::optional<QVariant> option2; // carried, never set by this program
    OvIconRendering iconRendering = OvIconRendering::raster;
    bool use16pxIcons = false;

    bool operator==(const OvScope&) const = default;

    // Whether dependants of a scope replaced by `next` must be redrawn: logo, scale (a scale
    // that is not a number always counts), reduceMotion, fontFamily, iconRendering, use16pxIcons.
    bool differsFrom(const OvScope& next) const;

    // The built-in scope used outside any installed one.
    static const OvScope& defaultScope();

    // Installs `scope` around `widget` and its descendants. When it differs from the scope that
    // was there (differsFrom), the subtree is told and repainted; otherwise it is only stored.
    static void install(QWidget* widget, const OvScope& scope);
    static void uninstall(QWidget* widget);
    // The nearest installed scope (the widget itself included), else none.
    static std::optional<OvScope> maybeOf(const QWidget* widget);
    // The nearest installed scope, else the default scope.
    static OvScope of(const QWidget* widget);
};

// The platform's disable-animations flag (process-wide; set from the accessibility flags).
void setPlatformAnimationsDisabled(bool disabled);
bool platformAnimationsDisabled();

// True when the platform disables animations, else the nearest scope's reduceMotion (false
// without a scope).
bool animationsDisabled(const QWidget* widget);
// Zero when animations are disabled at `widget`, else `duration`.
std::chrono::milliseconds motionDuration(const QWidget* widget, std::chrono::milliseconds duration);

// The motion constants of the interface; each goes through motionDuration.
namespace ovmotion {
inline constexpr std::chrono::milliseconds stateChange{120};
inline constexpr std::chrono::milliseconds sidePanel{180};
inline constexpr std::chrono::milliseconds themeChange{200};
inline constexpr std::chrono::milliseconds menuReveal{250};
inline constexpr std::chrono::milliseconds tagSweep{360};
inline constexpr std::chrono::milliseconds loopCycle{1500};
// The curve of the side panel's opening and closing: cubic (0.645, 0.045) (0.355, 1.0).
QEasingCurve sidePanelCurve();
// The cubic Bézier curve from (0, 0) to (1, 1) with the control points (x1, y1) and (x2, y2).
QEasingCurve cubicCurve(double x1, double y1, double x2, double y2);
// The curve mirrored through its centre, t -> 1 - curve(1 - t): what a reversed transition runs.
QEasingCurve flippedCurve(double x1, double y1, double x2, double y2);
} // namespace ovmotion

} // namespace orvanta
