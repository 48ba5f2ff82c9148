// The kit month calendar: what taps, swipes and the buttons report and in which order, the
// grid's size per month, the today button's presence, the dots, texts and accessibility, and
// the pictures in every theme.
#include "design/theme/ov_haptics.h"
#include "design/controls/ov_icon_button.h"
#include "design/pickers/ov_month_calendar.h"
#include "design/theme/ov_color_math.h"
#include "design/theme/ov_scope.h"
#include "design/interaction/qv_interactive.h"
#include "l10n/localizations.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"
#include "tests/support/test_support.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;
using namespace orvanta::testing;

// What the calendar reported, in order.
struct Report {
    // All three callbacks append to this one list, so a comparison checks the order between kinds
    // as well as the values. Entries read "month 2025-04-01", "date 2025-04-05" or "today".
    std::vector<std::string> calls;
    // Counts selectionClick feedback alone; the listener in SetUp ignores other kinds.
    int feedback = 0;
};

// Gives the ISO form, such as "2025-03-12". The day cells carry the same form as object name, so a
// reported date and a cell name can be compared by eye. Ten characters and the terminator fit the
// 16 bytes.
std::string day(local_days d)
{
    const year_month_day ymd{d};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return text;
}

// Gives each test a window in the first kit theme, with platform animations off and feedback
// counted. A calendar made here only reports what was asked for: it stays on its data until the
// test calls setData().
class MonthCalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With animations off a month change is final at once. Tests about the slide turn them on
        // again themselves, before they make the calendar.
        setPlatformAnimationsDisabled(true);
        // The listener is set outside the fixture and captures this, so TearDown has to clear it
        // before the fixture goes away.
        setHapticFeedbackListener([this](OvHapticFeedback f) {
            if (f == OvHapticFeedback::selectionClick)
                ++report.feedback;
        });
        window = themedWindow(kitThemes()[0], {360, 420});
    }
    void TearDown() override
    {
        // An empty function removes the listener; otherwise later feedback would call into a
        // destroyed fixture.
        setHapticFeedbackListener({});
        setPlatformAnimationsDisabled(false);
    }

    // The window is the parent and owns the calendar, so callers need not delete it. The callbacks
    // write into report, which collects from all calendars made in the same test.
    OvMonthCalendar* make(const OvMonthCalendarData& data)
    {
        auto* calendar = new OvMonthCalendar(data, window.get());
        calendar->onDateSelected = [this](local_days d) { report.calls.push_back("date " + day(d)); };
        calendar->onMonthChanged = [this](local_days d) { report.calls.push_back("month " + day(d)); };
        calendar->onTodayPressed = [this] { report.calls.push_back("today"); };
        // The height comes from sizeHint() because it depends on the number of weeks in the
        // displayed month.
        calendar->setGeometry(0, 0, 350, calendar->sizeHint().height());
        calendar->show();
        // Lets the events posted by showing the calendar run before a test clicks or measures.
        QApplication::processEvents();
        return calendar;
    }

    // Finds a day by its object name, at any depth below the calendar. The result is null when the
    // grid does not contain that day, so a test can only ask for days of the displayed weeks.
    static QvInteractive* cell(OvMonthCalendar* calendar, const char* iso)
    {
        return calendar->findChild<QvInteractive*>(QString::fromLatin1(iso));
    }

    // The common starting point: today and the selection are both Wednesday 12 March, and weeks
    // start on Sunday. The grid's six rows run from 23 February to 5 April 2025, so both leading
    // and trailing days are at hand.
    static OvMonthCalendarData march2025()
    {
        OvMonthCalendarData data;
        data.displayedMonth = 2025y / March;
        data.selectedDate = local_days{2025y / March / 12};
        data.today = local_days{2025y / March / 12};
        data.firstDayOfWeek = OvWeekFirstDay::sunday;
        return data;
    }

    std::unique_ptr<QWidget> window;
    Report report;
};

