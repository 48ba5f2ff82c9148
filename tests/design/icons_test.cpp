// The icon set: names and files, the drawing chosen by size, asset loading, tinting and caching.
#include "design/icons/ov_icon.h"
#include "design/icons/ov_icons.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_variant.h"
#include "tests/design/test_printers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTextStream>
#include <cmath>

namespace orvanta {
namespace {

// The naming rule: a capital becomes "_" and the lower-case letter; a run of digits that
// follows a letter gets a "_" before it.
QString snakeCaseFileName(const QString& value)
{
    // Traced on "aspectRatio169": R turns into "_r", the 1 follows a letter and gets a "_", while
    // 6 and 9 follow digits and are copied as they are, giving "aspect_ratio_169".
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isUpper()) {
            out += u'_';
            out += c.toLower();
        } else if (c.isDigit() && i > 0 && value.at(i - 1).isLetter()) {
            // The test looks at the input, not at the text built so far, so only the first digit
            // of a run is separated. The i > 0 check keeps the look-back from reading before the
            // start.
            out += u'_';
            out += c;
        } else {
            out += c;
        }
    }
    return out + QStringLiteral(".svg");
}

TEST(IconNames, RuleExamples)
{
    EXPECT_EQ(snakeCaseFileName("accessKey"), "access_key.svg");
    EXPECT_EQ(snakeCaseFileName("aIsForAutomatic"), "a_is_for_automatic.svg");
    EXPECT_EQ(snakeCaseFileName("calendarSchedule31"), "calendar_schedule_31.svg");
    EXPECT_EQ(snakeCaseFileName("aspectRatio169"), "aspect_ratio_169.svg");
    EXPECT_EQ(snakeCaseFileName("editPen2"), "edit_pen_2.svg");
}

TEST(IconNames, EveryValueFollowsTheRuleOrIsAnException)
{
    // Keys are enum names and values are exact file names, both compared letter for letter. By the
    // rule forward10 would give "forward_10.svg", so it needs an entry here.
    const QHash<QString, QString> exceptions = {
        {"forward10", "forward10.svg"},
        {"replay10", "replay10.svg"},
        {"calendarDate", "history_calendar_date.svg"},
        {"calendarReturn", "history_calendar_return.svg"},
        {"elpasedTime", "elapsed_time.svg"},
        {"searchClose", "seach_close.svg"},
        {"subscribeStarLogo", "subscribe_star.svg"},
    };
    // Adding or removing an icon means changing this number too.
    ASSERT_EQ(allIcons().size(), 412u);
    QSet<QString> names;
    int exceptionsSeen = 0;
    for (OvIcons icon : allIcons()) {
        const QString name = enumName(icon);
        // Names have to be unique, or iconByName could not lead back to the same icon.
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
        EXPECT_EQ(iconByName(name), icon);
        if (exceptions.contains(name)) {
            ++exceptionsSeen;
            EXPECT_EQ(fileName(icon), exceptions.value(name));
        } else {
            EXPECT_EQ(fileName(icon), snakeCaseFileName(name));
        }
    }
    // As no name occurs twice, seven hits mean that each entry in the table belongs to an existing
    // icon. A stale entry would lower the count.
    EXPECT_EQ(exceptionsSeen, 7);
    // `template` is a C++ keyword, so the enumerator carries an underscore that must not show up
    // in its name or file.
    EXPECT_EQ(fileName(OvIcons::template_), "template.svg");
    EXPECT_EQ(enumName(OvIcons::template_), "template");

    // The brand logo sits between openaiAiIconLogo and openExternal and shares its file.
    const int logo = int(OvIcons::subscribeStarLogo);
    // These checks pin the numeric order, so inserting a value between these neighbours breaks
    // them.
    EXPECT_EQ(logo, int(OvIcons::openaiAiIconLogo) + 1);
    EXPECT_EQ(logo + 1, int(OvIcons::openExternal));
    EXPECT_EQ(fileName(OvIcons::subscribeStarLogo), fileName(OvIcons::subscribeStar));
    EXPECT_EQ(iconByName(u"noSuchIcon"), std::nullopt);
}

TEST(IconNames, SmallDrawingsExistForAllButTwelve)
{
    // The comparison below works both ways: an icon listed here must lack a small drawing, and an
    // icon not listed must have one.
    const QSet<OvIcons> without = {OvIcons::appleLogo, OvIcons::claudeAiIconLogo,     OvIcons::dropbox,
                                   OvIcons::openaiAiIconLogo, OvIcons::openrouterAiIconLogo, OvIcons::reddit,
                                   OvIcons::whatsapp, OvIcons::signal,        OvIcons::threads,
                                   OvIcons::bluesky,  OvIcons::mastodon,      OvIcons::github};
    for (OvIcons icon : allIcons())
        EXPECT_EQ(hasSmallVariant(icon), !without.contains(icon)) << enumName(icon).toStdString();
}

