#pragma once
// One day column of the time grid: hour lines, the timed blocks of the day placed side by side
// where they overlap, the drag preview, and the now line. Empty time takes double clicks (a new
// event for that hour) and context clicks (the empty-time menu). The geometry is pure functions,
// so the drag engine and the tests reach it without widgets.
#include "calendar/views/drawn_item_stash.h"
#include "calendar/views/event_block.h"
#include "calendar/views/event_block_painter.h"
#include "calendar/views/painted_item_accessible.h"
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

// The narrowest block a column draws. Where the placement gives overlapping blocks less, the
// column keeps as many side-by-side columns as fit and shows the rest behind a "+N" mark.
inline constexpr double kMinimumBlockWidth = 16;
// The width of a "+N" mark: room for a count of two digits in the mark's type.
inline constexpr double kOverflowMarkWidth = 28;

// One block of a column: where it is and what it shows, computed once per data change or width.
// The time text, the wrapped title and the drawn image are made when the block is first drawn.
struct TimeGridBlock {
    TimedSlot slot;
    OccurrenceKey key;
    QRect rect;           // column coordinates; empty while hidden behind an overflow mark
    bool hidden = false;  // no room: reached through its hour's "+N" mark
    bool resizeStrip = false;
    bool draggable = false;
    EventBlockContent content;
    bool timeTextMade = false;
    int renderCount = 0; // how often it was drawn anew (not from its image)
    BlockTitleLines lines;
    BlockImage image;
    const EventOccurrence& occurrence() const { return slot.item.item.occurrence; }
    // The 6-px strip over the bottom of a block whose piece ends in this column.
    QRect stripRect() const;
};

// The "+N" mark of an hour whose overlapping blocks do not all fit: it opens that hour's items.
struct TimeGridOverflow {
    int hour = 0;
    QRect rect;
    int hiddenCount = 0;
    QList<int> items; // every block starting in that hour, in slot order
};

// Where the blocks of a column go at a width: the placement formula where blocks get at least
// the minimum width; otherwise the overlapping group keeps as many columns of blocks as fit
// beside a strip on the right for the marks of the hours whose blocks are hidden.
struct ColumnPlacement {
    QList<BlockPlacement> blocks;
    QList<bool> hidden;
    QList<TimeGridOverflow> overflows;
};
ColumnPlacement placeColumnBlocks(const QList<TimedSlot>& slotList, double columnWidth, bool canMove);

class GridDragPreview;
class NowLine;

// One day column, painted as one widget over the value model of its blocks: hover, focus,
// selection, the menu and the drag start work on the blocks as items. Keyboard focus moves
// between the blocks inside the column (Tab, Up and Down), and assistive technology sees each
// block as a child of the column.
class TimeGridDayColumn : public QWidget, public PaintedItemHost {
    Q_OBJECT
public:
    TimeGridDayColumn(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                      GridDragNotifier* drag, ClockNotifier<FloatingDateTime>* now, QWidget* parent = nullptr);
    ~TimeGridDayColumn() override;

    // Places the blocks again; focus and hover stay on occurrences that are still shown.
    void setData(TimeGridColumnData data);
    const TimeGridColumnData& data() const { return m_data; }
    void setHooks(std::shared_ptr<const GridHooks> hooks);
    void setTexts(std::shared_ptr<const GridTexts> texts);
    // Where the blocks that leave the column wait to be shown again (shared by a view's columns).
    using Stash = DrawnItemStash<TimeGridBlock>;
    void setStash(std::shared_ptr<Stash> stash) { m_stash = std::move(stash); }
    FloatingDateTime day() const { return m_data.day; }

    // The blocks in slot order, and the overflow marks.
    const std::vector<TimeGridBlock>& blocks() const { return m_blocks; }
    const QList<TimeGridOverflow>& overflows() const { return m_overflows; }
    int indexOf(const OccurrenceKey& key) const; // -1 when not shown
    const TimeGridBlock* blockFor(const OccurrenceKey& key) const;
    // Whether the block is drawn dimmed (a drag moves its occurrence).
    bool isDimmed(const OccurrenceKey& key) const { return m_dimmed && *m_dimmed == key; }
    GridDragPreview* preview() const { return m_preview; }
    NowLine* nowLine() const { return m_nowLine; }
    // What lies under a point of the column (local coordinates).
    GridHit hitTest(QPoint local) const;
    // The block under a point, -1 for none (hidden blocks are never under a point).
    int blockAt(QPoint local) const;
    int overflowAt(QPoint local) const;