// Rows are the leading days plus the month's length, rounded up to whole weeks. February 2026 with
// Monday first has 6 + 28 = 34 cells to fill, hence 5 rows; March 2025 has 6 + 31 = 37 with Sunday
// first and 5 + 31 = 36 with Monday first, hence 6 both times.
TEST_F(MonthCalendarTest, GridAreaHasOneRowOf46PxPerWeek)
{
    struct Row {
        year_month month;
        OvWeekFirstDay firstDay;
        int rows;
    };
    const Row rows[] = {
        {2026y / February, OvWeekFirstDay::sunday, 4}, // 1 February 2026 is a Sunday
        {2026y / February, OvWeekFirstDay::monday, 5},
        {2025y / March, OvWeekFirstDay::sunday, 6},    // 1 March 2025 is a Saturday
        {2025y / March, OvWeekFirstDay::monday, 6},
    };
    for (const Row& row : rows) {
        OvMonthCalendarData data;
        data.displayedMonth = row.month;
        data.firstDayOfWeek = row.firstDay;
        OvMonthCalendar* calendar = make(data);
        EXPECT_EQ(calendar->rowCount(), row.rows);
        EXPECT_EQ(calendar->gridAreaHeight(), row.rows * 46.0);
        // The part above the grid is a fixed 62 px, so the whole is 246 px for four rows, 292 for
        // five and 338 for six.
        EXPECT_EQ(calendar->sizeHint().height(), 36 + 8 + 16 + 2 + row.rows * 46);
        // The month is not padded with a zero: February 2026 gives "ov-month-calendar-2026-2",
        // unlike the padded names of the day cells.
        const QString key = QStringLiteral("ov-month-calendar-%1-%2").arg(int(row.month.year())).arg(unsigned(row.month.month()));
        QWidget* grid = calendar->findChild<QWidget*>(key);
        ASSERT_NE(grid, nullptr) << key.toStdString();
        // Leading and trailing days are full interactive cells too, so the count is 28, 35 or 42
        // and not the length of the month.
        EXPECT_EQ(grid->findChildren<QvInteractive*>().size(), row.rows * 7);
        delete calendar;
    }
}

// A tap on a day outside the displayed month gives two reports but a single feedback. A tap inside
// the month gives the date alone.
TEST_F(MonthCalendarTest, TapsReportTheMonthBeforeTheDateAndFeedbackOnlyForAChange)
{
    OvMonthCalendar* calendar = make(march2025());
    // A trailing day of April: the month first, then the date.
    QvInteractive* april = cell(calendar, "2025-04-05");
    ASSERT_NE(april, nullptr);
    QTest::mouseClick(april, Qt::LeftButton);
    EXPECT_EQ(report.calls, (std::vector<std::string>{"month 2025-04-01", "date 2025-04-05"}));
    EXPECT_EQ(report.feedback, 1);

    // The selected day again: reported, without feedback.
    report = {};
    // This cell still exists because the first tap only reported: the calendar still shows March
    // with the 12th selected. An April grid would start on 30 March and have no such cell.
    QTest::mouseClick(cell(calendar, "2025-03-12"), Qt::LeftButton);
    EXPECT_EQ(report.calls, (std::vector<std::string>{"date 2025-03-12"}));
    EXPECT_EQ(report.feedback, 0);

    // A leading day of February that is also the selected date still changes the month.
    OvMonthCalendarData data = march2025();
    data.selectedDate = local_days{2025y / February / 23};
    calendar->setData(data);
    // Cleared after setData(), so that the expected list holds the results of the click alone.
    report = {};
    QTest::mouseClick(cell(calendar, "2025-02-23"), Qt::LeftButton);
    EXPECT_EQ(report.calls, (std::vector<std::string>{"month 2025-02-01", "date 2025-02-23"}));
    // The date is unchanged here, so the feedback comes from the change of month.
    EXPECT_EQ(report.feedback, 1);
}

// Each request is worked out from the displayed month and reported as the first day of the target
// month, with the year carried over at both ends.
TEST_F(MonthCalendarTest, ButtonsAskForTheNeighbouringMonthAcrossTheYear)
{
    OvMonthCalendarData data = march2025();
    data.displayedMonth = 2025y / December;
    OvMonthCalendar* calendar = make(data);
    QTest::mouseClick(calendar->nextButton(), Qt::LeftButton);
    QTest::mouseClick(calendar->previousButton(), Qt::LeftButton);
    calendar->changeMonth(+1);
    // All three count from December 2025, since no report moves the calendar. The second is
    // therefore November, not a return from January to December. changeMonth() reports and gives
    // feedback just as the buttons do.
    EXPECT_EQ(report.calls, (std::vector<std::string>{"month 2026-01-01", "month 2025-11-01", "month 2026-01-01"}));
    EXPECT_EQ(report.feedback, 3);
    data.displayedMonth = 2025y / January;
    calendar->setData(data);
    report = {};
    calendar->changeMonth(-1);
    EXPECT_EQ(report.calls, (std::vector<std::string>{"month 2024-12-01"}));
}

