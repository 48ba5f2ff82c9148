// The kit's small controls: the icon button's hit area, colours and accessibility.
#include "design/overlays/ov_bottom_sheet.h"
#include "design/controls/ov_categories_row.h"
#include "design/controls/ov_flag_text.h"
#include "design/theme/ov_haptics.h"
#include "design/controls/ov_icon_button.h"
#include "design/controls/ov_label_button.h"
#include "design/lists/ov_section_header.h"
#include "design/overlays/qv_overlay_layer.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_sheet.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"

#include <QAccessible>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Gives each test its own shown window in the light theme, the first of kitThemes. Controls made
// with this window as parent are deleted with it, so the tests don't delete them.
class KitSmallControlsTest : public ::testing::Test {
protected:
    void SetUp() override { window = themedWindow(kitThemes()[0], {300, 200}); }
    std::unique_ptr<QWidget> window;
};

// Compares two buttons whose visible boxes coincide, one with a larger hit area, by pressing just
// outside the box and then inside it.
TEST_F(KitSmallControlsTest, IconButtonEnlargedHitAreaCatchesPressesAroundTheBox)
{
    int presses = 0;
    int taps = 0;
    // The listener holds references to locals of this test, so it has to be removed before the
    // test returns. Adding the comparison counts tap feedback only.
    setHapticFeedbackListener([&](OvHapticFeedback f) { taps += f == OvHapticFeedback::tap; });
    // The two buttons' visible boxes sit at the same place.
    auto* plain = new OvIconButton(OvIcons::plus, "Add", [&] { ++presses; }, OvButtonSizeType::xxs, false, window.get());
    auto* enlarged = new OvIconButton(OvIcons::plus, "Add", [&] { ++presses; }, OvButtonSizeType::xxs, true, window.get());
    plain->move(100, 100);
    // The enlarged button is 48 px with its 36 px box inset by 6, so starting it at 94 puts its
    // box at 100, exactly over the plain one.
    enlarged->move(100 - 6, 100 - 6);
    plain->show();
    enlarged->show();
    EXPECT_EQ(plain->size(), QSize(36, 36));
    EXPECT_EQ(enlarged->size(), QSize(48, 48));
    EXPECT_EQ(enlarged->box(), QRectF(6, 6, 36, 36));

    // 5 px left of the visible box: only the enlarged button reacts, with tap feedback.
    const QPoint outside(100 - 5, 118);
    // x = 95 lies inside the enlarged button, which starts at 94, but left of the plain one, which
    // starts at 100.
    QWidget* hit = window->childAt(outside);
    EXPECT_EQ(hit, enlarged);
    // In the button's own coordinates the point is (95 - 94, 118 - 94) = (1, 24), inside its 6 px
    // margin.
    QTest::mouseClick(enlarged, Qt::LeftButton, {}, enlarged->mapFrom(window.get(), outside));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(taps, 1);
    enlarged->hide();
    // With the enlarged button hidden nothing is left at this point, which shows that the plain
    // one's hit area ends at its box.
    EXPECT_EQ(window->childAt(outside), nullptr);
    // Inside the box: a plain press, no extra feedback.
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(18, 18));
    // Both buttons share the counter, so 2 means one press from each, while the tap count stays
    // where the enlarged button left it.
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(taps, 1);
    setHapticFeedbackListener({});
}

TEST_F(KitSmallControlsTest, IconButtonColoursAndAccessibility)
{
    for (const KitTheme& theme : kitThemes()) {
        // The theme is installed on the window, so each theme gets a window of its own instead of
        // the fixture's light one.
        auto themed = themedWindow(theme);
        auto* button = new OvIconButton(OvIcons::close, "Close", [] {}, OvButtonSizeType::xxs, false, themed.get());
        button->show();
        hoverAway(button); // the pointer of an earlier test may rest there
        const OvThemeTokens& t = *theme.tokens;
        const OvIconButtonColors colors = ovIconButtonColors(t);
        // High contrast is checked against fixed colours, the other themes against their own
        // tokens.
        if (t.highContrast) {
            EXPECT_EQ(colors.background, OvColor::fromRgb24(0xE0E0E0));
            EXPECT_EQ(colors.icon, ovcolors::black);
        } else {
            EXPECT_EQ(colors.background, t.iconButtonBackground);
            EXPECT_EQ(colors.icon, t.iconButtonForeground);
        }
        const QImage image = grabControl(button);
        // The probe sits 4 px in from the left edge at half height, to meet the fill and not the
        // icon. The expected colour is blended first, because grabControl paints the button over
        // the theme's background.
        EXPECT_TRUE(sameColor(pixelAt(image, {4, 18}), blendOver(colors.background, t.background).toQColor().rgb()))
            << theme.name;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Close"));
    }
}

