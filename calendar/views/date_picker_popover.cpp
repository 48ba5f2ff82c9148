/*
 * Shows a month calendar with a selected day and reports the day that is picked. m_shown is the
 * selection: select() moves it and brings the calendar and the written date in line, while pick()
 * makes it final through onPicked. Keys pressed on the popover and on a day of the calendar both
 * end in handleKey(), so they move the same selection. showDatePicker() connects onPicked to a
 * popover route and turns the outcome into an awaitable result.
 */
#include "calendar/views/date_picker_popover.h"

#include "calendar/state/event_date_texts.h"
#include "design/pickers/ov_month_calendar.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_typography.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_popover.h"
#include "design/overlays/qv_route.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvanta {

namespace {

std::chrono::local_days dayOf(FloatingDateTime t)
{
    // floor rounds towards the earlier day also for times before 1970, where a plain cast would
    // round towards zero and give the day after.
    return std::chrono::floor<std::chrono::days>(t);
}

constexpr int kPadding = 12;

} // namespace

// m_shown is read from m_request, not from the parameter, which has been moved from by then; this
// relies on m_request being declared before m_shown.
DatePickerPopover::DatePickerPopover(DatePickerRequest request, QWidget* parent)
    : QWidget(parent), m_request(std::move(request)), m_shown(dateOnly(m_request.current)),
      m_title(new OvText({}, textStyle14Semibold, OvTextOverflow::ellipsis, this)),
      m_date(new OvText({}, textStyle12Muted, OvTextOverflow::wrap, this)), m_calendar(new OvMonthCalendar({}, this))
{
    setObjectName(QStringLiteral("date-picker-popover"));
    m_calendar->setObjectName(QStringLiteral("go-to-date-month"));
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
    // Paging changes the displayed month but not the selection. With 15 March selected and May on
    // display, the right arrow (left to right) selects 16 March and returns the calendar to March.
    m_calendar->onMonthChanged = [this](std::chrono::local_days first) { showMonth(first); };
    // The today button picks today at once; it does not just scroll to its month.
    m_calendar->onTodayPressed = [this] { pick(m_request.today); };
    // The keys move this popover's own selection, also while a day of the calendar is focused.
    m_calendar->onDayKey = [this](QKeyEvent* event) { return handleKey(event); };
    // Not a Tab stop of its own: taking the focus hands it to the selected day, which shows it.
    setFocusPolicy(Qt::ClickFocus);
}

void DatePickerPopover::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus from a click is passed on as OtherFocusReason and focus from anything else as
    // TabFocusReason, so the calendar can tell the two apart.
    m_calendar->focusSelectedDay(event->reason() == Qt::MouseFocusReason ? Qt::OtherFocusReason : Qt::TabFocusReason);
}

QString DatePickerPopover::dateText() const
{
    const QString locale = AppLocalizations::of(this)->localeName();
    // Some languages write weekday and month names in lower case, so the first letter is raised
    // for a line that stands alone.
    return capitalizeFirst(DateFormat::fromSkeleton(QStringLiteral("yMMMMEEEEd"), locale).format(m_shown));
}

FloatingDateTime DatePickerPopover::shownMonth() const
{
    const std::chrono::year_month shown = m_calendar->data().displayedMonth;
    // The first day of the month on display, which need not be the month of selectedDay() once the
    // user has paged.
    return FloatingDateTime{std::chrono::local_days{shown / std::chrono::day{1}}};
}

void DatePickerPopover::pick(FloatingDateTime day)
{
    m_shown = dateOnly(day);
    // The callback comes last, after m_shown is updated, and nothing here is used after it, since
    // it may close the popover.
    if (onPicked)
        onPicked(m_shown);
}

void DatePickerPopover::showMonth(std::chrono::local_days first)
{
    // Starts from the calendar's current data so that the selected date, today and the first
    // weekday stay as they are.
    OvMonthCalendarData data = m_calendar->data();
    const auto ymd = std::chrono::year_month_day(first);
    data.displayedMonth = ymd.year() / ymd.month();
    m_calendar->setData(data);
}

void DatePickerPopover::select(FloatingDateTime day)
{
    m_shown = dateOnly(day);
    OvMonthCalendarData data = m_calendar->data();
    const auto ymd = std::chrono::year_month_day(dayOf(m_shown));
    data.displayedMonth = ymd.year() / ymd.month();
    data.selectedDate = dayOf(m_shown);
    // Read before the calendar is updated, so the answer reflects where the focus was. When it is
    // outside the popover, a new selection does not pull it in.
    const bool focused = isAncestorOf(QApplication::focusWidget());
    m_calendar->setData(data);
    m_date->setText(dateText());
    // The focus follows the selection, so its ring marks the day Enter picks.
    if (focused)
        m_calendar->focusSelectedDay();
}

void DatePickerPopover::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool DatePickerPopover::handleKey(QKeyEvent* event)
{
    // The calendar forwards its key events here too; anything but a press is left to the sender,
    // so one keystroke does not act twice.
    if (event->type() != QEvent::KeyPress)
        return false;
    // Left and right follow the screen: in a right-to-left layout the next day lies to the left,
    // so Left adds a day.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    int days = 0;
    switch (event->key()) {
    case Qt::Key_Left: days = rightToLeft ? 1 : -1; break;
    case Qt::Key_Right: days = rightToLeft ? -1 : 1; break;
    case Qt::Key_Up: days = -7; break;
    case Qt::Key_Down: days = 7; break;
    default: break;
    }
    if (days != 0) {
        // The step may cross a month: Up from 3 March selects a day in February, and select()
        // turns the calendar to it.
        select(addDays(m_shown, days));
        return true;
    }
    // Each step starts from the selection as clamped: 31 January goes to the last day of February,
    // and Page Up from there gives 28 or 29 January, not the 31st.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        // The same day number in the month before or after the selected day's, clamped to its length.
        select(addMonthsClamped(m_shown, event->key() == Qt::Key_PageUp ? -1 : 1));
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Held down, Enter closes once: the repeats are not used.
        if (!event->isAutoRepeat())
            pick(m_shown);
        // A repeat is reported as handled too, so it does not travel on to the parent widgets.
        return true;
    }
    return false;
}

QCoro::Task<std::optional<FloatingDateTime>> showDatePicker(QWidget* anchor, DatePickerRequest request, int width,
                                                             std::optional<QRect> rect)
{
    // The callback holds its own copy of the route, and it is set before the popover is shown, so
    // no pick can go unheard. A QCoro task starts running when called, so the popover opens even
    // before the caller awaits the result.
    QvRoute<FloatingDateTime> route;
    auto* popover = new DatePickerPopover(std::move(request));
    popover->onPicked = [route](FloatingDateTime day) { route.pop(day); };
    const QString label = popover->accessibleName();
    QCoro::Task<std::optional<FloatingDateTime>> shown = showQvPopover(anchor, route, popover, width, label, rect);
    const std::optional<FloatingDateTime> picked = co_await shown;
    co_return picked;
}

} // namespace orvanta
