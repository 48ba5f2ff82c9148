/*
 * Lays out and paints a band of bars that span day columns, with a caption to their left, and
 * handles pointer, keyboard and accessibility input on them. The row holds the data, the lane
 * count and the layout; its child area reads them through m_row and builds bars plus per-day
 * counts of what did not fit. New data flows from setData through rebuild to place, and painting
 * uses the result. Bars and counts share one index range, bars first, for focus and accessibility,
 * while hover and presses index their own lists. Clicks and keys end in the hooks.
 */
#include "calendar/views/all_day_band.h"

#include "calendar/views/time_grid_column.h"
#include "design/interaction/qv_interaction.h"
#include "design/theme/ov_typography.h"
#include "l10n/app_localizations.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace orvanta {

using namespace bandmetrics;

int lanesShownFor(const QList<WeekBar>& bars)
{
    // Lanes count from 0, so an empty list gives 0 lanes, which the clamp raises to one. A highest
    // lane of 2 gives three lanes unless maxLanes is lower.
    int highest = -1;
    for (const WeekBar& bar : bars)
        highest = std::max(highest, bar.lane);
    return std::clamp(highest + 1, 1, maxLanes);
}

BandLayout bandLayoutFor(const QList<WeekBar>& bars, int dayCount, int lanesShown)
{
    BandLayout layout;
    layout.hidden = QList<int>(dayCount, 0);
    for (const WeekBar& bar : bars) {
        if (bar.lane < lanesShown)
            continue;
        // A bar below the shown lanes adds one to every day it covers. The bounds are cut to the
        // columns that exist: with 7 days, a bar over columns 5 to 8 counts on days 5 and 6.
        for (int d = std::max(0, bar.firstColumn); d <= std::min(dayCount - 1, bar.lastColumn); ++d)
            ++layout.hidden[d];
    }
    layout.anyHidden = std::any_of(layout.hidden.cbegin(), layout.hidden.cend(), [](int n) { return n > 0; });
    // The counts take one extra lane, and only when some day hides a bar: two shown lanes with
    // hidden bars make 3 * lanePitch + 4.
    layout.height = std::max((lanesShown + (layout.anyHidden ? 1 : 0)) * lanePitch + 4, minHeight);
    return layout;
}

QRectF bandBarRect(const WeekBar& bar, double dayWidth)
{
    // One pixel stays free on both sides, so bars in neighbouring columns stand 2 px apart. With
    // days 100 px wide, columns 1 to 2 give x = 101 and a width of 198.
    return QRectF(bar.firstColumn * dayWidth + 1, bar.lane * lanePitch + 1,
                  (bar.lastColumn - bar.firstColumn + 1) * dayWidth - 2, barHeight);
}

std::optional<QRectF> bandPreviewRect(const GridDrag& drag, const QList<FloatingDateTime>& days, double dayWidth)
{
    if ((drag.kind != GridDragKind::bandMove && drag.kind != GridDragKind::bandCreate) || days.isEmpty())
        return std::nullopt;
    const FloatingDateTime firstDay = dateOnly(days.first());
    // Both ends are cut to the visible days, so a drag that reaches beyond them still shows its
    // visible part. One that lies wholly outside ends up with last < first and has no preview.
    const long long first = std::max<long long>(0, daysBetween(firstDay, dateOnly(drag.range.start)));
    // A timed event that ends on 12 June at 00:00 becomes 11 June 23:59, so the 11th is its last
    // column. All-day events, and drags without an occurrence, keep their end date as the last
    // column.
    FloatingDateTime endMoment = drag.range.end;
    // An end at midnight belongs to the day before it.
    if (drag.occurrence && !drag.occurrence->event().allDay)
        endMoment = addFloating(endMoment, -std::chrono::minutes(1));
    const long long last = std::min<long long>(days.size() - 1, daysBetween(firstDay, dateOnly(endMoment)));
    if (last < first)
        return std::nullopt;
    return QRectF(first * dayWidth + 1, 1, (last - first + 1) * dayWidth - 2, barHeight);
}

double fittedCaptionFactor(double widestWord, double width)
{
    // A 60 px word in a width of 50 gives 48 / 60 = 0.8. The factor stops at 0.75, so a word of
    // 100 px still overflows after shrinking, and callers have to allow for that.
    if (widestWord > 0 && width - 2 < widestWord)
        return std::clamp((width - 2) / widestWord, 0.75, 1.0);
    return 1.0;
}

// ---------------------------------------------------------------------------------------------

