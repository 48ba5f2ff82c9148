// The time field: the keystroke table on both clocks and in Japanese, the typing buffer across
// focus changes, keys left to the application, the disabled field, its accessibility and pictures.
#include "design/fields/qv_time_field.h"
#include "l10n/localizations.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::kitThemes;
using testing::themedWindow;

// A field whose owner takes every reported value, as a screen would.
struct Owned {
    // The window is the parent of the field and deletes it, so `field` is a plain pointer that
    // must not be used or deleted once the window is gone.
    std::unique_ptr<QWidget> window;
    QvTimeField* field = nullptr;
    // Counts calls of the change callback, not keystrokes, so a test can tell a key that reported
    // nothing from one that did.
    int changes = 0;

    // The callback keeps `this`, so an Owned has to stay where it was built; each test holds it as
    // a local and never moves it.
    Owned(QvTimeValue value, bool use24, const char* locale = "en")
    {
        window = themedWindow(kitThemes()[0], {300, 120});
        // The locale scope goes onto the window before the field exists, so the field is built
        // under the language being tested and not under a default one.
        LocalizationScope::install(window.get(), Locale(QString::fromLatin1(locale)), standardLocalizationDelegates());
        field = new QvTimeField(value, {}, use24, window.get());
        // An empty callback means a disabled field, so the field built one line above takes no
        // input until this call.
        field->setOnChanged([this](QvTimeValue v) {
            ++changes;
            // The value comes back through setValue between two keystrokes, and the pending digit
            // has to survive that. On the 12-hour clock "1" at 9:00 reports 1:00, and the "2"
            // after it must still complete 12 instead of starting again.
            field->setValue(v);
        });
        field->setSemanticLabel(QStringLiteral("Start time"));
        field->resize(field->sizeHint());
        field->show();
        // Showing and laying out are partly done through posted events; running them here means a
        // test starts with a field that has its final size and can take the focus.
        QApplication::processEvents();
    }
    QvTimeFieldSegment* segment(QvTimeSegment s) const { return field->segmentWidget(s); }
    void focus(QvTimeSegment s) const
    {
        segment(s)->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    // Types `keys` into whichever segment has the focus now: digits and letters as text, and
    // the names Up, Down, Left, Right, Home, End, Back, Tab, BackTab, Colon.
    void type(const std::vector<std::string>& keys) const
    {
        for (const std::string& k : keys) {
            // The target is looked up again for every key because a key can move the focus. After
            // "4" completes the hour, the next key has to go to the minute.
            QWidget* target = QApplication::focusWidget();
            // ASSERT_NE leaves only this function, which is why it returns void. The calling test
            // goes on to its own checks after such a failure.
            ASSERT_NE(target, nullptr) << "no focus before " << k;
            static const std::map<std::string, Qt::Key> named = {
                {"Up", Qt::Key_Up},     {"Down", Qt::Key_Down}, {"Left", Qt::Key_Left},
                {"Right", Qt::Key_Right}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End},
                {"Back", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab}, {"BackTab", Qt::Key_Backtab}};
            if (auto it = named.find(k); it != named.end())
                QTest::keyClick(target, it->second);
            else
                QTest::keyClicks(target, QString::fromStdString(k));
            QApplication::processEvents();
        }
    }
    // Empty when no segment has the focus, which is how tests see that the focus has left the
    // field or never entered it.
    std::optional<QvTimeSegment> focused() const { return field->focusedSegment(); }
};

// The last part is 0 in every time the tests build, so comparing values comes down to hour and
// minute.
QvTimeValue at(int h, int m) { return {h, m, 0}; }