TEST_F(KitSmallControlsTest, CategoriesRowSweepsTowardsTheNewChoiceAndBringsItIntoView)
{
    // With motion reduced a scroll reaches its end at once, so positions can be read after one
    // round of events.
    setPlatformAnimationsDisabled(true);
    // The row asks for the choice through a lambda that refers to this set; changing the set shows
    // in the row only after rebuild().
    QSet<int> chosen{1};
    std::vector<int> taps;
    QStringList labels;
    for (int i = 0; i < 10; ++i)
        labels << QStringLiteral("Label %1").arg(i);
    auto* row = new OvCategoriesRow(labels, [&](int i) { return chosen.contains(i); }, [&](int i) { taps.push_back(i); },
                                    24, OvCategoriesRowLayout::scroll, OvCategoriesRowSize::small, window.get());
    row->setGeometry(0, 0, 300, 36);
    row->show();
    QApplication::processEvents();
    ASSERT_EQ(row->tags().size(), 10);
    EXPECT_EQ(row->tags()[0]->height(), 36);
    EXPECT_EQ(row->tags()[0]->x(), 24); // the end padding before the first tag
    // QRect::right() is the last column inside the tag, so 1 leads to its outer edge and 8 is the
    // gap between tags.
    EXPECT_EQ(row->tags()[1]->x(), row->tags()[0]->geometry().right() + 1 + 8);

    // Second to fourth: to the right; back: to the left.
    chosen = {3};
    row->rebuild();
    EXPECT_EQ(row->sweep(), OvTagSweep::toRight);
    EXPECT_TRUE(row->tags()[3]->isActive());
    EXPECT_FALSE(row->tags()[1]->isActive());
    chosen = {1};
    row->rebuild();
    EXPECT_EQ(row->sweep(), OvTagSweep::toLeft);
    // Two at once change neither the direction nor the scroll position.
    QApplication::processEvents();
    // Read only after events have run, so that the scroll caused by the previous choice is over
    // and can't be taken for a reaction to the next one.
    const int offset = row->scrollOffset();
    // Both tags lie to the right of the previous choice, so a direction worked out from either
    // would have turned the sweep to the right.
    chosen = {4, 9};
    row->rebuild();
    QApplication::processEvents();
    EXPECT_EQ(row->sweep(), OvTagSweep::toLeft);
    EXPECT_EQ(row->scrollOffset(), offset);

    // A far tag chosen: after the frame it is centred (at once, motion being reduced).
    chosen = {9};
    // No events run between this rebuild and the next, so two choices fall into the same frame and
    // the later one, 8, has to decide the scroll.
    row->rebuild();
    chosen = {8};
    row->rebuild();
    QApplication::processEvents();
    OvTag* eighth = row->tags()[8];
    // Tag geometry is measured in the scrolled content; taking off the offset gives the place
    // within the viewport.
    const int centre = eighth->geometry().center().x() - row->scrollOffset();
    // A tag near the end can't reach the middle, because the scroll range ends first; resting at
    // the maximum counts as right too.
    EXPECT_TRUE(qAbs(centre - row->viewport()->width() / 2) <= 1 ||
                row->scrollOffset() == row->horizontalScrollBar()->maximum());
    EXPECT_FALSE(row->scrollTarget().has_value());

    // Animated when motion is allowed.
    setPlatformAnimationsDisabled(false);
    // The first tag can't be centred either, so the target is held at 0. It has to be set while
    // the animation runs, and the offset is then polled until it gets there.
    chosen = {0};
    row->rebuild();
    QApplication::processEvents();
    ASSERT_TRUE(row->scrollTarget().has_value());
    EXPECT_EQ(*row->scrollTarget(), 0);
    QTRY_COMPARE(row->scrollOffset(), 0);

    QTest::mouseClick(row->tags()[0], Qt::LeftButton);
    // Only the click is recorded: none of the rebuilds above reported a tap.
    EXPECT_EQ(taps, std::vector<int>{0});
}

