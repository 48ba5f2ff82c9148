#pragma once
// The month view: a weekday header, then rows of seven day cells ("month-grid"). A cell shows its
// day number (today on a disc), as many of the day's items as fit as one-line chips, and a "+N"
// row that opens the list of all the day's items. Chips outside the month are drawn faded.
#include "calendar/views/drawn_item_stash.h"
#include "calendar/views/event_block.h"
#include "calendar/views/painted_item_accessible.h"
#include "events/day_items.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <map>

namespace orvanta {

// How many items a cell of height h shows: capacity = floor((h − 26) / 20); when the items do not
// all fit, one row less and a "+N" row for the rest.
struct MonthCellFit {
    int capacity = 0;
    int shown = 0;
    int hidden = 0;
    bool operator==(const MonthCellFit&) const = default;
};
MonthCellFit monthCellFit(double cellHeight, int itemCount);

// The time on a month chip: none for all-day items and middle days; the start on the first (or
// only) day; the ending-at text on the last day.
std::optional<QString> monthChipTimeText(const EventTextFormats& formats, const DayItem& item);
// "month-day-" + the ISO date.
QString monthDayKey(FloatingDateTime day);
// The weekday names of the header ("E" of 2024-01-01..07, Monday first), in the week's order.
QStringList monthWeekdayNames(const QString& localeName, OvWeekFirstDay weekStart);

class GridDragGesture;
class MonthGridDragState;
class MonthGridView;
class QvGridNavigator;

// One chip of a month cell: where it is and what it shows, computed once per data change or size.
struct MonthChip {
    DayItem item;
    OccurrenceKey key;
    QRect rect; // cell coordinates
    bool draggable = false;
    EventBlockContent content;
    BlockTitleLines lines;
    BlockImage image;
};

// A day of the month grid, painted as one widget: its number, its chips and the "+N" row are
// items of the cell (hover, click, menu and drag work on them), and assistive technology sees
// each chip and the "+N" row as children of the cell.
class MonthDayCell : public QWidget, public PaintedItemHost {
    Q_OBJECT
public:
    struct Data {
        FloatingDateTime day{};
        DayItems items; // the day's first items in day order: at least as many as the cell shows
        int itemCount = 0; // all the day's items
        bool inMonth = true;
        bool isToday = false;
        bool focused = false;
        bool isAnchor = false;
        std::optional<OccurrenceKey> selection;
    };
    MonthDayCell(MonthGridView* grid, QWidget* parent);
    ~MonthDayCell() override;

    void setData(Data data);
    const Data& data() const { return m_data; }
    const MonthCellFit& fit() const { return m_fit; }
    const std::vector<MonthChip>& chips() const { return m_chips; }
    // The "+N" row's box in the cell (empty when every item shows) and its text.
    QRect moreRect() const { return m_moreRect; }
    QString moreText() const;
    bool dropTarget() const { return m_dropTarget; }
    void refreshDropTarget();
    // The chip under a point of the cell, -1 for none.
    int chipAt(QPoint local) const;
    // The chip with the keyboard focus (drawn with the focus border while the grid has the focus).
    void setFocusedChip(std::optional<int> index);
    std::optional<int> focusedChip() const { return m_focusedChip; }
    void openChip(int index);
    void showChipMenu(int index, QPoint globalPos);
    // Hands the chips to the grid's stash before the cell shows another day (it is rebuilt next).
    void stashChips();
    // How often the cells drew a chip anew (not from its image): the benchmarks count it.
    static long long totalChipRenders();

    // The chips, then the "+N" row, as accessible items.
    int itemCount() const override;
    int itemIndex(const OccurrenceKey& key) const override;
    OccurrenceKey itemKey(int index) const override;
    QString itemLabel(int index) const override;
    QRect itemGlobalRect(int index) const override;
    QAccessible::State itemState(int index) const override;
    int itemAt(QPoint local) const override;
    std::optional<int> focusedItem() const override { return m_focusedChip; }
    void itemAction(int index, const QString& action) override;
    // The "+N" row is "month-more-" and the day's date.
    QString itemElementKey(int index) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Places the chips again; chips of a day shown before (`previousDay`) that no longer show go
    // to the grid's stash.
    void rebuild(FloatingDateTime previousDay);
    void setHover(std::optional<int> chip, bool more);
    QRect itemRect(int index) const;

