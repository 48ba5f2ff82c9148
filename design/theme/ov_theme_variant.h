#pragma once
// The colour variants of the theme: the standard one for both brightnesses, ten light and ten dark.
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace orvanta {

enum class OvThemeVariant {
    standard,
    ocean, sage, lavender, peach, rose, mint, sand, sky, terracotta, mist,
    midnight, abyss, forest, wine, amethyst, amber, petrol, chocolate, slate, moss,
};

inline constexpr int ovThemeVariantCount = 21;

QString enumName(OvThemeVariant variant);
std::optional<OvThemeVariant> themeVariantByName(QStringView name);
// ocean..mist are light variants, midnight..moss dark; standard is neither.
bool isLightVariant(OvThemeVariant variant);
bool isDarkVariant(OvThemeVariant variant);

// The token set of each non-standard variant, built once on first use and shared.
OvThemeTokensPtr themeVariantTokens(OvThemeVariant variant);

// standard: the standard set of the brightness; any other: its variant set (the brightness does
// not filter: a dark variant in the light slot gives its dark-built set).
OvThemeTokensPtr tokensForVariant(OvBrightness brightness, OvThemeVariant variant);

} // namespace orvanta