// The button is hidden only when the displayed month holds today and today is selected; either one
// differing is enough to show it.
TEST_F(MonthCalendarTest, TodayButtonOnlyWhenAwayFromToday)
{
    struct Row {
        year_month month;
        local_days selected;
        bool shown;
    };
    const local_days today{2025y / March / 12};
    const Row rows[] = {
        {2025y / March, today, false},
        {2025y / March, today + days{1}, true},
        {2025y / April, today, true},
        {2025y / April, today + days{1}, true},
    };
    // One calendar goes through all rows, so the button has to follow setData() in both directions
    // and not just its state at creation.
    OvMonthCalendar* calendar = make(march2025());
    for (const Row& row : rows) {
        OvMonthCalendarData data = march2025();
        data.displayedMonth = row.month;
        data.selectedDate = row.selected;
        calendar->setData(data);
        EXPECT_EQ(calendar->todayButton()->isVisible(), row.shown) << day(row.selected);
    }
    // The last row leaves the button visible, which this click relies on. The press reports
    // "today" alone, without a month or a date; what to show next is up to the receiver.
    QTest::mouseClick(calendar->todayButton(), Qt::LeftButton);
    EXPECT_EQ(report.calls, (std::vector<std::string>{"today"}));
    EXPECT_EQ(report.feedback, 1);
}

