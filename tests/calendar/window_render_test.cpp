// Pictures of the whole main window with a week of events: the week, the month, search results,
// a narrow window with the inspector open, in light and dark, written to build/screenshots/window/.
#include "app/window/window_panel_openness.h"
#include "calendar/views/date_picker_popover.h"
#include "calendar/window/search_results_list.h"
#include "calendar/views/time_grid_view.h"
#include "calendar/window/sidebar_pane.h"
#include "design/fields/qv_search_field.h"
#include "tests/calendar/window_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// Copies each event out of its shared pointer, since the fixture is handed a list of plain values.
QList<CalendarEvent> sampleEvents()
{
    QList<CalendarEvent> events;
    for (const CalendarEventPtr& e : sampleWeek())
        events << *e;
    return events;
}

// Draws at twice the logical size and marks the image with ratio 2, so the painter still works in
// logical coordinates: a 1280 by 820 window gives a 2560 by 1640 picture.
QImage grab(QWidget* widget)
{
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Without DrawWindowBackground the widget's own background is not filled in, so a spot that
    // nothing paints stays transparent.
    widget->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Takes a logical point and scales it to the image's pixels: {10, 600} reads pixel (20, 1200). The
// mask drops alpha, so the expected colour must be masked the same way.
QRgb rgbAt(const QImage& image, QPoint logical)
{
    return image.pixel(logical * image.devicePixelRatio()) & 0xFFFFFF;
}

TEST(WindowRender, WeekMonthSearchAndNarrowInLightAndDark)
{
    const QString dir = screenshotDir(QStringLiteral("window"));
    const struct {
        const char* name;
        OvBrightness brightness;
        OvThemeTokensPtr tokens;
    } themes[] = {{"light", OvBrightness::light, OvThemeTokens::defaultLight()},
                  {"dark", OvBrightness::dark, OvThemeTokens::defaultDark()}};
    for (const auto& theme : themes) {
        SCOPED_TRACE(theme.name);
        // A new fixture for each theme, so the view, search text and size left by the light pass
        // do not carry over into the dark one.
        WindowFixture f(at(2026, 3, 11, 14, 30));
        f.setEvents(sampleEvents());
        CalendarEvent found = *sampleWeek()[9];
        f.searchSource->autoAnswer = QList<CalendarEvent>{found, *sampleWeek()[8], *sampleWeek()[0]};
        CalendarWindow& window = f.make({1280, 820}, theme.tokens, theme.brightness);
        const QString prefix = dir + QStringLiteral("/window-%1-").arg(QString::fromLatin1(theme.name));

        QImage week = grab(&window);
        EXPECT_TRUE(week.save(prefix + QStringLiteral("week.png")));
        // The sidebar is drawn on the panel colour, the content on the background.
        EXPECT_EQ(rgbAt(week, {10, 600}), theme.tokens->panelBackground.toQColor().rgb() & 0xFFFFFF);
        // The check above would also hold if the whole window had the panel colour; this one
        // proves the content differs.
        EXPECT_NE(rgbAt(week, {10, 600}), rgbAt(week, {700, 800}));

        waitForTask(f.calendar->handle(CalendarViewChanged{CalendarView::month, std::nullopt}));
        f.settle();
        EXPECT_TRUE(grab(&window).save(prefix + QStringLiteral("month.png")));

        window.searchField()->controller()->setText(QStringLiteral("planning"));
        // Fires the debounce timer by hand, so the search does not depend on real time passing.
        f.timers->fire(SearchController::kDebounce);
        f.settle();
        ASSERT_EQ(window.searchResults()->shows(), SearchResultsList::Shows::results);
        EXPECT_TRUE(grab(&window).save(prefix + QStringLiteral("search.png")));
        window.searchField()->clear();

        waitForTask(f.calendar->handle(CalendarViewChanged{CalendarView::week, std::nullopt}));
        waitForTask(f.calendar->handle(CalendarInspectorToggled{}));
        window.resize(980, 700);
        f.host->resize(980, 700);
        f.settle();
        EXPECT_TRUE(grab(&window).save(prefix + QStringLiteral("narrow-inspector.png")));
        // 260 + 420 + 520 + 2 = 1202 does not fit in 980, so the sidebar is hidden. The inspector
        // keeps its 420 plus a 1-px divider, leaving 559 for the content.
        EXPECT_EQ(window.paneLayout()->content()->width(), 980 - 421); // the row decides, not the header
    }
}

TEST(WindowRender, ADragPreviewAndTheGoToDatePopover)
{
    const QString dir = screenshotDir(QStringLiteral("window"));
    WindowFixture f(at(2026, 3, 11, 14, 30));
    f.setEvents(sampleEvents());
    CalendarWindow& window = f.make({1280, 820});
    // A move of "Overlap A" to Thursday 16:00 under way, and a create on Monday morning.
    const CalendarEventPtr moved = sampleWeek()[10];
    // Sets the drag state directly instead of sending mouse events. The range is the target; the
    // occurrence keeps the event's original times.
    window.timeGrid()->drag().set(GridDrag{GridDragKind::move, {at(2026, 3, 12, 16), at(2026, 3, 12, 17)},
                                           EventOccurrence(moved, moved->start, moved->end)});
    f.settle();
    // March 12 is a Thursday, column 4 in a week that starts on Sunday.
    EXPECT_TRUE(window.timeGrid()->columns().at(4)->preview()->isVisible());
    // The dimmed block is looked up by the event's id and its original start, not the drop time.
    EXPECT_TRUE(window.timeGrid()->isDimmed({moved->id, moved->start}));
    EXPECT_TRUE(grab(&window).save(dir + QStringLiteral("/window-light-drag-move.png")));
    window.timeGrid()->drag().set(std::nullopt);

    window.showGoToDate(); // runs on by itself
    DatePickerPopover* popover = nullptr;
    // Each poll stores its result in popover, and the assertion guards the dereference below.
    ASSERT_TRUE(waitUntil([&] { return (popover = window.window()->findChild<DatePickerPopover*>()) != nullptr; }));
    f.settle();
    EXPECT_EQ(popover->dateText(), QStringLiteral("Wednesday, March 11, 2026"));
    EXPECT_TRUE(grab(window.window()).save(dir + QStringLiteral("/window-light-go-to-date.png")));
}

} // namespace
} // namespace orvanta::testing