AllDayBandRow::AllDayBandRow(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                             GridDragNotifier* drag, QWidget* parent)
    : QWidget(parent), m_hooks(std::move(hooks)), m_texts(std::move(texts)), m_area(new AllDayBandArea(this, drag))
{
    setObjectName(QStringLiteral("time-grid-band"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The area is a child of the row, so Qt deletes it with the row. Its width stays 0 until
    // setData or a resize gives it the real one.
    m_area->setGeometry(int(gridmetrics::rulerWidth), 0, 0, int(minHeight));
    setFixedHeight(int(minHeight));
}

AllDayBandRow::~AllDayBandRow() = default;

// The lane count comes first because the layout depends on it, and both must be stored before
// rebuild, which reads them back through m_row. The row's height changes ahead of the area's
// geometry, so that the area takes the new height.
void AllDayBandRow::setData(AllDayBandData data)
{
    m_data = std::move(data);
    m_lanesShown = lanesShownFor(m_data.bars);
    const BandLayout layout = bandLayoutFor(m_data.bars, int(m_data.days.size()), m_lanesShown);
    const bool heightChanged = layout.height != m_layout.height;
    m_layout = layout;
    if (heightChanged) {
        setFixedHeight(int(m_layout.height));
        updateGeometry();
    }
    // A hidden row hears of its size only when shown: the area follows it here as well.
    m_area->setGeometry(int(gridmetrics::rulerWidth), 0, std::max(0, width() - int(gridmetrics::rulerWidth)), height());
    m_area->rebuild();
}

// Rebuilds because place decides from the hooks which bars can be dragged and which cursor they
// show.
void AllDayBandRow::setHooks(std::shared_ptr<const GridHooks> hooks)
{
    m_hooks = std::move(hooks);
    m_area->rebuild();
}

// The count texts and labels are made in rebuild; the update call repaints the caption, which the
// row draws itself.
void AllDayBandRow::setTexts(std::shared_ptr<const GridTexts> texts)
{
    m_texts = std::move(texts);
    m_area->rebuild();
    update();
}

void AllDayBandRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_area->setGeometry(int(gridmetrics::rulerWidth), 0, std::max(0, width() - int(gridmetrics::rulerWidth)), height());
}

QSize AllDayBandRow::sizeHint() const
{
    return QSize(400, int(m_layout.height));
}

// The + 2 passed along with the width cancels the 2 px that fittedCaptionFactor takes off, so the
// text may fill the whole width. A caption without words yields no lines.
AllDayCaptionLayout layoutAllDayCaption(const QString& caption, QFont font, double width)
{
    const QStringList words = caption.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // QFont reports -1 as its pixel size when it was set in points; 11 then serves as the base.
    const double base = font.pixelSize() > 0 ? font.pixelSize() : 11;
    const QFontMetricsF metrics(font);
    AllDayCaptionLayout layout;
    // One line when the whole caption fits at a size the words may shrink to anyway.
    const double whole = metrics.horizontalAdvance(words.join(u' '));
    // With a width of 40, a caption 50 wide shrinks by 0.8 and stays on one line, at 8 px from a
    // base of 11. One 60 wide would need less than 0.75 and goes on to be split.
    if (!words.isEmpty() && fittedCaptionFactor(whole, width + 2) * whole <= width &&
        whole * 0.75 <= width) {
        layout.pixelSize = std::max(1, int(std::floor(base * fittedCaptionFactor(whole, width + 2))));
        layout.lines = {words.join(u' ')};
        return layout;
    }
    double widest = 0;
    for (const QString& word : words)
        widest = std::max(widest, metrics.horizontalAdvance(word));
    // Rounded down so that rounding cannot enlarge the text past its fit, and at least 1 because
    // QFont accepts no pixel size of 0. The lines below are measured at this final size.
    layout.pixelSize = std::max(1, int(std::floor(base * fittedCaptionFactor(widest, width + 2))));
    font.setPixelSize(layout.pixelSize);
    const QFontMetricsF fitted(font);
    // Two lines at most; the second ends in an ellipsis when the text is longer.
    QString line;
    // Words fill the first line until one does not fit; a word on an empty line is taken however
    // wide it is. Given a b c d, where a b fits and c does not, the first line is a b and the rest
    // is joined as c d, which may be too wide and is elided when painted.
    for (int i = 0; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + u' ' + words[i];
        if (line.isEmpty() || fitted.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        layout.lines << line;
        line = words[i];
        if (layout.lines.size() == 1 && i + 1 < words.size()) {
            line = words.mid(i).join(u' ');
            break;
        }
    }
    if (!line.isEmpty())
        layout.lines << line;
    if (layout.lines.size() > 2)
        layout.lines = layout.lines.mid(0, 2);
    return layout;
}

void AllDayBandRow::paintEvent(QPaintEvent*)
{
    // The caption: the all-day text at 11 px, shrunk to fit its longest word, at most two lines.
    if (!m_texts || !m_texts->texts)
        return;
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const QString caption = m_texts->texts->allDayBandCaption();
    // 4 px clear of the window's edge on the left as on the right.
    const QRectF box(4, 2, gridmetrics::rulerWidth - 8, height() - 2);
    OvTextStyle style = textStyle(this, 11, tokens->textSecondary);
    const AllDayCaptionLayout layout = layoutAllDayCaption(caption, style.font, box.width());
    style.font.setPixelSize(layout.pixelSize);
    QPainter p(this);
    p.setFont(style.font);
    p.setPen(tokens->textSecondary.toQColor());
    const QFontMetricsF fitted(style.font);
    const QStringList& lines = layout.lines;
    // Centres the first line within one lane's height, counted from the top of the box; the second
    // follows straight below it.
    double y = box.top() + (lanePitch - fitted.height()) / 2;
    for (int i = 0; i < std::min<int>(2, int(lines.size())); ++i) {
        const QString text = i == 1 ? fitted.elidedText(lines[i], Qt::ElideRight, box.width()) : lines[i];
        p.drawText(QRectF(box.left(), y, box.width(), fitted.height()), Qt::AlignRight | Qt::AlignTop, text);
        y += fitted.height();
    }
}

// ---------------------------------------------------------------------------------------------

AllDayBandArea::AllDayBandArea(AllDayBandRow* row, GridDragNotifier* drag)
    : QWidget(row), m_row(row), m_drag(drag), m_preview(new GridDragPreview(this))
{
    setObjectName(QStringLiteral("time-grid-band-area"));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus); // a tab stop only while it shows bars
    installPaintedItemAccessibility();
    // The notifier may be null. The value from listen is kept because the listener captures this
    // and has to be removed in the destructor.
    if (m_drag)
        m_dragListener = m_drag->listen([this] { onDragChanged(); });
    // The focus ring is painted only while keyboard navigation is active, so the focused item
    // needs a repaint when that changes.
    connect(QvInputModality::instance(), &QvInputModality::keyboardNavigationActiveChanged, this, [this] {
        if (m_focus && hasFocus())
            updateItem(*m_focus);
    });
}

AllDayBandArea::~AllDayBandArea()
{
    if (m_drag)
        m_drag->unlisten(m_dragListener);
    releaseItemAccessibles(this, {});
}

// Returns 0 without days, so code that divides by it has to check for days first, as hitTest and
// mouseReleaseEvent do.
double AllDayBandArea::dayWidth() const
{
    const int days = int(m_row->m_data.days.size());
    return days > 0 ? double(width()) / days : 0;
}

int AllDayBandArea::indexOf(const OccurrenceKey& key) const
{
    for (size_t i = 0; i < m_bars.size(); ++i)
        if (m_bars[i].key == key)
            return int(i);
    return -1;
}

// Replaces the bars and counts but carries over what survives by key, which is the event id with
// the occurrence's start. Indices cannot serve for this, since the order and number of bars may
// change.
void AllDayBandArea::rebuild()
{
    // Has to be read before the loop below moves the bars out, because itemKey looks into m_bars.
    const std::optional<OccurrenceKey> focusKey = m_focus ? std::optional(itemKey(*m_focus)) : std::nullopt;
    std::map<OccurrenceKey, BandBar> previous;
    for (BandBar& bar : m_bars)
        previous.emplace(bar.key, std::move(bar));
    std::vector<BandBar> bars;
    for (const WeekBar& weekBar : std::as_const(m_row->m_data.bars)) {
        if (weekBar.lane >= m_row->m_lanesShown)
            continue;
        const OccurrenceKey key{weekBar.occurrence.event().id, weekBar.occurrence.start};
        BandBar bar;
        // A bar seen before keeps its cached image and text lines, which place discards if the
        // content differs. Its lane and columns are taken from the new data in either case.
        if (auto found = previous.find(key); found != previous.end()) {
            bar = std::move(found->second);
            previous.erase(found);
        }
        bar.bar = weekBar;
        bar.key = key;
        bars.push_back(std::move(bar));
    }
    m_bars = std::move(bars);
    m_counts.clear();
    const BandLayout& layout = m_row->m_layout;
    const std::shared_ptr<const GridTexts>& texts = m_row->m_texts;
    for (int d = 0; d < layout.hidden.size(); ++d) {
        // Days that hide nothing get no entry, so a position in m_counts is not a day, and the day
        // is stored with it. Hidden numbers of 0, 2, 0, 1 make two counts, the second for day 3.
        if (layout.hidden[d] == 0)
            continue;
        BandCount count;
        count.day = d;
        count.date = dateOnly(m_row->m_data.days[d]);
        count.text = texts && texts->texts ? texts->texts->overflowCount(layout.hidden[d])
                                           : QStringLiteral("+%1").arg(layout.hidden[d]);
        count.label = texts && texts->texts ? texts->texts->moreEvents(layout.hidden[d]) : count.text;
        m_counts << count;
    }
    // These hold indices into the old lists. Focus is found again by key and stays empty when its
    // item is gone; a press in progress is dropped.
    m_hover.reset();
    m_pressed.reset();
    m_pressedCount.reset();
    m_focus.reset();
    if (focusKey && itemIndex(*focusKey) >= 0)
        m_focus = itemIndex(*focusKey);
    announceItemsChanged(this, *this, m_itemKeys);
    setFocusPolicy(itemCount() == 0 ? Qt::NoFocus : Qt::TabFocus);
    place();
    onDragChanged();
    update();
}

void AllDayBandArea::place()
{
    const double dw = dayWidth();
    const GridHooks* hooks = m_row->m_hooks.get();
    for (BandBar& bar : m_bars) {
        EventBlockContent content;
        content.occurrence = bar.bar.occurrence;
        content.selected = m_row->m_data.selection == bar.key;
        content.compact = true;
        content.flatLeft = bar.bar.continuesBefore;
        content.flatRight = bar.bar.continuesAfter;
        bar.draggable = hooks && canDragOccurrence(*hooks, bar.bar.occurrence);
        if (bar.draggable)
            content.cursor = Qt::OpenHandCursor;
        // The event pointer is compared on its own: a different event object discards the cached
        // text lines as well, while a change such as selection discards the image alone. The
        // rectangle needs no check here, because paintEvent passes the current size to refresh.
        if (!(content == bar.content) || content.occurrence.eventPtr != bar.content.occurrence.eventPtr) {
            if (content.occurrence.eventPtr != bar.content.occurrence.eventPtr)
                bar.lines.reset();
            bar.content = std::move(content);
            bar.image.invalidate();
        }
        bar.rect = snappedRect(bandBarRect(bar.bar, dw));
    }
    const int lanes = m_row->m_lanesShown;
    // The counts fill the lane below the last shown one, 4 px into their day: at 100 px a day, day
    // 2 starts at x = 204 and is 96 px wide. A very narrow day gets a width of 0 rather than a
    // negative one.
    for (BandCount& count : m_counts)
        count.rect = QRect(int(std::round(count.day * dw + 4)), int(lanes * lanePitch), std::max(0, int(dw) - 4),
                           int(lanePitch));
    m_preview->raise();
}

void AllDayBandArea::onDragChanged()
{
    const std::optional<GridDrag>& drag = m_drag ? m_drag->value() : std::optional<GridDrag>{};
    std::optional<OccurrenceKey> dragged;
    if (drag && drag->occurrence)
        dragged = OccurrenceKey{drag->occurrence->event().id, drag->occurrence->start};
    // Both the bar that was dimmed and the one that is now are repainted. A key is stored, not an
    // index, so the dimming survives a rebuild during the drag.
    if (dragged != m_dimmed) {
        for (const std::optional<OccurrenceKey>& key : {m_dimmed, dragged})
            if (key)
                if (const int i = indexOf(*key); i >= 0)
                    update(m_bars[size_t(i)].rect);
        m_dimmed = dragged;
    }
    // A drag of another kind, or one outside the days, hides the preview, but the dragged
    // occurrence's bar stays dimmed all the same.
    const std::optional<QRectF> rect = drag ? bandPreviewRect(*drag, m_row->m_data.days, dayWidth()) : std::nullopt;
    if (!rect) {
        m_preview->hide();
        return;
    }
    std::optional<OvColor> colour;
    if (drag->occurrence)
        colour = eventAccentColor(drag->occurrence->event().color, *OvThemeTokens::of(this));
    m_preview->show(*rect, colour, {});
}

int AllDayBandArea::barAt(QPoint local) const
{
    // Searched from the end because painting runs from the start, so where bars overlap the one
    // painted on top wins.
    for (int i = int(m_bars.size()) - 1; i >= 0; --i)
        if (m_bars[size_t(i)].rect.contains(local))
            return i;
    return -1;
}

int AllDayBandArea::countAt(QPoint local) const
{
    for (int i = 0; i < m_counts.size(); ++i)
        if (m_counts[i].rect.contains(local))
            return i;
    return -1;
}

GridHit AllDayBandArea::hitTest(QPoint local) const
{
    GridHit hit;
    const int days = int(m_row->m_data.days.size());
    if (!rect().contains(local) || days == 0)
        return hit;
    // At 700 px for 7 days, x = 250 gives 2.5 and so day 2. The day is filled in for a count too,
    // while its kind keeps the default.
    const int index = std::clamp(int(std::floor(local.x() / dayWidth())), 0, days - 1);
    hit.day = m_row->m_data.days[index];
    if (const int i = barAt(local); i >= 0) {
        hit.kind = GridHitKind::bandBar;
        hit.occurrence = m_bars[size_t(i)].bar.occurrence;
        return hit;
    }
    if (countAt(local) >= 0)
        return hit; // a count is no empty space and starts no drag
    hit.kind = GridHitKind::bandEmpty;
    return hit;
}

int AllDayBandArea::countOfItem(int index) const
{
    // With 3 bars and 2 counts, index 4 is count 1, and index 2 gives -1, which callers read as a
    // bar. An index past the counts gives -1 as well, so callers must pass one below itemCount.
    const int count = index - int(m_bars.size());
    return count >= 0 && count < m_counts.size() ? count : -1;
}

AllDayBandArea::ItemSpan AllDayBandArea::itemSpan(int index) const
{
    if (const int count = countOfItem(index); count >= 0)
        return {m_counts[count].day, m_counts[count].day, m_row->m_lanesShown, m_counts[count].rect};
    const BandBar& bar = m_bars[size_t(index)];
    return {bar.bar.firstColumn, bar.bar.lastColumn, bar.bar.lane, bar.rect};
}

QString AllDayBandArea::countKey(FloatingDateTime day)
{
    return QStringLiteral("time-grid-more-") + floatingIsoText(dateOnly(day)).left(10);
}

int AllDayBandArea::itemIndex(const OccurrenceKey& key) const
{
    // Keys with an event id of 0 or more are looked up among the bars, so a count is found only if
    // moreItemKey gives it a negative id.
    if (key.eventId >= 0)
        return indexOf(key);
    for (int i = 0; i < m_counts.size(); ++i)
        if (moreItemKey(m_counts[i].date) == key)
            return countItem(i);
    return -1;
}

OccurrenceKey AllDayBandArea::itemKey(int index) const
{
    if (const int count = countOfItem(index); count >= 0)
        return moreItemKey(m_counts[count].date);
    return m_bars[size_t(index)].key;
}

int AllDayBandArea::itemAt(QPoint local) const
{
    if (const int bar = barAt(local); bar >= 0)
        return bar;
    const int count = countAt(local);
    return count >= 0 ? countItem(count) : -1;
}

QString AllDayBandArea::itemElementKey(int index) const
{
    const int count = countOfItem(index);
    return count >= 0 ? countKey(m_counts[count].date) : QString();
}

QString AllDayBandArea::itemLabel(int index) const
{
    if (const int count = countOfItem(index); count >= 0)
        return m_counts[count].label;
    const std::shared_ptr<const GridTexts>& texts = m_row->m_texts;
    if (!texts || !texts->texts)
        return {};
    return eventBlockLabel(*texts->texts, texts->formats, m_bars[size_t(index)].bar.occurrence);
}

QRect AllDayBandArea::itemGlobalRect(int index) const
{
    const QRect r = itemSpan(index).rect;
    return QRect(mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State AllDayBandArea::itemState(int index) const
{
    QAccessible::State s;
    if (countOfItem(index) >= 0) {
        s.focusable = true;
        s.focused = hasFocus() && m_focus == index;
        s.hasPopup = true;
        return s;
    }
    s.focusable = true;
    s.focused = hasFocus() && m_focus == index;
    s.selectable = true;
    s.selected = m_bars[size_t(index)].content.selected;
    s.hotTracked = m_hover == index;
    return s;
}

void AllDayBandArea::itemAction(int index, const QString& action)
{
    // Press and show-menu do the same on a count. On a bar, press moves the focus first, which can
    // select the bar through setFocusIndex, and then opens it.
    if (const int count = countOfItem(index); count >= 0) {
        if (action == QAccessibleActionInterface::setFocusAction())
            focusBar(index);
        else if (action == QAccessibleActionInterface::pressAction() || action == QAccessibleActionInterface::showMenuAction())
            openCount(count);
        return;
    }
    if (action == QAccessibleActionInterface::pressAction()) {
        focusBar(index);
        openBar(index);
    } else if (action == QAccessibleActionInterface::setFocusAction()) {
        focusBar(index);
    } else if (action == QAccessibleActionInterface::showMenuAction()) {
        showBarMenu(index, itemGlobalRect(index).center());
    }
}

void AllDayBandArea::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const QRect dirty = event->rect();
    const double dpr = devicePixelRatioF();
    const bool focusShown = hasFocus() && keyboardNavigationActive();
    for (size_t i = 0; i < m_bars.size(); ++i) {
        BandBar& bar = m_bars[i];
        if (bar.rect.isEmpty() || !dirty.intersects(bar.rect))
            continue;
        bar.image.refresh(bar.rect.size(), dpr, bar.content, m_hover == int(i), focusShown && m_focus == int(i), tokens,
                          this, bar.lines);
        // The dimming is applied while drawing, so the start or end of a drag needs no new image.
        p.setOpacity(bar.content.opacity * (m_dimmed == bar.key ? 0.35 : 1.0));
        p.drawPixmap(bar.rect.topLeft(), bar.image.pixmap);
    }
    p.setOpacity(1.0);
    if (m_counts.isEmpty())
        return;
    const OvTextStyle style = textStyle(this, 12, tokens->textSecondary, 500);
    p.setFont(style.font);
    const QFontMetricsF metrics(style.font);
    for (int i = 0; i < m_counts.size(); ++i) {
        const BandCount& count = m_counts[i];
        if (!dirty.intersects(count.rect))
            continue;
        p.setPen(tokens->textSecondary.toQColor());
        p.drawText(count.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, count.text);
        if (focusShown && m_focus == countItem(i)) {
            // The bars' focus ring, around the text.
            const double w = std::min<double>(count.rect.width(), metrics.horizontalAdvance(count.text) + 8);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(gridFocusColor(*tokens).toQColor(), 2));
            // The ring starts 3 px left of the box and half of its 2 px pen adds one more, which
            // makes up the 4 px margin that updateItem repaints.
            p.drawRoundedRect(QRectF(count.rect.left() - 3, count.rect.top() + 2, w, count.rect.height() - 4), 4, 4);
            p.restore();
        }
    }
}

void AllDayBandArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
    onDragChanged();
}