// The keyboard focus shows on every tag of every theme, also on the chosen one whose fill may
// have the ring's own colour: the focused and the unfocused tag differ clearly along the edge.
TEST(KitTagFocus, FocusShowsOnChosenAndIdleTagsOfEveryTheme)
{
    setPlatformAnimationsDisabled(true);
    for (const KitTheme& theme : kitThemes()) {
        auto window = themedWindow(theme, {300, 200});
        // Holds the focus while the tag under test is grabbed without it, and stands well below
        // that tag.
        auto* other = new OvTag(QStringLiteral("RGB"), 36, false, OvTagSweep::toRight, [] {}, window.get());
        other->setGeometry(10, 100, 60, 36);
        other->show();
        // Switched on before both grabs, so that the focus is the only thing that differs between
        // them.
        setKeyboardNavigation(true);
        for (bool chosen : {true, false}) {
            SCOPED_TRACE(std::string(theme.name) + (chosen ? " chosen" : " idle"));
            auto* tag = new OvTag(QStringLiteral("HEX"), 36, chosen, OvTagSweep::toRight, [] {}, window.get());
            tag->setGeometry(10, 10, 60, 36);
            tag->show();
            const auto [plain, focused] = grabAroundTabFocus(tag, other);
            ASSERT_TRUE(tag->hasFocus());
            // The tag is 60 x 36, so the limit is 96 pixels. A closed ring one pixel wide has 2 *
            // 60 + 2 * 36 - 4 = 188, so more than half of such a ring has to stand out.
            EXPECT_GT(clearlyChangedEdgePixels(plain, focused), plain.width() + plain.height())
                << "a ring of clearly other colour around the edge";
            // The next tag is placed on the same rectangle, so this one goes first.
            delete tag;
        }
    }
    setKeyboardNavigation(false);
    setPlatformAnimationsDisabled(false);
}

TEST_F(KitSmallControlsTest, SectionHeaderAndTitle)
{
    // Made without a parent and handed to the header, which places it; the geometry checked below
    // is the header's doing.
    auto* add = new OvIconButton(OvIcons::plus, "Add", [] {}, OvButtonSizeType::xxs, false);
    auto* header = new OvSectionHeader(QStringLiteral("Favorites"), add, window.get());
    header->setGeometry(0, 0, 300, header->sizeHint().height());
    header->show();
    QApplication::processEvents();
    EXPECT_EQ(header->title()->x(), 24);
    // 24 px of padding on the right leave column 275 of 0 to 299 as the button's last one.
    EXPECT_EQ(add->geometry().right(), 300 - 24 - 1);
    EXPECT_EQ(header->height(), add->height() + 4);
    EXPECT_EQ(header->title()->textStyle().weight, 600);
    EXPECT_EQ(header->title()->textStyle().size, 16.0);
}

