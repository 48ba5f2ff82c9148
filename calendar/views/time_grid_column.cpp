#include "calendar/views/time_grid_column.h"

#include "app/clock/clock_service.h"
#include "design/theme/ov_typography.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvanta {

using namespace gridmetrics;

void HourGridPainter::paint(QPainter& painter, QSizeF size) const
{
    if (fill)
        painter.fillRect(QRectF(QPointF(0, 0), size), fill->toQColor());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(lineColour.toQColor(), 1.0);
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
    if (isToday)
        painter.fill = withAlpha(tokens.dateSelectedBackground, 0.04 * tokens.dateSelectedBackground.a);
    return painter;
}

BlockPlacement placeTimedBlock(const TimedSlot& slot, double w, bool canMove)
{
    const int start = slot.item.startMinute;
    const int end = slot.item.endMinute;
    const int duration = std::max(end, start + shortestMinutes) - start;
    const double natural = duration / 60.0 * hourHeight;
    const double n = slot.columnCount;
    BlockPlacement placement;
    placement.rect = QRectF(slot.column / n * (w - columnGutter) + 1, start / 60.0 * hourHeight + 1,
                            slot.columnSpan / n * (w - columnGutter) - 1, natural - 2);
    placement.compact = natural < compactHeight;
    const EventDaySpan span = slot.item.item.span;
    placement.resizeStrip = canMove && (span == EventDaySpan::whole || span == EventDaySpan::ends);
    return placement;
}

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
    return floatingMinutesBetween(dateOnly(now), now) / 60.0 * hourHeight - 1;
}

int minuteAtY(double y)
{
    return std::clamp(int(std::floor(y / hourHeight * 60)), 0, 1439);
}

QRect snappedRect(const QRectF& r)
{
    const int left = int(std::round(r.left()));
    const int top = int(std::round(r.top()));
    return QRect(left, top, std::max(0, int(std::round(r.right())) - left), std::max(0, int(std::round(r.bottom())) - top));
}

// ---------------------------------------------------------------------------------------------

TimeGridDayColumn::TimeGridDayColumn(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                                     GridDragNotifier* drag, ClockNotifier<FloatingDateTime>* now, QWidget* parent)
    : QWidget(parent), m_hooks(std::move(hooks)), m_texts(std::move(texts)), m_drag(drag),
      m_preview(new GridDragPreview(this)), m_nowLine(new NowLine(now, this))
{
    // The column paints its whole box, so Qt never paints what lies under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_drag)
        m_dragListener = m_drag->listen([this] { onDragChanged(); });
}

TimeGridDayColumn::~TimeGridDayColumn()
{
    if (m_drag)
        m_drag->unlisten(m_dragListener);
}

void TimeGridDayColumn::setHooks(std::shared_ptr<const GridHooks> hooks)
{
    m_hooks = std::move(hooks);
    for (EventBlock* block : std::as_const(m_blocks))
        block->setHooks(m_hooks);
    layoutBlocks();
}

void TimeGridDayColumn::setTexts(std::shared_ptr<const GridTexts> texts)
{
    m_texts = std::move(texts);
    setData(m_data);
}

EventBlock* TimeGridDayColumn::blockFor(const OccurrenceKey& key) const
{
    for (EventBlock* block : m_blocks)
        if (block->key() == key)
            return block;
    return nullptr;
}

void TimeGridDayColumn::setData(TimeGridColumnData data)
{
    const bool repaintBackground = data.isToday != m_data.isToday;
    m_data = std::move(data);
    // Keep the blocks of occurrences that are still shown, so hover and focus survive a rebuild.
    std::map<OccurrenceKey, EventBlock*> reusable;
    for (EventBlock* block : std::as_const(m_blocks))
        reusable.emplace(block->key(), block);
    QList<EventBlock*> blocks;
    blocks.reserve(m_data.timedSlots.size());
    for (const TimedSlot& slot : std::as_const(m_data.timedSlots)) {
        const EventOccurrence& occurrence = slot.item.item.occurrence;
        const OccurrenceKey key{occurrence.event().id, occurrence.start};
        EventBlock* block = nullptr;
        if (auto found = reusable.find(key); found != reusable.end()) {
            block = found->second;
            reusable.erase(found);
        } else {
            block = new EventBlock(m_hooks, m_texts, this);
        }
        block->setTexts(m_texts);
        blocks << block;
    }
    for (auto& [key, block] : reusable)
        delete block;
    m_blocks = std::move(blocks);
    layoutBlocks();
    m_nowLine->setDay(m_data.isToday ? std::optional(m_data.day) : std::nullopt);
    onDragChanged();
    if (repaintBackground)
        update();
}