// One keystroke case. Times are in 24-hour form on both clocks, so 11:05 PM is at(23, 5) even
// where use24 is false. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct KeyRow {
    const char* name;
    bool use24;
    QvTimeValue start;
    QvTimeSegment segment;
    // Sent one after another to a fresh field. A first digit stays pending until a second one
    // completes it, and a step or a change of segment drops it: "1", "2" gives 12:00 on the
    // 24-hour clock, but "1", "Up", "2" gives 2:00.
    std::vector<std::string> keys;
    // On the 12-hour clock a typed hour keeps its half of the day: "4" at 23:05 means 4 PM, so
    // 16:05. The hour 12 counts as the start of the half, so "1", "2" gives 0:00 from 9:00 but
    // 12:00 from 21:00.
    QvTimeValue expected;
    // The focus moves on once no further digit could fit. On the 24-hour clock "3" goes straight
    // to the minute, since 30 is no hour, while "1" on the 12-hour clock waits for a possible 10
    // to 12. In the last segment the focus stays where it is.
    std::optional<QvTimeSegment> focusAfter;
};

class TimeFieldKeys : public ::testing::TestWithParam<KeyRow> {};

// Every row gets its own field, so no pending digit or focus carries over from one row to the
// next.
TEST_P(TimeFieldKeys, TypesAndSteps)
{
    const KeyRow& row = GetParam();
    Owned owned(row.start, row.use24);
    owned.focus(row.segment);
    owned.type(row.keys);
    EXPECT_EQ(owned.field->value(), row.expected) << owned.field->value().toString().toStdString();
    EXPECT_EQ(owned.focused(), row.focusAfter);
}

