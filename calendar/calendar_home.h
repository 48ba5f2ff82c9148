#pragma once
// The calendar as the running app shows it until the main window's scaffold exists: a toolbar
// with the period title and the header bar over the day, week or month view of the calendar
// state holder. It starts the holder, follows the clock's days and re-renders on each state.
#include "calendar/calendar_header_bar.h"
#include "calendar/grid_types.h"
#include "calendar/visible_range.h"
#include "design/ov_week_first_day.h"
#include "l10n/app_languages.h"

#include <QWidget>
#include <functional>
#include <memory>

class QHBoxLayout;
class QStackedLayout;

namespace orvanta {

class CalendarController;
class ClockService;
template <typename T> class ClockNotifier;
class MonthGridView;
class TimeGridView;
struct CalendarState;
struct GridTexts;

struct CalendarHomeSettings {
    TimeFormat clockFormat = TimeFormat::full;
    OvWeekFirstDay weekStart = OvWeekFirstDay::sunday;
    int allDayReminderMinute = 8 * 60; // when the reminders of all-day events fire
};

class CalendarHome : public QWidget {
    Q_OBJECT
public:
    // The controller belongs to the home; the clock service is shared and may go first at
    // shutdown: the views listen to the home's own copy of its minute.
    CalendarHome(std::shared_ptr<CalendarController> calendar, std::shared_ptr<ClockService> clock,
                 CalendarHomeSettings settings, QWidget* parent = nullptr);
    ~CalendarHome() override;

    // Sends the controller its start (today and the first weekday).
    void start();

    CalendarController& calendar() { return *m_calendar; }
    CalendarHeaderBar* headerBar() const { return m_header; }
    TimeGridView* timeGrid() const { return m_timeGrid; }
    MonthGridView* monthGrid() const { return m_monthGrid; }
    // The hooks the views call; the occurrence actions, drags and menus of the main window
    // replace them.
    void setHooks(std::shared_ptr<const GridHooks> hooks);
    std::shared_ptr<const GridHooks> hooks() const { return m_hooks; }
    // The inspector at the right of the calendar (the event panel), shown while open.
    void setInspector(QWidget* inspector);
    QWidget* inspector() const { return m_inspector; }
    void setInspectorOpen(bool open);
    // The header bar's new-event button (absent: the button is disabled).
    void setNewEventAction(std::function<void()> newEvent);
    static constexpr int inspectorWidth = 340;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render(const CalendarState& state);
    void refreshTexts();

    std::shared_ptr<CalendarController> m_calendar;
    std::weak_ptr<ClockService> m_clock;
    std::unique_ptr<ClockNotifier<FloatingDateTime>> m_minute;
    int m_minuteListener = 0;
    CalendarHomeSettings m_settings;
    std::shared_ptr<const GridHooks> m_hooks;
    std::shared_ptr<const GridTexts> m_texts;
    QWidget* m_title;
    CalendarHeaderBar* m_header;
    QWidget* m_status;
    QStackedLayout* m_stack = nullptr;
    QHBoxLayout* m_body = nullptr;
    QWidget* m_inspector = nullptr;
    std::function<void()> m_newEvent;
    TimeGridView* m_timeGrid;
    MonthGridView* m_monthGrid;
    int m_dayListener = 0;
    bool m_scrolled = false;
};

} // namespace orvanta
