/*
 * Draws one day of the time grid as a single widget: hour lines, timed blocks, and "+N" marks for
 * hours with blocks that do not fit. setData brings in the day's slots, layoutBlocks turns them
 * into rectangles through placeColumnBlocks, and paintEvent copies the blocks' cached images to
 * the screen. Blocks and marks share one item numbering, blocks first and marks after them, which
 * focus, accessibility and repainting use. Mouse, keyboard and accessible actions end in the
 * hooks, which may reload the grid while they run. Drags and the clock move two overlay child
 * widgets without a new layout.
 */
#include "calendar/views/time_grid_column.h"

#include "app/clock/clock_service.h"
#include "calendar/views/painted_item_accessible.h"
#include "design/interaction/qv_interaction.h"
#include "design/theme/ov_typography.h"
#include "l10n/app_localizations.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvanta {

using namespace gridmetrics;

// The fill goes down before the lines, so they stay visible on it; without a fill, whatever was
// painted before shows through. Pen and render hint are restored at the end for the caller's next
// drawing.
void HourGridPainter::paint(QPainter& painter, QSizeF size) const
{
    if (fill)
        painter.fillRect(QRectF(QPointF(0, 0), size), fill->toQColor());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(lineColour.toQColor(), 1.0);
    // A cosmetic pen would stay one device pixel wide at any scale. This one is one logical pixel
    // wide and grows with the device pixel ratio.
    pen.setCosmetic(false);
    painter.setPen(pen);
    // An aliased 1-px line at x = 0 fills the pixel column [0, 1); hour lines at h × 48 + 0.5
    // fill the pixel row that starts at h × 48.
    painter.drawLine(QLineF(0.5, 0, 0.5, size.height()));
    for (int h = 1; h <= 23; ++h) {
        const double y = h * hourHeight + 0.5;
        painter.drawLine(QLineF(0, y, size.width(), y));
    }
    painter.restore();
}

HourGridPainter hourGridPainterFor(const OvThemeTokens& tokens, bool isToday)
{
    HourGridPainter painter{gridDividerColor(tokens), std::nullopt};
    // The factor scales the token's own alpha: a token with alpha 1 gives 0.04, one with alpha 0.5
    // gives 0.02.
    if (isToday)
        painter.fill = withAlpha(tokens.dateSelectedBackground, 0.04 * tokens.dateSelectedBackground.a);
    return painter;
}

// Vertical positions come from minutes, horizontal ones from the slot's share of the width. At 48
// pixels an hour, 9:00 to 10:00 is minutes 540 to 600: natural height 48, top 9 × 48 + 1 = 433,
// height 46. The pixel taken off at each end keeps back-to-back blocks apart.
BlockPlacement placeTimedBlock(const TimedSlot& slot, double w, bool canMove)
{
    const int start = slot.item.startMinute;
    const int end = slot.item.endMinute;
    // An event shorter than shortestMinutes, even one of zero length, is drawn as if it lasted
    // that long, so it keeps a height that can be seen and clicked.
    const int duration = std::max(end, start + shortestMinutes) - start;
    const double natural = duration / 60.0 * hourHeight;
    const double n = slot.columnCount;
    BlockPlacement placement;
    placement.rect = QRectF(slot.column / n * (w - columnGutter) + 1, start / 60.0 * hourHeight + 1,
                            slot.columnSpan / n * (w - columnGutter) - 1, natural - 2);
    placement.compact = natural < compactHeight;
    const EventDaySpan span = slot.item.item.span;
    // The bottom edge is the event's real end when the event lies wholly in this day or ends in
    // it. A piece that runs on into the next day gets no strip.
    placement.resizeStrip = canMove && (span == EventDaySpan::whole || span == EventDaySpan::ends);
    return placement;
}

// Gives the part of the dragged range that falls on `day`. A range from 23:00 to 1:00 is minutes
// 1380 to 1500 on the first day, clamped to 1380 to 1440, and -60 to 60 on the second, clamped to
// 0 to 60. On other days both ends clamp to the same value and there is no preview.
std::optional<QRectF> columnPreviewRect(const GridDrag& drag, FloatingDateTime day, double w)
{
    if (drag.kind == GridDragKind::bandMove || drag.kind == GridDragKind::bandCreate)
        return std::nullopt;
    const FloatingDateTime midnight = dateOnly(day);
    const long long from = std::clamp<long long>(floatingMinutesBetween(midnight, drag.range.start), 0, 1440);
    const long long to = std::clamp<long long>(floatingMinutesBetween(midnight, drag.range.end), 0, 1440);
    if (from >= to)
        return std::nullopt;
    return QRectF(1, from / 60.0 * hourHeight + 1, w - 3,
                  std::max<long long>(to - from, shortestMinutes) / 60.0 * hourHeight - 2);
}

double nowLineTop(FloatingDateTime now)
{
    // The line is 2 pixels high, so starting one pixel early centres it on the minute: 9:30 is 570
    // minutes, y = 456, top 455.
    return floatingMinutesBetween(dateOnly(now), now) / 60.0 * hourHeight - 1;
}

int minuteAtY(double y)
{
    // A point belongs to the minute it lies in: y = 100 gives 100 / 48 × 60 = 125, which is 2:05.
    // Points above the column give 0 and points below it 1439, so the result stays within the day.
    return std::clamp(int(std::floor(y / hourHeight * 60)), 0, 1439);
}

QRect snappedRect(const QRectF& r)
{
    // The edges are rounded, not the size, so two rectangles that share an edge still meet. Left
    // 10.4 and right 30.8 become 10 and 31, width 21, where rounding the width of 20.4 would leave
    // a gap. A negative size becomes 0.
    const int left = int(std::round(r.left()));
    const int top = int(std::round(r.top()));
    return QRect(left, top, std::max(0, int(std::round(r.right())) - left), std::max(0, int(std::round(r.bottom())) - top));
}

// ---------------------------------------------------------------------------------------------

QRect TimeGridBlock::stripRect() const
{
    // QRect::bottom() is the last pixel row inside the rectangle, so 1 is added to get the edge
    // below it; the strip then ends flush with the block.
    return QRect(rect.left(), rect.bottom() + 1 - int(resizeStripHeight), rect.width(), int(resizeStripHeight));
}

