/*
 * Draws a month as a grid of seven-column day cells, each with a few event chips and a "+N" row
 * for the rest, plus a list widget for a day's full items. MonthGridView::setData cuts each day's
 * items to a head, sizes the cells and then hands each one its data; the cell turns that into
 * chips with cached images. Chips that lose their place go to a stash in the grid, from which
 * another cell can take them. Mouse, keyboard and accessibility input is resolved to a chip index
 * in a cell and ends in a hook or grid callback. Chip indices hold only until the next rebuild.
 */
#include "calendar/views/month_grid_view.h"

#include "calendar/views/grid_drag_gesture.h"
#include "calendar/views/grid_drags.h"
#include "calendar/views/time_grid_column.h"
#include "design/interaction/qv_grid_navigator.h"
#include "design/interaction/qv_interaction.h"
#include "design/theme/ov_typography.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// Cell layout in pixels: the day number takes 2 to 24, then rows follow every 20. A chip fills 18
// of its row, which leaves a 2-px gap below it.
constexpr double kCellMargin = 2;
constexpr double kHeaderHeight = 22;
constexpr double kRowHeight = 20;
constexpr double kChipHeight = 18;

QString isoDate(FloatingDateTime day)
{
    // The time is dropped first and the first ten characters kept, the length of a yyyy-MM-dd
    // date. The result goes into object names and stands in for a formatted date when there are no
    // texts.
    return floatingIsoText(dateOnly(day)).left(10);
}

} // namespace

// Splits a day's items into chips and a hidden count. A cell 120 high has capacity 4, as (120 -
// 26) / 20 is 4.7: four items all show, while six give 3 chips and "+3".
MonthCellFit monthCellFit(double cellHeight, int itemCount)
{
    MonthCellFit fit;
    // The 26 equals the day number's 22 px with a 2-px margin above and below. A cell lower than
    // that gives a negative quotient, which is raised to zero.
    fit.capacity = std::max(0, int(std::floor((cellHeight - 26) / 20)));
    if (itemCount <= fit.capacity) {
        fit.shown = itemCount;
        return fit;
    }
    // The "+N" row needs a row of its own, so one chip gives way to it. With capacity 1 and two
    // items no chip shows and both are counted as hidden.
    fit.shown = std::max(0, fit.capacity - 1);
    fit.hidden = itemCount - fit.shown;
    return fit;
}

// The text before a chip's title, chosen by which part of the event falls on this day. An all-day
// event and a day in the middle of a longer event have no time to show.
std::optional<QString> monthChipTimeText(const EventTextFormats& formats, const DayItem& item)
{
    if (item.occurrence.event().allDay)
        return std::nullopt;
    switch (item.span) {
    case EventDaySpan::whole:
    case EventDaySpan::starts: return noBreakClockTime(formats, item.occurrence.start);
    case EventDaySpan::ends: return blockTimeText(formats, item, true);
    case EventDaySpan::continues: return std::nullopt;
    }
    return std::nullopt;
}

QString monthDayKey(FloatingDateTime day)
{
    return QStringLiteral("month-day-") + isoDate(day);
}

QStringList monthWeekdayNames(const QString& localeName, OvWeekFirstDay weekStart)
{
    const DateFormat format = DateFormat::fromSkeleton(QStringLiteral("E"), localeName);
    QStringList names;
    // 2024-01-01 is a Monday.
    const int first = weekStart == OvWeekFirstDay::monday ? 0 : 6;
    // The offset wraps within the first seven days of January 2024. For a Sunday start, first is
    // 6: i = 0 gives the 7th, a Sunday, and i = 1 gives (6 + 1) % 7 = 0, the 1st, a Monday.
    for (int i = 0; i < 7; ++i)
        names << format.format(floatingDateTime(2024, 1, 1 + (first + i) % 7));
    return names;
}

// ---------------------------------------------------------------------------------------------

MonthDayCell::MonthDayCell(MonthGridView* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    // Without tracking, Qt sends move events only while a button is down, and the hover state and
    // cursor would not follow the pointer.
    setMouseTracking(true);
    installPaintedItemAccessibility();
}

MonthDayCell::~MonthDayCell()
{
    // Done in the destructor body, while the widget and its chips still exist.
    releaseItemAccessibles(this, {});
}

// Compares the new data with the old and does the least work that covers the difference: a rebuild
// of the chips, a redraw of single chips, or a repaint of the cell. All comparisons have to be
// made before m_data is overwritten.
void MonthDayCell::setData(Data data)
{
    // Another day is rebuilt anyway: its items are compared only when the day stays.
    const bool itemsChanged = data.day != m_data.day || data.inMonth != m_data.inMonth ||
        data.itemCount != m_data.itemCount || !(data.items == m_data.items);
    const bool looks = data.isToday != m_data.isToday || data.focused != m_data.focused ||
        data.isAnchor != m_data.isAnchor || data.day != m_data.day || data.inMonth != m_data.inMonth;
    const bool selection = data.selection != m_data.selection;
    // The empty-name test makes the first call name the cell even if its data equals the default
    // values.
    const bool named = data.day != m_data.day || data.isToday != m_data.isToday || accessibleName().isEmpty();
    // Kept because rebuild runs after m_data has changed, yet has to stash the leftover chips
    // under the day they belonged to.
    const FloatingDateTime previousDay = m_data.day;
    m_data = std::move(data);
    if (named) {
        // The object name follows the day, so it moves from cell to cell when the grid shows other
        // weeks.
        setObjectName(monthDayKey(m_data.day));
        const QString full = m_grid->texts()
            ? DateFormat::fromSkeleton(QStringLiteral("MMMMEEEEd"), m_grid->texts()->formats.localeName).format(dateOnly(m_data.day))
            : isoDate(m_data.day);
        setAccessibleName(m_data.isToday && m_grid->texts() && m_grid->texts()->texts ? m_grid->texts()->texts->dateIsToday(full)
                                                                                    : full);
    }
    // A rebuild sets each chip's selected state itself, so the selection needs its own pass only
    // when the items stay.
    if (itemsChanged) {
        rebuild(previousDay);
    } else if (selection) {
        // Only the chips whose selection changed are drawn again.
        for (MonthChip& chip : m_chips) {
            const bool selected = m_data.selection == chip.key;
            if (chip.content.selected != selected) {
                // The flag is part of the drawn content, so changing it calls for discarding the
                // image as well as updating the rectangle; an update alone would leave the drawing
                // to the cached pixmap.
                chip.content.selected = selected;
                chip.image.invalidate();
                update(chip.rect);
            }
        }
    }
    if (looks)
        update();
}