// A drag to the left asks for the next month, one to the right for the previous. The threshold is
// inclusive: 35 px does nothing, 36 px counts.
TEST_F(MonthCalendarTest, SwipesOf36PxChangeTheMonthAndNeverTapTheDay)
{
    OvMonthCalendar* calendar = make(march2025());
    QvInteractive* start = cell(calendar, "2025-03-19");
    ASSERT_NE(start, nullptr);
    struct Row {
        int dx;
        std::vector<std::string> calls;
    };
    // The rows of 35 px expect an empty list, so a drag too short for a month change is not taken
    // as a tap on the day either. The row of 120 px shows that a long drag moves by one month, not
    // by several.
    const Row rows[] = {
        {-35, {}},
        {35, {}},
        {-36, {"month 2025-04-01"}},
        {36, {"month 2025-02-01"}},
        {-120, {"month 2025-04-01"}},
    };
    // The same cell can serve every row because the calendar stays on March whatever it reports.
    for (const Row& row : rows) {
        report = {};
        const QPoint from = start->rect().center();
        QTest::mousePress(start, Qt::LeftButton, {}, from);
        // Several steps, as a real drag delivers them.
        for (int step = 1; step <= 4; ++step) {
            // For -36 the steps lie at -9, -18, -27 and -36 px. A move has no button of its own,
            // so the pressed one is passed in the set of held buttons; without it this would be a
            // hover and not a drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(from) + QPointF(row.dx * step / 4.0, 0),
                             start->mapToGlobal(QPointF(from) + QPointF(row.dx * step / 4.0, 0)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(start, &move);
        }
        QTest::mouseRelease(start, Qt::LeftButton, {}, from + QPoint(row.dx, 0));
        EXPECT_EQ(report.calls, row.calls) << row.dx;
    }
    // A swipe over the weekday row counts as well.
    report = {};
    // The weekday row is 16 px high and starts at 36 + 8 = 44, so y = 52 is its middle; x = 175 is
    // half the calendar's width. The events go to the calendar itself, as there is no day cell
    // here.
    const QPoint weekdayRow(175, 36 + 8 + 8);
    QTest::mousePress(calendar, Qt::LeftButton, {}, weekdayRow);
    QMouseEvent move(QEvent::MouseMove, QPointF(weekdayRow + QPoint(-40, 0)),
                     calendar->mapToGlobal(QPointF(weekdayRow + QPoint(-40, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(calendar, &move);
    QTest::mouseRelease(calendar, Qt::LeftButton, {}, weekdayRow + QPoint(-40, 0));
    EXPECT_EQ(report.calls, (std::vector<std::string>{"month 2025-04-01"}));
}

// The direction compares year and month together: January 2026 comes after February 2025 although
// its month number is smaller.
TEST_F(MonthCalendarTest, ANewMonthSlidesInTheDirectionOfTime)
{
    OvMonthCalendar* calendar = make(march2025());
    OvMonthCalendarData data = march2025();
    data.displayedMonth = 2025y / February;
    calendar->setData(data);
    EXPECT_FALSE(calendar->isForward());
    data.displayedMonth = 2026y / January;
    calendar->setData(data);
    EXPECT_TRUE(calendar->isForward());
    // Without animations the old grid is gone at once and the height is final.
    QApplication::processEvents();
    // Widgets released with deleteLater() go only when their DeferredDelete event is handled.
    // processEvents() alone does not do that here, so the event is sent explicitly before the
    // grids are counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The digit after the prefix limits the match to names with a year, such as
    // "ov-month-calendar-2026-1".
    EXPECT_EQ(calendar->findChildren<QWidget*>(QRegularExpression("^ov-month-calendar-\\d")).size(), 1);
    EXPECT_EQ(calendar->gridAreaHeight(), calendar->rowCount() * 46.0);
}

// During the slide the old grid is only a picture: it takes no mouse input and offers no children
// to accessibility, so its days cannot be tapped or read beside the new ones.
TEST_F(MonthCalendarTest, AnimatedMonthChangeKeepsBothGridsUntilTheSlideEnds)
{
    // Undoes the fixture's setting; otherwise setData() would finish the change at once and there
    // would be no outgoing grid to look at.
    setPlatformAnimationsDisabled(false);
    OvMonthCalendar* calendar = make(march2025()); // 6 rows
    OvMonthCalendarData data = march2025();
    data.displayedMonth = 2026y / February; // 4 rows
    calendar->setData(data);
    QWidget* outgoing = calendar->findChild<QWidget*>(QStringLiteral("ov-month-calendar-2025-3"));
    ASSERT_NE(outgoing, nullptr);
    EXPECT_TRUE(outgoing->testAttribute(Qt::WA_TransparentForMouseEvents));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(outgoing);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->childCount(), 0);
    // The height starts at the old month's and ends at the new one's.
    EXPECT_EQ(calendar->gridAreaHeight(), 276.0);
    // The height goes from 6 * 46 = 276 to 4 * 46 = 184. The macro keeps the event loop running
    // while it waits, which the animation needs in order to advance.
    QTRY_COMPARE_WITH_TIMEOUT(calendar->gridAreaHeight(), 184.0, 2000);
    // Waited for separately, since the old grid may be deleted a little after the height has
    // settled.
    QTRY_VERIFY_WITH_TIMEOUT(calendar->findChild<QWidget*>(QStringLiteral("ov-month-calendar-2025-3")) == nullptr, 2000);
}

// The month stays the same and only its columns shift, so the whole area with its weekday initials
// is exchanged.
TEST_F(MonthCalendarTest, ChangingTheFirstWeekdayReplacesTheAreaWithoutASlide)
{
    // Animations are on so that the test means something: with them off, a change that did slide
    // would look the same.
    setPlatformAnimationsDisabled(false);
    OvMonthCalendar* calendar = make(march2025());
    EXPECT_EQ(calendar->gridArea()->objectName(), QStringLiteral("sunday"));
    EXPECT_EQ(calendar->weekdayInitials(), (QStringList{"S", "M", "T", "W", "T", "F", "S"}));
    OvMonthCalendarData data = march2025();
    data.firstDayOfWeek = OvWeekFirstDay::monday;
    calendar->setData(data);
    EXPECT_EQ(calendar->gridArea()->objectName(), QStringLiteral("monday"));
    EXPECT_EQ(calendar->weekdayInitials(), (QStringList{"M", "T", "W", "T", "F", "S", "S"}));
    // The replaced area still exists until its deferred deletion runs, and its grid has the same
    // name as the new one. Without this line the count could be two.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto grids = calendar->findChildren<QWidget*>(QStringLiteral("ov-month-calendar-2025-3"));
    EXPECT_EQ(grids.size(), 1);
    // value(0) gives null for an empty list, so a missing grid fails the comparison and does not
    // crash it. Monday 24 February is the first cell of the new grid.
    EXPECT_EQ(cell(calendar, "2025-02-24")->parentWidget(), grids.value(0));
}

// Covers the visible title and the names given to accessibility; a day's name has the weekday, the
// day and the month but no year.
TEST_F(MonthCalendarTest, TitleAndDayLabelsFollowTheLocale)
{
    OvMonthCalendar* calendar = make(march2025());
    EXPECT_EQ(calendar->titleText(), QStringLiteral("March 2025"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(cell(calendar, "2025-03-12"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Wednesday, March 12"));
    EXPECT_TRUE(node->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(cell(calendar, "2025-03-13"))->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(calendar->nextButton())->text(QAccessible::Name),
              QStringLiteral("Next month"));

    // Portuguese writes months in lower case: the title's first letter is raised.
    LocalizationScope::install(window.get(), Locale("pt"), standardLocalizationDelegates());
    QApplication::processEvents();
    EXPECT_EQ(calendar->titleText(), QStringLiteral("Março de 2025"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(cell(calendar, "2025-03-12"))->text(QAccessible::Name),
              QStringLiteral("quarta-feira, 12 de março"));
    // A language change re-texts the buttons.
    LocalizationScope::install(window.get(), Locale("de"), standardLocalizationDelegates());
    QApplication::processEvents();
    EXPECT_EQ(calendar->titleText(), QStringLiteral("März 2025"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(calendar->previousButton())->text(QAccessible::Name),
              QStringLiteral("Vorheriger Monat"));
}

// An entry without colours differs from no entry: the first gives one muted dot, the second gives
// nothing.
TEST_F(MonthCalendarTest, DotsShowAtMostThreeAndAMutedOneForAnEmptyEntry)
{
    const OvColor red = OvColor::fromRgb24(0xE53935);
    const OvColor green = OvColor::fromRgb24(0x43A047);
    const OvColor blue = OvColor::fromRgb24(0x1E88E5);
    const OvColor black = OvColor::fromRgb24(0x000000);
    OvMonthCalendarData data = march2025();
    // The two black entries come after the first three and must not show.
    data.dotColors[local_days{2025y / March / 18}] = {red, green, blue, black, black};
    data.dotColors[local_days{2025y / March / 19}] = {};
    // A dimmed day of April: its dots at 35 %.
    data.dotColors[local_days{2025y / April / 2}] = {red};
    OvMonthCalendar* calendar = make(data);
    const OvThemeTokens& t = *OvThemeTokens::of(calendar);

    // Samples seven points on the dots' centre line, 3 px apart: index 0 is 9 px left of the
    // middle, 3 the middle, 6 is 9 px right. Box, gap and dot take 36 + 2 + 4 = 42 px, so in a
    // 46-px cell the box starts at 2 and the dots' centre is at 2 + 36 + 2 + 2 = 42.
    auto dotPixels = [&](const char* iso) {
        QWidget* c = cell(calendar, iso);
        const QImage image = grabControl(c);
        // Dots sit 2 px under the 36-px box that is centred with them in the 46-px row.
        const double y = (c->height() - 42) / 2.0 + 36 + 2 + 2;
        std::vector<QRgb> pixels;
        for (int i = -3; i <= 3; ++i)
            pixels.push_back(pixelAt(image, QPointF(c->width() / 2.0 + i * 3.0, y)));
        return pixels;
    };
    const QRgb background = t.background.toQColor().rgb();
    // Five colours: three dots centred (x - 6, x, x + 6), black never drawn.
    const auto five = dotPixels("2025-03-18");
    // Three dots fall on indexes 1, 3 and 5. With all five drawn, centred at the same spacing,
    // index 1 would be green, as red would move out to 12 px.
    EXPECT_TRUE(sameColor(five[1], red.toQColor().rgb(), 40));
    EXPECT_TRUE(sameColor(five[3], green.toQColor().rgb(), 40));
    EXPECT_TRUE(sameColor(five[5], blue.toQColor().rgb(), 40));
    // Four dots would lie at 3 and 9 px either side of the middle, so bare background at both ends
    // rules out a fourth.
    EXPECT_TRUE(sameColor(five[0], background, 4));
    EXPECT_TRUE(sameColor(five[6], background, 4));
    // An empty entry: one muted dot in the middle.
    const auto empty = dotPixels("2025-03-19");
    // The grabbed picture is opaque, so a colour that may be translucent is blended over the
    // background before comparing.
    EXPECT_TRUE(sameColor(empty[3], blendOver(t.dateMuted, t.background).toQColor().rgb(), 40));
    // Index 1 is where the left one of three dots would be; bare background there shows that the
    // middle dot stands alone.
    EXPECT_TRUE(sameColor(empty[1], background, 4));
    // No entry: nothing.
    for (QRgb p : dotPixels("2025-03-20"))
        EXPECT_TRUE(sameColor(p, background, 4));
    // Dimmed: the colour at 35 %.
    const auto dimmed = dotPixels("2025-04-02");
    EXPECT_TRUE(sameColor(dimmed[3], blendOver(withAlpha(red, 0.35), t.background).toQColor().rgb(), 40));
}

// Reads the colours from the picture and compares them with the theme's tokens, with a new window
// for each theme in place of the fixture's one.
TEST_F(MonthCalendarTest, CellColoursForSelectionTodayAndOtherMonths)
{
    for (const KitTheme& theme : kitThemes()) {
        auto themed = themedWindow(theme, {360, 420});
        OvMonthCalendarData data = march2025();
        // Today is moved away from the selected 12th, so that each style has a cell of its own and
        // the two cannot mix.
        data.today = local_days{2025y / March / 3};
        data.selectedDate = local_days{2025y / March / 12};
        auto* calendar = new OvMonthCalendar(data, themed.get());
        calendar->setGeometry(0, 0, 350, calendar->sizeHint().height());
        calendar->show();
        const OvThemeTokens& t = *theme.tokens;
        // Returns two points on the box's middle line, 5 px and 1 px in from its left edge. In a
        // 46-px cell the box starts at y = 2, so both are taken at y = 20. The first lies in the
        // fill, the second on the edge, where high contrast draws its ring.
        auto boxCorner = [&](const char* iso) {
            QWidget* c = calendar->findChild<QWidget*>(QString::fromLatin1(iso));
            const QImage image = grabControl(c);
            // Inside the box, away from the digits.
            const double left = (c->width() - 36) / 2.0;
            const double top = (c->height() - 42) / 2.0;
            return std::make_pair(pixelAt(image, {left + 5, top + 18}), pixelAt(image, {left + 1, top + 18}));
        };
        const auto [selectedInner, selectedEdge] = boxCorner("2025-03-12");
        EXPECT_TRUE(sameColor(selectedInner, t.dateSelectedBackground.toQColor().rgb(), 6)) << theme.name;
        // High contrast: a ring with a gap before the inner box.
        EXPECT_TRUE(sameColor(selectedEdge, t.dateSelectedBackground.toQColor().rgb(), 6)) << theme.name;
        const auto [todayInner, todayEdge] = boxCorner("2025-03-03");
        EXPECT_TRUE(sameColor(todayInner, blendOver(t.dateTodayBackground, t.background).toQColor().rgb(), 6))
            << theme.name;
        const auto [plainInner, plainEdge] = boxCorner("2025-03-04");
        EXPECT_TRUE(sameColor(plainInner, t.background.toQColor().rgb(), 4)) << theme.name;
        // In high contrast the points at 1, 3 and 5 px cross the ring, the gap and the inner box
        // in turn. Elsewhere the fill reaches the edge and there is no gap to check.
        if (t.highContrast) {
            QWidget* c = calendar->findChild<QWidget*>(QStringLiteral("2025-03-12"));
            const QImage image = grabControl(c);
            const double left = (c->width() - 36) / 2.0;
            const double top = (c->height() - 42) / 2.0;
            // The 2-px padding between ring and inner box shows the background.
            EXPECT_TRUE(sameColor(pixelAt(image, {left + 3, top + 18}), t.background.toQColor().rgb(), 30));
        }
    }
}

TEST_F(MonthCalendarTest, TheFocusedSelectedDayShowsItsFocusOnItsFilledBoxInEveryTheme)
{
    // The ring or, where the ring's colour is close to the selected day's fill, a line inside it
    // in the number's colour: either stands out from the fill.
    setKeyboardNavigation(true);
    // Keyboard navigation is a shared setting, so it is turned on once for all themes and off
    // again after the loop.
    for (const KitTheme& theme : kitThemes()) {
        auto themed = themedWindow(theme, {360, 420});
        themed->activateWindow();
        // Qt gives a widget keyboard focus only in the active window, so the focus below has to
        // wait for the activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(themed.get()));
        OvMonthCalendarData data = march2025();
        data.selectedDate = local_days{2025y / March / 12};
        auto* calendar = new OvMonthCalendar(data, themed.get());
        calendar->setGeometry(0, 0, 350, calendar->sizeHint().height());
        calendar->show();
        QvInteractive* selected = cell(calendar, "2025-03-12");
        selected->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(selected->interactionState().testFlag(QvInteractionState::focused)) << theme.name;
        const QImage image = grabControl(selected);
        const double left = (selected->width() - 36) / 2.0;
        const double top = (selected->height() - 42) / 2.0;
        // The fill is read from the picture, 8 px in from the box's left edge and so beyond the
        // points tested for the outline.
        const OvColor fill = OvColor::fromArgb32(pixelAt(image, {left + 8, top + 18}));
        // 1 is the contrast ratio of two equal colours and the lowest there is, so an outline that
        // cannot be seen leaves it at 1 and fails the test.
        double strongest = 1;
        // The outline may be the ring or the line inside it, at different distances from the edge.
        // Three neighbouring points are tried and the strongest contrast counts.
        for (const double x : {left + 1, left + 2, left + 3})
            strongest = std::max(strongest, contrastRatio(OvColor::fromArgb32(pixelAt(image, {x, top + 18})), fill));
        EXPECT_GE(strongest, 2.0) << theme.name;
    }
    setKeyboardNavigation(false);
}

// Only the selected day is a Tab stop, so Tab does not have to pass through all 42 cells; the
// arrows lead to the others.
TEST_F(MonthCalendarTest, KeyboardReachesTheSelectedDayAndArrowsMoveBetweenDays)
{
    OvMonthCalendar* calendar = make(march2025());
    QvInteractive* selected = cell(calendar, "2025-03-12");
    EXPECT_EQ(selected->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(cell(calendar, "2025-03-13")->focusPolicy(), Qt::ClickFocus);
    selected->setFocus(Qt::TabFocusReason);
    QTest::keyClick(selected, Qt::Key_Right);
    EXPECT_TRUE(cell(calendar, "2025-03-13")->hasFocus());
    // Focus has moved on, so each key goes to the widget that now has it. Right adds a day, 12 to
    // 13; Down adds a week, 13 to 20.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(cell(calendar, "2025-03-20")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // A single entry shows that moving with the arrows reports nothing; only Return chooses the
    // day.
    EXPECT_EQ(report.calls, (std::vector<std::string>{"date 2025-03-20"}));
}

// Draws one well-filled month for the pictures and checks nothing itself. March 2026 with Monday
// first needs 6 + 31 = 37 cells, so it shows the tallest grid of six rows.
TEST(MonthCalendarPictures, EveryThemeAtBothRatios)
{
    OvMonthCalendarData data;
    data.displayedMonth = 2026y / March;
    data.today = local_days{2026y / March / 9};
    data.selectedDate = local_days{2026y / March / 14};
    data.firstDayOfWeek = OvWeekFirstDay::monday;
    const OvColor palette[] = {OvColor::fromRgb24(0xF4B400), OvColor::fromRgb24(0x4285F4), OvColor::fromRgb24(0xDB4437),
                               OvColor::fromRgb24(0x0F9D58)};
    // Each day gets four colours, one more than is drawn. For 2 March the indexes are 2, 3, 0 and
    // 2. The 9th and the 14th are among the days, so dots also appear with today and with the
    // selection.
    for (int d : {2, 5, 9, 14, 17, 23, 30})
        data.dotColors[local_days{2026y / March / d}] = {palette[d % 4], palette[(d + 1) % 4], palette[(d + 2) % 4], palette[d % 3]};
    // The remaining entries add the muted dot, a dimmed dot on a trailing day of April and a day
    // with a single dot.
    data.dotColors[local_days{2026y / March / 11}] = {};
    data.dotColors[local_days{2026y / April / 3}] = {palette[1]};
    data.dotColors[local_days{2026y / March / 20}] = {palette[2]};
    // The function builds a new calendar in each window it is given; the window is its parent and
    // deletes it. With 10 px on both sides, 320 px fill the scene's width of 340.
    writeScenes(QStringLiteral("month-calendar"), {340, 400}, [&](QWidget* window) {
        auto* calendar = new OvMonthCalendar(data, window);
        calendar->setGeometry(10, 10, 320, calendar->sizeHint().height());
        calendar->show();
    });
}

} // namespace
} // namespace orvanta