// `blocks` and `hidden` run parallel to slotList, hidden slots included, so callers can use one
// index for all three. The marks come after the loop, once the hidden slots of each hour are
// counted.
ColumnPlacement placeColumnBlocks(const QList<TimedSlot>& slotList, double w, bool canMove)
{
    ColumnPlacement out;
    out.blocks.reserve(slotList.size());
    out.hidden.reserve(slotList.size());
    const double usable = w - columnGutter;
    // The marks take a strip on the right wide enough for their count; the blocks of a crowded
    // group share the rest in as many side-by-side columns as give each the minimum width.
    const double markWidth = std::min(kOverflowMarkWidth, std::max(0.0, usable));
    const double blockArea = std::max(0.0, usable - markWidth);
    // Each shown column needs the minimum width plus the pixel between blocks. In a very narrow
    // column this is 0, and then all slots of a crowded group are hidden before anything is
    // divided by it.
    const int shown = int(std::floor(blockArea / (kMinimumBlockWidth + 1))); // columns for blocks
    std::map<int, int> hiddenByHour;
    for (const TimedSlot& slot : slotList) {
        BlockPlacement placement = placeTimedBlock(slot, w, canMove);
        bool hidden = false;
        // Crowding is judged per slot from its group's column count, so a group of two keeps its
        // normal placement while a group of eight elsewhere in the same day is squeezed.
        if (usable / slot.columnCount - 1 < kMinimumBlockWidth) {
            if (slot.column >= shown) {
                hidden = true;
                ++hiddenByHour[slot.item.startMinute / 60];
                placement.rect = {};
                placement.resizeStrip = false;
            } else {
                // A wide slot is cut at the last shown column: with 2 columns shown, a slot in
                // column 1 that spans 3 gets min(3, 2 - 1) = 1.
                const int span = std::min(slot.columnSpan, shown - slot.column);
                // QRectF::setLeft moves the left edge and leaves the right one in place, which
                // changes the width; the width has to be set after it.
                placement.rect.setLeft(slot.column / double(shown) * blockArea + 1);
                placement.rect.setWidth(span / double(shown) * blockArea - 1);
            }
        }
        out.blocks << placement;
        out.hidden << hidden;
    }
    if (hiddenByHour.empty())
        return out;
    // The map is ordered by hour, so the marks come out from morning to evening, one for each hour
    // in which a hidden slot starts.
    for (const auto& [hour, count] : hiddenByHour) {
        TimeGridOverflow mark;
        mark.hour = hour;
        mark.hiddenCount = count;
        mark.rect = snappedRect(QRectF(blockArea + 1, hour * hourHeight + 1, markWidth - 1, compactHeight - 4));
        // The list takes in the hour's visible slots as well as its hidden ones, so it can be
        // longer than hiddenCount. The indexes point into slotList and so into the column's
        // blocks.
        for (int i = 0; i < slotList.size(); ++i)
            if (slotList[i].item.startMinute / 60 == hour)
                mark.items << i;
        out.overflows << mark;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

namespace {
// Counts redrawn block images across all columns of the process; paintEvent raises it when an
// image had to be drawn again.
long long g_blockRenders = 0;
} // namespace

// The hooks and texts are shared, while the drag and clock notifiers are plain pointers that may
// be null. A notifier that is given must outlive the column, because the destructors unregister
// from it. The preview and the now line are child widgets, which Qt deletes with the column.
TimeGridDayColumn::TimeGridDayColumn(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                                     GridDragNotifier* drag, ClockNotifier<FloatingDateTime>* now, QWidget* parent)
    : QWidget(parent), m_hooks(std::move(hooks)), m_texts(std::move(texts)), m_drag(drag),
      m_preview(new GridDragPreview(this)), m_nowLine(new NowLine(now, this))
{
    // The column paints its whole box, so Qt never paints what lies under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hover and cursor shape need move events while no button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus); // a tab stop only while it shows blocks
    installPaintedItemAccessibility();
    if (m_drag)
        m_dragListener = m_drag->listen([this] { onDragChanged(); });
    // The focus ring is drawn in keyboard navigation alone, so switching between mouse and
    // keyboard changes how the focused block looks although the focus stays put.
    connect(QvInputModality::instance(), &QvInputModality::keyboardNavigationActiveChanged, this, [this] {
        if (m_focus && hasFocus())
            updateBlock(*m_focus);
    });
}

// The drag callback captures `this`, so it is removed before the members go. The empty list drops
// the accessible children of all items.
TimeGridDayColumn::~TimeGridDayColumn()
{
    if (m_drag)
        m_drag->unlisten(m_dragListener);
    releaseItemAccessibles(this, {});
}

long long TimeGridDayColumn::totalBlockRenders()
{
    return g_blockRenders;
}

void TimeGridDayColumn::setHooks(std::shared_ptr<const GridHooks> hooks)
{
    // The hooks decide whether a block can be dragged, which cursor it shows and whether it has a
    // resize strip, so the blocks are laid out again.
    m_hooks = std::move(hooks);
    layoutBlocks();
}

void TimeGridDayColumn::setTexts(std::shared_ptr<const GridTexts> texts)
{
    m_texts = std::move(texts);
    // The cache key holds times but no language or format, so entries made with the old texts
    // would still be found. The blocks drop their own copies too, and painting makes new ones.
    m_timeTexts.clear();
    for (TimeGridBlock& block : m_blocks) {
        block.timeTextMade = false;
        block.content.timeText.reset();
        block.image.invalidate();
    }
    update();
}

int TimeGridDayColumn::indexOf(const OccurrenceKey& key) const
{
    for (size_t i = 0; i < m_blocks.size(); ++i)
        if (m_blocks[i].key == key)
            return int(i);
    return -1;
}

const TimeGridBlock* TimeGridDayColumn::blockFor(const OccurrenceKey& key) const
{
    const int i = indexOf(key);
    return i < 0 ? nullptr : &m_blocks[size_t(i)];
}

// Takes one of two paths. With the same day and equal slots the blocks stay and just their
// selection is brought up to date; otherwise the blocks are rebuilt, reusing old ones where the
// slot is equal, and focus and hover are carried over by key.
void TimeGridDayColumn::setData(TimeGridColumnData data)
{
    // Lists that share storage are equal without a look at their elements; the comparison slot by
    // slot runs when the pointers differ.
    const bool sameBlocks = data.day == m_data.day && data.timedSlots.size() == m_data.timedSlots.size()
        && (data.timedSlots.constData() == m_data.timedSlots.constData() || data.timedSlots == m_data.timedSlots);
    if (sameBlocks) {
        // Only the selection or today changed: nothing is placed again, only changed blocks repaint.
        const bool repaintAll = data.isToday != m_data.isToday;
        m_data = std::move(data);
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            TimeGridBlock& block = m_blocks[i];
            const bool selected = m_data.selection == block.key;
            if (block.content.selected != selected) {
                block.content.selected = selected;
                block.image.invalidate();
                updateBlock(int(i));
            }
        }
        m_nowLine->setDay(m_data.isToday ? std::optional(m_data.day) : std::nullopt);
        if (repaintAll)
            update();
        return;
    }
    // Indexes lose their meaning once the blocks change, so focus and hover are remembered as keys
    // first. The focus uses the item key because it may be on a mark; the hover is on a block.
    const std::optional<OccurrenceKey> focusKey = m_focus ? std::optional(itemKey(*m_focus)) : std::nullopt;
    const std::optional<OccurrenceKey> hoverKey = m_hover ? std::optional(m_blocks[size_t(*m_hover)].key) : std::nullopt;
    // Blocks that leave are stashed under the day they were shown on, which the next line
    // overwrites.
    const FloatingDateTime previousDay = m_data.day;
    m_data = std::move(data);
    // Blocks of occurrences still shown keep their drawn images and wrapped titles (found through
    // a sorted index of the old blocks; the blocks themselves move only when they stay).
    std::vector<std::pair<OccurrenceKey, size_t>> previous;
    previous.reserve(m_blocks.size());
    for (size_t i = 0; i < m_blocks.size(); ++i)
        previous.emplace_back(m_blocks[i].key, i);
    // Pairs sort by key and then by index, so the search below for (key, 0) lands on the lowest
    // old index with that key.
    std::sort(previous.begin(), previous.end());
    std::vector<TimeGridBlock> blocks;
    blocks.reserve(size_t(m_data.timedSlots.size()));
    std::vector<bool> taken(m_blocks.size(), false);
    for (const TimedSlot& slot : std::as_const(m_data.timedSlots)) {
        const EventOccurrence& occurrence = slot.item.item.occurrence;
        const OccurrenceKey key{occurrence.event().id, occurrence.start};
        // The same piece of the same event (the same object, or one loaded again that compares
        // equal): its drawn image and texts still hold.
        const auto same = [&](const TimeGridBlock& old) { return old.key == key && old.slot == slot; };
        TimeGridBlock block;
        bool found = false;
        const auto at = std::lower_bound(previous.begin(), previous.end(), std::pair(key, size_t(0)));
        // A block already taken has been moved from, so it must not be compared or moved a second
        // time.
        if (at != previous.end() && at->first == key && !taken[at->second] && same(m_blocks[at->second])) {
            block = std::move(m_blocks[at->second]);
            taken[at->second] = true; // a block is taken once
            found = true;
        }
        if (!found && m_stash)
            if (std::optional<TimeGridBlock> kept = m_stash->take(m_data.day, key, same))
                block = std::move(*kept);
        // These are set for a reused block as well, so it refers to the newly loaded event and
        // lets go of the old one.
        block.slot = slot;
        block.key = key;
        blocks.push_back(std::move(block));
    }
    // The blocks that left wait in the stash for the day to come back.
    if (m_stash)
        for (size_t i = 0; i < m_blocks.size(); ++i)
            if (!taken[i])
                m_stash->put(previousDay, std::move(m_blocks[i]));
    m_blocks = std::move(blocks);
    // A press that began before the reload is dropped; its index could now name another block, and
    // the release would open the wrong event.
    m_hover.reset();
    m_pressed.reset();
    m_pressedMark.reset();
    if (hoverKey && indexOf(*hoverKey) >= 0)
        m_hover = indexOf(*hoverKey);
    // Cleared before layoutBlocks, which would read the old index against the new blocks, and
    // found again after it, when the marks exist too. An item that is gone leaves the focus empty.
    m_focus.reset();
    setFocusPolicy(m_blocks.empty() ? Qt::NoFocus : Qt::TabFocus);
    layoutBlocks();
    if (focusKey && itemIndex(*focusKey) >= 0)
        m_focus = itemIndex(*focusKey);
    m_nowLine->setDay(m_data.isToday ? std::optional(m_data.day) : std::nullopt);
    // The part of a running drag that falls on this column depends on the day, which may have
    // changed.
    onDragChanged();
    update();
}

void TimeGridDayColumn::itemsChanged()
{
    // m_itemKeys holds the keys last announced, so a layout that leaves the items as they were
    // sends no event.
    announceItemsChanged(this, *this, m_itemKeys);
}

// Needs m_blocks and m_data.timedSlots to match one to one, as setData leaves them. It places the
// blocks, rebuilds the marks and the keyboard order, and invalidates an image here only if the
// block's content differs.
void TimeGridDayColumn::layoutBlocks()
{
    const double w = width();
    // paintEvent compares this width with the current one to notice a layout that is out of date.
    m_paintedWidth = width();
    const bool hasMove = m_hooks && bool(m_hooks->move);
    const ColumnPlacement placement = placeColumnBlocks(m_data.timedSlots, w, hasMove);
    // A focused mark stays focused when its hour still has one; else the focus goes to the first
    // block of that hour, shown now.
    const int focusedMark = m_focus ? markOfItem(*m_focus) : -1;
    // The hour is read from the old marks, which the next line replaces.
    const int focusedHour = focusedMark >= 0 ? m_overflows[focusedMark].hour : -1;
    m_overflows = placement.overflows;
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        TimeGridBlock& block = m_blocks[i];
        const EventOccurrence& occurrence = block.occurrence();
        const BlockPlacement& place = placement.blocks[qsizetype(i)];
        block.draggable = m_hooks && canDragOccurrence(*m_hooks, occurrence);
        block.hidden = placement.hidden[qsizetype(i)];
        block.rect = snappedRect(place.rect);
        block.resizeStrip = place.resizeStrip;
        EventBlockContent content;
        content.occurrence = occurrence;
        content.selected = m_data.selection == block.key;
        content.compact = place.compact;
        if (block.draggable)
            content.cursor = Qt::OpenHandCursor;
        // A time text made earlier is kept unless the block changed between compact and full,
        // since a compact block has none.
        if (block.timeTextMade && block.content.compact == content.compact)
            content.timeText = block.content.timeText;
        else
            block.timeTextMade = false;
        // Equal content keeps its image, so a layout after a resize or a hook change does not by
        // itself redraw the blocks.
        if (!(content == block.content)) {
            // Selection or cursor changes leave the wrapped title valid; another event object may
            // have another title.
            if (content.occurrence.eventPtr != block.content.occurrence.eventPtr)
                block.lines.reset();
            block.content = std::move(content);
            block.image.invalidate();
        } else {
            block.content.occurrence = content.occurrence; // an equal event loaded again draws the same
        }
    }
    // The keyboard's order: the shown blocks in slot order, each mark where the first block it
    // stands for would be.
    m_focusOrder.clear();
    // Each mark enters the order once, at the first hidden block of its hour. With A at 9:00
    // shown, B at 9:10 and C at 9:20 hidden, and D at 10:00 shown, the order is A, the 9 o'clock
    // mark, D.
    std::vector<bool> markPlaced(size_t(m_overflows.size()), false);
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        if (!m_blocks[i].hidden) {
            m_focusOrder.push_back(int(i));
            continue;
        }
        const int hour = m_blocks[i].slot.item.startMinute / 60;
        for (int j = 0; j < m_overflows.size(); ++j)
            if (m_overflows[j].hour == hour && !markPlaced[size_t(j)]) {
                markPlaced[size_t(j)] = true;
                m_focusOrder.push_back(markItem(j));
            }
    }
    // Mark indexes start after the blocks and shift with the list, so the mark is found again by
    // its hour. If the hour has neither a mark nor a shown block, nothing is focused.
    if (focusedHour >= 0) {
        m_focus.reset();
        for (int j = 0; j < m_overflows.size() && !m_focus; ++j)
            if (m_overflows[j].hour == focusedHour)
                m_focus = markItem(j);
        for (size_t i = 0; i < m_blocks.size() && !m_focus; ++i)
            if (!m_blocks[i].hidden && m_blocks[i].slot.item.startMinute / 60 == focusedHour)
                m_focus = int(i);
    }
    // Raised one after the other, so the now line ends up above the drag preview.
    m_preview->raise();
    m_nowLine->raise();
    // Comes last because the announcement reads the item keys, which need the new blocks and marks
    // in place.
    itemsChanged();
}