namespace {
// Counts chip drawings over all cells of the process. paintEvent adds one only when a chip's image
// was really drawn again, so a cached paint leaves it alone.
long long g_chipRenders = 0;
} // namespace

long long MonthDayCell::totalChipRenders()
{
    return g_chipRenders;
}

// Gives the chips away under the day still held in m_data, so it has to run before setData brings
// the new day. Hover, press and focus are indices into the emptied list and go with it.
void MonthDayCell::stashChips()
{
    for (MonthChip& chip : m_chips)
        m_grid->stash().put(m_data.day, std::move(chip));
    m_chips.clear();
    m_hover.reset();
    m_pressed.reset();
    m_focusedChip.reset();
}

// Makes the chips for the current size and items, reusing drawn ones where it can. Each chip comes
// from this cell's old chips, from the grid's stash or is new; its content is then compared to
// decide whether the image still holds.
void MonthDayCell::rebuild(FloatingDateTime previousDay)
{
    const QList<DayItem>& items = m_data.items.items();
    // The count covers the whole day, while the list may hold only its head. It is raised to the
    // list's size in case the count given is lower.
    const int itemCount = std::max(m_data.itemCount, int(items.size()));
    m_fit = monthCellFit(height(), itemCount);
    // The grid hands over at least as many items as fit; never more chips than it handed.
    if (m_fit.shown > int(items.size())) {
        // Items that would fit but were not handed over are counted as hidden, so shown plus
        // hidden still equals itemCount.
        m_fit.shown = int(items.size());
        m_fit.hidden = itemCount - m_fit.shown;
    }
    // Old chips are looked up by occurrence, not by position, so an item that moves up a row keeps
    // its image. If two chips share a key, the map keeps the first.
    std::map<OccurrenceKey, MonthChip> previous;
    for (MonthChip& chip : m_chips)
        previous.emplace(chip.key, std::move(chip));
    const std::optional<OccurrenceKey> focusKey =
        m_focusedChip && size_t(*m_focusedChip) < previous.size() ? std::optional<OccurrenceKey>() : std::nullopt;
    std::vector<MonthChip> chips;
    chips.reserve(size_t(m_fit.shown));
    const std::shared_ptr<const GridHooks> hooks = m_grid->hooks();
    const std::shared_ptr<const GridTexts> texts = m_grid->texts();
    // Takes off both margins and the 1-px divider at the right edge: a cell 100 wide gets chips 95
    // wide, from x = 2 up to 97.
    const int chipWidth = std::max(0, width() - int(2 * kCellMargin) - 1);
    for (int i = 0; i < m_fit.shown; ++i) {
        const DayItem& item = items[i];
        // The start is part of the key because occurrences of one repeating event share its id.
        const OccurrenceKey key{item.occurrence.event().id, item.occurrence.start};
        MonthChip chip;
        if (auto found = previous.find(key); found != previous.end()) {
            // An own chip is taken even if its item has changed, since the content comparison
            // below catches that. A stashed chip is taken only if its item is equal. Erasing the
            // entry leaves in the map just the chips that are no longer shown.
            chip = std::move(found->second);
            previous.erase(found);
        } else if (std::optional<MonthChip> kept = m_grid->stash().take(
                       m_data.day, key, [&](const MonthChip& old) { return old.item == item; })) {
            chip = std::move(*kept);
        }
        EventBlockContent content;
        content.occurrence = item.occurrence;
        content.selected = m_data.selection == key;
        if (texts)
            content.timeText = monthChipTimeText(texts->formats, item);
        content.compact = true;
        content.opacity = m_data.inMonth ? 1.0 : 0.6;
        // Asked again at each rebuild, as the answer depends on the current hooks. The open-hand
        // cursor set from it is part of the content; mouseMoveEvent uses a pointing hand where
        // none is set.
        chip.draggable = hooks && canDragOccurrence(*hooks, item.occurrence);
        if (chip.draggable)
            content.cursor = Qt::OpenHandCursor;
        // The fading of days outside the month applies as the image is laid down: a day that
        // moves in or out of the month keeps its drawn chips.
        chip.content.opacity = content.opacity;
        // Covers what is drawn, such as selection and time text. For a new chip this compares
        // against default content.
        if (!(content == chip.content)) {
            // A change of selection or time keeps the same event, and with it chip.lines; only
            // another event object clears them.
            if (content.occurrence.eventPtr != chip.content.occurrence.eventPtr)
                chip.lines.reset();
            chip.content = std::move(content);
            chip.image.invalidate();
        } else {
            chip.content.occurrence = content.occurrence; // an equal event loaded again draws the same
        }
        chip.item = item;
        chip.key = key;
        // Row i starts at 24 + 20 * i, so the chip with index 3 covers y = 84 up to 102.
        chip.rect = QRect(int(kCellMargin), int(kCellMargin + kHeaderHeight + i * kRowHeight), chipWidth, int(kChipHeight));
        chips.push_back(std::move(chip));
    }
    Q_UNUSED(focusKey);
    // What is left is no longer shown here. It is stored under the day it was drawn for, as m_data
    // already holds the new one; when the cell only shrank, both are the same day and growing
    // again can take the chips back.
    for (auto& [key, chip] : previous)
        m_grid->stash().put(previousDay, std::move(chip));
    m_chips = std::move(chips);
    // The row follows the last chip: with three shown it starts at y = 84. An empty rectangle
    // stands for "no such row", and the item methods and hit tests rely on that.
    m_moreRect = m_fit.hidden > 0 ? QRect(int(kCellMargin), int(kCellMargin + kHeaderHeight + m_fit.shown * kRowHeight),
                                          chipWidth, int(kRowHeight))
                                  : QRect();
    // Both are positions in the list just replaced, where the same index may now be another event.
    m_hover.reset();
    m_pressed.reset();
    if (m_focusedChip && size_t(*m_focusedChip) >= m_chips.size())
        m_focusedChip.reset();
    // Comes after m_chips and m_moreRect are set, because the item methods answer from them.
    announceItemsChanged(this, *this, m_itemKeys);
    update();
}

