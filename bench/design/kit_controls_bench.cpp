// Frame costs of the kit controls: the month calendar with three dots on each of its 42 days.
#include "design/pickers/ov_month_calendar.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace orvanta {
namespace {

using namespace std::chrono;

// Times one full repaint of the calendar into an image. Everything up to the loop is setup that
// the timer leaves out.
void BM_MonthCalendarFrame(benchmark::State& state)
{
    // Must come before the calendar is built and shown, and stay on through the loop, so that the
    // frames show a settled control.
    setPlatformAnimationsDisabled(true);
    OvMonthCalendarData data;
    data.displayedMonth = 2025y / March; // from a Saturday: 42 days with a Sunday start
    data.firstDayOfWeek = OvWeekFirstDay::sunday;
    data.today = local_days{2025y / March / 3};
    data.selectedDate = local_days{2025y / March / 12};
    const QList<OvColor> dots = {OvColor::fromRgb24(0xDB4437), OvColor::fromRgb24(0x0F9D58), OvColor::fromRgb24(0x4285F4)};
    // Dots go on every grid day, including those of the neighbouring months: 23 February to 5
    // April for this month.
    for (local_days d : monthGridDays(data.displayedMonth, data.firstDayOfWeek))
        data.dotColors[d] = dots;
    QWidget window;
    OvTheme::install(&window, {OvBrightness::light, OvThemeTokens::defaultLight()});
    auto* calendar = new OvMonthCalendar(data, &window);
    calendar->setGeometry(0, 0, 320, calendar->sizeHint().height());
    window.resize(320, calendar->height());
    window.show();
    // The image has no device pixel ratio set, hence the "1x" in the label.
    QImage frame(calendar->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clears the previous frame, because DrawChildren alone leaves out the widget's window
        // background.
        frame.fill(Qt::white);
        QPainter painter(&frame);
        calendar->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    state.SetLabel("42 days x 3 dots, 1x");
    setPlatformAnimationsDisabled(false);
}
BENCHMARK(BM_MonthCalendarFrame)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvanta
