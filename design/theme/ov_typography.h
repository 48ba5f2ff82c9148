#pragma once
// Text styles: the base style of a family at a weight (cached for the life of the process),
// the one textStyle function every control uses, and the fixed styles that recur.
#include "design/theme/ov_color.h"
#include "design/theme/ov_font_family.h"

#include <QFont>
#include <optional>

class QWidget;

namespace orvanta {

struct OvTextStyle {
    QFont font;                    // family and weight; pixel size set when `size` is
    std::optional<double> size;    // logical pixels
    std::optional<int> weight;     // 100..900
    std::optional<OvColor> color;
    bool ellipsis = false;         // text that does not fit ends in an ellipsis

    bool operator==(const OvTextStyle&) const = default;
};

// Registers one bundled family (weights 400, 500, 600 and 700) with the font database, once.
// Returns false when any of its files could not be loaded.
bool loadBundledFamily(OvFontFamily family);
// Whether loadBundledFamily has run for `family` in this process.
bool isBundledFamilyLoaded(OvFontFamily family);
// Registers all three bundled families.
bool loadBundledFonts();

// The bundled font's style for `family` at `weight` (default 400): no size, no colour.
OvTextStyle fontTextStyle(OvFontFamily family, std::optional<int> weight = std::nullopt);

// The process-wide caches; entries are created on first request and never dropped, so the
// same object comes back for the same key.
const OvTextStyle& cachedFontStyle(OvFontFamily family, int weight);  // fontStyleCache
const OvTextStyle& cachedFamilyStyle(OvFontFamily family);            // familyStyleCache
// Whether the style of (family, weight) is in the cache already; never fills it.
bool hasCachedFontStyle(OvFontFamily family, int weight);

// Asks the family's styles at 400, 500, 600 and 700 so that the first frame finds them ready.
void warmUpFont(OvFontFamily family);

// The cached style of (the scope's family, weight) with this size, colour (default: the
// `textPrimary` of the widget's tokens), weight (default 400) and ellipsis overflow.
OvTextStyle textStyle(const QWidget* context, double size, std::optional<OvColor> color = std::nullopt,
                      std::optional<int> weight = std::nullopt);
// The regular style of the scope's family.
const OvTextStyle& contextBaseTextStyle(const QWidget* context);
OvColor primaryTextColor(const QWidget* context);
OvTextStyle captionTextStyle(const QWidget* context);

OvTextStyle textStyle12(const QWidget* context);
OvTextStyle textStyle12Muted(const QWidget* context);
OvTextStyle textStyle13Medium(const QWidget* context);
OvTextStyle textStyle14(const QWidget* context);
OvTextStyle textStyle14Semibold(const QWidget* context);
OvTextStyle textStyle15Semibold(const QWidget* context);
OvTextStyle textStyle16Semibold(const QWidget* context);
OvTextStyle textStyle17Semibold(const QWidget* context);
OvTextStyle textStyle20Semibold(const QWidget* context);

} // namespace orvanta