QString MonthDayCell::moreText() const
{
    const std::shared_ptr<const GridTexts> texts = m_grid->texts();
    return texts && texts->texts ? texts->texts->overflowCount(m_fit.hidden) : QStringLiteral("+%1").arg(m_fit.hidden);
}

// Run for each cell whenever the drag changes. The day the item came from is no target, since a
// drop there moves nothing. The early return limits repaints to cells whose state flips: going
// from the 7th to the 8th touches those two.
void MonthDayCell::refreshDropTarget()
{
    const std::optional<MonthDrag>& drag = m_grid->drag().value();
    const bool target = drag && dateOnly(drag->targetDay) == dateOnly(m_data.day) &&
        dateOnly(drag->sourceDay) != dateOnly(m_data.day);
    if (target == m_dropTarget)
        return;
    m_dropTarget = target;
    update();
}

// Returns -1 for the day number, the margins, the gaps between chips and the "+N" row.
int MonthDayCell::chipAt(QPoint local) const
{
    for (int i = 0; i < int(m_chips.size()); ++i)
        if (m_chips[size_t(i)].rect.contains(local))
            return i;
    return -1;
}

// Moves the focus mark within this cell; an index outside the chips counts as none. Use
// MonthGridView::focusChip to move it between cells, as that also clears the cell that had it.
void MonthDayCell::setFocusedChip(std::optional<int> index)
{
    if (index && (*index < 0 || size_t(*index) >= m_chips.size()))
        index.reset();
    if (index == m_focusedChip)
        return;
    // The stored index is still in range here: rebuild drops it when the list gets too short, and
    // stashChips clears it.
    if (m_focusedChip)
        update(m_chips[size_t(*m_focusedChip)].rect);
    m_focusedChip = index;
    if (index) {
        update(m_chips[size_t(*index)].rect);
        notifyItemFocus(m_grid, *index);
    }
}

void MonthDayCell::openChip(int index)
{
    const std::shared_ptr<const GridHooks> hooks = m_grid->hooks();
    if (index < 0 || size_t(index) >= m_chips.size() || !hooks || !hooks->open)
        return;
    // Occurrence and callback are copied because opening an event can lead to new data for the
    // grid, which replaces the chips and with them the source of a reference.
    const EventOccurrence occurrence = m_chips[size_t(index)].item.occurrence;
    const auto open = hooks->open;
    open(occurrence);
}

void MonthDayCell::showChipMenu(int index, QPoint globalPos)
{
    const std::shared_ptr<const GridHooks> hooks = m_grid->hooks();
    if (index < 0 || size_t(index) >= m_chips.size() || !hooks || !hooks->contextMenu)
        return;
    // The menu acts on the selection: the chip is selected before it opens.
    const EventOccurrence occurrence = m_chips[size_t(index)].item.occurrence;
    // Selecting may rebuild the chips, so neither the index nor the chip is used after this call;
    // the menu works from the copied occurrence. A chip already selected is not reported again.
    if (m_data.selection != m_chips[size_t(index)].key && hooks->select)
        hooks->select(occurrence);
    showGridContextMenu(this, hooks->contextMenu(occurrence), globalPos);
}

// Items are numbered chips first, then the "+N" row as the last one if it exists. The other item
// methods and itemAt keep to this numbering: with three chips, index 3 is the row.
int MonthDayCell::itemCount() const
{
    return int(m_chips.size()) + (m_moreRect.isEmpty() ? 0 : 1);
}

// The "+N" row matches only while it is shown; otherwise its key gives -1 like an unknown one.
int MonthDayCell::itemIndex(const OccurrenceKey& key) const
{
    for (size_t i = 0; i < m_chips.size(); ++i)
        if (m_chips[i].key == key)
            return int(i);
    return !m_moreRect.isEmpty() && key == itemKey(int(m_chips.size())) ? int(m_chips.size()) : -1;
}

OccurrenceKey MonthDayCell::itemKey(int index) const
{
    // A negative index turns into a huge size_t and so takes the path of the "+N" row too. The
    // same holds for the other item methods that compare this way.
    if (size_t(index) < m_chips.size())
        return m_chips[size_t(index)].key;
    return moreItemKey(dateOnly(m_data.day)); // the "+N" row of the day
}

QString MonthDayCell::itemLabel(int index) const
{
    const std::shared_ptr<const GridTexts> texts = m_grid->texts();
    // Without texts a chip has no label, while the "+N" row falls back to the text it paints.
    if (!texts || !texts->texts)
        return size_t(index) < m_chips.size() ? QString() : moreText();
    if (size_t(index) < m_chips.size())
        return eventBlockLabel(*texts->texts, texts->formats, m_chips[size_t(index)].item.occurrence);
    return texts->texts->moreEvents(m_fit.hidden);
}

QRect MonthDayCell::itemRect(int index) const
{
    return size_t(index) < m_chips.size() ? m_chips[size_t(index)].rect : m_moreRect;
}