// Makes the text when a block is about to be painted, so blocks outside the repainted area cost
// nothing. The flag is set even when there is no text, which keeps that answer from being worked
// out again.
void TimeGridDayColumn::ensureTimeText(TimeGridBlock& block) const
{
    if (block.timeTextMade)
        return;
    block.timeTextMade = true;
    if (block.content.compact || !m_texts) {
        block.content.timeText.reset();
        return;
    }
    const DayItem& item = block.slot.item.item;
    // An all-day event skips the cache, because the cache key does not tell it from a timed event
    // with the same minutes.
    if (item.occurrence.event().allDay) {
        block.content.timeText = blockTimeText(m_texts->formats, item, true);
        return;
    }
    const auto minuteOfDay = [](FloatingDateTime t) {
        return quint32(std::chrono::floor<std::chrono::minutes>(t - std::chrono::floor<std::chrono::days>(t)).count());
    };
    // A minute of the day is at most 1439 and fits in 11 bits: the end takes bits 0 to 10, the
    // start bits 11 to 21, the span the bits above. 9:00 to 10:30 puts 540 × 2048 + 630 = 1106550
    // in the lower 22 bits. Dates are left out, so equal times on different days share one text.
    const quint32 key = quint32(item.span) << 22 | minuteOfDay(item.occurrence.start) << 11 | minuteOfDay(item.occurrence.end);
    auto found = m_timeTexts.constFind(key);
    if (found == m_timeTexts.constEnd()) {
        // Bounds the cache by emptying it whole, so it holds at most 4097 texts. The insert below
        // sets `found` again, as clearing makes the earlier iterator invalid.
        if (m_timeTexts.size() > 4096)
            m_timeTexts.clear();
        found = m_timeTexts.insert(key, blockTimeText(m_texts->formats, item, true));
    }
    block.content.timeText = *found;
}

