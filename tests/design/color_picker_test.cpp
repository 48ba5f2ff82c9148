// The colour picker: typing in the hex and channel fields, the hue kept by greys, the area and
// the slider, formats, favourites with their limit and the removal question, and its pictures.
#include "design/controls/ov_categories_row.h"
#include "design/pickers/ov_color_picker.h"
#include "design/pickers/ov_color_picker_parts.h"
#include "design/pickers/ov_color_swatch.h"
#include "design/theme/ov_haptics.h"
#include "design/controls/ov_icon_button.h"
#include "design/overlays/qv_overlay_layer.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"
#include "tests/support/fake_timers.h"

#include <QAccessible>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Drives a whole picker in a themed window with real key and mouse events and checks its colour,
// its fields and what it reports. The fixture's make() connects the picker to a fake timer source
// and to two logs, one of packed colours and one of complete favourite lists, which the tests read
// and clear between steps. Text fields are filled through type(), which ends by running the event
// loop, since edits take effect there. Removal questions open as overlay entries, which topEntry()
// finds. The palette built here supplies distinct favourites with evenly spaced hues.
QList<OvColor> palette(int n)
{
    QList<OvColor> colors;
    for (int i = 0; i < n; ++i)
        colors.append(OvHsvColor{i * 360.0 / n, 0.8, 0.9, 1}.toColor());
    return colors;
}

class ColorPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A switch for the whole process, so TearDown() sets it back for the tests that follow.
        // With animations off, sheets need not be waited for while they move.
        setPlatformAnimationsDisabled(true);
        window = themedWindow(kitThemes()[0], {420, 820});
    }
    void TearDown() override { setPlatformAnimationsDisabled(false); }

    // May be called more than once in a test. The pickers then lie over each other in one window
    // and write to the same two logs.
    OvColorPicker* make(OvColor initial, QList<OvColor> favorites = {})
    {
        auto* picker = new OvColorPicker(initial, favorites, 16, window.get());
        // Replaces real waiting: a long press happens when the test fires the fake timer, so this
        // must be set before any press.
        picker->setTimerFactory(&timers);
        picker->onChanged = [this](OvColor c) { changes.push_back(c.toArgb32()); };
        picker->onFavoritesChanged = [this](QList<OvColor> list) { reported.push_back(list); };
        picker->setGeometry(0, 0, 420, 800);
        picker->show();
        // Runs the layout, so that sizes read later, such as the width of the colour area, are the
        // final ones.
        QApplication::processEvents();
        return picker;
    }

    // Types into a field as the user does: focus, then keys, then the next turn of the loop.
    static void type(QLineEdit* edit, const QString& keys, bool clearFirst = true)
    {
        edit->setFocus(Qt::TabFocusReason);
        // Clears the field with a key and not with clear(), so the field goes through the same
        // editing path as for a user.
        if (clearFirst) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        QTest::keyClicks(edit, keys);
        // The typed text counts as it stands when the loop turns, not after each key. The checks
        // rely on this: "12345" passes through "123", which alone would be a whole colour.
        QApplication::processEvents();
    }

    // Returns null when the window has no overlay layer or nothing is open, and does not create a
    // layer by asking. The guarded pointer also turns null once the entry is deleted.
    QPointer<QvOverlayEntry> topEntry() const
    {
        QvOverlayLayer* layer = QvOverlayLayer::existing(window.get());
        return layer && !layer->entries().isEmpty() ? layer->entries().last() : nullptr;
    }

    std::unique_ptr<QWidget> window;
    FakeTimers timers;
    std::vector<std::uint32_t> changes;
    std::vector<QList<OvColor>> reported;
};

TEST_F(ColorPickerTest, HexFieldPicksOnlyWholeColours)
{
    OvColorPicker* picker = make(OvColor::fromRgb24(0x336699));
    EXPECT_EQ(picker->hexEdit()->text(), QStringLiteral("#336699"));
    type(picker->hexEdit(), QStringLiteral("fff"));
    // Three digits are doubled, so "fff" gives white, reported once and opaque.
    EXPECT_EQ(changes, (std::vector<std::uint32_t>{0xFFFFFFFFu}));
    EXPECT_EQ(picker->hexEdit()->text(), QStringLiteral("FFF")); // typed capitals, never rewritten while typed in
    changes.clear();
    type(picker->hexEdit(), QStringLiteral("12345"));
    EXPECT_TRUE(changes.empty());
    // Characters outside the hex digits are dropped, and at most seven are kept.
    type(picker->hexEdit(), QStringLiteral("#1a2b3cz9"));
    EXPECT_EQ(picker->hexEdit()->text(), QStringLiteral("#1A2B3C"));
    EXPECT_EQ(changes, (std::vector<std::uint32_t>{0xFF1A2B3Cu}));
    // Enter gives up the focus and shows the canonical text of the colour.
    type(picker->hexEdit(), QStringLiteral("abc"));
    QTest::keyClick(picker->hexEdit(), Qt::Key_Return);
    EXPECT_FALSE(picker->hexEdit()->hasFocus());
    EXPECT_EQ(picker->hexEdit()->text(), QStringLiteral("#AABBCC"));
    type(picker->hexEdit(), QStringLiteral("12"));
    QTest::keyClick(picker->hexEdit(), Qt::Key_Return);
    EXPECT_EQ(picker->hexEdit()->text(), QStringLiteral("#AABBCC")); // a partial entry is replaced
}

TEST_F(ColorPickerTest, BlackAndGreysKeepTheHue)
{
    OvColorPicker* picker = make(OvColor::fromRgb24(0x3366CC));
    // 0x3366CC has hue 220. Black and grey have no hue of their own, so a picker that recomputed
    // it would fall to 0 and the hue slider would jump.
    const double hue = picker->current().hue;
    type(picker->hexEdit(), QStringLiteral("000000"));
    EXPECT_EQ(picker->current().hue, hue);
    EXPECT_EQ(picker->current().value, 0.0);
    // The same rule has to hold for a colour set from outside, not only for a typed one.
    picker->setColor(OvColor::fromRgb24(0x808080));
    EXPECT_EQ(picker->current().hue, hue);
    picker->selectFormat(OvColorPickerFormat::hsl);
    EXPECT_EQ(picker->channelEdit(0)->text(), QString::number(qRound(hue)));
    // A colour with a hue of its own takes it.
    picker->setColor(OvColor::fromRgb24(0xFF0000));
    // Pure red also has hue 0, but it is saturated, so this 0 is a real hue and replaces the kept
    // one.
    EXPECT_EQ(picker->current().hue, 0.0);
}

TEST_F(ColorPickerTest, ChannelFieldsPerFormatClampAndWrap)
{
    OvColorPicker* picker = make(OvColor::fromRgb24(0x336699));
    picker->selectFormat(OvColorPickerFormat::hsb);
    // The hue field takes at most 359: the keystroke that would make 400 is refused, leaving 40.
    type(picker->channelEdit(0), QStringLiteral("400"));
    EXPECT_EQ(picker->channelEdit(0)->text(), QStringLiteral("40"));
    EXPECT_EQ(picker->current().hue, 40.0);
    // Values reaching the channels another way are clamped and wrapped.
    picker->channelEdit(0)->setText(QStringLiteral("400"));
    picker->channelEdit(1)->setText(QStringLiteral("150"));
    // setText() gets round the limits on typing, so the values are bounded here: hue 400 becomes
    // 400 - 360 = 40, and saturation 150 is cut to 100 percent, which is 1.0.
    picker->applyChannels();
    EXPECT_EQ(picker->current().hue, 40.0);
    EXPECT_EQ(picker->current().saturation, 1.0);
    // Not a number in any field: nothing changes.
    changes.clear();
    // One empty channel is enough to leave the colour alone, even though the other two hold
    // numbers.
    picker->channelEdit(2)->setText(QString());
    picker->applyChannels();
    EXPECT_TRUE(changes.empty());

    picker->selectFormat(OvColorPickerFormat::rgb);
    EXPECT_EQ(picker->channelEdit(0)->placeholderText(), QStringLiteral("0"));
    type(picker->channelEdit(1), QStringLiteral("255"));
    EXPECT_EQ(picker->channelEdit(1)->text(), QStringLiteral("255"));
    changes.clear();
    type(picker->channelEdit(1), QStringLiteral("256"));
    // The limit follows the format: 255 fits for RGB, while the 6 of 256 is refused and 25 stays.
    EXPECT_EQ(picker->channelEdit(1)->text(), QStringLiteral("25"));
    // The same colour typed again reports nothing.
    const std::uint32_t before = picker->currentColor().toArgb32();
    // Bits 8 to 15 of the packed colour are green, the channel in field 1.
    type(picker->channelEdit(1), QString::number((before >> 8) & 0xFF));
    EXPECT_EQ(picker->currentColor().toArgb32(), before);

    QAccessibleInterface* red = QAccessible::queryAccessibleInterface(picker->channelEdit(0));
    EXPECT_EQ(red->text(QAccessible::Name), QStringLiteral("Red"));
    picker->selectFormat(OvColorPickerFormat::hsl);
    // The same three fields serve all channel formats, so their accessible names have to change
    // with the format: field 0 was "Red" a moment ago.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker->channelEdit(2))->text(QAccessible::Name),
              QStringLiteral("Lightness"));
}