QRect MonthDayCell::itemGlobalRect(int index) const
{
    const QRect r = itemRect(index);
    return QRect(mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State MonthDayCell::itemState(int index) const
{
    QAccessible::State s;
    s.focusable = true;
    // Keyboard focus sits on the grid widget, and the cell only marks which chip it means. So both
    // have to hold before the item counts as focused.
    s.focused = m_grid->hasFocus() && m_focusedChip == index;
    if (size_t(index) < m_chips.size()) {
        s.selectable = true;
        s.selected = m_chips[size_t(index)].content.selected;
        s.hotTracked = m_hover == index;
    } else {
        s.hotTracked = m_moreHovered;
    }
    return s;
}

QString MonthDayCell::itemElementKey(int index) const
{
    return size_t(index) >= m_chips.size() && !m_moreRect.isEmpty() ? QStringLiteral("month-more-") + isoDate(m_data.day)
                                                                     : QString();
}

int MonthDayCell::itemAt(QPoint local) const
{
    if (const int chip = chipAt(local); chip >= 0)
        return chip;
    return m_moreRect.contains(local) ? int(m_chips.size()) : -1;
}

void MonthDayCell::itemAction(int index, const QString& action)
{
    // The "+N" row answers only to a press; focus and menu actions on it do nothing.
    if (size_t(index) >= m_chips.size()) {
        if (action == QAccessibleActionInterface::pressAction())
            m_grid->moreTapped(this);
        return;
    }
    if (action == QAccessibleActionInterface::pressAction())
        openChip(index);
    else if (action == QAccessibleActionInterface::setFocusAction())
        m_grid->focusChip(this, index);
    else if (action == QAccessibleActionInterface::showMenuAction())
        showChipMenu(index, itemGlobalRect(index).center());
}

// Both the number of chips that fit and their rectangles depend on the size. The day stays, so it
// is passed as its own previous day.
void MonthDayCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild(m_data.day);
}

void MonthDayCell::setHover(std::optional<int> chip, bool more)
{
    // Only the old and the new chip are repainted. The old index is valid because m_hover is
    // cleared whenever m_chips is replaced.
    if (chip != m_hover) {
        for (const std::optional<int>& i : {m_hover, chip})
            if (i)
                update(m_chips[size_t(*i)].rect);
        m_hover = chip;
    }
    if (more != m_moreHovered) {
        m_moreHovered = more;
        update(m_moreRect);
    }
}

void MonthDayCell::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint local = event->position().toPoint();
    const int chip = chipAt(local);
    const bool more = m_moreRect.contains(local);
    setHover(chip >= 0 ? std::optional(chip) : std::nullopt, more);
    if (chip >= 0)
        setCursor(m_chips[size_t(chip)].content.cursor.value_or(Qt::PointingHandCursor));
    else if (more)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Leaving the pressed chip withdraws the click for good: coming back before the release does
    // not restore it. The "+N" row below works the same way.
    if (m_pressed && chip != *m_pressed)
        m_pressed.reset();
    if (m_morePressed && !more) {
        m_morePressed = false;
        update(m_moreRect);
    }
    QWidget::mouseMoveEvent(event);
}

void MonthDayCell::leaveEvent(QEvent* event)
{
    setHover(std::nullopt, false);
    QWidget::leaveEvent(event);
}

void MonthDayCell::mousePressEvent(QMouseEvent* event)
{
    const QPoint local = event->position().toPoint();
    const int chip = chipAt(local);
    // Besides the platform's own rule, the press must come from the right button or have Control
    // held.
    const bool contextClick = isContextClick(*event, qvTargetPlatform())
        && (event->button() == Qt::RightButton || event->modifiers().testFlag(Qt::ControlModifier));
    // Handled before the press state is touched. A context click beside the chips falls through to
    // the code below.
    if (contextClick && chip >= 0) {
        event->accept();
        showChipMenu(chip, event->globalPosition().toPoint());
        return;
    }
    m_pressed.reset();
    m_morePressed = false;
    if (event->button() == Qt::LeftButton) {
        event->accept();
        // A chip opens on release, not here, since the same press may become a drag. An empty part
        // of the cell reacts at once.
        if (chip >= 0) {
            m_pressed = chip;
            return;
        }
        if (m_moreRect.contains(local)) {
            m_morePressed = true;
            update(m_moreRect);
            return;
        }
        m_grid->cellTapped(m_data.day);
        return;
    }
    QWidget::mousePressEvent(event);
}

// Qt sends this event in place of the second press. Without forwarding it,
// MonthGridView::cellTapped would miss the second tap and could not open the day.
void MonthDayCell::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

void MonthDayCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const QPoint local = event->position().toPoint();
    if (m_morePressed) {
        m_morePressed = false;
        update(m_moreRect);
        // The position is checked again, as a release can arrive without a move event before it.
        if (m_moreRect.contains(local))
            m_grid->moreTapped(this);
        return;
    }
    if (m_pressed) {
        // The press is cleared before any callback runs, so a rebuild or a nested event loop
        // started there finds no press left over.
        const int chip = *std::exchange(m_pressed, std::nullopt);
        if (chipAt(local) == chip) {
            // Focusing comes first and may select the event through the hooks, which can change
            // the chips. openChip therefore checks the index again.
            m_grid->focusChip(this, chip);
            openChip(chip);
        }
    }
}

bool MonthDayCell::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int chip = chipAt(help->pos());
        // The chip's rectangle limits the tip: Qt hides it once the pointer leaves that area, so
        // the next chip gets its own text.
        if (chip >= 0)
            QToolTip::showText(help->globalPos(), itemLabel(chip), this, m_chips[size_t(chip)].rect);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// Paints from back to front: anchor tint, dividers, day number, drop or focus ring, chips and the