using S = QvTimeSegment;
// Steps wrap inside their segment and never carry: Down at 10:00 on the minute gives 10:59, not
// 9:59. Two digits that make no valid hour start over with the second, so "2", "5" on the 24-hour
// clock gives 5:00. Backspace sets a number to its lowest value, which is 1 for the 12-hour clock,
// so 15:40 becomes 13:40, and 0 for the 24-hour clock. End picks the highest, so 15:00 becomes 12
// PM on the 12-hour clock.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeFieldKeys,
    ::testing::Values(
        // 12-hour clock
        KeyRow{"h12_up_from_midnight_half", false, at(0, 30), S::hour, {"Up"}, at(1, 30), S::hour},
        KeyRow{"h12_down_from_one", false, at(1, 0), S::hour, {"Down"}, at(0, 0), S::hour},
        KeyRow{"h12_up_from_twelve_pm", false, at(12, 0), S::hour, {"Up"}, at(13, 0), S::hour},
        KeyRow{"h12_four_keeps_pm", false, at(23, 5), S::hour, {"4"}, at(16, 5), S::minute},
        KeyRow{"h12_one_waits", false, at(9, 0), S::hour, {"1"}, at(1, 0), S::hour},
        KeyRow{"h12_one_two", false, at(9, 0), S::hour, {"1", "2"}, at(0, 0), S::minute},
        KeyRow{"h12_one_two_pm", false, at(21, 0), S::hour, {"1", "2"}, at(12, 0), S::minute},
        KeyRow{"h12_one_three_restarts", false, at(9, 0), S::hour, {"1", "3"}, at(3, 0), S::minute},
        KeyRow{"h12_zero_five", false, at(9, 0), S::hour, {"0", "5"}, at(5, 0), S::minute},
        KeyRow{"h12_zero_waits_unchanged", false, at(9, 0), S::hour, {"0"}, at(9, 0), S::hour},
        KeyRow{"h12_backspace_pm", false, at(15, 40), S::hour, {"Back"}, at(13, 40), S::hour},
        KeyRow{"h12_backspace_am", false, at(9, 40), S::hour, {"Back"}, at(1, 40), S::hour},
        KeyRow{"h12_home_end", false, at(15, 0), S::hour, {"End"}, at(12, 0), S::hour},
        KeyRow{"h12_a", false, at(23, 5), S::period, {"a"}, at(11, 5), S::period},
        KeyRow{"h12_capital_p", false, at(8, 5), S::period, {"P"}, at(20, 5), S::period},
        KeyRow{"h12_period_up_toggles", false, at(8, 5), S::period, {"Up"}, at(20, 5), S::period},
        KeyRow{"h12_period_backspace_keeps", false, at(20, 5), S::period, {"Back"}, at(20, 5), S::period},
        KeyRow{"h12_period_digit_ignored", false, at(8, 5), S::period, {"1"}, at(8, 5), S::period},
        KeyRow{"h12_minute_seven_moves_to_period", false, at(8, 0), S::minute, {"7"}, at(8, 7), S::period},
        KeyRow{"h12_right_at_end_stays", false, at(8, 0), S::period, {"Right"}, at(8, 0), S::period},
        // 24-hour clock
        KeyRow{"h24_two_five_restarts", true, at(9, 0), S::hour, {"2", "5"}, at(5, 0), S::minute},
        KeyRow{"h24_two_three", true, at(9, 0), S::hour, {"2", "3"}, at(23, 0), S::minute},
        KeyRow{"h24_three_at_once", true, at(9, 0), S::hour, {"3"}, at(3, 0), S::minute},
        KeyRow{"h24_down_minute_zero", true, at(10, 0), S::minute, {"Down"}, at(10, 59), S::minute},
        KeyRow{"h24_up_minute_59", true, at(10, 59), S::minute, {"Up"}, at(10, 0), S::minute},
        KeyRow{"h24_down_hour_zero", true, at(0, 15), S::hour, {"Down"}, at(23, 15), S::hour},
        KeyRow{"h24_backspace_hour", true, at(15, 40), S::hour, {"Back"}, at(0, 40), S::hour},
        KeyRow{"h24_end_hour", true, at(15, 40), S::hour, {"End"}, at(23, 40), S::hour},
        KeyRow{"h24_home_minute", true, at(15, 40), S::minute, {"Home"}, at(15, 0), S::minute},
        KeyRow{"h24_minute_five_waits", true, at(15, 40), S::minute, {"5"}, at(15, 5), S::minute},
        KeyRow{"h24_minute_five_five", true, at(15, 40), S::minute, {"5", "5"}, at(15, 55), S::minute},
        KeyRow{"h24_minute_seven_last", true, at(15, 40), S::minute, {"7"}, at(15, 7), S::minute},
        KeyRow{"h24_colon_moves_on", true, at(15, 40), S::hour, {":"}, at(15, 40), S::minute},
        KeyRow{"h24_dot_moves_on", true, at(15, 40), S::hour, {"."}, at(15, 40), S::minute},
        KeyRow{"h24_left_at_start_stays", true, at(15, 40), S::hour, {"Left"}, at(15, 40), S::hour},
        KeyRow{"h24_right_then_left", true, at(15, 40), S::hour, {"Right", "Left"}, at(15, 40), S::hour},
        KeyRow{"h24_letter_ignored", true, at(15, 40), S::hour, {"x"}, at(15, 40), S::hour},
        // A pending digit is dropped when the focus moves to another segment and back.
        KeyRow{"h24_tab_discards_pending", true, at(9, 0), S::hour, {"1", "Tab", "BackTab", "2"}, at(2, 0), S::hour},
        KeyRow{"h24_arrow_discards_pending", true, at(9, 0), S::hour, {"1", "Right", "Left", "2"}, at(2, 0), S::hour},
        KeyRow{"h24_step_clears_buffer", true, at(9, 0), S::hour, {"1", "Up", "2"}, at(2, 0), S::hour},
        KeyRow{"h24_kept_buffer_completes", true, at(9, 0), S::hour, {"1", "2"}, at(12, 0), S::minute}),
    [](const ::testing::TestParamInfo<KeyRow>& info) { return std::string(info.param.name); });

