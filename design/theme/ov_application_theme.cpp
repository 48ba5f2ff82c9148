/*
 * Resolves the appearance settings into light, dark and high-contrast themes and puts one of them
 * on screen. apply stores the input, rebuilds the themes and installs the scope; show then picks a
 * theme by mode and either jumps to its colours or animates towards them. Both routes go through
 * setDisplayed, which records the colours on screen as the start of the next blend. A change of
 * the system scheme enters at show and reuses the themes of the last apply.
 */
#include "design/theme/ov_application_theme.h"

#include "design/theme/ov_system_color_scheme.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace orvanta {

// Only the font and the motion setting vary; the other values are fixed for the whole application.
OvScope applicationScope(OvFontFamily font, bool reduceMotion)
{
    OvScope scope;
    scope.appLogo = QString::fromLatin1(appLogoAsset);
    scope.scale = 0.83;
    scope.reduceMotion = reduceMotion;
    scope.handedness = OvHandedness::rightHanded;
    scope.titlePosition = OvExtraTopSpacingTitlePosition::bottomLeft;
    scope.fontFamily = font;
    scope.iconRendering = OvIconRendering::vector;
    scope.use16pxIcons = true;
    return scope;
}

OvApplicationTheme::OvApplicationTheme(OvSystemColorScheme* system, QObject* parent)
    : QObject(parent), m_system(system), m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    m_animation->setDuration(int(ovmotion::themeChange.count()));
    if (m_system) {
        connect(m_system, &OvSystemColorScheme::changed, this, [this] {
            // Before the first apply there are no themes to show, and in a fixed light or dark
            // mode the desktop's preference has no effect.
            if (m_applied && m_input.themeMode == OvPlatformThemeMode::system)
                show(true);
        });
    }
}

OvApplicationTheme::~OvApplicationTheme() = default;

void OvApplicationTheme::apply(QWidget* root, const OvAppearanceInput& input)
{
    m_root = root;
    m_input = input;

    const OvThemeTokensPtr lightTokens = tokensForVariant(OvBrightness::light, input.lightVariant);
    const OvThemeTokensPtr darkTokens = tokensForVariant(OvBrightness::dark, input.darkVariant);
    m_highContrast = highContrastThemeData(input.font);
    if (input.increaseContrast) {
        // The high-contrast set fills both slots, so the theme mode cannot lead away from it.
        OvThemeTokens::setCurrent(OvThemeTokens::highContrastSet(), OvThemeTokens::highContrastSet());
        m_light = m_highContrast;
        m_dark = m_highContrast;
    } else {
        OvThemeTokens::setCurrent(lightTokens, darkTokens);
        m_light = buildThemeData(OvBrightness::light, input.font, lightTokens);
        m_dark = buildThemeData(OvBrightness::dark, input.font, darkTokens);
    }

    if (root)
        OvScope::install(root, applicationScope(input.font, input.reduceMotion));

    // Read before the flag is set: the first apply has no earlier colours to blend from and shows
    // its own at once.
    const bool first = !m_applied;
    m_applied = true;
    show(!first);
}

void OvApplicationTheme::show(bool animate)
{
    OvBrightness brightness = OvBrightness::light;
    switch (m_input.themeMode) {
    case OvPlatformThemeMode::light:
        brightness = OvBrightness::light;
        break;
    case OvPlatformThemeMode::dark:
        brightness = OvBrightness::dark;
        break;
    case OvPlatformThemeMode::system:
        brightness = m_system && m_system->prefersDark() ? OvBrightness::dark : OvBrightness::light;
        break;
    }
    const OvThemeData& target = brightness == OvBrightness::dark ? m_dark : m_light;
    // The high-contrast theme is light whichever slot it fills.
    const OvBrightness shownBrightness = target.brightness;
    const OvThemeTokens to = *target.tokens;
    // During a blend this holds the blended colours, so a change that interrupts an animation
    // continues from what is visible instead of jumping to either end.
    const std::optional<OvThemeTokens> from = m_displayed;
    // The brightness on screen, which is light while the high-contrast theme fills the dark slot.
    const OvBrightness fromBrightness = OvTheme::applicationTheme().brightness;
    // Keeps the brightness the mode asked for, which stays dark even when the high-contrast theme
    // fills that slot.
    m_brightness = brightness;

    m_animation->stop();
    // Each run connects new lambdas that capture their own start and end colours; if the earlier
    // ones stayed connected, they would write their old colours during this blend too.
    m_animation->disconnect(this);
    const bool reduced = m_input.reduceMotion || platformAnimationsDisabled();
    // Equal colours leave nothing to blend, but this path still refreshes the attachment and emits
    // themeChanged.
    if (!animate || reduced || !from || *from == to) {
        setDisplayed(to, shownBrightness, true);
        emit themeChanged();
        return;
    }
    const OvThemeTokens start = *from;
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, start, to, fromBrightness, shownBrightness](const QVariant& v) {
        const double t = v.toDouble();
        // Colours blend continuously while brightness has two values, so it switches halfway: at t
        // = 0.4 the old one still applies, from 0.5 the new one.
        setDisplayed(start.lerp(&to, t), t >= 0.5 ? shownBrightness : fromBrightness, false);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this, to, shownBrightness] {
        // Shows the end colours once more as final, which takes the blended tokens off the
        // attachment.
        setDisplayed(to, shownBrightness, true);
        emit themeChanged();
    });
    m_animation->start();
}

void OvApplicationTheme::setDisplayed(const OvThemeTokens& tokens, OvBrightness brightness, bool final)
{
    m_displayed = tokens;
    OvThemeAttachment theme;
    theme.brightness = brightness;
    // At rest the theme points at no set of its own, so it follows the current set of its
    // brightness; while blending it carries the blended colours.
    if (!final)
        theme.tokens = std::make_shared<const OvThemeTokens>(tokens);
    // At rest the current sets may have changed under an unchanged attachment.
    if (!OvTheme::setApplicationTheme(theme) && final)
        OvTheme::notifyAll(OvTreeChangeEvent::What::theme);
}

OvThemeTokens OvApplicationTheme::displayedTokens() const
{
    // Nothing has been displayed before the first apply, so the current light set answers until
    // then.
    return m_displayed ? *m_displayed : *OvThemeTokens::currentLight();
}

bool OvApplicationTheme::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

} // namespace orvanta