void AllDayBandArea::updateItem(int index)
{
    if (index < 0 || index >= itemCount())
        return;
    // A count's ring reaches a little outside its box.
    update(itemSpan(index).rect.adjusted(-4, 0, 4, 0));
}

void AllDayBandArea::setHover(std::optional<int> index)
{
    if (index == m_hover)
        return;
    // Both values index m_bars: mouseMoveEvent passes bars alone, and rebuild clears the hover
    // before an old index can go stale.
    for (const std::optional<int>& i : {m_hover, index})
        if (i)
            update(m_bars[size_t(*i)].rect);
    m_hover = index;
}

void AllDayBandArea::mouseMoveEvent(QMouseEvent* event)
{
    const int i = barAt(event->position().toPoint());
    setHover(i >= 0 ? std::optional(i) : std::nullopt);
    const int count = i < 0 ? countAt(event->position().toPoint()) : -1;
    if (i >= 0)
        setCursor(m_bars[size_t(i)].content.cursor.value_or(Qt::PointingHandCursor));
    else if (count >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Leaving the pressed item drops the press, and coming back does not restore it, so a release
    // there opens nothing.
    if (m_pressed && i != *m_pressed)
        m_pressed.reset();
    if (m_pressedCount && count != *m_pressedCount)
        m_pressedCount.reset();
    QWidget::mouseMoveEvent(event);
}

void AllDayBandArea::leaveEvent(QEvent* event)
{
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void AllDayBandArea::showBarMenu(int index, QPoint globalPos)
{
    const std::shared_ptr<const GridHooks>& hooks = m_row->m_hooks;
    if (!hooks || !hooks->contextMenu)
        return;
    // Copied ahead of focusBar, which may run the select hook, because the menu still needs it
    // afterwards.
    const EventOccurrence occurrence = m_bars[size_t(index)].bar.occurrence;
    const bool focusedBefore = m_focus == index; // focusing another bar selects it
    focusBar(index, Qt::PopupFocusReason);
    // setFocusIndex returns at once for the bar that already has the focus, so such a bar has to
    // be selected here.
    if (focusedBefore && m_row->m_data.selection != m_bars[size_t(index)].key && hooks->select)
        hooks->select(occurrence);
    showGridContextMenu(this, hooks->contextMenu(occurrence), globalPos);
}

void AllDayBandArea::mousePressEvent(QMouseEvent* event)
{
    const QPoint local = event->position().toPoint();
    const int i = barAt(local);
    const bool contextClick = isContextClick(*event, qvTargetPlatform())
        && (event->button() == Qt::RightButton || event->modifiers().testFlag(Qt::ControlModifier));
    if (contextClick && i >= 0) {
        event->accept();
        showBarMenu(i, event->globalPosition().toPoint());
        return;
    }
    // Clearing both keeps at most one press pending, whichever kind the new one turns out to be.
    m_pressed.reset();
    m_pressedCount.reset();
    if (event->button() == Qt::LeftButton && i >= 0) {
        m_pressed = i;
        event->accept();
        return;
    }
    if (const int count = countAt(local); event->button() == Qt::LeftButton && count >= 0) {
        m_pressedCount = count;
        event->accept();
        return;
    }
    // QWidget ignores the press, so one on empty space travels on to the parent widget.
    QWidget::mousePressEvent(event);
}

void AllDayBandArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double-click event in place of the second press. Without passing it on, the
    // release that follows would find nothing pressed and the second click would be lost.
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) >= 0) {
        mousePressEvent(event); // the second press on an item is a press like any other
        return;
    }
    // On empty space the point is only remembered; mouseReleaseEvent calls the create hook.
    if (event->button() == Qt::LeftButton && m_row->m_hooks && m_row->m_hooks->create) {
        m_doubleClickAt = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void AllDayBandArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressedCount) {
        // The press is cleared before any hook runs, so a hook that leads back into this widget
        // finds no old press.
        const int count = *std::exchange(m_pressedCount, std::nullopt);
        event->accept();
        if (countAt(event->position().toPoint()) == count)
            openCount(count);
        return;
    }
    if (event->button() == Qt::LeftButton && m_pressed) {
        const int i = *std::exchange(m_pressed, std::nullopt);
        event->accept();
        if (barAt(event->position().toPoint()) == i) {
            focusBar(i, Qt::MouseFocusReason);
            openBar(i);
        }
        return;
    }
    const int days = int(m_row->m_data.days.size());
    if (m_doubleClickAt && event->button() == Qt::LeftButton && days > 0) {
        // The column comes from where the double click happened, not from where the button was
        // released. The new range starts and ends on that one day.
        const int index = std::clamp(int(std::floor(m_doubleClickAt->x() / dayWidth())), 0, days - 1);
        m_doubleClickAt.reset();
        const FloatingDateTime day = m_row->m_data.days[index];
        if (m_row->m_hooks && m_row->m_hooks->create)
            m_row->m_hooks->create(TimeRange{day, day}, true);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AllDayBandArea::openBar(int index)
{
    // The hooks and the occurrence are held as copies, so both outlive the call even if open leads
    // to a rebuild or to new hooks.
    const std::shared_ptr<const GridHooks> hooks = m_row->m_hooks;
    if (index < 0 || size_t(index) >= m_bars.size() || !hooks || !hooks->open)
        return;
    const EventOccurrence occurrence = m_bars[size_t(index)].bar.occurrence;
    hooks->open(occurrence);
}

void AllDayBandArea::openCount(int count, std::optional<QPoint> globalPos)
{
    if (count < 0 || count >= m_counts.size())
        return;
    const int day = m_counts[count].day;
    const std::shared_ptr<const GridHooks> hooks = m_row->m_hooks;
    const std::shared_ptr<const GridTexts>& texts = m_row->m_texts;
    std::vector<MenuEntry> entries;
    // Goes through all bars of the row, shown ones included, so the menu lists the whole day. For
    // day 2, a bar over columns 1 to 3 is listed and one over 3 to 4 is not.
    for (const WeekBar& bar : std::as_const(m_row->m_data.bars)) {
        if (bar.firstColumn > day || bar.lastColumn < day)
            continue;
        const EventOccurrence occurrence = bar.occurrence;
        MenuItemSpec entry;
        entry.label = texts && texts->texts ? eventBlockLabel(*texts->texts, texts->formats, occurrence)
                                            : occurrence.event().title;
        // Runs later, when the entry is chosen. The bars may have been rebuilt by then, so it
        // captures copies instead of an index.
        entry.onSelected = [hooks, occurrence] {
            if (hooks && hooks->open)
                hooks->open(occurrence);
        };
        entries.emplace_back(std::move(entry));
    }
    // The bottom left of a QRect is still inside its last row of pixels, so one more pixel puts
    // the menu just under the count.
    showGridContextMenu(this, entries,
                        globalPos ? *globalPos : mapToGlobal(m_counts[count].rect.bottomLeft() + QPoint(0, 1)));
}

void AllDayBandArea::focusBar(int index, Qt::FocusReason reason)
{
    if (index < 0 || index >= itemCount())
        return;
    // Set before the widget takes the focus: focusInEvent then finds an index and, for reasons
    // other than Tab and Backtab, keeps it instead of falling back to the first item.
    setFocusIndex(index, true);
    if (!hasFocus())
        setFocus(reason);
}

void AllDayBandArea::setFocusIndex(std::optional<int> index, bool select)
{
    if (index == m_focus)
        return;
    // The new index is stored before the repaints and the hook, so code they call sees the new
    // focus. The hook comes last and is skipped for a bar that is already selected.
    const std::optional<int> old = std::exchange(m_focus, index);
    if (old)
        updateItem(*old);
    if (!index)
        return;
    updateItem(*index);
    notifyItemFocus(this, *index);
    if (countOfItem(*index) >= 0)
        return; // a count selects nothing
    const std::shared_ptr<const GridHooks>& hooks = m_row->m_hooks;
    if (select && hooks && hooks->select && m_row->m_data.selection != m_bars[size_t(*index)].key) {
        const EventOccurrence occurrence = m_bars[size_t(*index)].bar.occurrence;
        hooks->select(occurrence);
    }
}

void AllDayBandArea::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (itemCount() == 0)
        return;
    // Tab enters at the first item and Backtab at the last. Other reasons return to the remembered
    // item, which focusOutEvent leaves in place, or to the first if there is none.
    std::optional<int> index = m_focus;
    if (event->reason() == Qt::TabFocusReason)
        index = 0;
    else if (event->reason() == Qt::BacktabFocusReason)
        index = itemCount() - 1;
    else if (!index)
        index = 0;
    // setFocusIndex would return at once for an unchanged index, so the ring and the accessibility
    // notice are handled here.
    if (index == m_focus) {
        updateItem(*index);
        notifyItemFocus(this, *index);
        return;
    }
    // Tab selects the bar it lands on; the window coming back to the front only shows it.
    setFocusIndex(index, event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason);
}