TEST(IconNames, MappingTableAgreesWithTheSet)
{
    QFile file(testing::sourceDir() + "/tools/icons/mapping.tsv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    // Counts icon rows only. Comments, blank lines and "-" rows are skipped before it advances, so
    // row n of the table has to describe icon n in enum order.
    int row = 0;
    bool logoSeen = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList cols = line.split('\t');
        ASSERT_EQ(cols.size(), 4) << line.toStdString();
        if (cols[0] == "-") { // assets that are no icon value, such as the app logo
            // Accumulates with |= so that later "-" rows can't clear the flag.
            logoSeen |= cols[1] == "app_logo_glyph.svg";
            continue;
        }
        // Stops a table with too many rows before the index runs past the icon list; the check
        // after the loop catches one with too few.
        ASSERT_LT(row, ovIconCount);
        const OvIcons icon = allIcons()[row++];
        EXPECT_EQ(cols[0], enumName(icon));
        EXPECT_EQ(cols[1], fileName(icon));
        EXPECT_EQ(cols[3] == "yes", hasSmallVariant(icon)) << cols[0].toStdString();
    }
    EXPECT_EQ(row, ovIconCount);
    EXPECT_TRUE(logoSeen);
}

TEST(IconAssets, IconByAssetCoversBothFoldersAndPrefersTheLaterValue)
{
    const auto& map = iconByAsset();
    int expected = 0;
    // A set, because two icons share subscribe_star.svg. Their common path counts once here, just
    // as it is a single key in the map.
    QSet<QString> paths;
    for (OvIcons icon : allIcons()) {
        paths.insert(regularIconAsset(icon).path);
        if (hasSmallVariant(icon))
            paths.insert(smallIconAsset(icon).path);
    }
    expected = paths.size();
    EXPECT_EQ(map.size(), expected);
    // Two values use this path, and the lookup has to settle on subscribeStar, not
    // subscribeStarLogo, in both folders.
    EXPECT_EQ(map.value("assets/icons/subscribe_star.svg"), OvIcons::subscribeStar);
    EXPECT_EQ(map.value("assets/icons16/subscribe_star.svg"), OvIcons::subscribeStar);
    EXPECT_EQ(map.value("assets/icons/access_key.svg"), OvIcons::accessKey);
    // github has no small drawing, so only its regular path may be a key.
    EXPECT_FALSE(map.contains("assets/icons16/github.svg"));
    EXPECT_TRUE(map.contains("assets/icons/github.svg"));
}

TEST(IconAssets, EveryAssetIsAValidSvgResource)
{
    for (OvIcons icon : allIcons()) {
        std::vector<OvAssetSource> sources = {regularIconAsset(icon)};
        if (hasSmallVariant(icon))
            sources.push_back(smallIconAsset(icon));
        for (const OvAssetSource& s : sources) {
            const QString path = resourcePath(s);
            ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
            QSvgRenderer renderer(path);
            EXPECT_TRUE(renderer.isValid()) << path.toStdString();
            // A valid SVG can still have an empty view box, which would leave no area to scale
            // into the icon's size.
            EXPECT_FALSE(renderer.viewBoxF().isEmpty()) << path.toStdString();
        }
        if (!hasSmallVariant(icon)) {
            // smallIconAsset builds a path even for an icon without a small drawing, so callers
            // have to ask hasSmallVariant first. This also catches a small file that was added
            // without updating hasSmallVariant.
            EXPECT_FALSE(QFile::exists(resourcePath(smallIconAsset(icon)))) << enumName(icon).toStdString();
        }
    }
    // The logo is no icon value, so the loop above doesn't reach it.
    EXPECT_TRUE(QSvgRenderer(QStringLiteral(":/draskel/assets/icons/app_logo_glyph.svg")).isValid());
    EXPECT_TRUE(iconSetLicenceText().contains("MIT License"));
}