// Runs when the drag changes, and also after a new day or size, because the preview rectangle
// depends on both. It updates the dimmed block and then shows, moves or hides the preview.
void TimeGridDayColumn::onDragChanged()
{
    const std::optional<GridDrag>& drag = m_drag ? m_drag->value() : std::optional<GridDrag>{};
    std::optional<OccurrenceKey> dragged;
    // A drag that creates an event has no source block to dim.
    if (drag && drag->occurrence && drag->kind != GridDragKind::create)
        dragged = OccurrenceKey{drag->occurrence->event().id, drag->occurrence->start};
    if (dragged != m_dimmed) {
        // Only the blocks whose dimming changes repaint.
        for (const std::optional<OccurrenceKey>& key : {m_dimmed, dragged})
            if (key)
                if (const int i = indexOf(*key); i >= 0)
                    updateBlock(i);
        m_dimmed = dragged;
    }
    const std::optional<QRectF> rect = drag ? columnPreviewRect(*drag, m_data.day, width()) : std::nullopt;
    if (!rect) {
        m_preview->hide();
        return;
    }
    // Left empty for a new event, and the preview then falls back to the focus colour.
    std::optional<OvColor> colour;
    if (drag->occurrence && drag->kind != GridDragKind::create)
        colour = eventAccentColor(drag->occurrence->event().color, *OvThemeTokens::of(this));
    m_preview->show(*rect, colour, m_texts ? timeRangeText(m_texts->formats, drag->range.start, drag->range.end)
                                           : QString());
}

int TimeGridDayColumn::blockAt(QPoint local) const
{
    // Topmost first: later blocks lie above earlier ones.
    for (int i = int(m_blocks.size()) - 1; i >= 0; --i) {
        const TimeGridBlock& block = m_blocks[size_t(i)];
        if (!block.hidden && block.rect.contains(local))
            return i;
    }
    return -1;
}

int TimeGridDayColumn::overflowAt(QPoint local) const
{
    for (int i = 0; i < m_overflows.size(); ++i)
        if (m_overflows[i].rect.contains(local))
            return i;
    return -1;
}

GridHit TimeGridDayColumn::hitTest(QPoint local) const
{
    GridHit hit;
    // A point outside the column gives the default hit, without a day or minute.
    if (!rect().contains(local))
        return hit;
    hit.day = m_data.day;
    hit.minute = minuteAtY(local.y());
    if (overflowAt(local) >= 0) {
        hit.kind = GridHitKind::none; // a mark is not empty time and starts no drag
        return hit;
    }
    if (const int i = blockAt(local); i >= 0) {
        const TimeGridBlock& block = m_blocks[size_t(i)];
        hit.occurrence = block.occurrence();
        // The strip is tested on the topmost block at the point, so the strip of a block covered
        // by another does not answer there.
        hit.kind = block.resizeStrip && block.stripRect().contains(local) ? GridHitKind::resizeStrip : GridHitKind::block;
        return hit;
    }
    hit.kind = GridHitKind::emptyTime;
    return hit;
}