void AllDayBandArea::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (m_focus)
        updateItem(*m_focus);
}

bool AllDayBandArea::focusNextPrevChild(bool next)
{
    // Tab walks the bars and the counts before it leaves for the day columns.
    if (hasFocus() && m_focus) {
        // With 3 items, Tab from 2 gives 3 and Shift+Tab from 0 gives -1; both fall through to
        // QWidget, which moves the focus out of the area.
        const int to = *m_focus + (next ? 1 : -1);
        if (to >= 0 && to < itemCount()) {
            setFocusIndex(to, true);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void AllDayBandArea::keyPressEvent(QKeyEvent* event)
{
    // Qt sets KeypadModifier for Enter on the number pad; without the mask that key would not
    // count as unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && mods == Qt::NoModifier;
    const bool menuKey = (key == Qt::Key_F10 && mods == Qt::ShiftModifier) || (key == Qt::Key_Menu && mods == Qt::NoModifier);
    if (m_focus && countOfItem(*m_focus) >= 0 && (enter || menuKey)) {
        // A count's list is its menu as well.
        event->accept();
        // Repeats of a held key are accepted but open nothing, so they neither reach the parent
        // nor open the list again.
        if (!event->isAutoRepeat())
            openCount(countOfItem(*m_focus));
        return;
    }
    if (m_focus && enter) {
        event->accept();
        if (!event->isAutoRepeat())
            openBar(*m_focus);
        return;
    }
    if (m_focus && menuKey) {
        event->accept();
        showBarMenu(*m_focus, itemGlobalRect(*m_focus).center());
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AllDayBandArea::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = barAt(help->pos());
        // Given the bar's rectangle, Qt hides the tip once the pointer leaves that bar.
        if (i >= 0)
            QToolTip::showText(help->globalPos(), itemLabel(i), this, m_bars[size_t(i)].rect);
        else
            QToolTip::hideText();
        return true;
    }
    // Accepting the override makes Qt deliver the key to keyPressEvent instead of firing a
    // shortcut bound to it. Without a focused item such shortcuts keep working.
    if (event->type() == QEvent::ShortcutOverride && m_focus) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace orvanta