void TimeGridDayColumn::layoutBlocks()
{
    const double w = width();
    const bool hasMove = m_hooks && bool(m_hooks->move);
    for (int i = 0; i < m_blocks.size(); ++i) {
        const TimedSlot& slot = m_data.timedSlots[i];
        EventBlock* block = m_blocks[i];
        const EventOccurrence& occurrence = slot.item.item.occurrence;
        const bool draggable = m_hooks && canDragOccurrence(*m_hooks, occurrence);
        const BlockPlacement placement = placeTimedBlock(slot, w, hasMove);
        EventBlockContent content;
        content.occurrence = occurrence;
        content.selected = m_data.selection == OccurrenceKey{occurrence.event().id, occurrence.start};
        if (!placement.compact && m_texts)
            content.timeText = blockTimeText(m_texts->formats, slot.item.item, true);
        content.compact = placement.compact;
        if (draggable)
            content.cursor = Qt::OpenHandCursor;
        block->setContent(std::move(content));
        block->setGeometry(snappedRect(placement.rect));
        block->show();
        block->setResizeStrip(placement.resizeStrip, draggable);
    }
    m_preview->raise();
    m_nowLine->raise();
}

void TimeGridDayColumn::onDragChanged()
{
    const std::optional<GridDrag>& drag = m_drag ? m_drag->value() : std::optional<GridDrag>{};
    std::optional<OccurrenceKey> dragged;
    if (drag && drag->occurrence && drag->kind != GridDragKind::create)
        dragged = OccurrenceKey{drag->occurrence->event().id, drag->occurrence->start};
    for (EventBlock* block : std::as_const(m_blocks))
        block->setDimmed(dragged && block->key() == *dragged);
    const std::optional<QRectF> rect = drag ? columnPreviewRect(*drag, m_data.day, width()) : std::nullopt;
    if (!rect) {
        m_preview->hide();
        return;
    }
    std::optional<OvColor> colour;
    if (drag->occurrence && drag->kind != GridDragKind::create)
        colour = eventAccentColor(drag->occurrence->event().color, *OvThemeTokens::of(this));
    m_preview->show(*rect, colour, m_texts ? timeRangeText(m_texts->formats, drag->range.start, drag->range.end)
                                           : QString());
}

GridHit TimeGridDayColumn::hitTest(QPoint local) const
{
    GridHit hit;
    if (!rect().contains(local))
        return hit;
    hit.day = m_data.day;
    hit.minute = minuteAtY(local.y());
    // Topmost first: later blocks lie above earlier ones.
    for (int i = int(m_blocks.size()) - 1; i >= 0; --i) {
        const EventBlock* block = m_blocks[i];
        if (!block->isVisible() || !block->geometry().contains(local))
            continue;
        hit.occurrence = block->occurrence();
        const QWidget* strip = block->resizeStrip();
        hit.kind = strip && strip->geometry().translated(block->pos()).contains(local) ? GridHitKind::resizeStrip
                                                                                        : GridHitKind::block;
        return hit;
    }
    hit.kind = GridHitKind::emptyTime;
    return hit;
}

void TimeGridDayColumn::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setClipRegion(event->region());
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    p.fillRect(event->rect(), tokens->background.toQColor());
    hourGridPainterFor(*tokens, m_data.isToday).paint(p, size());
}

void TimeGridDayColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_nowLine->refresh();
    layoutBlocks();
    onDragChanged();
}

void TimeGridDayColumn::mousePressEvent(QMouseEvent* event)
{
    if (isContextClick(*event, qvTargetPlatform())) {
        event->accept();
        if (!m_hooks || !m_hooks->emptySlotMenu)
            return;
        const int hour = std::clamp(int(std::floor(event->position().y() / hourHeight)), 0, 23);
        const FloatingDateTime moment = addFloating(dateOnly(m_data.day), std::chrono::hours(hour));
        showGridContextMenu(this, m_hooks->emptySlotMenu(moment), event->globalPosition().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

void TimeGridDayColumn::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_hooks && m_hooks->create) {
        m_doubleClickAt = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TimeGridDayColumn::mouseReleaseEvent(QMouseEvent* event)
{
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

// ---------------------------------------------------------------------------------------------

GridDragPreview::GridDragPreview(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("time-grid-preview"));
    setAccessibleName({});
    hide();
}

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
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(colour.toQColor(), 2));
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

void NowLine::refresh()
{
    if (!m_now || !m_day || dateOnly(m_now->value()) != dateOnly(*m_day)) {
        hide();
        return;
    }
    const QWidget* column = parentWidget();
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