QRect TimeGridDayColumn::itemRect(int index) const
{
    if (index >= 0 && size_t(index) < m_blocks.size())
        return m_blocks[size_t(index)].rect;
    const int mark = markOfItem(index);
    return mark >= 0 ? m_overflows[mark].rect : QRect();
}

QRect TimeGridDayColumn::globalRect(int index) const
{
    const QRect r = itemRect(index);
    // A hidden block has an empty rectangle at the origin; mapping it would report a position on
    // screen for something that is not there.
    return r.isNull() ? QRect() : QRect(mapToGlobal(r.topLeft()), r.size());
}

int TimeGridDayColumn::markOfItem(int index) const
{
    // Marks are numbered after the blocks: with 5 blocks and 2 marks, items 5 and 6 are marks 0
    // and 1, while 4 and 7 give -1.
    const int mark = index - int(m_blocks.size());
    return mark >= 0 && mark < m_overflows.size() ? mark : -1;
}

bool TimeGridDayColumn::isFocusableItem(int index) const
{
    if (index >= 0 && size_t(index) < m_blocks.size())
        return !m_blocks[size_t(index)].hidden;
    return markOfItem(index) >= 0;
}

std::optional<int> TimeGridDayColumn::focusedBlock() const
{
    // A focused mark counts as no focused block, so callers can use the result as an index into
    // the blocks.
    return m_focus && size_t(*m_focus) < m_blocks.size() ? m_focus : std::nullopt;
}

QString TimeGridDayColumn::overflowKey(FloatingDateTime day, int hour)
{
    return QStringLiteral("time-grid-more-") + floatingIsoText(addFloating(dateOnly(day), std::chrono::hours(hour)));
}

int TimeGridDayColumn::itemIndex(const OccurrenceKey& key) const
{
    // Marks carry a negative event id, so the sign tells which list to search.
    if (key.eventId >= 0)
        return indexOf(key);
    for (int j = 0; j < m_overflows.size(); ++j)
        if (key == itemKey(markItem(j)))
            return markItem(j);
    return -1;
}

// `index` must be an existing item. A mark's key is built from the day and its hour, so it stays
// the same when the blocks before it change in number.
OccurrenceKey TimeGridDayColumn::itemKey(int index) const
{
    if (const int mark = markOfItem(index); mark >= 0)
        return moreItemKey(addFloating(dateOnly(m_data.day), std::chrono::hours(m_overflows[mark].hour)));
    return m_blocks[size_t(index)].key;
}

QString TimeGridDayColumn::itemLabel(int index) const
{
    const int mark = markOfItem(index);
    if (mark < 0)
        return blockLabel(index);
    const int hidden = m_overflows[mark].hiddenCount;
    return m_texts && m_texts->texts ? m_texts->texts->moreEvents(hidden) : QStringLiteral("+%1").arg(hidden);
}

int TimeGridDayColumn::itemAt(QPoint local) const
{
    // Marks are tested before blocks, the same order that hitTest and the mouse press use.
    if (const int mark = overflowAt(local); mark >= 0)
        return markItem(mark);
    return blockAt(local);
}

QString TimeGridDayColumn::itemElementKey(int index) const
{
    const int mark = markOfItem(index);
    return mark >= 0 ? overflowKey(m_data.day, m_overflows[mark].hour) : QString();
}

QString TimeGridDayColumn::blockLabel(int index) const
{
    if (index < 0 || size_t(index) >= m_blocks.size() || !m_texts || !m_texts->texts)
        return {};
    return eventBlockLabel(*m_texts->texts, m_texts->formats, m_blocks[size_t(index)].occurrence());
}

bool TimeGridDayColumn::drawsFocus() const
{
    return hasFocus() && keyboardNavigationActive();
}

void TimeGridDayColumn::updateBlock(int index)
{
    // A hidden block and an index past the items have nothing on screen, so stale indexes can be
    // passed in without harm.
    if (isFocusableItem(index))
        update(itemRect(index));
}

void TimeGridDayColumn::paintEvent(QPaintEvent* event)
{
    // Painting can come before a resize has led to a layout; drawing with old rectangles would put
    // blocks at the wrong width.
    if (m_paintedWidth != width())
        layoutBlocks();
    QPainter p(this);
    p.setClipRegion(event->region());
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    // Being marked opaque, the widget gets no background from Qt, so each repainted area has to be
    // covered in full here.
    p.fillRect(event->rect(), tokens->background.toQColor());
    hourGridPainterFor(*tokens, m_data.isToday).paint(p, size());
    const QRect dirty = event->rect();
    const double dpr = devicePixelRatioF();
    const bool focusShown = drawsFocus();
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        TimeGridBlock& block = m_blocks[i];
        if (block.hidden || block.rect.isEmpty() || !dirty.intersects(block.rect))
            continue;
        ensureTimeText(block);
        const bool hovered = m_hover == int(i);
        const bool focused = focusShown && m_focus == int(i);
        // refresh tells whether the image had to be drawn again, and the counters rise just then;
        // otherwise the stored pixmap is copied as it is.
        if (block.image.refresh(block.rect.size(), dpr, block.content, hovered, focused, tokens, this, block.lines)) {
            ++g_blockRenders;
            ++block.renderCount;
        }
        // Dimming multiplies the block's own opacity: 0.5 becomes 0.175 while the block is
        // dragged. It is applied to the copy, so the cached image stays valid through the drag.
        p.setOpacity(block.content.opacity * (m_dimmed == block.key ? 0.35 : 1.0));
        p.drawPixmap(block.rect.topLeft(), block.image.pixmap);
    }
    // The last block's opacity would otherwise carry over to the marks.
    p.setOpacity(1.0);
    if (m_overflows.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    const OvTextStyle style = textStyle(this, 12, tokens->textPrimary, 600);
    p.setFont(style.font);
    for (int j = 0; j < m_overflows.size(); ++j) {
        const TimeGridOverflow& mark = m_overflows[j];
        if (!dirty.intersects(mark.rect))
            continue;
        p.setPen(Qt::NoPen);
        p.setBrush(tokens->controlBackground.toQColor());
        p.drawRoundedRect(QRectF(mark.rect), 4, 4);
        if (focusShown && m_focus == markItem(j)) {
            // The focus ring of the blocks, inside the mark.
            p.setPen(QPen(gridFocusColor(*tokens).toQColor(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(mark.rect).adjusted(1, 1, -1, -1), 3, 3);
        }
        p.setPen(tokens->textPrimary.toQColor());
        const QString text = m_texts && m_texts->texts ? m_texts->texts->overflowCount(mark.hiddenCount)
                                                       : QStringLiteral("+%1").arg(mark.hiddenCount);
        p.drawText(QRectF(mark.rect), Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(style.font).elidedText(text, Qt::ElideRight, mark.rect.width()));
    }
}

void TimeGridDayColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_nowLine->refresh();
    // Blocks depend on the width alone, as their height comes from the fixed hour height; a change
    // of height needs no layout.
    if (event->size().width() != event->oldSize().width())
        layoutBlocks();
    onDragChanged();
}

void TimeGridDayColumn::setHover(std::optional<int> index)
{
    if (index == m_hover)
        return;
    const std::optional<int> old = std::exchange(m_hover, index);
    // Both the block left and the block entered look different, so both repaint.
    if (old)
        updateBlock(*old);
    if (index)
        updateBlock(*index);
}

void TimeGridDayColumn::updateCursor(QPoint local)
{
    const int i = blockAt(local);
    if (i < 0) {
        if (overflowAt(local) >= 0)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        return;
    }
    const TimeGridBlock& block = m_blocks[size_t(i)];
    // The resize cursor needs a draggable event as well as a strip, since the strip is granted by
    // the move hook without regard to the event.
    if (block.draggable && block.resizeStrip && block.stripRect().contains(local))
        setCursor(Qt::SizeVerCursor);
    else
        setCursor(block.content.cursor.value_or(Qt::PointingHandCursor));
}

void TimeGridDayColumn::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint local = event->position().toPoint();
    const int i = blockAt(local);
    setHover(i >= 0 ? std::optional(i) : std::nullopt);
    updateCursor(local);
    // A press on a mark is not dropped here; the release checks whether the pointer is still on
    // that mark.
    if (m_pressed && i != *m_pressed)
        m_pressed.reset(); // dragging off the block cancels the click
    QWidget::mouseMoveEvent(event);
}