// Hour 0 has to read as 12 on the 12-hour clock. The hour is padded only on the 24-hour clock ("9"
// against "09"), while the minute has two digits on both.
TEST(TimeFieldTest, TwelveHourTextsAndSpokenValue)
{
    Owned owned(at(0, 30), false);
    EXPECT_EQ(owned.field->segmentText(S::hour), QStringLiteral("12"));
    EXPECT_EQ(owned.field->segmentText(S::minute), QStringLiteral("30"));
    EXPECT_EQ(owned.field->segmentText(S::period), QStringLiteral("AM"));
    EXPECT_EQ(owned.field->spokenValue(), QStringLiteral("12:30 AM"));
    owned.field->setValue(at(9, 5));
    EXPECT_EQ(owned.field->segmentText(S::hour), QStringLiteral("9"));
    EXPECT_EQ(owned.field->spokenValue(), QStringLiteral("9:05 AM"));
    // Switching the clock changes only how the value is written; 9:05 stays the same time.
    owned.field->setUse24HourFormat(true);
    EXPECT_EQ(owned.field->segmentText(S::hour), QStringLiteral("09"));
    EXPECT_EQ(owned.field->spokenValue(), QStringLiteral("09:05"));

    // The typing buffer shows padded while it waits for a second digit.
    owned.field->setUse24HourFormat(false);
    owned.focus(S::hour);
    owned.type({"1"});
    // The buffer holds the bare digit and only the display adds the zero. That tells a waiting 1
    // ("01") from a finished 12-hour value, which shows unpadded like the "9" above.
    EXPECT_EQ(owned.field->buffer(), QStringLiteral("1"));
    EXPECT_EQ(owned.field->segmentText(S::hour), QStringLiteral("01"));
}

TEST(TimeFieldTest, JapanesePutsThePeriodFirst)
{
    Owned owned(at(0, 30), false, "ja");
    const QvTimeFieldRules rules = owned.field->rules();
    // An assertion that ends the test, because the order of segments and keys below makes sense
    // only with the period in front.
    ASSERT_TRUE(rules.periodFirst);
    EXPECT_EQ(owned.field->segments(), (std::vector<QvTimeSegment>{S::period, S::hour, S::minute}));
    EXPECT_EQ(rules.amText, QStringLiteral("午前"));
    EXPECT_EQ(rules.pmText, QStringLiteral("午後"));
    EXPECT_EQ(owned.field->spokenValue(), QStringLiteral("午前 12:30"));

    // Tab walks period, hour, minute: the period is first in the focus order too.
    owned.focus(S::period);
    owned.type({"p"});
    // Choosing PM moves the time by twelve hours and leaves the minute alone: 0:30 becomes 12:30.
    // The focus stays on the period, so the Tab that follows leads to the hour.
    EXPECT_EQ(owned.field->value(), at(12, 30));
    owned.type({"Tab", "4"});
    // "4" is read in the half chosen just before, so it gives 16, and it completes the hour, which
    // sends the focus on to the minute.
    EXPECT_EQ(owned.field->value(), at(16, 30));
    EXPECT_EQ(owned.focused(), S::minute);
    // The minute is the last segment: Right stays there; Left goes back to the hour.
    owned.type({"Right"});
    EXPECT_EQ(owned.focused(), S::minute);
    // Left follows the displayed order backwards, from minute to hour to period, so the period is
    // reached last here although it comes after the minute in English.
    owned.type({"Left", "Left"});
    EXPECT_EQ(owned.focused(), S::period);

    // The 24-hour clock shows no period in any language.
    owned.field->setUse24HourFormat(true);
    EXPECT_EQ(owned.field->segments(), (std::vector<QvTimeSegment>{S::hour, S::minute}));
}

TEST(TimeFieldTest, PeriodPositionFollowsTheLocalePattern)
{
    // The function needs only a locale, so the order can be checked without a window or an
    // installed scope.
    EXPECT_FALSE(qvTimePeriodFirst(Locale("en")));
    EXPECT_FALSE(qvTimePeriodFirst(Locale("de")));
    EXPECT_TRUE(qvTimePeriodFirst(Locale("ja")));
    EXPECT_TRUE(qvTimePeriodFirst(Locale("ko")));
    EXPECT_TRUE(qvTimePeriodFirst(Locale("zh")));
}

