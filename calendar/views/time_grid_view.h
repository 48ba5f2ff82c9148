#pragma once
// The day and week views: the day headers, the all-day band, a divider and the scrolling
// 1152-px row of the hour ruler and one column per visible day ("time-grid"). It lays out the
// week once per state, and offers the drag engine the drag value it draws previews from, and
// hit testing from window positions to days, minutes and occurrences.
#include "calendar/views/all_day_band.h"
#include "calendar/views/time_grid_column.h"

#include <QWidget>
#include <chrono>

class QScrollArea;
class QWheelEvent;

namespace orvanta {

class GridDragGesture;
class TimeGridDragState;

// The weekday ("E") and day number of each visible day; today's number sits on a disc.
class TimeGridDayHeaders : public QWidget {
    Q_OBJECT
public:
    explicit TimeGridDayHeaders(QWidget* parent = nullptr);
    void setDays(const QList<FloatingDateTime>& days, FloatingDateTime today, std::shared_ptr<const GridTexts> texts);
    const QList<QWidget*>& cells() const { return m_cells; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QList<QWidget*> m_cells;
    std::shared_ptr<const GridTexts> m_texts;
};
using DayHeaderRow = TimeGridDayHeaders;

// The hour labels left of the day columns: 01..23 in the view's clock format, centred on the
// hour lines; midnight is not labelled.
class HourRuler : public QWidget {
    Q_OBJECT
public:
    explicit HourRuler(QWidget* parent = nullptr);
    void setFormats(const EventTextFormats& formats);
    // The 23 labels, for hours 1..23.
    const QStringList& labels() const { return m_labels; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_labels;
};
// The label of hour h (1..23) in the ruler.
QString hourRulerLabel(const EventTextFormats& formats, int hour);

// What the time grid shows: the visible days, today, the events and the selection.
struct TimeGridData {
    QList<FloatingDateTime> days;
    FloatingDateTime today{};
    std::vector<CalendarEventPtr> events;
    std::optional<OccurrenceKey> selection;
};

class TimeGridView : public QWidget {
    Q_OBJECT
public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    // Shift with the wheel steps the period at most this often.
    static constexpr std::chrono::milliseconds kWheelStepInterval{300};

    TimeGridView(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                 ClockNotifier<FloatingDateTime>* now, QWidget* parent = nullptr);
    ~TimeGridView() override;

    // Lays the week out again when the days, the events (by identity) or the selection changed.
    void setData(TimeGridData data);
    void setHooks(std::shared_ptr<const GridHooks> hooks);
    void setTexts(std::shared_ptr<const GridTexts> texts);
    const WeekLayout& layout() const { return m_layout; }

    // The drag the previews and dimmed blocks follow; the drag engine sets it.
    GridDragNotifier& drag() { return m_drag; }
    TimeGridDragState& dragState() { return *m_dragState; }
    GridDragGesture* columnsGesture() const { return m_columnsGesture; }
    GridDragGesture* bandGesture() const { return m_bandGesture; }

    // Shift with the wheel (or a sideways swipe with Shift) over the grid steps the period by one.
    void setOnStep(std::function<void(int)> step) { m_onStep = std::move(step); }
    void setClock(SteadyClock clock) { m_clock = std::move(clock); }

    // The vertical scroll offset of the hour grid in px, and scrolling to an hour (hour × 48).
    int scrollOffset() const;
    void setScrollOffset(int offset);
    void scrollToHour(int hour);
    QScrollArea* scrollArea() const { return m_scroll; }

    // What lies under a global position: a block, its resize strip, empty time (with the day and
    // minute), a band bar or empty band space.
    GridHit hitTest(QPoint globalPos) const;
    // The day column, the band area, and the columns row ("grade-colunas") whose on-screen boxes
    // map pointer positions during drags.
    const QList<TimeGridDayColumn*>& columns() const { return m_columns; }
    AllDayBandRow* band() const { return m_band; }
    QWidget* columnsRow() const { return m_columnsRow; }
    TimeGridDayHeaders* headers() const { return m_headers; }
    HourRuler* ruler() const { return m_ruler; }
    // Whether the band shows a bar of the occurrence.
    bool hasBar(const OccurrenceKey& key) const;
    // The column showing a timed piece of the occurrence first, and whether a drag dims it.
    TimeGridDayColumn* columnFor(const OccurrenceKey& key) const;
    bool isDimmed(const OccurrenceKey& key) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeColumns();
    void updateTabOrder();
    void cancelDragOfRemovedItem();
    bool shiftWheel(QWheelEvent* event);

    std::shared_ptr<const GridHooks> m_hooks;
    std::shared_ptr<const GridTexts> m_texts;
    ClockNotifier<FloatingDateTime>* m_now;
    GridDragNotifier m_drag;
    TimeGridData m_data;
    bool m_hasData = false;
    WeekLayout m_layout;
    TimeGridDayHeaders* m_headers;
    AllDayBandRow* m_band;
    QWidget* m_divider;
    QScrollArea* m_scroll;
    QWidget* m_columnsRow;
    HourRuler* m_ruler;
    QList<TimeGridDayColumn*> m_columns;
    std::shared_ptr<TimeGridDayColumn::Stash> m_stash = std::make_shared<TimeGridDayColumn::Stash>();
    std::unique_ptr<TimeGridDragState> m_dragState;
    GridDragGesture* m_columnsGesture = nullptr;
    GridDragGesture* m_bandGesture = nullptr;
    std::function<void(int)> m_onStep;
    SteadyClock m_clock;
    std::optional<std::chrono::steady_clock::time_point> m_lastStep;
};

} // namespace orvanta
