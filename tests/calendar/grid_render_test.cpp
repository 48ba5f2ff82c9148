// Pictures of the week and month views with a fixed set of events (overlaps, a night across
// midnight, all-day bars beyond the week, long titles, every colour) in light, dark and high
// contrast, at device pixel ratios 1 and 2, written to build/screenshots/calendar/.
#include "tests/calendar/grid_fixture.h"

#include "app/clock/clock_service.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_view.h"
#include "calendar/state/visible_range.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

struct Theme {
    const char* name;
    OvBrightness brightness;
    OvThemeTokensPtr tokens;
};

// High contrast is paired with light brightness, so it differs from the first entry through its
// tokens alone.
std::vector<Theme> themes()
{
    return {{"light", OvBrightness::light, OvThemeTokens::defaultLight()},
            {"dark", OvBrightness::dark, OvThemeTokens::defaultDark()},
            {"contrast", OvBrightness::light, OvThemeTokens::highContrastSet()}};
}

// Scales the picture by dpr and then tells the image its ratio, so the painter keeps working in
// logical units: a 1280 x 820 host at ratio 2 gives 2560 x 1640 pixels. DrawChildren without the
// window background leaves the transparent fill wherever no child paints.
QImage render(QWidget* host, double dpr)
{
    QImage image((QSizeF(host->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    host->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The colour a point of the picture has, as 0xRRGGBB.
QRgb rgbAt(const QImage& image, QPoint logical)
{
    // pixel() counts device pixels, so the logical point is scaled first: (1270, 810) at ratio 2
    // reads (2540, 1620). The mask drops alpha, so callers must mask the colour they compare with
    // too.
    return image.pixel(logical * image.devicePixelRatio()) & 0xFFFFFF;
}

TEST(GridRender, WeekAndMonthInEveryTheme)
{
    const auto texts = englishTexts();
    const QString dir = screenshotDir(QStringLiteral("calendar"));
    ClockNotifier<FloatingDateTime> now(at(2026, 3, 11, 14, 30));
    for (const Theme& theme : themes()) {
        auto host = themedHost(theme.brightness, theme.tokens, {1280, 820});
        auto hooks = std::make_shared<GridHooks>();
        hooks->move = [](const EventOccurrence&, TimeRange) {};
        auto* week = new TimeGridView(hooks, texts, &now, host.get());
        week->setGeometry(host->rect());
        // Id and start together name the selected occurrence: 10 at 13:00 on March 11 is the
        // planning event of sampleWeek().
        week->setData({weekOf(at(2026, 3, 8)), at(2026, 3, 11), sampleWeek(), OccurrenceKey{10, at(2026, 3, 11, 13)}});
        host->show();
        QApplication::processEvents();
        // Scrolling waits until the host is shown and its pending events are processed, so the
        // view has its final size.
        week->scrollToHour(7);
        for (double dpr : {1.0, 2.0}) {
            const QImage image = render(host.get(), dpr);
            const QString name = QStringLiteral("%1/week-%2%3.png")
                                     .arg(dir, QString::fromLatin1(theme.name), dpr > 1 ? QStringLiteral("@2x") : QString());
            ASSERT_TRUE(image.save(name)) << name.toStdString();
            // The page is the theme's background; today's number sits on its disc.
            EXPECT_EQ(rgbAt(image, QPoint(1270, 810)), theme.tokens->background.toQColor().rgb() & 0xFFFFFF);
            QWidget* todayHeader = week->findChild<QWidget*>(QStringLiteral("time-grid-day-2026-03-11"));
            ASSERT_TRUE(todayHeader);
            // The point is taken from the header's own position, so it follows the column if the
            // ruler or the day widths change; 31 is measured from the header's top.
            const QPoint disc = todayHeader->mapTo(host.get(), QPoint(todayHeader->width() / 2, 31));
            EXPECT_EQ(rgbAt(image, disc), theme.tokens->dateSelectedBackground.toQColor().rgb() & 0xFFFFFF);
        }
        // The week view goes before the month view is made, since both fill the same host and
        // would end up in one picture.
        host->hide();
        delete week;

        auto* month = new MonthGridView(hooks, texts, host.get());
        month->setGeometry(host->rect());
        std::vector<CalendarEventPtr> events = sampleWeek();
        // Seven one-hour events back to back from 08:00 to 15:00 overfill the cell of March 19,
        // which gives the hidden count checked below.
        for (int i = 0; i < 7; ++i)
            events.push_back(timedEvent(100 + i, QStringLiteral("Busy %1").arg(i), at(2026, 3, 19, 8 + i), at(2026, 3, 19, 9 + i),
                                        i % 2 ? "lilac" : "yellow"));
        // April 2 falls in the last week of March's grid, so the picture also holds an event
        // outside the month.
        events.push_back(timedEvent(200, QStringLiteral("Early April"), at(2026, 4, 2, 9), at(2026, 4, 2, 10), "green"));
        const VisibleRange range = visibleRangeFor(CalendarView::month, at(2026, 3, 11), OvWeekFirstDay::sunday);
        month->setData({range.days, at(2026, 3, 11), at(2026, 3, 11), OvWeekFirstDay::sunday, events, std::nullopt});
        host->show();
        QApplication::processEvents();
        const QImage image = render(host.get(), 1.0);
        ASSERT_TRUE(image.save(QStringLiteral("%1/month-%2.png").arg(dir, QString::fromLatin1(theme.name))));
        MonthDayCell* busy = month->cellFor(at(2026, 3, 19));
        ASSERT_TRUE(busy && !busy->moreRect().isEmpty());
        EXPECT_GT(busy->fit().hidden, 0);
        host->hide();
    }
}

} // namespace
} // namespace orvanta