TEST(TimeFieldTest, PeriodLettersFollowTheLocaleTexts)
{
    // Esperanto's texts are "atm" and "ptm": "a" and "p" still choose, and so do their first letters.
    Owned owned(at(9, 0), false, "eo");
    EXPECT_EQ(owned.field->rules().amText, QStringLiteral("atm"));
    owned.focus(S::period);
    owned.type({"p"});
    // The letter sets a half rather than toggling it: "p" takes 9:00 to 21:00 and "a" brings it
    // back.
    EXPECT_EQ(owned.field->value(), at(21, 0));
    owned.type({"a"});
    EXPECT_EQ(owned.field->value(), at(9, 0));
}

TEST(TimeFieldTest, AnEqualValueNeverReports)
{
    Owned owned(at(0, 0), true);
    owned.focus(S::hour);
    // Each of these keys sets the hour to the 0 it already has, by a different path: a jump, a
    // reset and typed digits.
    owned.type({"Home", "Back", "0", "0"});
    EXPECT_EQ(owned.changes, 0);
    EXPECT_EQ(owned.field->value(), at(0, 0));
    // The counterpart to the zero count: a real change must report once, which shows the callback
    // was connected all along.
    owned.type({"Up"});
    EXPECT_EQ(owned.changes, 1);
}