void TimeGridDayColumn::leaveEvent(QEvent* event)
{
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void TimeGridDayColumn::showBlockMenu(int index, QPoint globalPos)
{
    if (!m_hooks || !m_hooks->contextMenu)
        return;
    // The menu acts on the selection: the block is selected (and focused) before it opens.
    const EventOccurrence occurrence = m_blocks[size_t(index)].occurrence();
    const bool focusedBefore = m_focus == index; // focusing another block selects it
    focusBlock(index, Qt::PopupFocusReason);
    // setFocusIndex returns early when the focus does not move and so selects nothing; a block
    // that is focused but not selected is selected here instead.
    if (focusedBefore && m_data.selection != m_blocks[size_t(index)].key && m_hooks->select)
        m_hooks->select(occurrence);
    showGridContextMenu(this, m_hooks->contextMenu(occurrence), globalPos);
}

void TimeGridDayColumn::mousePressEvent(QMouseEvent* event)
{
    const QPoint local = event->position().toPoint();
    // The press of the secondary button (or its Control-click form); a primary press while the
    // secondary button is still held is a press like any other.
    const bool contextClick = isContextClick(*event, qvTargetPlatform())
        && (event->button() == Qt::RightButton || event->modifiers().testFlag(Qt::ControlModifier));
    if (contextClick) {
        event->accept();
        if (const int i = blockAt(local); i >= 0) {
            showBlockMenu(i, event->globalPosition().toPoint());
            return;
        }
        if (!m_hooks || !m_hooks->emptySlotMenu)
            return;
        // The slot starts at the full hour under the pointer: y = 200 gives 200 / 48 = 4.17, so
        // 4:00. The clamp keeps a press at the very bottom in hour 23.
        const int hour = std::clamp(int(std::floor(event->position().y() / hourHeight)), 0, 23);
        const FloatingDateTime moment = addFloating(dateOnly(m_data.day), std::chrono::hours(hour));
        showGridContextMenu(this, m_hooks->emptySlotMenu(moment), event->globalPosition().toPoint());
        return;
    }
    // Each new press forgets the last one, so at most one of the two is pending when the button
    // comes up.
    m_pressed.reset();
    m_pressedMark.reset();
    if (event->button() == Qt::LeftButton) {
        if (const int mark = overflowAt(local); mark >= 0) {
            m_pressedMark = mark;
            event->accept();
            return;
        }
        if (const int i = blockAt(local); i >= 0) {
            m_pressed = i;
            event->accept();
            return;
        }
    }
    // The base class ignores the press, which lets it travel on to the parent widget.
    QWidget::mousePressEvent(event);
}

void TimeGridDayColumn::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint local = event->position().toPoint();
    if (event->button() == Qt::LeftButton && (blockAt(local) >= 0 || overflowAt(local) >= 0)) {
        mousePressEvent(event); // the second press on a block is a press like any other
        return;
    }
    if (event->button() == Qt::LeftButton && m_hooks && m_hooks->create) {
        // The event is created on release; the place is kept from here, so a small movement before
        // the button comes up does not change the hour.
        m_doubleClickAt = local;
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

// Finishes what the press began, in order: a mark, a block, or a double click on empty time.
// Releasing elsewhere than on the pressed item does nothing, but still consumes the event.
void TimeGridDayColumn::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint local = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_pressedMark) {
        // The pending press is cleared before the menu opens, so events handled while it is open
        // find no press left over.
        const int mark = *std::exchange(m_pressedMark, std::nullopt);
        event->accept();
        if (overflowAt(local) == mark)
            openOverflow(mark, event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton && m_pressed) {
        const int i = *std::exchange(m_pressed, std::nullopt);
        event->accept();
        if (blockAt(local) == i) {
            // Focusing comes first and selects the block, so the selection is in place when the
            // open hook runs.
            focusBlock(i, Qt::MouseFocusReason);
            openBlock(i);
        }
        return;
    }
    if (m_doubleClickAt && event->button() == Qt::LeftButton) {
        const int minute = int(std::floor(m_doubleClickAt->y() / hourHeight * 60));
        m_doubleClickAt.reset();
        if (m_hooks && m_hooks->create)
            m_hooks->create(hourRangeAt(m_data.day, minute), false);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TimeGridDayColumn::openBlock(int index)
{
    if (index < 0 || size_t(index) >= m_blocks.size() || !m_hooks || !m_hooks->open)
        return;
    // The hook may reload the grid (and so this column's blocks): it gets its own copy.
    const EventOccurrence occurrence = m_blocks[size_t(index)].occurrence();
    // The function is copied too, because the hook may replace m_hooks while it is still running.
    const auto open = m_hooks->open;
    open(occurrence);
}

void TimeGridDayColumn::openOverflow(int index, std::optional<QPoint> globalPos)
{
    if (index < 0 || index >= m_overflows.size())
        return;
    // Opened from the keyboard or by an accessible action there is no pointer position, so the
    // menu starts in the pixel row just below the mark's left corner.
    const QPoint at = globalPos ? *globalPos : mapToGlobal(m_overflows[index].rect.bottomLeft() + QPoint(0, 1));
    std::vector<MenuEntry> entries;
    // The menu lists the whole hour, visible blocks included, in slot order.
    for (const int i : std::as_const(m_overflows[index].items)) {
        const EventOccurrence occurrence = m_blocks[size_t(i)].occurrence();
        MenuItemSpec entry;
        entry.label = blockLabel(i);
        if (entry.label.isEmpty())
            entry.label = occurrence.event().title;
        // The entry holds the hooks and the occurrence by value, so choosing it still works after
        // a reload has replaced the column's blocks.
        const std::shared_ptr<const GridHooks> hooks = m_hooks;
        entry.onSelected = [hooks, occurrence] {
            if (hooks && hooks->open)
                hooks->open(occurrence);
        };
        entries.emplace_back(std::move(entry));
    }
    showGridContextMenu(this, entries, at);
}

void TimeGridDayColumn::focusBlock(int index, Qt::FocusReason reason)
{
    if (index < 0 || index >= itemCount())
        return;
    // The index is set before the widget takes the focus: focusInEvent then finds it and keeps it,
    // unless the reason is Tab or Backtab, which pick an end of the column.
    setFocusIndex(index, true);
    if (!hasFocus())
        setFocus(reason);
}

void TimeGridDayColumn::setFocusIndex(std::optional<int> index, bool select)
{
    // With the focus unchanged there is no announcement and no selection; callers that need either
    // in that case do it themselves.
    if (index == m_focus)
        return;
    const std::optional<int> old = std::exchange(m_focus, index);
    if (old)
        updateBlock(*old);
    if (!index)
        return;
    updateBlock(*index);
    notifyItemFocus(this, *index);
    if (markOfItem(*index) >= 0)
        return; // a mark selects nothing
    // An already selected block is not selected again, which spares the hook a call with no
    // effect.
    if (select && m_hooks && m_hooks->select && m_data.selection != m_blocks[size_t(*index)].key) {
        const EventOccurrence occurrence = m_blocks[size_t(*index)].occurrence();
        m_hooks->select(occurrence);
    }
}

// Moves along m_focusOrder, not along the item numbers, since marks sit between blocks there. An
// empty result means that the end is reached, and Tab then leaves the column.
std::optional<int> TimeGridDayColumn::nextFocusable(std::optional<int> from, int step) const
{
    const int count = int(m_focusOrder.size());
    if (count == 0)
        return std::nullopt;
    if (!from)
        return m_focusOrder[step > 0 ? 0 : size_t(count - 1)];
    const auto at = std::find(m_focusOrder.begin(), m_focusOrder.end(), *from);
    if (at == m_focusOrder.end()) {
        // A hidden block: from its mark's place.
        if (*from < 0 || size_t(*from) >= m_blocks.size())
            return std::nullopt;
        // Each hour with a hidden block has a mark in the focus order, so the call below finds its
        // place at once and goes no deeper.
        const int hour = m_blocks[size_t(*from)].slot.item.startMinute / 60;
        for (int j = 0; j < m_overflows.size(); ++j)
            if (m_overflows[j].hour == hour)
                return nextFocusable(markItem(j), step);
        return std::nullopt;
    }
    // With 3 entries, a step of 1 from position 2 gives 3 and a step of -1 from position 0 gives
    // -1; both are outside, so there is no wrap-around.
    const long to = long(at - m_focusOrder.begin()) + step;
    return to >= 0 && to < count ? std::optional(m_focusOrder[size_t(to)]) : std::nullopt;
}

// Tab enters at the first item and Backtab at the last, whatever was focused before. For other
// reasons the earlier item comes first, then the selected block if it is shown, then the first
// item.
void TimeGridDayColumn::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    std::optional<int> index = m_focus;
    if (event->reason() == Qt::TabFocusReason)
        index = nextFocusable(std::nullopt, 1);
    else if (event->reason() == Qt::BacktabFocusReason)
        index = nextFocusable(std::nullopt, -1);
    else if (!index && m_data.selection)
        if (const int selected = indexOf(*m_data.selection); isFocusableItem(selected))
            index = selected;
    if (!index)
        index = nextFocusable(std::nullopt, 1);
    // Tab selects the block it lands on; the window coming back to the front only shows it.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // setFocusIndex would return early for an unchanged index, so the repaint, the announcement
    // and the selection by keyboard are done here.
    if (index == m_focus && m_focus) {
        updateBlock(*m_focus);
        notifyItemFocus(this, *m_focus);
        if (byKeyboard && focusedBlock() && m_hooks && m_hooks->select
            && m_data.selection != m_blocks[size_t(*m_focus)].key)
            m_hooks->select(m_blocks[size_t(*m_focus)].occurrence());
        return;
    }
    setFocusIndex(index, byKeyboard);
}

void TimeGridDayColumn::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // m_focus keeps its value, so the column can return to the same item; the repaint removes the
    // focus ring.
    if (m_focus)
        updateBlock(*m_focus);
}

bool TimeGridDayColumn::focusNextPrevChild(bool next)
{
    // Tab walks the blocks of the column before it leaves for the next tab stop.
    if (hasFocus())
        if (const std::optional<int> to = nextFocusable(m_focus, next ? 1 : -1)) {
            setFocusIndex(to, true);
            return true;
        }
    return QWidget::focusNextPrevChild(next);
}

void TimeGridDayColumn::keyPressEvent(QKeyEvent* event)
{
    // Keys of the number pad carry an extra modifier; without removing it, Enter and the arrows
    // there would not count as plain keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool menuKey = (key == Qt::Key_F10 && mods == Qt::ShiftModifier) || (key == Qt::Key_Menu && mods == Qt::NoModifier);
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && mods == Qt::NoModifier;
    // Marks are handled first, because the branches below use the focus as an index into the
    // blocks.
    if (m_focus && markOfItem(*m_focus) >= 0 && (enter || menuKey)) {
        // A mark's list is its menu as well.
        event->accept();
        if (!event->isAutoRepeat())
            openOverflow(markOfItem(*m_focus));
        return;
    }
    if (m_focus && enter) {
        event->accept();
        // A held key is consumed but opens the event once, not with each repeat.
        if (!event->isAutoRepeat())
            openBlock(*m_focus);
        return;
    }
    if (m_focus && menuKey) {
        event->accept();
        showBlockMenu(*m_focus, mapToGlobal(QRectF(m_blocks[size_t(*m_focus)].rect).center()).toPoint());
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier) {
        // Accepted even at the first and last item, so an arrow that cannot move the focus is not
        // passed on to the parent.
        event->accept();
        if (const std::optional<int> to = nextFocusable(m_focus, key == Qt::Key_Down ? 1 : -1))
            setFocusIndex(to, true);
        return;
    }
    QWidget::keyPressEvent(event);
}

// `index` must be an existing item. A mark offers focus and a popup but no selection; a hidden
// block stays listed with states that say it cannot be seen.
QAccessible::State TimeGridDayColumn::itemState(int index) const
{
    QAccessible::State s;
    if (markOfItem(index) >= 0) {
        s.focusable = true;
        s.focused = hasFocus() && m_focus == index;
        s.hasPopup = true;
        return s;
    }
    const TimeGridBlock& block = m_blocks[size_t(index)];
    s.focusable = !block.hidden;
    s.focused = hasFocus() && m_focus == index;
    s.selectable = true;
    s.selected = block.content.selected;
    s.hotTracked = m_hover == index;
    if (block.hidden) {
        s.invisible = true; // behind its hour's "+N" mark
        s.offscreen = true;
    }
    return s;
}

void TimeGridDayColumn::itemAction(int index, const QString& action)
{
    // A mark has a single thing to open, so pressing it and asking for its menu give the same
    // list.
    if (const int mark = markOfItem(index); mark >= 0) {
        if (action == QAccessibleActionInterface::setFocusAction())
            focusBlock(index);
        else if (action == QAccessibleActionInterface::pressAction() || action == QAccessibleActionInterface::showMenuAction())
            openOverflow(mark);
        return;
    }
    if (action == QAccessibleActionInterface::pressAction()) {
        focusBlock(index);
        openBlock(index);
    } else if (action == QAccessibleActionInterface::setFocusAction()) {
        focusBlock(index);
    } else if (action == QAccessibleActionInterface::showMenuAction()) {
        // There is no pointer position here, so the menu opens at the block's centre;
        // showBlockMenu focuses and selects the block itself.
        showBlockMenu(index, mapToGlobal(QRectF(m_blocks[size_t(index)].rect).center()).toPoint());
    }
}

bool TimeGridDayColumn::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = blockAt(help->pos());
        // The block's rectangle is passed along so that the tip goes away when the pointer leaves
        // the block, even though it is still over the same widget.
        if (i >= 0)
            QToolTip::showText(help->globalPos(), blockLabel(i), this, m_blocks[size_t(i)].rect);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride && m_focus) {
        // The focused block takes the keys it acts on before any window binding.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Accepting the override makes Qt deliver the key as an ordinary press to keyPressEvent
        // instead of triggering a shortcut bound to it.
        if (mods == Qt::NoModifier
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space
                || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------------------------

GridDragPreview::GridDragPreview(QWidget* parent) : QWidget(parent)
{
    // The preview lies under the pointer during a drag; mouse events pass through it to the
    // column.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("time-grid-preview"));
    setAccessibleName({});
    hide();
}

// Called for each change of the drag, so it does as little as it can: a changed rectangle sets the
// geometry, a change of colour or text alone asks for a repaint, and the widget is raised and
// shown just when it was hidden.
void GridDragPreview::show(QRectF rect, std::optional<OvColor> colour, QString text)
{
    const QRect geometry = snappedRect(rect);
    const bool changed = m_colour != colour || m_text != text;
    m_colour = colour;
    m_text = std::move(text);
    if (geometry != this->geometry())
        setGeometry(geometry);
    else if (changed)
        update();
    if (isHidden()) {
        raise();
        QWidget::show();
    }
}

void GridDragPreview::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const OvColor colour = m_colour.value_or(gridFocusColor(*tokens));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 2-pixel pen falls outside the path, so the box is inset by 1 to keep the outline
    // within the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(colour.toQColor(), 2));
    // The factor works on the colour's own alpha, so a translucent event colour gives a fainter
    // fill and the grid stays visible beneath.
    p.setBrush(withAlpha(colour, 0.18 * colour.a).toQColor());
    p.drawRoundedRect(box, 4, 4);
    if (!m_text.isEmpty()) {
        const OvTextStyle style = textStyle(this, 12, tokens->textPrimary, 600);
        p.setFont(style.font);
        p.setPen(tokens->textPrimary.toQColor());
        const QRectF textBox = QRectF(rect()).adjusted(4, 2, -4, 0);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QFontMetricsF(style.font).elidedText(m_text, Qt::ElideRight, textBox.width()));
    }
}