TEST_F(KitSmallControlsTest, ConfirmSheetIsTrueOnlyForTheConfirmButton)
{
    // One way of answering the sheet: `answer` acts on the open entry, `expected` is the result
    // the caller should get, and `how` names the case in a failure message.
    struct Row {
        const char* how;
        std::function<void(QvOverlayEntry*)> answer;
        bool expected;
    };
    // Builds an action that clicks the child with this object name. Only the pointer is captured,
    // which is enough because the names are string literals.
    auto click = [](const char* key) {
        return [key](QvOverlayEntry* entry) { QTest::mouseClick(entry->findChild<QWidget*>(QString::fromLatin1(key)), Qt::LeftButton); };
    };
    const Row rows[] = {
        {"confirm", click("app-confirm-bottom-sheet-confirm"), true},
        {"keep", click("app-confirm-bottom-sheet-keep"), false},
        {"close", click("ov-bottom-sheet-close"), false},
        {"dismissed", [](QvOverlayEntry* entry) { entry->pop(); }, false},
    };
    for (const Row& row : rows) {
        // Empty means no answer yet, which keeps a sheet still waiting apart from one answered
        // with false.
        std::optional<bool> answer;
        // A coroutine lambda reads its captures from the lambda object, not from its own frame, so
        // `ask` has to stay alive until the task is done. Both are locals of the same pass.
        auto ask = [&]() -> QCoro::Task<> {
            auto question = showOvConfirmSheet(window.get(), {"Remove from favorites?", "The color #FF0000 leaves your favorites.",
                                                              "Keep", "Remove"});
            answer = co_await question;
        };
        // A QCoro task runs at once up to its first wait, so the sheet is already open on the next
        // line.
        auto task = ask();
        QvOverlayLayer* layer = QvOverlayLayer::existing(window.get());
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->entries().size(), 1) << row.how;
        QvOverlayEntry* entry = layer->entries().first();
        EXPECT_TRUE(entry->isModal());
        // At the bottom of the window, the keep button primary.
        EXPECT_EQ(entry->contentGeometry().bottom(), window->height() - 8 - 1);
        EXPECT_TRUE(entry->findChild<OvLabelButton*>(QStringLiteral("app-confirm-bottom-sheet-keep"))->isPrimary());
        row.answer(entry);
        // The coroutine may resume only when events run, so the answer is polled for.
        QTRY_VERIFY(answer.has_value());
        EXPECT_EQ(*answer, row.expected) << row.how;
        // Waits for the layer to empty, since the next pass expects exactly one entry in the same
        // window.
        QTRY_VERIFY(layer->entries().isEmpty());
    }
}

TEST_F(KitSmallControlsTest, BottomSheetOutlinedInHighContrastOnly)
{
    for (const KitTheme& theme : kitThemes()) {
        auto themed = themedWindow(theme, {300, 200});
        auto* sheet = new OvBottomSheet(QStringLiteral("Title"), QStringLiteral("Message"), [] {}, new QWidget, themed.get());
        sheet->setGeometry(0, 0, 300, 180);
        sheet->show();
        const QImage image = grabControl(sheet);
        // The middle of the top pixel row: an outline would run through it, and the corners are
        // far away.
        const QRgb edge = pixelAt(image, {150, 0});
        if (theme.tokens->highContrast)
            EXPECT_TRUE(sameColor(edge, qRgb(0, 0, 0), 30));
        else
            EXPECT_TRUE(sameColor(edge, blendOver(theme.tokens->sheetBackground, theme.tokens->background).toQColor().rgb(), 3))
                << theme.name;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet->closeButton())->text(QAccessible::Name), QStringLiteral("Close"));
    }
    // The width does not follow the content: it is 640 at most, centred at (800 - 640) / 2 = 80. A
    // height of 900 is cut to 560, and the sheet ends 8 px above the window's bottom. In the
    // narrower window below, 400 - 2 * 8 = 384 is the width and the height of 200 is kept.
    EXPECT_EQ(OvBottomSheet::placement({500, 900}, {800, 600}), QRect(80, 600 - 8 - 560, 640, 560));
    EXPECT_EQ(OvBottomSheet::placement({300, 200}, {400, 600}), QRect(8, 600 - 8 - 200, 384, 200));
}

