/*
 * Supplies text styles for widgets from the bundled font families. A request runs from textStyle
 * through the scope's family to cachedFontStyle, which on a miss calls fontTextStyle, and that
 * registers the family's font files before building the font. Size, colour and ellipsis are then
 * set on a copy, so the cached styles stay free of them. Registration results and styles live in
 * function-local maps that are filled on demand and never emptied. The maps take no lock, so calls
 * have to come from one thread.
 */
#include "design/theme/ov_typography.h"

#include "design/theme/ov_log.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme_tokens.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <map>

namespace orvanta {

Q_LOGGING_CATEGORY(lcDesign, "orvanta.design")

namespace {

// One row per family: the name used for lookup, the family name given to QFont, the stem of the
// resource folder and font files, and the licence file in that folder.
struct FamilyInfo {
    const char* name;
    const char* display;
    const char* stem;
    const char* licence;
};

// Rows are indexed by the integer value of OvFontFamily, so a new family needs its row at the
// matching position.
constexpr FamilyInfo kFamilies[] = {
    {"notoSans", "Noto Sans", "NotoSans", "OFL.txt"},
    {"ibmPlexSans", "IBM Plex Sans", "IBMPlexSans", "OFL-IBMPlexSans.txt"},
    {"manrope", "Manrope", "Manrope", "OFL-Manrope.txt"},
};

const FamilyInfo& info(OvFontFamily family)
{
    return kFamilies[static_cast<int>(family)];
}

// These suffixes complete the font file names, as in NotoSans-SemiBold.ttf; loadBundledFamily
// expects all four for each family.
constexpr const char* kWeightFiles[] = {"Regular", "Medium", "SemiBold", "Bold"};

} // namespace

QString enumName(OvFontFamily family)
{
    return QString::fromLatin1(info(family).name);
}

std::optional<OvFontFamily> fontFamilyByName(QStringView name)
{
    for (OvFontFamily f : allFontFamilies)
        if (name == QLatin1String(info(f).name))
            return f;
    return std::nullopt;
}

QString fontFamilyDisplayName(OvFontFamily family)
{
    return QString::fromLatin1(info(family).display);
}

QString fontFamilyFileStem(OvFontFamily family)
{
    return QString::fromLatin1(info(family).stem);
}

QString fontFamilyLicenceFile(OvFontFamily family)
{
    return QString::fromLatin1(info(family).licence);
}

// Gives an empty string when the resource cannot be opened.
QString fontFamilyLicenceText(OvFontFamily family)
{
    QFile file(QStringLiteral(":/draskel/assets/fonts/%1/%2").arg(fontFamilyFileStem(family), fontFamilyLicenceFile(family)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

namespace {
std::map<OvFontFamily, bool>& loadedFamilies()
{
    static std::map<OvFontFamily, bool> loaded;
    return loaded;
}
} // namespace

bool loadBundledFamily(OvFontFamily family)
{
    // Each family is registered the first time one of its styles is asked for, so a start-up
    // that warms up the chosen family does not pay for the other two.
    auto& loaded = loadedFamilies();
    // A failed result is remembered too, so a family with a missing file returns false again
    // without another attempt or warning.
    if (const auto it = loaded.find(family); it != loaded.end())
        return it->second;
    bool ok = true;
    for (const char* weight : kWeightFiles) {
        // %1 occurs twice and both are replaced by the stem: Manrope with Bold gives
        // :/draskel/assets/fonts/Manrope/Manrope-Bold.ttf.
        const QString path = QStringLiteral(":/draskel/assets/fonts/%1/%1-%2.ttf")
                                 .arg(fontFamilyFileStem(family), QLatin1String(weight));
        // addApplicationFont returns -1 on failure. The loop carries on, so the remaining weights
        // are still registered.
        if (QFontDatabase::addApplicationFont(path) < 0) {
            qCWarning(lcDesign).noquote() << "Fonte não carregada:" << path;
            ok = false;
        }
    }
    loaded.emplace(family, ok);
    return ok;
}

bool isBundledFamilyLoaded(OvFontFamily family)
{
    // Tests for an entry, not its value: a family whose files failed to load also counts here.
    return loadedFamilies().contains(family);
}

bool loadBundledFonts()
{
    bool ok = true;
    // The call stands before "&& ok" so that an earlier failure does not short-circuit it and
    // leave later families unregistered.
    for (OvFontFamily f : allFontFamilies)
        ok = loadBundledFamily(f) && ok;
    return ok;
}

OvTextStyle fontTextStyle(OvFontFamily family, std::optional<int> weight)
{
    // Registration comes first so that the family name below can resolve to the bundled files.
    loadBundledFamily(family);
    OvTextStyle style;
    style.font.setFamilies({fontFamilyDisplayName(family)});
    style.font.setWeight(static_cast<QFont::Weight>(weight.value_or(400)));
    style.font.setStyle(QFont::StyleNormal);
    // Keeps the optional as given: without a weight the font is set to 400 but style.weight stays
    // empty, so the result differs from a style requested at 400.
    style.weight = weight;
    return style;
}

namespace {
std::map<std::pair<OvFontFamily, int>, OvTextStyle>& fontStyleCache()
{
    static std::map<std::pair<OvFontFamily, int>, OvTextStyle> cache;
    return cache;
}
} // namespace

bool hasCachedFontStyle(OvFontFamily family, int weight)
{
    return fontStyleCache().contains(std::make_pair(family, weight));
}

// The reference stays valid as the cache grows, because std::map does not move its elements when
// others are inserted.
const OvTextStyle& cachedFontStyle(OvFontFamily family, int weight)
{
    auto& cache = fontStyleCache();
    const auto key = std::make_pair(family, weight);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, fontTextStyle(family, weight)).first;
    return it->second;
}

// Separate from fontStyleCache because these styles carry no explicit weight; hasCachedFontStyle
// does not see them.
const OvTextStyle& cachedFamilyStyle(OvFontFamily family)
{
    static std::map<OvFontFamily, OvTextStyle> cache;
    auto it = cache.find(family);
    if (it == cache.end())
        it = cache.emplace(family, fontTextStyle(family)).first;
    return it->second;
}

void warmUpFont(OvFontFamily family)
{
    // Font files load synchronously from the resources: once these return, all are ready.
    for (int weight : {400, 500, 600, 700})
        cachedFontStyle(family, weight);
}

OvTextStyle textStyle(const QWidget* context, double size, std::optional<OvColor> color, std::optional<int> weight)
{
    const int w = weight.value_or(400);
    // A copy, so the changes below do not reach the cached entry.
    OvTextStyle style = cachedFontStyle(OvScope::of(context).fontFamily, w);
    style.size = size;
    // The font takes whole pixels of at least 1, while style.size keeps the exact request: 12.5
    // gives a 13 pixel font and 0.3 gives 1.
    style.font.setPixelSize(qMax(1, qRound(size)));
    style.weight = w;
    style.color = color ? *color : OvThemeTokens::of(context)->textPrimary;
    style.ellipsis = true;
    return style;
}

const OvTextStyle& contextBaseTextStyle(const QWidget* context)
{
    return cachedFamilyStyle(OvScope::of(context).fontFamily);
}

OvColor primaryTextColor(const QWidget* context)
{
    return OvThemeTokens::of(context)->textPrimary;
}

// Starts from the family style, so unlike textStyle12 its weight member stays empty although the
// font itself is regular.
OvTextStyle captionTextStyle(const QWidget* context)
{
    OvTextStyle style = contextBaseTextStyle(context);
    style.size = 12;
    style.font.setPixelSize(12);
    style.color = primaryTextColor(context);
    style.ellipsis = true;
    return style;
}

OvTextStyle textStyle12(const QWidget* c) { return textStyle(c, 12, std::nullopt, 400); }
OvTextStyle textStyle12Muted(const QWidget* c) { return textStyle(c, 12, OvThemeTokens::of(c)->textSecondary, 400); }
OvTextStyle textStyle13Medium(const QWidget* c) { return textStyle(c, 13, std::nullopt, 500); }
OvTextStyle textStyle14(const QWidget* c) { return textStyle(c, 14, std::nullopt, 400); }
OvTextStyle textStyle14Semibold(const QWidget* c) { return textStyle(c, 14, std::nullopt, 600); }
OvTextStyle textStyle15Semibold(const QWidget* c) { return textStyle(c, 15, std::nullopt, 600); }
OvTextStyle textStyle16Semibold(const QWidget* c) { return textStyle(c, 16, primaryTextColor(c), 600); }
OvTextStyle textStyle17Semibold(const QWidget* c) { return textStyle(c, 17, std::nullopt, 600); }
OvTextStyle textStyle20Semibold(const QWidget* c) { return textStyle(c, 20, std::nullopt, 600); }

} // namespace orvanta
