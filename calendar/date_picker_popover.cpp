/*
 * Lets the user choose one date, by mouse in a month grid or by keyboard. m_shown holds the date
 * on show: the arrow keys move it, a click on a day or Enter sends it to onPicked, and turning the
 * month page leaves it as it is. Changes to the grid are made by reading its data, editing the
 * copy and setting it again. showDatePicker puts the widget in a popover and waits for the route
 * to deliver the pick.
 */
#include "calendar/date_picker_popover.h"

#include "calendar/event_date_texts.h"
#include "design/ov_month_calendar.h"
#include "design/ov_text.h"
#include "design/ov_theme.h"
#include "design/ov_typography.h"
#include "design/qv_overlay_layer.h"
#include "design/qv_popover.h"
#include "design/qv_route.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Rounds down to the day, so 14:30 on the 5th gives the 5th; floor also holds before the epoch,
// where a plain cast would round up.
std::chrono::local_days dayOf(FloatingDateTime t)
{
    return std::chrono::floor<std::chrono::days>(t);
}

constexpr int kPadding = 12;

} // namespace

// m_shown is built from m_request, so the class must declare m_request first.
DatePickerPopover::DatePickerPopover(DatePickerRequest request, QWidget* parent)
    : QWidget(parent), m_request(std::move(request)), m_shown(dateOnly(m_request.current)),
      m_title(new OvText({}, textStyle12Muted, OvTextOverflow::ellipsis, this)),
      m_date(new OvText({}, textStyle15Semibold, OvTextOverflow::wrap, this)), m_calendar(new OvMonthCalendar({}, this))
{
    setObjectName(QStringLiteral("date-picker-popover"));
    const auto texts = AppLocalizations::of(this);
    const QString label = m_request.label.isEmpty() ? texts->goToDateTitle() : m_request.label;
    m_title->setText(label);
    setAccessibleName(label);
    m_date->setText(dateText());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(4);
    column->addWidget(m_title);
    column->addWidget(m_date);
    column->addSpacing(4);
    column->addWidget(m_calendar);
    auto* hint = new OvText(texts->goToDateHint(), textStyle12Muted, OvTextOverflow::wrap, this);
    column->addWidget(hint);

    OvMonthCalendarData data;
    const auto current = std::chrono::year_month_day(dayOf(m_shown));
    data.displayedMonth = current.year() / current.month();
    data.selectedDate = dayOf(m_shown);
    data.today = dayOf(m_request.today);
    data.firstDayOfWeek = m_request.weekStart;
    m_calendar->setData(data);
    m_calendar->onDateSelected = [this](std::chrono::local_days day) { pick(FloatingDateTime(day)); };
    m_calendar->onMonthChanged = [this](std::chrono::local_days first) { showMonth(first); };
    // Turns to today's month only; the selected date stays and nothing is picked.
    m_calendar->onTodayPressed = [this] { showMonth(dayOf(m_request.today)); };
    setFocusPolicy(Qt::StrongFocus);
}

QString DatePickerPopover::dateText() const
{
    const QString locale = AppLocalizations::of(this)->localeName();
    // The first letter is raised because some languages write weekday names in lower case.
    return capitalizeFirst(DateFormat::fromSkeleton(QStringLiteral("yMMMMEEEEd"), locale).format(m_shown));
}

void DatePickerPopover::pick(FloatingDateTime day)
{
    m_shown = dateOnly(day);
    if (onPicked)
        onPicked(m_shown);
}

void DatePickerPopover::showMonth(std::chrono::local_days first)
{
    // Starting from the grid's current data keeps the selection, today and week start. m_shown
    // does not follow the page, so Enter still takes the date selected before.
    OvMonthCalendarData data = m_calendar->data();
    const auto ymd = std::chrono::year_month_day(first);
    data.displayedMonth = ymd.year() / ymd.month();
    m_calendar->setData(data);
}

void DatePickerPopover::keyPressEvent(QKeyEvent* event)
{
    // Enter takes the date on show; the arrows move it by a day or a week.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1
                   : event->key() == Qt::Key_Up   ? -7 : event->key() == Qt::Key_Down  ? 7 : 0;
    // The displayed month is set along with the selection because a step can cross a month's end:
    // Down on 28 January gives 4 February.
    if (step != 0) {
        m_shown = addDays(m_shown, step);
        OvMonthCalendarData data = m_calendar->data();
        const auto ymd = std::chrono::year_month_day(dayOf(m_shown));
        data.displayedMonth = ymd.year() / ymd.month();
        data.selectedDate = dayOf(m_shown);
        m_calendar->setData(data);
        m_date->setText(dateText());
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pick(m_shown);
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<std::optional<FloatingDateTime>> showDatePicker(QWidget* anchor, DatePickerRequest request, int width)
{
    QvRoute<FloatingDateTime> route;
    auto* popover = new DatePickerPopover(std::move(request));
    // The callback holds its own copy of the route, through which the day reaches the wait below.
    popover->onPicked = [route](FloatingDateTime day) { route.pop(day); };
    const QString label = popover->accessibleName();
    QCoro::Task<std::optional<FloatingDateTime>> shown = showQvPopover(anchor, route, popover, width, label);
    const std::optional<FloatingDateTime> picked = co_await shown;
    co_return picked;
}

} // namespace orvanta