TEST_F(ColorPickerTest, ResyncNeverOverwritesTheFocusedFieldAndAFormatSwitchLeavesIt)
{
    OvColorPicker* picker = make(OvColor::fromRgb24(0x336699));
    picker->selectFormat(OvColorPickerFormat::rgb);
    picker->channelEdit(0)->setFocus(Qt::TabFocusReason);
    // The 9 stands for a half-finished entry. The new colour has red 16, but writing that here
    // would destroy what the user is typing; green, 0x20, does appear as 32 in the field without
    // focus.
    picker->channelEdit(0)->setText(QStringLiteral("9"));
    picker->setColor(OvColor::fromRgb24(0x102030));
    EXPECT_EQ(picker->channelEdit(0)->text(), QStringLiteral("9"));
    EXPECT_EQ(picker->channelEdit(1)->text(), QStringLiteral("32"));
    EXPECT_EQ(picker->hexEdit()->text(), QStringLiteral("#102030"));
    // A switch changes what the field means, so an entry in progress cannot be kept: the red value
    // 9 would otherwise be read as a hue.
    picker->selectFormat(OvColorPickerFormat::hsb);
    EXPECT_FALSE(picker->channelEdit(0)->hasFocus());
    EXPECT_EQ(picker->channelEdit(0)->text(), QString::number(qRound(picker->current().hue)));
    EXPECT_EQ(picker->format(), OvColorPickerFormat::hsb);
    // The format tabs follow: the HSB tab is the active one.
    const QList<OvTag*> tags = picker->formatRow()->tags();
    // The indexes below rely on the order hex, RGB, HSB, HSL.
    ASSERT_EQ(tags.size(), 4);
    EXPECT_TRUE(tags[2]->isActive());
    EXPECT_FALSE(tags[1]->isActive());
    QTest::mouseClick(tags[3], Qt::LeftButton);
    EXPECT_EQ(picker->format(), OvColorPickerFormat::hsl);
}

TEST_F(ColorPickerTest, AFormatChosenFromTheKeyboardKeepsTheFocusOnItsTab)
{
    OvColorPicker* picker = make(OvColor::fromRgb24(0x336699));
    const QList<OvTag*> tags = picker->formatRow()->tags();
    ASSERT_EQ(tags.size(), 4);
    // Space on the RGB tab switches the format; the keys must still have somewhere to go.
    tags[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tags[1], Qt::Key_Space);
    ASSERT_EQ(picker->format(), OvColorPickerFormat::rgb);
    EXPECT_EQ(QApplication::focusWidget(), tags[1]);
    // Switched while a field is being edited, the focus moves to the chosen tab and every field
    // shows the new format's values.
    picker->channelEdit(0)->setFocus(Qt::TabFocusReason);
    picker->selectFormat(OvColorPickerFormat::hsl);
    ASSERT_EQ(picker->format(), OvColorPickerFormat::hsl);
    // Focus has to leave the field because a focused field is not refreshed, and it goes to the
    // chosen tab so that keyboard input still has a target.
    EXPECT_EQ(QApplication::focusWidget(), tags[3]);
    EXPECT_EQ(picker->channelEdit(0)->text(), QString::number(qRound(picker->current().hue)));
}

TEST_F(ColorPickerTest, TabGoesFromTheHueSliderStraightToTheFormatTabs)
{
    OvColorPicker* picker = make(OvColor::fromRgb24(0x336699));
    auto* hue = picker->findChild<OvHueSlider*>();
    ASSERT_TRUE(hue);
    const QList<OvTag*> tags = picker->formatRow()->tags();
    hue->setFocus(Qt::TabFocusReason);
    QTest::keyClick(hue, Qt::Key_Tab);
    // value(0) gives null for an empty list, so missing tabs fail the check and do not crash the
    // test.
    EXPECT_EQ(QApplication::focusWidget(), tags.value(0)) << "the row around the tabs is no stop of its own";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), hue);
}

