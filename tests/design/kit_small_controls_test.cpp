// The kit's small controls: the icon button's hit area, colours and accessibility.
#include "design/ov_haptics.h"
#include "design/ov_icon_button.h"
#include "tests/design/kit_sheet.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

class KitSmallControlsTest : public ::testing::Test {
protected:
    void SetUp() override { window = themedWindow(kitThemes()[0], {300, 200}); }
    std::unique_ptr<QWidget> window;
};

TEST_F(KitSmallControlsTest, IconButtonEnlargedHitAreaCatchesPressesAroundTheBox)
{
    int presses = 0;
    int taps = 0;
    setHapticFeedbackListener([&](OvHapticFeedback f) { taps += f == OvHapticFeedback::tap; });
    // The two buttons' visible boxes sit at the same place.
    auto* plain = new OvIconButton(OvIcons::plus, "Add", [&] { ++presses; }, OvButtonSizeType::xxs, false, window.get());
    auto* enlarged = new OvIconButton(OvIcons::plus, "Add", [&] { ++presses; }, OvButtonSizeType::xxs, true, window.get());
    plain->move(100, 100);
    enlarged->move(100 - 6, 100 - 6);
    plain->show();
    enlarged->show();
    EXPECT_EQ(plain->size(), QSize(36, 36));
    EXPECT_EQ(enlarged->size(), QSize(48, 48));
    EXPECT_EQ(enlarged->box(), QRectF(6, 6, 36, 36));

    // 5 px left of the visible box: only the enlarged button reacts, with tap feedback.
    const QPoint outside(100 - 5, 118);
    QWidget* hit = window->childAt(outside);
    EXPECT_EQ(hit, enlarged);
    QTest::mouseClick(enlarged, Qt::LeftButton, {}, enlarged->mapFrom(window.get(), outside));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(taps, 1);
    enlarged->hide();
    EXPECT_EQ(window->childAt(outside), nullptr);
    // Inside the box: a plain press, no extra feedback.
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(18, 18));
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(taps, 1);
    setHapticFeedbackListener({});
}

TEST_F(KitSmallControlsTest, IconButtonColoursAndAccessibility)
{
    for (const KitTheme& theme : kitThemes()) {
        auto themed = themedWindow(theme);
        auto* button = new OvIconButton(OvIcons::close, "Close", [] {}, OvButtonSizeType::xxs, false, themed.get());
        button->show();
        hoverAway(button); // the pointer of an earlier test may rest there
        const OvThemeTokens& t = *theme.tokens;
        const OvIconButtonColors colors = ovIconButtonColors(t);
        if (t.highContrast) {
            EXPECT_EQ(colors.background, OvColor::fromRgb24(0xE0E0E0));
            EXPECT_EQ(colors.icon, ovcolors::black);
        } else {
            EXPECT_EQ(colors.background, t.iconButtonBackground);
            EXPECT_EQ(colors.icon, t.iconButtonForeground);
        }
        const QImage image = grabControl(button);
        EXPECT_TRUE(sameColor(pixelAt(image, {4, 18}), blendOver(colors.background, t.background).toQColor().rgb()))
            << theme.name;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Close"));
    }
}

TEST(KitSmallControlsPictures, IconButtons)
{
    writeSheets(QStringLiteral("kit-icon-buttons"),
                {{QStringLiteral("chevronLeft"),
                  [](QWidget* parent, bool enabled) {
                      return new OvIconButton(OvIcons::chevronLeft, "Previous", enabled ? std::function<void()>([] {}) : nullptr,
                                              OvButtonSizeType::xxs, false, parent);
                  }},
                 {QStringLiteral("plus, enlarged"), [](QWidget* parent, bool enabled) {
                      return new OvIconButton(OvIcons::plus, "Add", enabled ? std::function<void()>([] {}) : nullptr,
                                              OvButtonSizeType::xxs, true, parent);
                  }}});
}

} // namespace
} // namespace orvanta
