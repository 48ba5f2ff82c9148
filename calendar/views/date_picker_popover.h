#pragma once
// The date picker popover of the editor's date buttons and of "go to date": a label, the current
// date written out, a month view and a hint. Picking a day completes it with that day; closing it
// any other way completes it with nothing.
#include "design/pickers/ov_week_first_day.h"
#include "events/floating_time.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvanta {

class OvMonthCalendar;
class OvText;

struct DatePickerRequest {
    FloatingDateTime current{};
    FloatingDateTime today{};
    OvWeekFirstDay weekStart = OvWeekFirstDay::sunday;
    // Shown above the date (the default title when empty) and read as the popover's name.
    QString label;
};

class DatePickerPopover : public QWidget {
    Q_OBJECT
public:
    explicit DatePickerPopover(DatePickerRequest request, QWidget* parent = nullptr);

    std::function<void(FloatingDateTime)> onPicked;

    OvMonthCalendar* monthCalendar() const { return m_calendar; }
    QString dateText() const;
    // Picks a day as a tap on it would.
    void pick(FloatingDateTime day);
    // The day the keys move (Enter picks it).
    FloatingDateTime selectedDay() const { return m_shown; }
    FloatingDateTime shownMonth() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    void showMonth(std::chrono::local_days first);
    void select(FloatingDateTime day);

    DatePickerRequest m_request;
    FloatingDateTime m_shown{};
    OvText* m_title;
    OvText* m_date;
    OvMonthCalendar* m_calendar;
};

// Opens the popover `width` px wide under `anchor` (in the anchor's window), or under `rect`
// (window coordinates) when given; completes with the picked date, or with nothing when it was
// closed without a choice. Check that your widgets still exist after awaiting.
QCoro::Task<std::optional<FloatingDateTime>> showDatePicker(QWidget* anchor, DatePickerRequest request,
                                                             int width = 300, std::optional<QRect> rect = std::nullopt);

} // namespace orvanta