TEST_F(ColorPickerTest, AreaAndHueSlider)
{
    OvColorPicker* picker = make(OvColor::fromRgb24(0xFF0000));
    auto* area = picker->findChild<OvSaturationBrightnessArea*>();
    auto* hue = picker->findChild<OvHueSlider*>();
    ASSERT_TRUE(area && hue);
    // Saturation grows from left to right and brightness from bottom to top. A quarter of the
    // width gives 0.25, and y = 150 gives 1 - 150 / 200 = 0.25 for a height of 200.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() / 4, 150));
    EXPECT_NEAR(picker->current().saturation, 0.25, 0.01);
    EXPECT_NEAR(picker->current().value, 0.25, 0.01);
    // A drag past the right end gives 359.9, never a full turn.
    QTest::mousePress(hue, Qt::LeftButton, {}, QPoint(10, 16));
    // Built by hand so that the left button counts as held during the move and the position can
    // lie 40 px outside the slider. A full turn would be the same hue as 0, at the opposite end.
    QMouseEvent move(QEvent::MouseMove, QPointF(hue->width() + 40, 16), hue->mapToGlobal(QPointF(hue->width() + 40, 16)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hue, &move);
    QTest::mouseRelease(hue, Qt::LeftButton, {}, QPoint(hue->width() - 1, 16));
    EXPECT_DOUBLE_EQ(picker->current().hue, 359.9);

    QAccessibleInterface* areaNode = QAccessible::queryAccessibleInterface(area);
    EXPECT_EQ(areaNode->role(), QAccessible::Slider);
    EXPECT_EQ(areaNode->text(QAccessible::Name), QStringLiteral("Saturation and brightness"));
    EXPECT_EQ(areaNode->text(QAccessible::Value), QStringLiteral("Saturation 25%, brightness 25%"));
    areaNode->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    // One step adds 5 points of brightness, from 25 to 30 percent. The tolerance is wide because
    // the click above landed on a whole pixel.
    EXPECT_NEAR(picker->current().value, 0.30, 0.011);
    QAccessibleInterface* hueNode = QAccessible::queryAccessibleInterface(hue);
    EXPECT_EQ(hueNode->text(QAccessible::Value), QStringLiteral("0 degrees")); // 359.9 rounds to 360
    hueNode->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    // The step is 5 degrees and wraps: 359.9 + 5 - 360 = 4.9.
    EXPECT_NEAR(picker->current().hue, 4.9, 1e-9);
    hueNode->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    hueNode->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    // Two steps down cross zero: 4.9 goes to 359.9 and then to 354.9.
    EXPECT_NEAR(picker->current().hue, 354.9, 1e-9);
    // Every colour reported is opaque.
    for (std::uint32_t c : changes)
        EXPECT_EQ(c >> 24, 0xFFu);
}

TEST_F(ColorPickerTest, SixteenFavouritesAtMost)
{
    const QList<OvColor> fifteen = palette(15);
    OvColorPicker* picker = make(OvColor::fromRgb24(0x123456), fifteen);
    EXPECT_EQ(picker->captionText(), QStringLiteral("Tap a favorite color to use it. Press and hold to remove."));
    ASSERT_TRUE(picker->addButton()->hasOnPressed());
    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].size(), 16);
    EXPECT_EQ(reported[0].front().toArgb32(), 0xFF123456u); // added at the front
    // The sixteenth favourite fills the list, so the button loses its action and the caption turns
    // to the limit.
    EXPECT_FALSE(picker->addButton()->hasOnPressed());
    EXPECT_EQ(picker->captionText(), QStringLiteral("You can have up to 16 favorite colors. Press and hold one to remove it and make room."));
    // Another colour: still no room.
    picker->setColor(OvColor::fromRgb24(0x654321));
    EXPECT_FALSE(picker->canAddFavorite());
    // Called directly, past the inactive button, to show that the limit is also kept in the method
    // itself and nothing is reported.
    picker->addFavorite();
    EXPECT_EQ(reported.size(), 1u);
    // A colour that is already a favourite cannot be added again.
    OvColorPicker* other = make(fifteen[3], fifteen);
    EXPECT_FALSE(other->addButton()->hasOnPressed());
    OvColorPicker* empty = make(OvColor::fromRgb24(0x123456));
    EXPECT_EQ(empty->captionText(), QStringLiteral("Tap + to add the current color to your favorites and use it again later."));
}