    MonthGridView* m_grid;
    Data m_data;
    MonthCellFit m_fit;
    std::vector<MonthChip> m_chips;
    std::vector<OccurrenceKey> m_itemKeys; // the items assistive technology was last told of
    QRect m_moreRect;
    std::optional<int> m_hover;
    bool m_moreHovered = false;
    std::optional<int> m_pressed;
    bool m_morePressed = false;
    std::optional<int> m_focusedChip;
    bool m_dropTarget = false;
};

// The list of all items of a crowded day: a title and one 22-px chip per item, scrolling when
// long. It is the content of the day popover.
class MonthDayList : public QWidget {
    Q_OBJECT
public:
    // `close` runs before an item opens (the popover closes first).
    MonthDayList(const DayItems& items, std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                 std::optional<OccurrenceKey> selection, std::function<void()> close, QWidget* parent = nullptr);
    const QList<EventBlock*>& chips() const { return m_chips; }
    QString title() const { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QList<EventBlock*> m_chips;
    std::shared_ptr<const GridHooks> m_hooks;
};

struct MonthGridData {
    QList<FloatingDateTime> days; // whole weeks
    FloatingDateTime anchor{};
    FloatingDateTime today{};
    OvWeekFirstDay weekStart = OvWeekFirstDay::sunday;
    std::vector<CalendarEventPtr> events;
    std::optional<OccurrenceKey> selection;
};

class MonthGridView : public QWidget {
    Q_OBJECT
public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    struct Callbacks {
        std::function<void(FloatingDateTime)> showDate; // a click: focus the grid, move the anchor
        std::function<void(FloatingDateTime)> openDay;  // a second click within 400 ms: the day view
        // The "+N" row: the day, its items and the row's rectangle in window coordinates.
        std::function<void(FloatingDateTime, const DayItems&, QRect)> showMore;
        std::function<void(int)> step; // Page Up / Page Down: the previous or next month
    };
    static constexpr std::chrono::milliseconds kDoubleClick{400};

    MonthGridView(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                  QWidget* parent = nullptr);
    ~MonthGridView() override;

    void setData(MonthGridData data);
    void setHooks(std::shared_ptr<const GridHooks> hooks);
    void setTexts(std::shared_ptr<const GridTexts> texts);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setClock(SteadyClock clock) { m_clock = std::move(clock); }

    MonthDragNotifier& drag() { return m_drag; }
    MonthGridDragState& dragState() { return *m_dragState; }
    GridDragGesture* gesture() const { return m_gesture; }
    QvGridNavigator* navigator() const { return m_navigator; }
    const QList<MonthDayCell*>& cells() const { return m_cells; }
    MonthDayCell* cellFor(FloatingDateTime day) const;
    QWidget* weeksArea() const { return m_weeks; }
    // A chip or a cell under a global position (the month drag maps its target with it).
    GridHit hitTest(QPoint globalPos) const;

    std::shared_ptr<const GridHooks> hooks() const { return m_hooks; }
    std::shared_ptr<const GridTexts> texts() const { return m_texts; }
    // The chips of days that left the grid, kept drawn until the days come back.
    DrawnItemStash<MonthChip>& stash() { return m_stash; }
    // A click on a cell outside its rows.
    void cellTapped(FloatingDateTime day);
    void moreTapped(MonthDayCell* cell);
    // Gives the grid the keyboard focus on a chip of a cell (it selects the chip's occurrence).
    void focusChip(MonthDayCell* cell, int index);
    MonthDayCell* chipCell() const { return m_chipCell; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void refreshCells();
    // How many items of a day the tallest cell can show at the grid's height.
    int cellCapacity() const;
    // Orders the first items of each day again when the cells grew taller than they were ordered for.
    void ensureItemHeads();
    void clearChipFocus();
    bool handleChipKey(QKeyEvent* key);

    std::shared_ptr<const GridHooks> m_hooks;
    std::shared_ptr<const GridTexts> m_texts;
    MonthDragNotifier m_drag;
    int m_dragListener = 0;
    std::unique_ptr<MonthGridDragState> m_dragState;
    GridDragGesture* m_gesture = nullptr;
    QvGridNavigator* m_navigator = nullptr;
    Callbacks m_callbacks;
    SteadyClock m_clock;
    MonthGridData m_data;
    // The first items of each day, as many as a cell can show (the whole list is made when a
    // day's "+N" opens): a month of a crowded calendar holds tens of thousands of items.
    std::map<FloatingDateTime, DayItemsHead> m_items;
    int m_headLimit = 0;
    QStringList m_weekdays;
    QWidget* m_weeks;
    QList<MonthDayCell*> m_cells;
    DrawnItemStash<MonthChip> m_stash;
    QPointer<MonthDayCell> m_chipCell; // the cell whose chip has the keyboard focus
    std::optional<FloatingDateTime> m_lastClickDay;
    std::chrono::steady_clock::time_point m_lastClickAt{};
};

} // namespace orvanta