    // The column's items are its blocks, then its overflow marks, numbered in that order. The
    // keyboard walks the shown blocks and the marks in the order of the slots: a mark comes where
    // the first block it stands for would be.
    int markItem(int mark) const { return int(m_blocks.size()) + mark; }
    // The mark an item stands for, -1 for a block.
    int markOfItem(int index) const;
    bool isFocusableItem(int index) const;
    // The item after (step 1) or before (step -1) `from` in the keyboard's order; from none, the
    // first or the last.
    std::optional<int> nextFocusable(std::optional<int> from, int step) const;
    // An item's box in column coordinates.
    QRect itemRect(int index) const;
    // The block that has (or gets, when the column takes the focus) the keyboard focus; none
    // while a mark has it.
    std::optional<int> focusedBlock() const;
    // Gives the column the keyboard focus on an item; a block is selected.
    void focusBlock(int index, Qt::FocusReason reason = Qt::OtherFocusReason);
    // The element key of the mark of an hour: "time-grid-more-" and the hour's date-time.
    static QString overflowKey(FloatingDateTime day, int hour);
    std::optional<int> hoveredBlock() const { return m_hover; }
    // The block's on-screen box in global coordinates.
    QRect globalRect(int index) const;
    // The accessible label of a block.
    QString blockLabel(int index) const;
    // Opens a block as a click would.
    void openBlock(int index);
    // Opens the menu of an overflow mark: one entry per item of its hour; by default under the
    // mark.
    void openOverflow(int index, std::optional<QPoint> globalPos = std::nullopt);
    // How often the column drew a block anew (not from its image): the benchmarks count it.
    static long long totalBlockRenders();

    // The blocks and the marks as accessible items.
    int itemCount() const override { return int(m_blocks.size() + size_t(m_overflows.size())); }
    int itemIndex(const OccurrenceKey& key) const override;
    OccurrenceKey itemKey(int index) const override;
    QString itemLabel(int index) const override;
    QRect itemGlobalRect(int index) const override { return globalRect(index); }
    QAccessible::State itemState(int index) const override;
    int itemAt(QPoint local) const override;
    std::optional<int> focusedItem() const override { return m_focus; }
    void itemAction(int index, const QString& action) override;
    QString itemElementKey(int index) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layoutBlocks();
    // Tells assistive technology when the items (blocks and marks) are others than before.
    void itemsChanged();
    void onDragChanged();
    void setHover(std::optional<int> index);
    void setFocusIndex(std::optional<int> index, bool select);
    void updateBlock(int index);
    void updateCursor(QPoint local);
    void showBlockMenu(int index, QPoint globalPos);
    void ensureTimeText(TimeGridBlock& block) const;
    bool drawsFocus() const;

    std::shared_ptr<const GridHooks> m_hooks;
    std::shared_ptr<const GridTexts> m_texts;
    // The time texts made for the blocks, by span and the minutes of the day of the start and the
    // end (all a block's time text depends on): a week shows the same few hours on many blocks.
    mutable QHash<quint32, QString> m_timeTexts;
    GridDragNotifier* m_drag;
    int m_dragListener = 0;
    TimeGridColumnData m_data;
    std::vector<TimeGridBlock> m_blocks;
    std::shared_ptr<Stash> m_stash;
    QList<TimeGridOverflow> m_overflows;
    std::vector<int> m_focusOrder; // the items the keyboard walks, in order
    std::vector<OccurrenceKey> m_itemKeys; // the items assistive technology was last told of
    std::optional<OccurrenceKey> m_dimmed;
    std::optional<int> m_hover;
    std::optional<int> m_focus;
    std::optional<int> m_pressed;     // a block pressed with the left button, opened on release
    std::optional<int> m_pressedMark; // an overflow mark pressed
    GridDragPreview* m_preview;
    NowLine* m_nowLine;
    std::optional<QPoint> m_doubleClickAt;
    int m_paintedWidth = -1;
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