TEST_F(ColorPickerTest, RemovalAsksFirstAndRemovesEveryCopy)
{
    QList<OvColor> favorites = palette(3);
    favorites.append(favorites[1]); // the same colour twice
    OvColorPicker* picker = make(OvColor::fromRgb24(0x123456), favorites);
    const QString hex = hexColorText(favorites[1]);
    // The name is made from the hex text, so both copies carry the same one and the search returns
    // either. That is enough, since removal goes by colour and not by position.
    auto* swatch = picker->findChild<FavoriteSwatch*>(QStringLiteral("ov-color-picker-favorite-") + hex);
    ASSERT_NE(swatch, nullptr);

    // Press and hold: the question opens; keeping answers no.
    QTest::mousePress(swatch, Qt::LeftButton, {}, QPoint(18, 18));
    // Fires while the button is still down, which makes this a long press. The release that
    // follows must then not pick the colour.
    ASSERT_TRUE(timers.fire(FavoriteSwatch::kLongPress));
    QTest::mouseRelease(swatch, Qt::LeftButton, {}, QPoint(18, 18));
    EXPECT_TRUE(changes.empty()) << "a long press is not also a tap";
    QPointer<QvOverlayEntry> sheet = topEntry();
    ASSERT_TRUE(sheet);
    QApplication::processEvents();
    EXPECT_TRUE(grabControl(window.get(), 2).save(screenshotDir(QStringLiteral("kit")) +
                                                  QStringLiteral("/color-picker-remove-sheet-light@2x.png")));
    auto* keep = sheet->findChild<QWidget*>(QStringLiteral("app-confirm-bottom-sheet-keep"));
    ASSERT_NE(keep, nullptr);
    QTest::mouseClick(keep, Qt::LeftButton);
    QTRY_VERIFY(reported.empty() && !topEntry());
    // One more turn of the loop, so that a removal reported late would be in the log before it is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(picker->favorites().size(), 4);

    // Dismissed with Escape: no.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(swatch);
    ASSERT_TRUE(node->actionInterface()->actionNames().contains(QStringLiteral("remove")));
    node->actionInterface()->doAction(QStringLiteral("remove"));
    sheet = topEntry();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("ov-bottom-sheet"))->findChildren<QWidget*>().isEmpty(), false);
    // Goes to whatever has the focus, as a real key would, and to the sheet itself when nothing
    // has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), Qt::Key_Escape);
    QTRY_VERIFY(!topEntry());
    QApplication::processEvents();
    EXPECT_TRUE(reported.empty());

    // Confirmed: every favourite of that text goes.
    node->actionInterface()->doAction(QStringLiteral("remove"));
    sheet = topEntry();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("app-confirm-bottom-sheet-confirm")), Qt::LeftButton);
    // The answer may arrive only after the sheet has closed, so the test waits for the report. Of
    // four favourites, both copies go and two stay.
    QTRY_COMPARE(reported.size(), 1u);
    EXPECT_EQ(reported[0].size(), 2);
    EXPECT_FALSE(reported[0].contains(favorites[1]));
}

TEST_F(ColorPickerTest, TappingAFavouriteUsesIt)
{
    const QList<OvColor> favorites = palette(4);
    OvColorPicker* picker = make(OvColor::fromRgb24(0x123456), favorites);
    auto* swatch = picker->findChild<FavoriteSwatch*>(QStringLiteral("ov-color-picker-favorite-") + hexColorText(favorites[2]));
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(changes, (std::vector<std::uint32_t>{favorites[2].toArgb32()}));
    QApplication::processEvents();
    // Looked up again and not taken from the pointer above, as the tap may have led to new
    // swatches.
    auto* selected = picker->findChild<FavoriteSwatch*>(QStringLiteral("ov-color-picker-favorite-") + hexColorText(favorites[2]));
    EXPECT_TRUE(selected->isSelected());
}

TEST_F(ColorPickerTest, OwnerListsReplaceTheLocalCopyOnlyWhenTheyChange)
{
    const QList<OvColor> owner = palette(3);
    OvColorPicker* picker = make(OvColor::fromRgb24(0x123456), owner);
    // The picker works on its own copy, so the addition counts at once, before the owner has
    // passed any list back.
    picker->addFavorite();
    EXPECT_EQ(picker->favorites().size(), 4);
    picker->setFavoriteColors(owner); // the owner's unchanged list: the local addition stays
    EXPECT_EQ(picker->favorites().size(), 4);
    // The new list is compared with the owner's previous one, not with the local copy: the same
    // three colours left the four in place, while these two replace everything, the local addition
    // included.
    picker->setFavoriteColors(palette(2));
    EXPECT_EQ(picker->favorites(), palette(2));
}

TEST(ColorPickerPictures, EachFormat)
{
    // These two formats cover both kinds of entry, the single hex field and the three channel
    // fields. The format's name goes into the scene name, so the pictures of one do not overwrite
    // the other's.
    for (OvColorPickerFormat format : {OvColorPickerFormat::hex, OvColorPickerFormat::hsl}) {
        writeScenes(QStringLiteral("color-picker-") + enumName(format), {420, 720}, [format](QWidget* window) {
            auto* picker = new OvColorPicker(OvColor::fromRgb24(0x2E7D32), palette(9), 16, window);
            picker->setGeometry(0, 16, 420, 690);
            picker->selectFormat(format);
        });
    }
}

} // namespace
} // namespace orvanta