// "+N" row. Chips are pixmaps refreshed only when they lie in the dirty area, so a hover change
// redraws little.
void MonthDayCell::paintEvent(QPaintEvent* event)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_data.isAnchor) {
        const OvColor overlay = tokens->isDark() ? withAlpha(tokens->textPrimary, 0.16) : withAlpha(focusRingColor(*tokens), 0.12);
        // The anchor gets half the strength of the drop target's tint, 0.08 instead of 0.16 in a
        // dark theme and 0.06 instead of 0.12 in a light one.
        p.fillRect(box, withAlpha(overlay, overlay.a * 0.5).toQColor());
    }
    // Right and bottom borders only: the grid draws each line once.
    const QColor divider = gridDividerColor(*tokens).toQColor();
    p.fillRect(QRectF(box.width() - 1, 0, 1, box.height()), divider);
    p.fillRect(QRectF(0, box.height() - 1, box.width(), 1), divider);

    // The day number in a 22-px box; today on a disc.
    const QString number = QString::number(fieldsOf(m_data.day).day);
    const OvColor numberColour = m_data.isToday ? tokens->dateSelectedText
        : m_data.inMonth                        ? tokens->textPrimary
                                                : tokens->textSecondary;
    const OvTextStyle style = textStyle(this, 12, numberColour, m_data.isToday ? 700 : 500);
    const QFontMetricsF metrics(style.font);
    // The box widens if a large font makes the number plus 8 px exceed 22. The disc's radius of 11
    // is half the height, so a wider box becomes a pill.
    const double boxWidth = std::max(kHeaderHeight, metrics.horizontalAdvance(number) + 8);
    const QRectF numberBox(kCellMargin, kCellMargin, boxWidth, kHeaderHeight);
    if (m_data.isToday) {
        p.setPen(Qt::NoPen);
        p.setBrush(tokens->dateSelectedBackground.toQColor());
        p.drawRoundedRect(numberBox, 11, 11);
    }
    p.setFont(style.font);
    p.setPen(numberColour.toQColor());
    p.drawText(numberBox, Qt::AlignCenter | Qt::TextSingleLine, number);

    const OvColor focus = gridFocusColor(*tokens);
    // A drop target hides the focus ring, as both draw the same outline.
    if (m_dropTarget) {
        const OvColor overlay = tokens->isDark() ? withAlpha(tokens->textPrimary, 0.16) : withAlpha(focusRingColor(*tokens), 0.12);
        p.fillRect(box, overlay.toQColor());
        p.setPen(QPen(focus.toQColor(), 2));
        p.setBrush(Qt::NoBrush);
        // The inset keeps the 2-px pen off the dividers: in a cell 100 wide the stroke ends at x =
        // 99, where the divider starts.
        p.drawRect(box.adjusted(1, 1, -2, -2));
    } else if (m_data.focused) {
        p.setPen(QPen(focus.toQColor(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(1, 1, -2, -2));
    }

    // The chips and the "+N" row lie above the cell's own drawing.
    const QRect dirty = event->rect();
    const double dpr = devicePixelRatioF();
    const bool focusShown = m_grid->hasFocus() && keyboardNavigationActive();
    for (size_t i = 0; i < m_chips.size(); ++i) {
        MonthChip& chip = m_chips[i];
        if (chip.rect.isEmpty() || !dirty.intersects(chip.rect))
            continue;
        // Draws the image again only if size, pixel ratio, content, hover, focus or theme call for
        // it, and returns true in that case.
        if (chip.image.refresh(chip.rect.size(), dpr, chip.content, m_hover == int(i),
                               focusShown && m_focusedChip == int(i), tokens, this, chip.lines))
            ++g_chipRenders;
        p.setOpacity(chip.content.opacity);
        p.drawPixmap(chip.rect.topLeft(), chip.image.pixmap);
    }
    // Restores full strength, or the "+N" row would take on the fading of the last chip.
    p.setOpacity(1.0);
    if (!m_moreRect.isEmpty() && dirty.intersects(m_moreRect)) {
        p.save();
        p.translate(m_moreRect.topLeft());
        const QString text = moreText();
        const OvTextStyle moreStyle = textStyle(this, 12, tokens->textPrimary, 600);
        const QFontMetricsF moreMetrics(moreStyle.font);
        // The pill is 4 px wider than the text on each side, which matches the text's start at x =
        // 4, and 1 px lower than the row at top and bottom.
        const QRectF pill(0, 1, moreMetrics.horizontalAdvance(text) + 8, m_moreRect.height() - 2);
        if (m_morePressed)
            paintBoxDecoration(p, pill, {pressedOverlayColor(*tokens), ovcolors::transparent, 0}, 4);
        else if (m_moreHovered)
            paintBoxDecoration(p, pill, {hoverOverlayColor(*tokens), ovcolors::transparent, 0}, 4);
        p.setFont(moreStyle.font);
        p.setPen(tokens->textPrimary.toQColor());
        p.drawText(QRectF(4, 0, m_moreRect.width() - 4, m_moreRect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        p.restore();
    }
}

// ---------------------------------------------------------------------------------------------

MonthDayList::MonthDayList(const DayItems& items, std::shared_ptr<const GridHooks> hooks,
                           std::shared_ptr<const GridTexts> texts, std::optional<OccurrenceKey> selection,
                           std::function<void()> close, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("month-day-list-") + isoDate(items.day()));
    const QString date = texts ? DateFormat::fromSkeleton(QStringLiteral("MMMMEEEEd"), texts->formats.localeName)
                                     .format(dateOnly(items.day()))
                               : isoDate(items.day());
    // Only the painted title is capitalized; the accessible name keeps the date as the locale
    // writes it.
    m_title = capitalizeFirst(date);
    setAccessibleName(date);
    // The rows open and select through the window's hooks, closing the list first; they are
    // never dragged.
    auto reduced = std::make_shared<GridHooks>();
    if (hooks) {
        // The lambda holds its own copies of close and the window's open callback, either of which
        // may be empty.
        reduced->open = [close, open = hooks->open](const EventOccurrence& occurrence) {
            if (close)
                close();
            if (open)
                open(occurrence);
        };
        // The move hook stays empty in this reduced record, which makes canDragOccurrence false
        // for each row.
        reduced->select = hooks->select;
        reduced->contextMenu = hooks->contextMenu;
    }
    m_hooks = reduced;

    auto* layout = new QVBoxLayout(this);
    // The top margin of 32 keeps the title's line free: paintEvent draws it from y = 8 with a
    // height of 20, and 4 px separate it from the rows.
    layout->setContentsMargins(8, 8 + 20 + 4, 8, 8);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (const DayItem& item : items.items()) {
        auto* chip = new EventBlock(m_hooks, texts, list);
        EventBlockContent content;
        content.occurrence = item.occurrence;
        content.selected = selection == OccurrenceKey{item.occurrence.event().id, item.occurrence.start};
        if (texts)
            content.timeText = monthChipTimeText(texts->formats, item);
        content.compact = true;
        chip->setContent(std::move(content));
        // With the layout's spacing of 2 a row takes 24 px, the figure sizeHint counts with.
        // Change them together.
        chip->setFixedHeight(22);
        rows->addWidget(chip);
        m_chips << chip;
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll);
}

QSize MonthDayList::sizeHint() const
{
    const int rows = int(m_chips.size());
    // Title, rows and margin, up to a limit: 3 rows give 32 + 72 + 8 = 112, while 14 rows would
    // need 376 and are held at 360, from where the list scrolls.
    return QSize(280, std::min(8 + 20 + 4 + rows * 24 + 8, 360));
}

void MonthDayList::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    const OvTextStyle style = textStyle(this, 14, tokens->textPrimary, 600);
    p.setFont(style.font);
    p.setPen(tokens->textPrimary.toQColor());
    p.drawText(QRectF(8, 8, width() - 16, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(style.font).elidedText(m_title, Qt::ElideRight, width() - 16));
}

// ---------------------------------------------------------------------------------------------

MonthGridView::MonthGridView(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                             QWidget* parent)
    : QWidget(parent), m_hooks(std::move(hooks)), m_texts(std::move(texts)),
      m_clock([] { return std::chrono::steady_clock::now(); }), m_weeks(new QWidget(this))
{
    setObjectName(QStringLiteral("month-grid"));
    setFocusPolicy(Qt::ClickFocus);
    m_weeks->setObjectName(QStringLiteral("month-weeks"));
    // The cells redraw their drop ring through this one listener. Its id is kept because the
    // lambda captures this and has to be removed in the destructor.
    m_dragListener = m_drag.listen([this] {
        for (MonthDayCell* cell : std::as_const(m_cells))
            cell->refreshDropTarget();
    });
    // An item dragged to another day moves by whole days.
    m_dragState = std::make_unique<MonthGridDragState>(
        m_drag, [this] { return m_weeks; }, [this] { return m_data.days; });
    m_dragState->setHooks(m_hooks);
    // Start, move, end and cancel of a drag. Only a press on a chip can start one, and the drag
    // state may still refuse. hitTest fills in the occurrence for each monthChip hit, which the
    // dereference relies on.
    m_gesture = new GridDragGesture(m_weeks, {[this](QPoint position) {
        const GridHit hit = hitTest(position);
        return hit.kind == GridHitKind::monthChip && m_dragState->start(*hit.occurrence, hit.day);
    }, [this](QPoint position, bool) { m_dragState->update(position); },
       [this] { m_dragState->end(); }, [this] { m_dragState->cancel(); }});
    // The keys move the anchor between the days; Enter opens the anchor's day.
    m_navigator = new QvGridNavigator(this);
    // The navigator only proposes an index. The anchor moves when the owner answers showDate with
    // new data, and setData then sets the navigator's current index.
    m_navigator->setOnMove([this](int index, bool) {
        if (m_callbacks.showDate && index < m_data.days.size())
            m_callbacks.showDate(dateOnly(m_data.days[index]));
    });
    m_navigator->setOnActivate([this](int index) {
        if (m_callbacks.openDay && index < m_data.days.size())
            m_callbacks.openDay(dateOnly(m_data.days[index]));
    });
    installEventFilter(this); // after the navigator's, so it sees the keys first
}

MonthGridView::~MonthGridView()
{
    // Deleted by hand so that its callbacks still find m_dragState and m_drag, which are destroyed
    // after this body.
    delete m_gesture; // a drag still running ends without a change
    m_drag.unlisten(m_dragListener);
}

// Takes the whole state of the grid. The order matters: chip focus is cleared while the old cells
// exist, item heads are made from the new days, and the cells are counted and placed before they
// get their data.
void MonthGridView::setData(MonthGridData data)
{
    const bool relayout = data.days != m_data.days || data.events != m_data.events || m_cells.isEmpty();
    // A mere change of selection leaves the chip focus alone. It has to, as focusChip itself
    // selects and the answer comes back through here.
    if (relayout || data.anchor != m_data.anchor)
        clearChipFocus();
    const bool header = data.weekStart != m_data.weekStart || m_weekdays.isEmpty();
    m_data = std::move(data);
    if (relayout) {
        // With room for a few more rows, a slightly taller grid needs no new ordering.
        m_headLimit = cellCapacity() + 2;
        // Each day keeps only its first items and a total count. The limit comes from
        // cellCapacity, which reads m_data.days, so m_data has to be assigned already.
        m_items = dayItemHeadsByDay(m_data.days, m_data.events, m_headLimit);
    }
    if (header && m_texts)
        m_weekdays = monthWeekdayNames(m_texts->formats.localeName, m_data.weekStart);
    // Existing cells are reused and only the difference is added or removed. Afterwards cells and
    // days have the same length, which refreshCells needs to index both.
    while (m_cells.size() > m_data.days.size())
        delete m_cells.takeLast();
    while (m_cells.size() < m_data.days.size()) {
        auto* cell = new MonthDayCell(this, m_weeks);
        cell->show();
        m_cells << cell;
    }
    // Comes before refreshCells, since a cell decides by its height how many chips to make.
    place();
    refreshCells();
    update();
    m_navigator->setShape({int(m_data.days.size()), 7});
    std::optional<int> anchor;
    // If the anchor is not among the shown days, the navigator is left without a current cell.
    for (int i = 0; i < m_data.days.size(); ++i)
        if (dateOnly(m_data.days[i]) == dateOnly(m_data.anchor))
            anchor = i;
    m_navigator->setCurrentIndex(anchor);
}

void MonthGridView::setHooks(std::shared_ptr<const GridHooks> hooks)
{
    m_hooks = std::move(hooks);
    m_dragState->setHooks(m_hooks);
    for (MonthDayCell* cell : std::as_const(m_cells))
        cell->setData(cell->data());
}

void MonthGridView::setTexts(std::shared_ptr<const GridTexts> texts)
{
    m_texts = std::move(texts);
    if (m_texts)
        m_weekdays = monthWeekdayNames(m_texts->formats.localeName, m_data.weekStart);
    refreshCells();
    update();
}

MonthDayCell* MonthGridView::cellFor(FloatingDateTime day) const
{
    for (MonthDayCell* cell : m_cells)
        if (dateOnly(cell->data().day) == dateOnly(day))
            return cell;
    return nullptr;
}

void MonthGridView::refreshCells()
{
    const FloatingDateTime anchorMonth = monthStart(m_data.anchor);
    // Focus inside a child counts too, so the anchor's ring stays while such a child has the
    // focus.
    const bool gridFocused = hasFocus() || isAncestorOf(QApplication::focusWidget());
    // Cells that are to show another day hand their chips to the stash first: a day that only
    // moves to another cell (the weeks two months share) finds its chips there.
    for (int i = 0; i < m_cells.size(); ++i)
        if (dateOnly(m_cells[i]->data().day) != dateOnly(m_data.days[i]))
            m_cells[i]->stashChips();
    // A second loop, because a cell may need chips from one further on. If the last week becomes
    // the first, cell 0 finds its chips only once cell 35 has stashed them.
    for (int i = 0; i < m_cells.size(); ++i) {
        const FloatingDateTime day = dateOnly(m_data.days[i]);
        MonthDayCell::Data data;
        data.day = day;
        // The items are the head of the day and the count its total, so a cell can show "+N" for
        // events it does not hold. A day without an entry gets an empty list.
        if (const auto found = m_items.find(day); found != m_items.end()) {
            data.items = found->second.items;
            data.itemCount = found->second.count;
        } else {
            data.items = DayItems(day, {});
        }
        data.inMonth = monthStart(day) == anchorMonth;
        data.isToday = day == dateOnly(m_data.today);
        data.isAnchor = day == dateOnly(m_data.anchor);
        data.focused = data.isAnchor && gridFocused;
        data.selection = m_data.selection;
        m_cells[i]->setData(std::move(data));
    }
}

// Finds the cell by arithmetic and then asks it for a chip. Outside the weeks area, such as over
// the weekday header, the kind stays none; minute is left at 0 in a month.
GridHit MonthGridView::hitTest(QPoint globalPos) const
{
    GridHit hit;
    const QPoint inWeeks = m_weeks->mapFromGlobal(globalPos);
    if (!m_weeks->rect().contains(inWeeks) || m_cells.isEmpty())
        return hit;
    const int rows = int(m_cells.size()) / 7;
    // With a width of 700, x = 250 gives column 2. The clamp guards the edges against rounding.
    const int column = std::clamp(int(std::floor(inWeeks.x() / (m_weeks->width() / 7.0))), 0, 6);
    const int row = std::clamp(int(std::floor(inWeeks.y() / (double(m_weeks->height()) / std::max(1, rows)))), 0,
                               std::max(0, rows - 1));
    const MonthDayCell* cell = m_cells.value(row * 7 + column);
    if (!cell)
        return hit;
    hit.day = cell->data().day;
    hit.kind = GridHitKind::monthCell;
    if (const int chip = cell->chipAt(cell->mapFromGlobal(globalPos)); chip >= 0) {
        hit.kind = GridHitKind::monthChip;
        hit.occurrence = cell->chips()[size_t(chip)].item.occurrence;
    }
    return hit;
}

void MonthGridView::cellTapped(FloatingDateTime day)
{
    const auto now = m_clock();
    // Double clicks are told apart here, by day and time, so two quick clicks on different days
    // count as two single ones.
    const bool second = m_lastClickDay && dateOnly(*m_lastClickDay) == dateOnly(day) && now - m_lastClickAt <= kDoubleClick;
    if (second) {
        // Forgetting the first click makes a third one start a new pair instead of opening the day
        // again.
        m_lastClickDay.reset();
        if (m_callbacks.openDay)
            m_callbacks.openDay(dateOnly(day));
        return;
    }
    // The first click takes effect at once: it is remembered and moves the anchor without waiting
    // to see whether a second follows.
    m_lastClickDay = dateOnly(day);
    m_lastClickAt = now;
    setFocus(Qt::MouseFocusReason);
    if (m_callbacks.showDate)
        m_callbacks.showDate(dateOnly(day));
}

void MonthGridView::moreTapped(MonthDayCell* cell)
{
    if (!m_callbacks.showMore || cell->moreRect().isEmpty())
        return;
    const QRect row = cell->moreRect();
    // The row is given in window coordinates, so the receiver can place the list beside it without
    // knowing the cell.
    const QRect inWindow(cell->mapTo(cell->window(), row.topLeft()), row.size());
    // The cells hold only the items they show: the day's whole list is made as it opens.
    const DayItems all = dayItemsFor(cell->data().day, m_data.events);
    m_callbacks.showMore(cell->data().day, all, inWindow);
}

// Keeps at most one focused chip in the grid by clearing the previous cell first, and takes the
// widget focus if needed. A chip that newly gets the focus is also selected.
void MonthGridView::focusChip(MonthDayCell* cell, int index)
{
    if (m_chipCell && m_chipCell != cell)
        m_chipCell->setFocusedChip(std::nullopt);
    m_chipCell = cell;
    // Read before the focus moves. Focusing the same chip again then does not select it a second
    // time.
    const bool changed = cell->focusedChip() != index;
    cell->setFocusedChip(index);
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    // The cell's focus is read again, because it may have refused the index.
    if (!changed || !cell->focusedChip() || !m_hooks || !m_hooks->select)
        return;
    const MonthChip& chip = cell->chips()[size_t(index)];
    if (m_data.selection != chip.key)
        m_hooks->select(chip.item.occurrence);
}

void MonthGridView::clearChipFocus()
{
    if (m_chipCell)
        m_chipCell->setFocusedChip(std::nullopt);
    m_chipCell.clear();
}

// Handles a key for the focused chip and returns true if it used it. On false the event goes on to
// the navigator or to Qt.
bool MonthGridView::handleChipKey(QKeyEvent* key)
{
    // The keypad flag is removed so that Enter on the number pad matches the tests for no
    // modifier.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const int k = key->key();
    // Tab walks the chips of the anchor day before the focus leaves the grid.
    if ((k == Qt::Key_Tab && mods == Qt::NoModifier) || k == Qt::Key_Backtab) {
        MonthDayCell* anchor = cellFor(m_data.anchor);
        if (m_chipCell && m_chipCell != anchor)
            clearChipFocus();
        const std::optional<int> current = anchor ? anchor->focusedChip() : std::nullopt;
        // Tab goes from none to 0 and from 2 to 3; Shift+Tab goes from 2 to 1, and from 0 or none
        // to -1, which is no chip.
        const int next = k == Qt::Key_Tab ? (current ? *current + 1 : 0) : (current ? *current - 1 : -1);
        if (anchor && next >= 0 && size_t(next) < anchor->chips().size()) {
            focusChip(anchor, next);
            return true;
        }
        // Past either end the chip focus is dropped and the key left unused, so Qt moves the focus
        // out of the grid as usual.
        clearChipFocus();
        return false;
    }
    if (!m_chipCell || !m_chipCell->focusedChip())
        return false;
    const int chip = *m_chipCell->focusedChip();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && mods == Qt::NoModifier) {
        // A held key opens the event once; its repeats are still consumed so that they do not open
        // the day through the navigator.
        if (!key->isAutoRepeat())
            m_chipCell->openChip(chip);
        return true;
    }
    if ((k == Qt::Key_F10 && mods == Qt::ShiftModifier) || (k == Qt::Key_Menu && mods == Qt::NoModifier)) {
        m_chipCell->showChipMenu(chip, m_chipCell->mapToGlobal(m_chipCell->chips()[size_t(chip)].rect.center()));
        return true;
    }
    if (gridMoveForKey(k))
        clearChipFocus(); // the arrows move between the days again
    return false;
}

// How many rows the tallest cell could have, worked out from the grid's own height because the
// cells may not be placed yet. At 629 px, 600 remain for the weeks; six of them give 101 per cell
// and a capacity of 3.
int MonthGridView::cellCapacity() const
{
    const int rows = int(m_data.days.size()) / 7;
    if (rows == 0)
        return 0;
    // Cells are the rows' share of the weeks area, rounded to whole pixels.
    const double weeks = std::max(0, height() - int(gridmetrics::monthWeekdayHeight) - 1);
    // Rounding up and adding a pixel avoids an estimate below a real cell's height, which would
    // leave too few items.
    return monthCellFit(std::ceil(weeks / rows) + 1, 0).capacity;
}

// Only ever lengthens the lists. With a capacity of 3 the limit is 5, so nothing is ordered again
// until 6 rows fit; a smaller grid keeps its longer lists.
void MonthGridView::ensureItemHeads()
{
    if (m_cells.isEmpty() || cellCapacity() <= m_headLimit)
        return;
    m_headLimit = cellCapacity() + 2;
    m_items = dayItemHeadsByDay(m_data.days, m_data.events, m_headLimit);
    refreshCells();
}

void MonthGridView::place()
{
    const double header = gridmetrics::monthWeekdayHeight;
    // Starts one pixel below the weekday header, where paintEvent draws the dividing line.
    m_weeks->setGeometry(0, int(header) + 1, width(), std::max(0, height() - int(header) - 1));
    const int rows = int(m_cells.size()) / 7;
    if (rows == 0)
        return;
    const double cw = m_weeks->width() / 7.0;
    const double rh = double(m_weeks->height()) / rows;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int r = i / 7;
        const int c = i % 7;
        // Each edge is rounded from the total, and the size is the distance to the next edge, so
        // cells meet without gaps. A width of 100 gives edges 0, 14, 29, 43, 57, 71, 86, 100:
        // columns of 14 or 15 px that add up exactly.
        const int left = int(std::round(c * cw));
        const int top = int(std::round(r * rh));
        m_cells[i]->setGeometry(left, top, int(std::round((c + 1) * cw)) - left, int(std::round((r + 1) * rh)) - top);
    }
}