TEST(TimeFieldTest, ShortcutsAndEnterReachTheApplication)
{
    Owned owned(at(9, 0), true);
    int undo = 0;
    int selectAll = 0;
    int plainT = 0;
    // Qt offers a key to the focused widget as a ShortcutOverride event before any shortcut fires.
    // A segment that accepts it gets the key press; one that leaves it lets these shortcuts run.
    // The counters show which way each key went.
    auto* undoShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), owned.window.get());
    QObject::connect(undoShortcut, &QShortcut::activated, [&] { ++undo; });
    auto* selectAllShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), owned.window.get());
    QObject::connect(selectAllShortcut, &QShortcut::activated, [&] { ++selectAll; });
    auto* tShortcut = new QShortcut(QKeySequence(Qt::Key_T), owned.window.get());
    QObject::connect(tShortcut, &QShortcut::activated, [&] { ++plainT; });
    auto* digitShortcut = new QShortcut(QKeySequence(Qt::Key_5), owned.window.get());
    int digit = 0;
    QObject::connect(digitShortcut, &QShortcut::activated, [&] { ++digit; });

    owned.focus(S::hour);
    QTest::keyClick(owned.segment(S::hour), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(owned.segment(S::hour), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(owned.segment(S::hour), Qt::Key_T);
    EXPECT_EQ(undo, 1);
    EXPECT_EQ(selectAll, 1);
    EXPECT_EQ(plainT, 1) << "a letter the hour does not use stays an application shortcut";
    // A digit the segment uses is the segment's, even when the application binds it.
    QTest::keyClick(owned.segment(S::hour), Qt::Key_5);
    EXPECT_EQ(digit, 0);
    EXPECT_EQ(owned.field->value(), at(5, 0));
    // A single report for the whole sequence: only the 5 changed the value, so Ctrl+Z, Ctrl+A and
    // T did not touch the field.
    EXPECT_EQ(owned.changes, 1);

    // Enter goes on to the enclosing form.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(owned.segment(S::minute), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(TimeFieldTest, DisabledFieldTakesNoFocusAndNoKeys)
{
    Owned owned(at(9, 0), false);
    // Taking the callback away is what disables the field; the tests set no separate enabled flag.
    owned.field->setOnChanged({});
    EXPECT_FALSE(owned.field->isFieldEnabled());
    for (QvTimeSegment s : owned.field->segments())
        EXPECT_EQ(owned.segment(s)->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(owned.segment(S::hour), Qt::LeftButton);
    EXPECT_FALSE(owned.focused().has_value());
    // Called directly, past focus and key events, so the refusal has to come from these methods
    // themselves and not merely from segments that cannot be focused.
    owned.field->step(S::hour, 1);
    owned.field->typeDigit(S::hour, 4);
    EXPECT_EQ(owned.field->value(), at(9, 0));
    EXPECT_EQ(owned.changes, 0);
    EXPECT_EQ(owned.segment(S::hour)->cursor().shape(), Qt::ArrowCursor);
}

TEST(TimeFieldTest, ClickFocusesASegmentAndTabLeavesTheField)
{
    auto window = themedWindow(kitThemes()[0], {300, 120});
    // Qt's default tab order follows the order in which widgets are created, so the two line edits
    // have to be created on either side of the field.
    auto* before = new QLineEdit(window.get());
    // The callback does nothing, but it must be there: with an empty one the field would be
    // disabled and its segments would take no focus.
    auto* field = new QvTimeField(at(9, 30), [](QvTimeValue) {}, false, window.get());
    auto* after = new QLineEdit(window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(before);
    layout->addWidget(field);
    layout->addWidget(after);
    QApplication::processEvents();

    QTest::mouseClick(field->segmentWidget(S::minute), Qt::LeftButton);
    EXPECT_EQ(field->focusedSegment(), S::minute);
    EXPECT_TRUE(field->segmentWidget(S::minute)->hasFocus());

    before->setFocus();
    std::vector<QWidget*> order;
    for (int i = 0; i < 4; ++i) {
        // Each Tab goes to the widget that has the focus at that moment. Four presses cover the
        // three segments and the line edit after them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{field->segmentWidget(S::hour), field->segmentWidget(S::minute),
                                            field->segmentWidget(S::period), after}));
    EXPECT_FALSE(field->focusedSegment().has_value()) << "leaving the field leaves no segment focused";
}

TEST(TimeFieldTest, SegmentKeysAndAccessibility)
{
    Owned owned(at(14, 5), false);
    EXPECT_EQ(owned.segment(S::hour)->objectName(), QStringLiteral("qv-time-field-hour"));
    EXPECT_EQ(owned.segment(S::minute)->objectName(), QStringLiteral("qv-time-field-minute"));
    EXPECT_EQ(owned.segment(S::period)->objectName(), QStringLiteral("qv-time-field-period"));
    // Only visible segments are checked, so a hidden one may exist without failing the test.
    for (QvTimeFieldSegment* w : owned.field->findChildren<QvTimeFieldSegment*>())
        if (w->isVisible()) {
            EXPECT_FALSE(w->objectName().endsWith(QStringLiteral("second")));
        }
    owned.field->setUse24HourFormat(true);
    // On the 24-hour clock the period widget is hidden, not deleted, so segment() still returns it
    // and it can come back with the other clock.
    EXPECT_FALSE(owned.segment(S::period)->isVisible());
    owned.field->setUse24HourFormat(false);

    // Qt keeps and owns the interfaces it returns, so they are not deleted here and can be queried
    // again at the end of the test.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(owned.field);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Start time"));
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("2:05 PM"));
    EXPECT_FALSE(node->state().disabled);

    QAccessibleInterface* hour = QAccessible::queryAccessibleInterface(owned.segment(S::hour));
    ASSERT_NE(hour, nullptr);
    EXPECT_EQ(hour->role(), QAccessible::SpinBox);
    EXPECT_EQ(hour->text(QAccessible::Name), QStringLiteral("Hour"));
    EXPECT_EQ(hour->text(QAccessible::Value), QStringLiteral("2"));
    QAccessibleActionInterface* actions = hour->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()}));
    // The description of an action is the text the segment would show after it: from 2 PM,
    // increase leads to 3 and decrease to 1.
    EXPECT_EQ(actions->localizedActionDescription(QAccessibleActionInterface::increaseAction()), QStringLiteral("3"));
    EXPECT_EQ(actions->localizedActionDescription(QAccessibleActionInterface::decreaseAction()), QStringLiteral("1"));
    // An action takes the same route as a step by key, so the value changes from 14:05 to 13:05
    // and stays in the afternoon.
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(owned.field->value(), at(13, 5));

    QAccessibleInterface* period = QAccessible::queryAccessibleInterface(owned.segment(S::period));
    EXPECT_EQ(period->text(QAccessible::Name), QStringLiteral("AM or PM"));
    EXPECT_EQ(period->text(QAccessible::Value), QStringLiteral("PM"));
    // The period has just two values, so increasing from PM leads round to AM.
    EXPECT_EQ(period->actionInterface()->localizedActionDescription(QAccessibleActionInterface::increaseAction()),
              QStringLiteral("AM"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(owned.segment(S::minute))->text(QAccessible::Name),
              QStringLiteral("Minutes"));

    owned.field->setOnChanged({});
    // The same interface objects are asked again, so state and action names must be worked out on
    // each call and not remembered from when the field was enabled.
    EXPECT_TRUE(node->state().disabled);
    EXPECT_TRUE(hour->actionInterface()->actionNames().isEmpty());
}