// ---------------------------------------------------------------------------------------------

NowLine::NowLine(ClockNotifier<FloatingDateTime>* now, QWidget* parent) : QWidget(parent), m_now(now)
{
    setObjectName(QStringLiteral("time-grid-now"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The callback captures `this` and is removed in the destructor. Without a clock the line
    // stays hidden.
    if (m_now)
        m_listener = m_now->addListener([this] { refresh(); });
    hide();
}

NowLine::~NowLine()
{
    if (m_now)
        m_now->removeListener(m_listener);
}

void NowLine::setDay(std::optional<FloatingDateTime> day)
{
    m_day = day;
    refresh();
}

// Runs on each clock change, on a new day and on a resize. The day is compared with the clock
// itself, so the line disappears at the first change after midnight, even before the column is
// told that its day has passed.
void NowLine::refresh()
{
    if (!m_now || !m_day || dateOnly(m_now->value()) != dateOnly(*m_day)) {
        hide();
        return;
    }
    const QWidget* column = parentWidget();
    // The width is read from the parent each time, as the line is placed by hand and follows no
    // layout; the height of 2 matches the offset in nowLineTop.
    setGeometry(0, int(std::round(nowLineTop(m_now->value()))), column ? column->width() : 0, 2);
    raise();
    show();
}

void NowLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), gridFocusColor(*OvThemeTokens::of(this)).toQColor());
}

} // namespace orvanta
