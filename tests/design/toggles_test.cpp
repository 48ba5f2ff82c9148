// Checkbox, switch, tabs, the segmented control and the weekday pill: what a click or key
// reports, what assistive technology reads, and the colours they draw.
#include "design/controls/ov_checkbox_mark.h"
#include "design/controls/ov_switch.h"
#include "design/controls/qv_checkbox.h"
#include "design/controls/qv_segmented_control.h"
#include "design/controls/qv_switch.h"
#include "design/controls/qv_tab.h"
#include "design/pickers/qv_weekday_toggle.h"
#include "tests/design/kit_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;
using S = QvInteractionState;

// Owns the window that the placed controls live in. Controls a test does not delete itself go away
// with that window.
class TogglesTest : public ::testing::Test {
protected:
    void SetUp() override { window = themedWindow(kitThemes()[0]); }
    // The animation switch outlives a single test, so it is set back here even when a test stops
    // at a fatal failure.
    void TearDown() override { setPlatformAnimationsDisabled(false); }

    // Puts a control into the test window at its preferred size and returns it with its own type.
    // The window owns it from then on.
    template<typename W>
    W* place(W* w, QPoint at = {20, 20})
    {
        // setParent() hides a widget, even one that was visible before, so show() has to come
        // after it.
        w->setParent(window.get());
        w->move(at);
        w->resize(w->sizeHint());
        w->show();
        return w;
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(TogglesTest, CheckboxAndSwitchReportTheNegatedValueAndKeepTheirOwn)
{
    // Both controls go through the same steps by way of their common base, which keeps their
    // behaviour the same.
    for (bool isSwitch : {false, true}) {
        SCOPED_TRACE(isSwitch ? "switch" : "checkbox");
        std::vector<bool> reported;
        auto onChanged = [&](bool v) { reported.push_back(v); };
        QvToggleFrame* w = isSwitch ? static_cast<QvToggleFrame*>(new QvSwitch(false, onChanged))
                                    : static_cast<QvToggleFrame*>(new QvCheckbox(false, onChanged));
        place(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
        QTest::keyClick(w, Qt::Key_Space);
        // The value starts as false and nobody sets it, so the second action reports true again. A
        // control that flipped itself would have reported true, then false.
        EXPECT_EQ(reported, (std::vector<bool>{true, true})) << "the owner sets the value";
        EXPECT_FALSE(w->value());
        // Plays the owner's part: with the value now true, the next key reports false.
        w->setValue(true);
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_EQ(reported.back(), false);

        // An empty callback is what disables the control. The value set above stays, so the node
        // below is both checked and disabled.
        w->setOnChanged({});
        reported.clear();
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
        QTest::keyClick(w, Qt::Key_Space);
        EXPECT_TRUE(reported.empty()) << "disabled: neither click nor key toggles";
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
        EXPECT_TRUE(node->state().disabled);
        EXPECT_TRUE(node->state().checked);
        EXPECT_EQ(node->role(), QAccessible::CheckBox);
        EXPECT_GE(w->height(), 28);
        // The callback refers to this round's list of reports, so the control must be gone before
        // the round ends. It also frees the spot for the next control.
        delete w;
    }
}

TEST_F(TogglesTest, CheckboxSemanticsUseTheVisibleLabelFirst)
{
    auto* box = place(new QvCheckbox(true, [](bool) {}));
    box->setSemanticLabel(QStringLiteral("Show week numbers"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(box);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Show week numbers"));
    box->setVisibleLabel(QStringLiteral("Week numbers"));
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Week numbers")) << "the visible label speaks";
    EXPECT_TRUE(node->state().checked);
    EXPECT_FALSE(node->state().disabled);

    // A long label wraps to at most two lines.
    box->setVisibleLabel(QString(40, QLatin1Char('x')).append(QStringLiteral(" word")).repeated(6));
    // 4000 px is wide enough for the whole label, which gives the height of one line to compare
    // with.
    const int oneLine = box->heightForWidth(4000);
    const int narrow = box->heightForWidth(160);
    EXPECT_GT(narrow, oneLine);
    // At 60 px the text would need more lines than at 160 px. The equal height shows that the
    // limit was already reached at 160.
    EXPECT_EQ(box->heightForWidth(60), narrow) << "never more than two lines";
}

TEST_F(TogglesTest, MarksDrawTheirStates)
{
    // Without animations each grab below shows the final state and not a frame on the way to it.
    setPlatformAnimationsDisabled(true);
    const OvThemeTokens& t = *OvThemeTokens::defaultLight();
    // The fill expected for each state in the default light theme. A disabled checked mark is
    // paler: the accent mixed into the background by 0.35.
    struct Case {
        bool checked;
        bool enabled;
        OvColor fill;
    };
    const Case cases[] = {
        {true, true, t.accent},
        {false, true, t.background},
        {true, false, mix(t.background, t.accent, 0.35)},
    };
    for (const Case& c : cases) {
        auto* mark = place(new OvCheckboxMark(c.checked, c.enabled));
        const QImage image = grabControl(mark, 2.0);
        EXPECT_TRUE(sameColor(pixelAt(image, {4, 12}), c.fill.toQColor().rgb())) << c.checked << c.enabled;
        // The next mark is placed at the same point, so this one has to go first.
        delete mark;
    }

    auto* on = place(new QvSwitch(true, [](bool) {}));
    // The empty callback makes this switch disabled. It sits lower down so that the two switches
    // do not overlap.
    auto* off = place(new QvSwitch(false, {}), QPoint(20, 80));
    const QImage onImage = grabControl(on);
    const QImage offImage = grabControl(off);
    // The track's right end (the thumb sits at the left when off, at the right when on).
    EXPECT_TRUE(sameColor(pixelAt(offImage, {38, 14}), mix(t.background, t.switchTrackOff, 0.4).toQColor().rgb()))
        << "a disabled switch at 40 %";
    // With the thumb at the right, the left end at x = 8 shows the bare track. The track colour is
    // blended over the background, as it may be translucent.
    EXPECT_TRUE(sameColor(pixelAt(onImage, {8, 14}), blendOver(t.switchTrackOn, t.background).toQColor().rgb()));
    EXPECT_EQ(on->thumbPosition(), 1.0);
    on->setValue(false);
    EXPECT_EQ(on->thumbPosition(), 0.0) << "with animations disabled the thumb jumps";
    setPlatformAnimationsDisabled(false);
    on->setValue(true);
    // Read straight after setValue(), before events can move the slide on. The wait below then
    // gives it up to two seconds of real time to arrive.
    EXPECT_LT(on->thumbPosition(), 1.0) << "otherwise it slides";
    EXPECT_TRUE(waitUntil([&] { return on->thumbPosition() == 1.0; }, 2000));
}

TEST_F(TogglesTest, TabSurfaces)
{
    // surface() needs only tokens and a state, so every theme can be checked without building a
    // tab.
    for (const KitTheme& theme : kitThemes()) {
        const OvThemeTokens& t = *theme.tokens;
        // High contrast themes underline the selected tab in the text colour instead of the
        // accent.
        const OvColor underline = t.highContrast ? t.textPrimary : t.accent;
        EXPECT_EQ(QvTab::surface(t, S::selected).border, underline) << theme.name;
        EXPECT_EQ(QvTab::surface(t, S::selected).fill, ovcolors::transparent);
        EXPECT_EQ(QvTab::surface(t, S::hovered).fill, hoverOverlayColor(t));
        // A tab at rest keeps the 2 px border width and only makes it fully transparent, so
        // selecting a tab changes the colour and not the width.
        EXPECT_EQ(QvTab::surface(t, {}).border.a, 0.0);
        EXPECT_EQ(QvTab::surface(t, {}).borderWidth, 2.0);
    }
    int taps = 0;
    auto* tab = place(new QvTab(QStringLiteral("General"), true, [&] { ++taps; }));
    EXPECT_EQ(tab->height(), 32);
    const OvThemeTokens& t = *OvThemeTokens::defaultLight();
    // The tab is 32 px high, so row 31 is its last one, where the underline lies.
    EXPECT_TRUE(sameColor(pixelAt(grabControl(tab), {tab->width() / 2.0, 31}), t.accent.toQColor().rgb()));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tab)->role(), QAccessible::PageTab);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(tab)->state().selected);
    QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST_F(TogglesTest, SegmentedControlChoosesByPointerAndArrows)
{
    std::vector<int> chosen;
    auto* control = new QvSegmentedControl({"Day", "Week", "Month"}, 1, [&](int i) { chosen.push_back(i); });
    // Segments are named after the key plus their index, so the third becomes "header-views-2".
    control->setElementKey(QStringLiteral("header-views"));
    place(control);
    ASSERT_EQ(control->segments().size(), 3);
    EXPECT_EQ(control->segments()[2]->objectName(), QStringLiteral("header-views-2"));
    QTest::mouseClick(control->segments()[2], Qt::LeftButton);
    EXPECT_EQ(chosen, std::vector<int>{2});
    // The click only reported index 2. The test acts as the owner and sets it before reading the
    // checked state.
    control->setSelectedIndex(2);
    QAccessibleInterface* month = QAccessible::queryAccessibleInterface(control->segments()[2]);
    EXPECT_EQ(month->role(), QAccessible::RadioButton);
    EXPECT_TRUE(month->state().checked);
    EXPECT_EQ(month->text(QAccessible::Name), QStringLiteral("Month"));

    // The step is counted from the segment that gets the key, not from the selected one: Left on
    // segment 1 reports 0, although 2 is selected.
    QTest::keyClick(control->segments()[1], Qt::Key_Left);
    QTest::keyClick(control->segments()[0], Qt::Key_Left); // the first stays
    EXPECT_EQ(chosen, (std::vector<int>{2, 0}));
    control->setLayoutDirection(Qt::RightToLeft);
    // In a right-to-left layout the same key on segment 1 steps forward to 2.
    QTest::keyClick(control->segments()[1], Qt::Key_Left);
    EXPECT_EQ(chosen.back(), 2) << "right to left: Left moves forward";

    control->setOnChanged({});
    chosen.clear();
    QTest::mouseClick(control->segments()[0], Qt::LeftButton);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(TogglesTest, WeekdayPill)
{
    for (const KitTheme& theme : kitThemes()) {
        const OvThemeTokens& t = *theme.tokens;
        const QvBoxDecoration selected = WeekdayToggle::pill(t, S::selected);
        EXPECT_EQ(selected.fill, selectedOverlayColor(t));
        EXPECT_EQ(selected.border, t.highContrast ? t.textPrimary : t.accent);
        // High contrast marks selection with a thicker line as well, 2 px instead of 1, since its
        // border colour is the same with and without selection.
        EXPECT_EQ(selected.borderWidth, t.highContrast ? 2.0 : 1.0);
        const QvBoxDecoration rest = WeekdayToggle::pill(t, {});
        // The pill is filled even at rest, with the colour other controls use for hover. Hovering
        // therefore goes one step further, to the pressed colour.
        EXPECT_EQ(rest.fill, hoverOverlayColor(t));
        EXPECT_EQ(rest.border, t.highContrast ? t.textPrimary : t.controlOutline);
        EXPECT_EQ(rest.borderWidth, 1.0);
        EXPECT_EQ(WeekdayToggle::pill(t, S::hovered).fill, pressedOverlayColor(t));
    }
    int presses = 0;
    auto* pill = place(new WeekdayToggle(QStringLiteral("M"), QStringLiteral("Monday"), false, [&] { ++presses; }));
    EXPECT_EQ(pill->height(), 28);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(pill);
    // The pill shows "M" but is announced as "Monday".
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Monday"));
    // No child nodes: the letter is not offered to assistive technology as a second text beside
    // the full name.
    EXPECT_EQ(node->childCount(), 0);
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

} // namespace
} // namespace orvanta