TEST(IconSize, ChoiceOfTheDrawing)
{
    const OvAssetSource regular = regularIconAsset(OvIcons::calendar);
    const OvAssetSource small = smallIconAsset(OvIcons::calendar);
    const OvAssetSource logo = regularIconAsset(OvIcons::github);
    // Same path as the regular calendar icon but another package, which shows that the path alone
    // doesn't make a source one of the set's icons.
    const OvAssetSource foreign{"assets/icons/calendar.svg", "other"};
    const OvAssetSource notIcon{"assets/images/brazil_flag.svg", draskelPackage()};
    const double nan = std::nan("");
    struct Case {
        const char* what;
        OvAssetSource source;
        bool use16;
        std::optional<double> size;
        OvAssetSource expected;
    };
    // The small drawing needs the switch on, a known size of at most 16 and an existing small
    // file. The limit is inclusive: 16 qualifies and 16.5 doesn't. The choice also runs backwards,
    // so a small path asked for at 24 returns to the regular one. Sources outside the icon set
    // come back unchanged.
    const Case cases[] = {
        {"16 px with the switch", regular, true, 16.0, small},
        {"12 px", regular, true, 12.0, small},
        {"16.5 px", regular, true, 16.5, regular},
        {"24 px", regular, true, 24.0, regular},
        {"switch off", regular, false, 16.0, regular},
        {"no size", regular, true, std::nullopt, regular},
        {"16-px path asked at 24 goes back", small, true, 24.0, regular},
        {"16-px path at a size that is not a number", small, true, nan, regular},
        {"16-px path at 16 stays", small, true, 16.0, small},
        {"no 16-px drawing", logo, true, 12.0, logo},
        {"another package", foreign, true, 12.0, foreign},
        {"not an icon path", notIcon, true, 12.0, notIcon},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iconAssetForSize(c.source, c.use16, c.size), c.expected) << c.what;
}

TEST(IconSize, DecisiveSizeOfTintedPictures)
{
    const OvIconPicture base = iconAssetPicture(OvIcons::plus);
    const OvColor c = OvColor::fromRgb24(0xFF0000);
    // Arguments are width, height and explicit size, in that order; the 16-px switch stays on
    // throughout.
    const auto pick = [&](std::optional<double> w, std::optional<double> h, std::optional<double> size) {
        return tintedIconPicture(base, c, w, h, true, OvIconRendering::raster, size).source.path;
    };
    // One side above 16 is enough to keep the regular drawing, even though the other side is
    // exactly 16.
    EXPECT_EQ(pick(16.0, 24.0, std::nullopt), "assets/icons/plus.svg");
    EXPECT_EQ(pick(16.0, std::nullopt, std::nullopt), "assets/icons16/plus.svg");
    EXPECT_EQ(pick(std::nullopt, 14.0, std::nullopt), "assets/icons16/plus.svg");
    // An explicit size outranks the box: 16 selects the small drawing although width and height
    // are both 32.
    EXPECT_EQ(pick(32.0, 32.0, 16.0), "assets/icons16/plus.svg");
    // A width that is not a number isn't skipped in favour of the height, so 12 doesn't bring in
    // the small drawing.
    EXPECT_EQ(pick(std::nan(""), 12.0, std::nullopt), "assets/icons/plus.svg");
    EXPECT_EQ(pick(std::nullopt, std::nullopt, std::nullopt), "assets/icons/plus.svg");
    const OvIconPicture p = tintedIconPicture(base, c, 16.0, 16.0, true, OvIconRendering::vector);
    EXPECT_EQ(p.color, c);
    EXPECT_EQ(p.rendering, OvIconRendering::vector);
}

class IconControl : public ::testing::Test {
protected:
    // The application theme outlives a single test, so it is reset to keep one test from colouring
    // the next.
    void TearDown() override { OvTheme::setApplicationTheme({}); }
    QWidget root;
};

TEST_F(IconControl, ChoosesTheDrawingByScopeAndSize)
{
    // The root is the parent and deletes the icon, so the test doesn't.
    auto* icon = new OvIcon(OvIcons::calendar, 16, std::nullopt, &root);
    EXPECT_EQ(icon->size(), QSize(16, 16));
    EXPECT_EQ(icon->picture().source.path, "assets/icons/calendar.svg"); // default scope: no 16-px icons
    OvScope scope;
    scope.use16pxIcons = true;
    // Installed on the parent after the icon was built: the existing child has to pick up the new
    // scope by itself.
    OvScope::install(&root, scope);
    EXPECT_EQ(icon->picture().source.path, "assets/icons16/calendar.svg");
    icon->setIconSize(24);
    EXPECT_EQ(icon->size(), QSize(24, 24));
    EXPECT_EQ(icon->picture().source.path, "assets/icons/calendar.svg");
    // Back to 16 first, so that the regular github drawing below results from the missing small
    // one and not from the size.
    icon->setIconSize(16);
    icon->setIcon(OvIcons::github);
    EXPECT_EQ(icon->picture().source.path, "assets/icons/github.svg");
    // iconPicture has no size: always the regular drawing, in the icon colour.
    const OvIconPicture p = iconPicture(&root, OvIcons::calendar);
    EXPECT_EQ(p.source.path, "assets/icons/calendar.svg");
    EXPECT_EQ(p.color, OvThemeTokens::of(&root)->icon);
}

