// Bundled fonts, text styles and their caches.
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_variant.h"
#include "design/theme/ov_typography.h"
#include "tests/design/test_printers.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

namespace orvanta {
namespace {

TEST(Fonts, FamiliesHaveTheirNamesAndLicences)
{
    // One family under its different names: the enum name, the name to display, the stem used for
    // its folder and files, and its licence file.
    struct Row {
        OvFontFamily family;
        const char* name;
        const char* display;
        const char* stem;
        const char* licence;
    };
    const Row rows[] = {
        {OvFontFamily::notoSans, "notoSans", "Noto Sans", "NotoSans", "OFL.txt"},
        {OvFontFamily::ibmPlexSans, "ibmPlexSans", "IBM Plex Sans", "IBMPlexSans", "OFL-IBMPlexSans.txt"},
        {OvFontFamily::manrope, "manrope", "Manrope", "Manrope", "OFL-Manrope.txt"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(enumName(r.family), QString::fromLatin1(r.name));
        // The lookup takes the enum name back to the same family, so the two functions must stay
        // in step when a family is added.
        EXPECT_EQ(fontFamilyByName(QString::fromLatin1(r.name)), r.family);
        EXPECT_EQ(fontFamilyDisplayName(r.family), QString::fromLatin1(r.display));
        EXPECT_EQ(fontFamilyFileStem(r.family), QString::fromLatin1(r.stem));
        // The stem names the folder too, for example
        // ":/draskel/assets/fonts/Manrope/OFL-Manrope.txt".
        const QString licence = QStringLiteral(":/draskel/assets/fonts/%1/%2").arg(r.stem, r.licence);
        QFile file(licence);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << licence.toStdString();
        EXPECT_TRUE(file.readAll().contains("SIL Open Font License")) << licence.toStdString();
        EXPECT_TRUE(fontFamilyLicenceText(r.family).contains("SIL Open Font License"));
    }
    // Only the enum name is a key. The display name, with its space and capitals, finds nothing
    // and gives an empty optional.
    EXPECT_EQ(fontFamilyByName(u"Noto Sans"), std::nullopt);
}

TEST(Fonts, EveryBundledFontResolvesToItsFamilyAndWeight)
{
    // Comes before any question to the font database, which knows the bundled families only once
    // they are loaded.
    ASSERT_TRUE(loadBundledFonts());
    const QStringList families = QFontDatabase::families();
    for (OvFontFamily family : allFontFamilies) {
        const QString name = fontFamilyDisplayName(family);
        EXPECT_TRUE(families.contains(name)) << name.toStdString();
        for (int weight : {400, 500, 600, 700}) {
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(weight));
            OvTextStyle style = fontTextStyle(family, weight);
            // The base style brings no size of its own, so one is set here before the font is
            // matched.
            style.font.setPixelSize(14);
            // QFontInfo describes the font that was really matched, while QFont only repeats what
            // was asked for. A missing cut would show up here as another family or weight.
            const QFontInfo info(style.font);
            EXPECT_EQ(info.family(), name);
            EXPECT_EQ(info.weight(), weight);
            EXPECT_EQ(info.style(), QFont::StyleNormal);
        }
    }
}

TEST(Fonts, BundledFilesAreRegisteredFromTheResources)
{
    // The medium and semibold cuts exist only in the bundle, never on the system.
    for (OvFontFamily family : allFontFamilies)
        for (const char* cut : {"Regular", "Medium", "SemiBold", "Bold"}) {
            // The stem is used twice, as folder and as file name, for example
            // "Manrope/Manrope-SemiBold.ttf".
            const QString path = QStringLiteral(":/draskel/assets/fonts/%1/%1-%2.ttf").arg(fontFamilyFileStem(family), cut);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            // Registers the file from memory a second time, only to look inside it. Data that is
            // no usable font gives -1.
            const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
            ASSERT_GE(id, 0) << path.toStdString();
            // The family name stored in each cut must equal the display name. Otherwise asking for
            // that name would miss the cut.
            EXPECT_EQ(QFontDatabase::applicationFontFamilies(id).value(0), fontFamilyDisplayName(family));
            // Takes back only the registration made here. Fonts loaded elsewhere have ids of their
            // own and stay.
            QFontDatabase::removeApplicationFont(id);
        }
}

// Callers keep references to cached styles, so an entry has to stay at its address while others
// are added. The first reference is still read at the end, after weight 300 has gone in.
TEST(TextStyles, CachesReturnTheSameObject)
{
    const OvTextStyle& a = cachedFontStyle(OvFontFamily::manrope, 600);
    const OvTextStyle& b = cachedFontStyle(OvFontFamily::manrope, 600);
    EXPECT_EQ(&a, &b);
    // Family and weight together form the key: changing either one gives another object.
    EXPECT_NE(&a, &cachedFontStyle(OvFontFamily::manrope, 500));
    EXPECT_NE(&a, &cachedFontStyle(OvFontFamily::notoSans, 600));
    EXPECT_EQ(&cachedFamilyStyle(OvFontFamily::ibmPlexSans), &cachedFamilyStyle(OvFontFamily::ibmPlexSans));
    // A weight never asked for before is made on first use, then kept.
    const OvTextStyle& light = cachedFontStyle(OvFontFamily::notoSans, 300);
    // This reads the weight asked for in the font, not the cut that would be drawn, so it holds
    // for a weight outside the four bundled cuts.
    EXPECT_EQ(light.font.weight(), QFont::Weight(300));
    EXPECT_EQ(&light, &cachedFontStyle(OvFontFamily::notoSans, 300));
    // Base styles carry no size or colour.
    EXPECT_FALSE(a.size.has_value());
    EXPECT_FALSE(a.color.has_value());
}

class TextStyleContext : public ::testing::Test {
protected:
    // An application theme reaches beyond one widget tree, so it is set back to the default after
    // each test.
    void TearDown() override { OvTheme::setApplicationTheme({}); }
    // Stands for the place in the window that styles are looked up from. It does not have to be
    // shown for that.
    QWidget root;
};

TEST_F(TextStyleContext, FixedStylesHaveTheirSizeWeightAndColour)
{
    // The expected colours are read through the same widget, so the rows check which token a style
    // uses and not a fixed colour value.
    const OvThemeTokens& t = *OvThemeTokens::of(&root);
    struct Row {
        const char* name;
        // All the fixed styles share this signature, so the table can hold them as plain function
        // pointers.
        OvTextStyle (*style)(const QWidget*);
        double size;
        int weight;
        OvColor color;
    };
    const Row rows[] = {
        {"12", textStyle12, 12, 400, t.textPrimary},
        {"12Muted", textStyle12Muted, 12, 400, t.textSecondary},
        {"13Medium", textStyle13Medium, 13, 500, t.textPrimary},
        {"14", textStyle14, 14, 400, t.textPrimary},
        {"14Semibold", textStyle14Semibold, 14, 600, t.textPrimary},
        {"15Semibold", textStyle15Semibold, 15, 600, t.textPrimary},
        {"16Semibold", textStyle16Semibold, 16, 600, t.textPrimary},
        {"17Semibold", textStyle17Semibold, 17, 600, t.textPrimary},
        {"20Semibold", textStyle20Semibold, 20, 600, t.textPrimary},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const OvTextStyle s = r.style(&root);
        EXPECT_EQ(s.size, r.size);
        // The style keeps its size as a double, while the font itself takes whole pixels. Both
        // have to agree.
        EXPECT_EQ(s.font.pixelSize(), int(r.size));
        EXPECT_EQ(s.weight, r.weight);
        EXPECT_EQ(s.font.weight(), QFont::Weight(r.weight));
        EXPECT_EQ(s.color, r.color);
        EXPECT_TRUE(s.ellipsis);
        // With no scope installed the family is Noto Sans.
        EXPECT_EQ(s.font.families().value(0), QStringLiteral("Noto Sans"));
    }
    const OvTextStyle caption = captionTextStyle(&root);
    EXPECT_EQ(caption.size, 12.0);
    EXPECT_EQ(caption.color, t.textPrimary);
    EXPECT_TRUE(caption.ellipsis);
    EXPECT_EQ(caption.font.weight(), QFont::Normal);
}

TEST_F(TextStyleContext, ColourFollowsTheThemeAndFamilyFollowsTheScope)
{
    // Styles are asked for on the child while theme and scope are installed on the root, so each
    // lookup has to climb to the parent.
    QWidget child(&root);
    EXPECT_EQ(textStyle(&child, 14).color, OvThemeTokens::defaultLight()->textPrimary);
    OvTheme::install(&root, {OvBrightness::dark, themeVariantTokens(OvThemeVariant::amber)});
    EXPECT_EQ(textStyle(&child, 14).color, themeVariantTokens(OvThemeVariant::amber)->textPrimary);
    // A colour passed by the caller wins over the one from the theme.
    const OvColor given = OvColor::fromRgb24(0x123456);
    EXPECT_EQ(textStyle(&child, 14, given).color, given);

    // Only the family is changed in the scope. The dark theme installed above stays in force.
    OvScope scope;
    scope.fontFamily = OvFontFamily::manrope;
    OvScope::install(&root, scope);
    const OvTextStyle s = textStyle(&child, 15, std::nullopt, 700);
    EXPECT_EQ(s.font.families().value(0), QStringLiteral("Manrope"));
    EXPECT_EQ(contextBaseTextStyle(&child).font.families().value(0), QStringLiteral("Manrope"));
    // Compares addresses: this function hands out the cache's own object, so its result must not
    // be changed by the caller.
    EXPECT_EQ(&contextBaseTextStyle(&child), &cachedFamilyStyle(OvFontFamily::manrope));
    // The cached base is shared; the returned style is a copy with size and colour.
    EXPECT_FALSE(cachedFontStyle(OvFontFamily::manrope, 700).size.has_value());
}

TEST(TextStyles, WarmUpFillsTheCacheForTheFourWeights)
{
    // Nothing else in this program asks for IBM Plex Sans at these weights, so only the
    // warm-up can have put them there.
    for (int w : {400, 500, 600, 700})
        ASSERT_FALSE(hasCachedFontStyle(OvFontFamily::ibmPlexSans, w)) << w;
    warmUpFont(OvFontFamily::ibmPlexSans);
    for (int w : {400, 500, 600, 700}) {
        EXPECT_TRUE(hasCachedFontStyle(OvFontFamily::ibmPlexSans, w)) << w;
        EXPECT_EQ(cachedFontStyle(OvFontFamily::ibmPlexSans, w).font.weight(), QFont::Weight(w));
    }
    // The warm-up stops at its four weights. Others are still made on first use.
    EXPECT_FALSE(hasCachedFontStyle(OvFontFamily::ibmPlexSans, 300));
}

} // namespace
} // namespace orvanta