void MonthGridView::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.fillRect(rect(), tokens->background.toQColor());
    const OvTextStyle style = textStyle(this, 12, tokens->textSecondary, 500);
    const QFontMetricsF metrics(style.font);
    p.setFont(style.font);
    p.setPen(tokens->textSecondary.toQColor());
    const double cw = width() / 7.0;
    for (int i = 0; i < m_weekdays.size(); ++i) {
        // Uses the same seventh of the width as the cells below. The name starts 8 px in and ends
        // 4 px before the next column.
        const QRectF box(i * cw + 8, 0, cw - 12, gridmetrics::monthWeekdayHeight);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(m_weekdays[i], Qt::ElideRight, box.width()));
    }
    p.fillRect(QRectF(0, gridmetrics::monthWeekdayHeight, width(), 1), gridDividerColor(*tokens).toQColor());
}

void MonthGridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Comes before place, which resizes the cells and makes them rebuild: the longer item lists
    // should be there by then.
    ensureItemHeads();
    place();
}

void MonthGridView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The ring on the anchor day depends on the focus, which refreshCells reads.
    refreshCells();
}

bool MonthGridView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::ShortcutOverride && m_chipCell && m_chipCell->focusedChip()) {
        // The focused chip takes the keys it acts on before any window binding.
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead of
            // firing a shortcut; handleChipKey then acts on it.
            event->accept();
            return true;
        }
    }
    if (watched == this && event->type() == QEvent::KeyPress && handleChipKey(static_cast<QKeyEvent*>(event)))
        return true;
    // Page Up and Page Down change the month before the navigator would move four rows.
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With Control, Meta or Alt held the keys are left to others; Shift makes no difference.
        if ((key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
            if (m_callbacks.step)
                m_callbacks.step(key->key() == Qt::Key_PageUp ? -1 : 1);
            // Consumed even without a step callback, so the navigator does not move the anchor
            // instead.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MonthGridView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    refreshCells();
}

} // namespace orvanta