TEST_F(KitSmallControlsTest, FlagTextDrawsOneFlagPerEmoji)
{
    const QString flag = OvFlagText::flagEmoji();
    auto* plain = new OvFlagText(QStringLiteral("Made with care"), window.get());
    auto* one = new OvFlagText(QStringLiteral("Made in Brazil ") + flag, window.get());
    auto* two = new OvFlagText(flag + QStringLiteral(" and ") + flag, window.get());
    EXPECT_EQ(plain->flagCount(), 0);
    EXPECT_EQ(one->flagCount(), 1);
    EXPECT_EQ(two->flagCount(), 2);
    // The text is split at the flag, so a flag at the very end leaves an empty last piece.
    EXPECT_EQ(OvFlagText::pieces(one->text()), (QStringList{QStringLiteral("Made in Brazil "), QString()}));
    // The flag makes the line 24 px wider than the words alone.
    auto* words = new OvFlagText(QStringLiteral("Made in Brazil "), window.get());
    // Both texts end with the same space, so the difference in width is the flag's alone.
    EXPECT_NEAR(one->sizeHint().width() - words->sizeHint().width(), 24, 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(one)->text(QAccessible::Name), one->text());
    // Drawn: green of the flag where it sits.
    one->setGeometry(0, 0, one->sizeHint().width(), one->sizeHint().height());
    one->show();
    const QImage image = grabControl(one);
    bool green = false;
    // The flag comes last in the text, so searching the right half is enough; one pixel close to
    // the green will do.
    for (int x = image.width() / 2; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            green = green || sameColor(image.pixel(x, y), qRgb(0x00, 0x9C, 0x3B), 20);
    EXPECT_TRUE(green);
}

TEST(KitSmallControlsPictures, SheetsRowsAndTexts)
{
    writeScenes(QStringLiteral("kit-small-controls"), {420, 420}, [](QWidget* window) {
        // A fixed choice, the second tag, and a tap handler that does nothing: the scene is only
        // looked at.
        auto* row = new OvCategoriesRow({"HEX", "RGB", "HSB", "HSL"}, [](int i) { return i == 1; }, [](int) {}, 24,
                                        OvCategoriesRowLayout::scroll, OvCategoriesRowSize::small, window);
        row->setGeometry(0, 16, 420, 36);
        auto* header = new OvSectionHeader(QStringLiteral("Favorites"),
                                           new OvIconButton(OvIcons::plus, "Add", [] {}, OvButtonSizeType::xxs, true),
                                           window);
        header->setGeometry(0, 64, 420, header->sizeHint().height());
        auto* flag = new OvFlagText(QStringLiteral("Made with care in Brazil ") + OvFlagText::flagEmoji(), window);
        flag->setGeometry(16, 124, 388, flag->sizeHint().height());
        // The buttons and their layout are built without a parent and then passed to the sheet as
        // its content.
        auto* buttons = new QWidget;
        auto* column = new QVBoxLayout(buttons);
        // A layout has margins of its own by default, which would add to the sheet's padding.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(new OvLabelButton("Keep", [] {}, true));
        column->addWidget(new OvLabelButton("Remove", [] {}, false));
        auto* sheet = new OvBottomSheet(QStringLiteral("Remove from favorites?"),
                                        QStringLiteral("The color #E53935 leaves your favorites. Anything already using it stays the same."),
                                        [] {}, buttons, window);
        // Leaves 8 px at both sides and at the bottom: 8 + 404 = 412 and 160 + 252 = 412 of 420.
        sheet->setGeometry(8, 160, 404, 252);
    });
}

TEST(KitSmallControlsPictures, IconButtons)
{
    writeSheets(QStringLiteral("kit-icon-buttons"),
                {{QStringLiteral("chevronLeft"),
                  [](QWidget* parent, bool enabled) {
                      // The lambda is wrapped in std::function explicitly, because a bare lambda
                      // and nullptr share no type for the conditional. The empty function makes
                      // the disabled button.
                      return new OvIconButton(OvIcons::chevronLeft, "Previous", enabled ? std::function<void()>([] {}) : nullptr,
                                              OvButtonSizeType::xxs, false, parent);
                  }},
                 {QStringLiteral("plus, enlarged"), [](QWidget* parent, bool enabled) {
                      // The enlarged button is 48 px high, just what a 56 px cell leaves after its
                      // 8 px of spacing, so it is drawn uncut.
                      return new OvIconButton(OvIcons::plus, "Add", enabled ? std::function<void()>([] {}) : nullptr,
                                              OvButtonSizeType::xxs, true, parent);
                  }}});
}

} // namespace
} // namespace orvanta
