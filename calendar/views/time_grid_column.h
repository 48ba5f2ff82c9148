#pragma once
// One day column of the time grid: hour lines, the timed blocks of the day placed side by side
// where they overlap, the drag preview, and the now line. Empty time takes double clicks (a new
// event for that hour) and context clicks (the empty-time menu). The geometry is pure functions,
// so the drag engine and the tests reach it without widgets.
#include "calendar/views/event_block.h"
#include "events/week_layout.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

namespace orvanta {

template <typename T> class ClockNotifier;

// The background of a day column (= TimeGridColumnPainter): an optional today tint, a 1-px line
// at the left edge and hour lines at y = h × 48 + 0.5 for h = 1..23.
struct HourGridPainter {
    OvColor lineColour;
    std::optional<OvColor> fill;

    void paint(QPainter& painter, QSizeF size) const;
    // Whether a column whose painter was `previous` must be painted again.
    bool shouldRepaint(const HourGridPainter& previous) const { return !(*this == previous); }
    bool operator==(const HourGridPainter&) const = default;
};
using TimeGridColumnPainter = HourGridPainter;
// The painter of a column: the divider colour and, for today, the date-grid accent at alpha 0.04.
HourGridPainter hourGridPainterFor(const OvThemeTokens& tokens, bool isToday);

// Where a piece goes in a column of width w.
struct BlockPlacement {
    QRectF rect;
    bool compact = false;
    bool resizeStrip = false; // the piece ends in this column and moving is possible
    bool operator==(const BlockPlacement&) const = default;
};
BlockPlacement placeTimedBlock(const TimedSlot& slot, double columnWidth, bool canMove);

// The rectangle of a time-grid drag's preview in the column of `day`, none when the drag is not a
// time-grid drag or its range does not touch the day.
std::optional<QRectF> columnPreviewRect(const GridDrag& drag, FloatingDateTime day, double columnWidth);
// Edges rounded to whole pixels (so neighbours keep their 2-px gap).
QRect snappedRect(const QRectF& rect);
// The top of the now line in a column (minute × 0.8 − 1).
double nowLineTop(FloatingDateTime now);
// The minute of the day at a y of the column, clamped to 0..1439.
int minuteAtY(double y);

// Everything a column shows; replaced as a whole on every rebuild.
struct TimeGridColumnData {
    FloatingDateTime day{};
    QList<TimedSlot> timedSlots;
    bool isToday = false;
    std::optional<OccurrenceKey> selection;
};

class GridDragPreview;
class NowLine;

class TimeGridDayColumn : public QWidget {
    Q_OBJECT
public:
    TimeGridDayColumn(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                      GridDragNotifier* drag, ClockNotifier<FloatingDateTime>* now, QWidget* parent = nullptr);
    ~TimeGridDayColumn() override;

    // Places the blocks again; blocks of occurrences still shown are kept (with their states).
    void setData(TimeGridColumnData data);
    const TimeGridColumnData& data() const { return m_data; }
    void setHooks(std::shared_ptr<const GridHooks> hooks);
    void setTexts(std::shared_ptr<const GridTexts> texts);
    FloatingDateTime day() const { return m_data.day; }

    // The blocks in slot order.
    const QList<EventBlock*>& blocks() const { return m_blocks; }
    EventBlock* blockFor(const OccurrenceKey& key) const;
    GridDragPreview* preview() const { return m_preview; }
    NowLine* nowLine() const { return m_nowLine; }
    // What lies under a point of the column (local coordinates).
    GridHit hitTest(QPoint local) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutBlocks();
    void onDragChanged();

    std::shared_ptr<const GridHooks> m_hooks;
    std::shared_ptr<const GridTexts> m_texts;
    GridDragNotifier* m_drag;
    int m_dragListener = 0;
    TimeGridColumnData m_data;
    QList<EventBlock*> m_blocks;
    GridDragPreview* m_preview;
    NowLine* m_nowLine;
    std::optional<QPoint> m_doubleClickAt;
};

// The translucent box that shows where a drag would put an event; ignores the pointer.
class GridDragPreview : public QWidget {
    Q_OBJECT
public:
    explicit GridDragPreview(QWidget* parent = nullptr);
    // Colour none: the focus colour (create drags).
    void show(QRectF rect, std::optional<OvColor> colour, QString text);
    const QString& text() const { return m_text; }
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<OvColor> m_colour;
    QString m_text;
    int m_paintCount = 0;
};

// The current minute as a 2-px line across today's column, its own listener of the minute
// notifier; nothing when the minute's date is not the column's day.
class NowLine : public QWidget {
    Q_OBJECT
public:
    NowLine(ClockNotifier<FloatingDateTime>* now, QWidget* parent);
    ~NowLine() override;
    void setDay(std::optional<FloatingDateTime> day); // none: not today's column
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ClockNotifier<FloatingDateTime>* m_now;
    int m_listener = 0;
    std::optional<FloatingDateTime> m_day;
};

} // namespace orvanta