TEST(TimeFieldTest, BorderFollowsFocusAndContrast)
{
    for (const auto& theme : kitThemes()) {
        auto window = themedWindow(theme, {200, 80});
        auto* field = new QvTimeField(at(9, 30), [](QvTimeValue) {}, true, window.get());
        field->resize(field->sizeHint());
        field->show();
        QApplication::processEvents();
        const OvThemeTokens& t = *theme.tokens;
        // Both samples sit in the middle of the top side, away from the corners: row 0 is the
        // outermost pixel row and row 1 the one just inside it.
        const QPointF edge(field->width() / 2.0, 0);
        const QPointF inner(field->width() / 2.0, 1);
        QImage rest = testing::grabControl(field);
        EXPECT_TRUE(testing::sameColor(testing::pixelAt(rest, edge),
                                       (t.highContrast ? t.textPrimary : t.controlOutline).toQColor().rgb(), 6))
            << theme.name;
        // At rest the second row already shows the background, so the border is one pixel wide.
        // With the focus the same row takes the ring colour, which makes it two.
        EXPECT_TRUE(testing::sameColor(testing::pixelAt(rest, inner), t.background.toQColor().rgb())) << theme.name;

        field->segmentWidget(S::minute)->setFocus();
        QApplication::processEvents();
        QImage focused = testing::grabControl(field);
        // In a high contrast theme the border has the text colour with and without focus, so there
        // only its width shows the focus.
        const QRgb ring = (t.highContrast ? t.textPrimary : t.accent).toQColor().rgb();
        EXPECT_TRUE(testing::sameColor(testing::pixelAt(focused, edge), ring, 6)) << theme.name;
        EXPECT_TRUE(testing::sameColor(testing::pixelAt(focused, inner), ring, 6)) << theme.name << " 2-px border";
    }
}

TEST(TimeFieldTest, Pictures)
{
    testing::writeScenes(QStringLiteral("time-field"), {360, 200}, [](QWidget* window) {
        auto* layout = new QVBoxLayout(window);
        layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Returns the field it has placed, so a scene can keep hold of the one it needs later.
        auto add = [&](QvTimeField* field) {
            layout->addWidget(field);
            return field;
        };
        add(new QvTimeField(at(9, 5), [](QvTimeValue) {}, true, window));
        QvTimeField* twelve = add(new QvTimeField(at(21, 45), [](QvTimeValue) {}, false, window));
        // The empty callback puts a disabled field into the picture.
        add(new QvTimeField(at(0, 30), {}, false, window));
        auto* japanese = new QWidget(window);
        // The scope sits on this inner widget instead of the window, so only the field inside it
        // turns Japanese and the others keep their language.
        LocalizationScope::install(japanese, Locale("ja"), standardLocalizationDelegates());
        auto* jaLayout = new QVBoxLayout(japanese);
        // Without its own margins the inner layout lines its field up with the ones above.
        jaLayout->setContentsMargins(0, 0, 0, 0);
        jaLayout->addWidget(new QvTimeField(at(15, 10), [](QvTimeValue) {}, false, japanese));
        layout->addWidget(japanese);
        window->show();
        QApplication::processEvents();
        // The focus is set only after the window is shown and its events have run, because a
        // widget in a hidden window cannot take the focus at once.
        twelve->segmentWidget(S::minute)->setFocus();
    });
}

} // namespace
} // namespace orvanta
