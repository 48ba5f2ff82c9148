// Renders every icon, regular and 16-px, on the standard light and dark sets into PNG sheets.
// Set ORVANTA_ICON_GALLERY_DIR to keep the sheets for a look; otherwise a temporary folder.
#include "design/icons/ov_icon.h"
#include "design/icons/ov_icons.h"
#include "design/theme/ov_theme.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

namespace orvanta {
namespace {

constexpr int kColumns = 24;
constexpr int kCell = 40;

// One sheet: each icon at 24 px in a 40-px cell, tinted by the control from the token set.
QImage renderSheet(OvBrightness brightness, bool small)
{
    QWidget sheet;
    const int rows = (ovIconCount + kColumns - 1) / kColumns;
    sheet.resize(kColumns * kCell, rows * kCell);
    const OvThemeTokensPtr tokens =
        brightness == OvBrightness::dark ? OvThemeTokens::defaultDark() : OvThemeTokens::defaultLight();
    OvTheme::install(&sheet, {brightness, tokens});
    OvScope scope;
    scope.use16pxIcons = small;
    scope.iconRendering = OvIconRendering::vector;
    OvScope::install(&sheet, scope);
    const double size = small ? 16 : 24;
    int i = 0;
    for (OvIcons icon : allIcons()) {
        auto* w = new OvIcon(icon, size, std::nullopt, &sheet);
        w->move((i % kColumns) * kCell + int((kCell - size) / 2), (i / kColumns) * kCell + int((kCell - size) / 2));
        ++i;
    }
    QImage image(sheet.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(tokens->background.toQColor());
    {
        QPainter p(&image);
        sheet.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return image;
}

TEST(IconGallery, EveryIconRendersInLightAndDark)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString dir = qEnvironmentVariableIsSet("ORVANTA_ICON_GALLERY_DIR")
        ? qEnvironmentVariable("ORVANTA_ICON_GALLERY_DIR")
        : temp.path();
    QDir().mkpath(dir);
    struct Sheet {
        const char* name;
        OvBrightness brightness;
        bool small;
    };
    for (const Sheet& s : {Sheet{"light", OvBrightness::light, false}, Sheet{"dark", OvBrightness::dark, false},
                           Sheet{"light-16", OvBrightness::light, true}, Sheet{"dark-16", OvBrightness::dark, true}}) {
        SCOPED_TRACE(s.name);
        const QImage image = renderSheet(s.brightness, s.small);
        const QString path = dir + QStringLiteral("/icons-%1.png").arg(QLatin1String(s.name));
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        ASSERT_TRUE(QImage(path).size() == image.size());

        // Every cell holds ink in the icon colour: no icon drew nothing.
        const QRgb background = image.pixel(0, 0);
        for (int i = 0; i < ovIconCount; ++i) {
            const int x0 = (i % kColumns) * kCell;
            const int y0 = (i / kColumns) * kCell;
            int ink = 0;
            for (int y = y0; y < y0 + kCell; ++y)
                for (int x = x0; x < x0 + kCell; ++x)
                    ink += image.pixel(x, y) != background;
            EXPECT_GT(ink, 8) << enumName(allIcons()[i]).toStdString();
        }
    }
}

} // namespace
} // namespace orvanta
