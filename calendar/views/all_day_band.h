#pragma once
// The all-day band between the day headers and the hour grid: one bar per all-day occurrence (and
// per timed one of 24 hours or more) across the days it covers, at most three lanes, a "+N" count
// under the last lane for the days whose bars do not fit, double click to create an all-day event,
// and the preview of all-day drags.
#include "calendar/views/event_block.h"
#include "calendar/views/painted_item_accessible.h"
#include "events/week_layout.h"

#include <QWidget>

namespace orvanta {

class GridDragPreview;

namespace bandmetrics {
inline constexpr double lanePitch = 22;
inline constexpr double barHeight = 20;
inline constexpr double minHeight = 36;
inline constexpr int maxLanes = 3;
} // namespace bandmetrics

// The lanes the band shows: the highest lane of any bar plus one, clamped to 1..3.
int lanesShownFor(const QList<WeekBar>& bars);

struct BandLayout {
    QList<int> hidden; // per visible day: bars in lanes that are not shown
    bool anyHidden = false;
    double height = bandmetrics::minHeight;
    bool operator==(const BandLayout&) const = default;
};
BandLayout bandLayoutFor(const QList<WeekBar>& bars, int dayCount, int lanesShown);
QRectF bandBarRect(const WeekBar& bar, double dayWidth);
// The preview of a band drag over the visible days, none for other drags or when it misses them.
std::optional<QRectF> bandPreviewRect(const GridDrag& drag, const QList<FloatingDateTime>& days, double dayWidth);
// The font-size factor that fits the widest word of a caption into `width` − 2 (0.75..1).
double fittedCaptionFactor(double widestWord, double width);
// The all-day caption laid out in `width`: the pixel size (from the font's, shrunk to at most
// 75 %) and one line when the whole caption fits so, else at most two (the second may need an
// ellipsis).
struct AllDayCaptionLayout {
    int pixelSize = 11;
    QStringList lines;
};
AllDayCaptionLayout layoutAllDayCaption(const QString& caption, QFont font, double width);

struct AllDayBandData {
    QList<FloatingDateTime> days;
    QList<WeekBar> bars;
    std::optional<OccurrenceKey> selection;
};

class AllDayBandArea;

class AllDayBandRow : public QWidget {
    Q_OBJECT
public:
    AllDayBandRow(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                  GridDragNotifier* drag, QWidget* parent = nullptr);
    ~AllDayBandRow() override;

    void setData(AllDayBandData data);
    void setHooks(std::shared_ptr<const GridHooks> hooks);
    void setTexts(std::shared_ptr<const GridTexts> texts);
    const BandLayout& layout() const { return m_layout; }
    int lanesShown() const { return m_lanesShown; }
    AllDayBandArea* area() const { return m_area; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class AllDayBandArea;
    std::shared_ptr<const GridHooks> m_hooks;
    std::shared_ptr<const GridTexts> m_texts;
    AllDayBandData m_data;
    BandLayout m_layout;
    int m_lanesShown = 1;
    AllDayBandArea* m_area;
};

// One bar of the band: where it is and what it shows, computed once per data change or width.
struct BandBar {
    WeekBar bar;
    OccurrenceKey key;
    QRect rect;
    bool draggable = false;
    EventBlockContent content;
    BlockTitleLines lines;
    BlockImage image;
};

// The "+N" count under the last lane of a day whose bars do not all fit.
struct BandCount {
    int day = 0; // the column
    FloatingDateTime date{};
    QRect rect;
    QString text;
    QString label; // what assistive technology reads
};

// The bars, the counts and the preview, right of the 56-px caption ("grade-faixa"), painted as
// one widget: hover, focus, selection, menus and drags work on the bars as items; the bars and
// then the counts are its items (numbered in that order), which Tab walks and which are the
// area's accessible children. A count opens the list of its day's bars.
class AllDayBandArea : public QWidget, public PaintedItemHost {
    Q_OBJECT
public:
    AllDayBandArea(AllDayBandRow* row, GridDragNotifier* drag);
    ~AllDayBandArea() override;

    // The bars with lane < lanesShown, in layout order.
    const std::vector<BandBar>& bars() const { return m_bars; }
    int indexOf(const OccurrenceKey& key) const;
    bool isDimmed(const OccurrenceKey& key) const { return m_dimmed && *m_dimmed == key; }
    const QList<BandCount>& counts() const { return m_counts; }
    GridDragPreview* preview() const { return m_preview; }
    double dayWidth() const;
    GridHit hitTest(QPoint local) const;
    int barAt(QPoint local) const;
    void rebuild();
    int countAt(QPoint local) const;
    // Gives the area the keyboard focus on an item; a bar is selected.
    void focusBar(int index, Qt::FocusReason reason = Qt::OtherFocusReason);
    void openBar(int index);
    // Opens the list of every bar over the count's day (each entry opens its event); by default
    // under the count.
    void openCount(int count, std::optional<QPoint> globalPos = std::nullopt);
    // The count an item stands for, -1 for a bar.
    int countOfItem(int index) const;
    int countItem(int count) const { return int(m_bars.size()) + count; }
    // Where an item lies among the lanes: a count lies in the lane under the last one shown.
    struct ItemSpan {
        int firstColumn = 0;
        int lastColumn = 0;
        int lane = 0;
        QRect rect;
    };
    ItemSpan itemSpan(int index) const;
    // The element key of the count of a day: "time-grid-more-" and the day's date.
    static QString countKey(FloatingDateTime day);

    int itemCount() const override { return int(m_bars.size()) + int(m_counts.size()); }
    int itemIndex(const OccurrenceKey& key) const override;
    OccurrenceKey itemKey(int index) const override;
    QString itemLabel(int index) const override;
    QRect itemGlobalRect(int index) const override;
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
    void place();
    void onDragChanged();
    void setHover(std::optional<int> index);
    void updateItem(int index);
    void setFocusIndex(std::optional<int> index, bool select);
    void showBarMenu(int index, QPoint globalPos);

    AllDayBandRow* m_row;
    GridDragNotifier* m_drag;
    int m_dragListener = 0;
    std::vector<BandBar> m_bars;
    QList<BandCount> m_counts;
    std::optional<OccurrenceKey> m_dimmed;
    std::optional<int> m_hover;
    std::optional<int> m_focus;
    std::optional<int> m_pressed;
    std::optional<int> m_pressedCount;
    std::vector<OccurrenceKey> m_itemKeys; // the items assistive technology was last told of
    GridDragPreview* m_preview;
    std::optional<QPoint> m_doubleClickAt;
};

} // namespace orvanta
