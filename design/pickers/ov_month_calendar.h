#pragma once
// The kit's compact month view: a header with the month's name and the navigation buttons, the
// weekday initials and a grid of whole weeks whose days carry up to three colour dots. It never
// changes the month or the selection itself: it reports taps, swipes and button presses, and
// its owner passes the new values back in with setData.
#include "design/theme/ov_color.h"
#include "design/pickers/ov_month_grid_days.h"

#include <QWidget>
#include <chrono>
#include <functional>
#include <map>

class QVariantAnimation;

class QKeyEvent;

namespace orvanta {

class OvIconButton;
class OvMonthGrid;

enum class OvMonthCalendarView { month };

struct OvMonthCalendarData {
    // Only its year and month count.
    std::chrono::year_month displayedMonth{std::chrono::year{2000}, std::chrono::January};
    std::chrono::local_days selectedDate{};
    // The owner's today, so that the calendar follows the clock service.
    std::chrono::local_days today{};
    // Up to three dots per day are drawn; an empty list draws one muted dot.
    std::map<std::chrono::local_days, QList<OvColor>> dotColors;
    OvWeekFirstDay firstDayOfWeek = OvWeekFirstDay::monday;
    OvMonthCalendarView view = OvMonthCalendarView::month;

    bool operator==(const OvMonthCalendarData&) const = default;
};

struct OvMonthCalendarStyle {
    double headerHeight = 36;
    double headerGap = 8;
    double weekdayRowHeight = 16;
    double weekdayGap = 2;
    double rowHeight = 46;
    double todayButtonGap = 12;
    double dayBox = 36;
    double dayBoxRadius = 10;
    double dotSize = 4;
    double dotGap = 2;
    double dotRowGap = 2;
    double swipeDistance = 36;
    int maxRows = 6;
};

class OvMonthCalendar : public QWidget {
    Q_OBJECT
public:
    explicit OvMonthCalendar(const OvMonthCalendarData& data = {}, QWidget* parent = nullptr);
    ~OvMonthCalendar() override;

    static const OvMonthCalendarStyle& style();

    // A tapped day (also when it is already selected).
    std::function<void(std::chrono::local_days)> onDateSelected;
    // The first day of the month asked for by a button, a swipe or a tap on another month's day.
    std::function<void(std::chrono::local_days)> onMonthChanged;
    std::function<void()> onTodayPressed;
    // Sees the key presses of a focused day first; true when it used the key (an owner that
    // moves its own selection with the arrows, say).
    std::function<bool(QKeyEvent*)> onDayKey;

    void setData(const OvMonthCalendarData& data);
    // The same at once, without the month slide or the height change: the first real values of
    // a calendar made before its owner knew them.
    void jumpTo(const OvMonthCalendarData& data);
    const OvMonthCalendarData& data() const { return m_data; }

    // The tap handler of a day cell: feedback when something changes, the month change when the
    // day lies in another month, then the date.
    void selectDate(std::chrono::local_days date);
    // Asks for the month `delta` (-1 or +1) months from the displayed one.
    void changeMonth(int delta);
    // Gives the keyboard focus to the displayed month's Tab stop: the selected day, else the
    // month's first day.
    void focusSelectedDay(Qt::FocusReason reason = Qt::TabFocusReason);

    // Whether the last month change went forward in time (the slide direction).
    bool isForward() const { return m_forward; }
    // The rows of the displayed month and the grid area's height as drawn now (animated).
    int rowCount() const;
    double gridAreaHeight() const;
    // The month title as shown ("März 2026"); the weekday initials of the first seven grid days.
    QString titleText() const;
    QStringList weekdayInitials() const;

    OvIconButton* previousButton() const { return m_previous; }
    OvIconButton* nextButton() const { return m_next; }
    OvIconButton* todayButton() const { return m_today; }
    // The area that holds the grids; its key (objectName) is the first day of the week.
    QWidget* gridArea() const { return m_area; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class OvMonthGrid;
    void rebuild(const OvMonthCalendarData& previous, bool first);
    void startMonthSlide(OvMonthGrid* outgoing);
    void discard(OvMonthGrid*& grid);
    void layoutChildren();
    double gridTop() const;
    QString localeName() const;
    // The swipe: true when the event belongs to a drag that must not also be a tap.
    bool trackSwipe(QEvent* event);
    void watchForSwipes(QWidget* widget);

    OvMonthCalendarData m_data;
    QString m_title;
    QStringList m_initials;
    bool m_forward = true;
    double m_dragged = 0;
    bool m_dragging = false;
    bool m_dragConsumesTap = false;
    QPointF m_dragLast;

    OvIconButton* m_previous;
    OvIconButton* m_next;
    OvIconButton* m_today;
    QWidget* m_area;
    OvMonthGrid* m_grid = nullptr;
    OvMonthGrid* m_outgoing = nullptr;
    QVariantAnimation* m_slide;
    QVariantAnimation* m_height;
    double m_heightFrom = 0;
    double m_heightTo = 0;
};

} // namespace orvanta