QImage renderWidget(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without the window background flag leaves pixels that the icon doesn't touch
    // fully transparent, which the corner check relies on.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST_F(IconControl, DrawsTintedInTheTokenColourOfItsPlace)
{
    // A solid drawing, so the centre pixel is fully covered.
    OvIcon icon(OvIcons::stop, 48);
    const OvThemeTokensPtr amber = themeVariantTokens(OvThemeVariant::amber);
    OvTheme::install(&icon, {OvBrightness::dark, amber});
    // Both ways of drawing must give the same tint, so the same checks run for each.
    for (OvIconRendering rendering : {OvIconRendering::raster, OvIconRendering::vector}) {
        OvScope scope;
        scope.iconRendering = rendering;
        OvScope::install(&icon, scope);
        const QImage image = renderWidget(icon);
        const QColor edge = image.pixelColor(24, 10);   // on the square's outline stroke
        const QColor corner = image.pixelColor(0, 0);  // outside the drawing
        EXPECT_EQ(corner.alpha(), 0);
        EXPECT_EQ(edge.alpha(), 255);
        EXPECT_EQ(edge.rgb(), amber->icon.toQColor().rgb()) << int(rendering);
    }

    // An explicit colour wins; a theme change recolours without rebuilding the control.
    const OvColor red = OvColor::fromRgb24(0xFF0000);
    icon.setColor(red);
    EXPECT_EQ(renderWidget(icon).pixelColor(24, 10).rgb(), QColor(Qt::red).rgb());
    // Clearing the explicit colour hands the choice back to the theme; otherwise red would hide
    // the token change that follows.
    icon.setColor(std::nullopt);
    OvTheme::install(&icon, {OvBrightness::light, OvThemeTokens::highContrastSet()});
    EXPECT_EQ(renderWidget(icon).pixelColor(24, 10).rgb(), QColor(Qt::black).rgb());
}

TEST(IconRaster, RasterisesOncePerSizeColourAndRatio)
{
    // The cache is shared across the process, so a heart rasterised earlier could otherwise turn
    // the first expected miss into a hit.
    clearIconRasterCache();
    OvIconPicture picture = tintedIconPicture(iconAssetPicture(OvIcons::heart), OvColor::fromRgb24(0x00AA00), 20.0,
                                              20.0, false, OvIconRendering::raster);
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    // Later checks compare against this starting value, so they don't depend on whether clearing
    // also resets the counter.
    const int before = iconRasterCacheMisses();
    {
        // The braces end each painter before the target or the picture changes; the device pixel
        // ratio in particular must not change under an active painter.
        QPainter p(&target);
        picture.paint(p, QRectF(0, 0, 20, 20));
        // Same size and colour at another position: the second paint must reuse the first image,
        // so position can't be part of the cache key.
        picture.paint(p, QRectF(20, 20, 20, 20));
    }
    EXPECT_EQ(iconRasterCacheMisses(), before + 1);
    picture.color = OvColor::fromRgb24(0x0000AA);
    {
        QPainter p(&target);
        picture.paint(p, QRectF(0, 0, 20, 20));
    }
    EXPECT_EQ(iconRasterCacheMisses(), before + 2);
    // At ratio 2 the same 20 by 20 area covers 40 by 40 device pixels, so the image made for ratio
    // 1 doesn't fit and a third miss follows.
    target.setDevicePixelRatio(2.0);
    {
        QPainter p(&target);
        picture.paint(p, QRectF(0, 0, 20, 20));
    }
    EXPECT_EQ(iconRasterCacheMisses(), before + 3);

    // Vector rendering draws every time and keeps nothing.
    picture.rendering = OvIconRendering::vector;
    {
        QPainter p(&target);
        picture.paint(p, QRectF(0, 0, 20, 20));
    }
    // Still three in total: green, blue, and blue at ratio 2.
    EXPECT_EQ(iconRasterCacheMisses(), before + 3);
}

} // namespace
} // namespace orvanta
