// Warming up one family registers that family's files only.
#include "design/theme/ov_typography.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(FontLoading, WarmingUpOneFamilyLeavesTheOthersUnloaded)
{
    for (OvFontFamily family : allFontFamilies)
        ASSERT_FALSE(isBundledFamilyLoaded(family));
    // The program sees no system fonts, so a family that resolves came from the bundle.
    for (OvFontFamily family : allFontFamilies)
        ASSERT_FALSE(QFontDatabase::families().contains(fontFamilyDisplayName(family)))
            << fontFamilyDisplayName(family).toStdString();

    warmUpFont(OvFontFamily::ibmPlexSans);

    EXPECT_TRUE(isBundledFamilyLoaded(OvFontFamily::ibmPlexSans));
    EXPECT_FALSE(isBundledFamilyLoaded(OvFontFamily::notoSans));
    EXPECT_FALSE(isBundledFamilyLoaded(OvFontFamily::manrope));
    // IBM Plex Sans is not a system font here, so resolving it proves the bundled files were registered.
    OvTextStyle style = fontTextStyle(OvFontFamily::ibmPlexSans, 600);
    style.font.setPixelSize(14);
    EXPECT_EQ(QFontInfo(style.font).family(), QStringLiteral("IBM Plex Sans"));
    EXPECT_EQ(QFontInfo(style.font).weight(), 600);
    EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("Manrope")));
}

} // namespace
} // namespace orvanta
