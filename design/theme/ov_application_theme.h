#pragma once
// Turns the appearance settings into the application's themes: the light and dark token sets
// of the chosen variants (or the high-contrast set for both), the brightness shown by the
// theme mode, the kit scope around the interface, and the 200 ms blend between old and new
// colours (none when motion is reduced).
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme_data.h"
#include "design/theme/ov_theme_mode.h"
#include "design/theme/ov_theme_variant.h"

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace orvanta {

class OvSystemColorScheme;

struct OvAppearanceInput {
    OvPlatformThemeMode themeMode = OvPlatformThemeMode::system;
    OvThemeVariant lightVariant = OvThemeVariant::standard;
    OvThemeVariant darkVariant = OvThemeVariant::standard;
    OvFontFamily font = OvFontFamily::notoSans;
    bool increaseContrast = false;
    bool reduceMotion = false;

    bool operator==(const OvAppearanceInput&) const = default;
};

// The scope the application installs around its whole interface.
OvScope applicationScope(OvFontFamily font, bool reduceMotion);

inline constexpr char appLogoAsset[] = "assets/icons/app_logo_glyph.svg";

class OvApplicationTheme : public QObject {
    Q_OBJECT
public:
    // `system` answers the desktop's preference for the system mode (light without it).
    explicit OvApplicationTheme(OvSystemColorScheme* system = nullptr, QObject* parent = nullptr);
    ~OvApplicationTheme() override;

    // Rebuilds the themes from `input`, replaces the current token sets, installs the kit
    // scope on `root` (may be null) and shows the new colours, blended over 200 ms unless
    // motion is reduced there.
    void apply(QWidget* root, const OvAppearanceInput& input);

    OvAppearanceInput input() const { return m_input; }
    // The brightness shown now (system mode resolved).
    OvBrightness brightness() const { return m_brightness; }
    const OvThemeData& lightTheme() const { return m_light; }
    const OvThemeData& darkTheme() const { return m_dark; }
    const OvThemeData& highContrastTheme() const { return m_highContrast; }
    // The colours on screen now (between two sets while blending).
    OvThemeTokens displayedTokens() const;
    bool isAnimating() const;

signals:
    void themeChanged();

private:
    void show(bool animate);
    void setDisplayed(const OvThemeTokens& tokens, OvBrightness brightness, bool final);

    OvSystemColorScheme* m_system = nullptr;
    QWidget* m_root = nullptr;
    OvAppearanceInput m_input;
    bool m_applied = false;
    OvBrightness m_brightness = OvBrightness::light;
    OvThemeData m_light;
    OvThemeData m_dark;
    OvThemeData m_highContrast;
    std::optional<OvThemeTokens> m_displayed;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace orvanta
