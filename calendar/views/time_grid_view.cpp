/*
 * Builds the day and week grid as one vertical stack: day headers, all-day band, divider and a
 * scroll area with the hour ruler and the day columns. Data enters through setData, which lays the
 * week out only if days or events changed, then hands each column and the band its share. Pointer
 * input runs from two gestures through a hit test into the shared drag state, whose value in
 * m_drag is also given to the band and the columns. Headers and columns compute their edges with
 * the same formula, so they line up only while both rows are equally wide. Teardown order matters,
 * because the band and the columns refer to m_drag.
 */
#include "calendar/views/time_grid_view.h"

#include "app/clock/clock_service.h"
#include "calendar/views/grid_drag_gesture.h"
#include "calendar/views/grid_drags.h"
#include "design/theme/ov_typography.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace orvanta {

using namespace gridmetrics;

namespace {

QString isoDate(FloatingDateTime day)
{
    // The date part, yyyy-mm-dd, is ten characters long; the time after it is cut off.
    return floatingIsoText(dateOnly(day)).left(10);
}

// One day of the header row: the weekday, a 4-px gap and the day number in a 26-px box.
class DayHeaderCell : public QWidget {
public:
    explicit DayHeaderCell(QWidget* parent) : QWidget(parent) {}
    // Shows another day in place (the header keeps its cells across renders).
    void setDay(FloatingDateTime day, bool isToday, const GridTexts* texts)
    {
        // The test for an empty number lets the first call through even if its arguments equal the
        // initial member values. Texts are compared by address, so a new texts object rebuilds the
        // weekday even if its contents are the same.
        if (m_day == day && m_isToday == isToday && m_texts == texts && !m_number.isEmpty())
            return;
        m_day = day;
        m_isToday = isToday;
        m_texts = texts;
        setObjectName(QStringLiteral("time-grid-day-") + isoDate(day));
        m_number = QString::number(fieldsOf(day).day);
        // Without texts the weekday and the accessible name stay as they were; just the number
        // follows the day.
        if (texts) {
            const QString& locale = texts->formats.localeName;
            m_weekday = DateFormat::fromSkeleton(QStringLiteral("E"), locale).format(dateOnly(day));
            const QString full = DateFormat::fromSkeleton(QStringLiteral("MMMMEEEEd"), locale).format(dateOnly(day));
            setAccessibleName(isToday && texts->texts ? texts->texts->dateIsToday(full) : full);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const OvTextStyle weekdayStyle = textStyle(this, 12, tokens->textSecondary);
        const QFontMetricsF weekdayMetrics(weekdayStyle.font);
        // 12 px at line height 1.2; with the gap and the 26-px box the column fills the 44-px row.
        const double weekdayHeight = 14;
        const double boxHeight = 26;
        // In a 44-px row this is (44 - 14 - 4 - 26) / 2 = 0. A lower row would give a negative
        // value, which the clamp turns into 0, so that the weekday is not cut at the top.
        const double top = std::max(0.0, (height() - weekdayHeight - 4 - boxHeight) / 2);
        p.setFont(weekdayStyle.font);
        p.setPen(tokens->textSecondary.toQColor());
        p.drawText(QRectF(2, top, width() - 4, weekdayHeight), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                   weekdayMetrics.elidedText(m_weekday, Qt::ElideRight, width() - 4));

        const OvTextStyle numberStyle = textStyle(this, 14, tokens->textPrimary, 600);
        const QFontMetricsF numberMetrics(numberStyle.font);
        // The box is at least as wide as high, so the radius of 13 draws a circle: a 16-px number
        // asks for 24 and gets 26. A 24-px number gets 32, and the disc becomes a pill.
        const double boxWidth = std::max(boxHeight, numberMetrics.horizontalAdvance(m_number) + 8);
        const QRectF box((width() - boxWidth) / 2, top + weekdayHeight + 4, boxWidth, boxHeight);
        if (m_isToday) {
            p.setPen(Qt::NoPen);
            p.setBrush(tokens->dateSelectedBackground.toQColor());
            p.drawRoundedRect(box, 13, 13);
        }
        p.setFont(numberStyle.font);
        p.setPen((m_isToday ? tokens->dateSelectedText : tokens->textPrimary).toQColor());
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_number);
    }

private:
    FloatingDateTime m_day{};
    bool m_isToday = false;
    const GridTexts* m_texts = nullptr;
    QString m_weekday;
    QString m_number;
};

// The 1-px line between the band and the hour grid.
class GridDivider : public QWidget {
public:
    explicit GridDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), gridDividerColor(*OvThemeTokens::of(this)).toQColor());
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

TimeGridDayHeaders::TimeGridDayHeaders(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(int(headerHeight));
}

void TimeGridDayHeaders::setDays(const QList<FloatingDateTime>& days, FloatingDateTime today,
                                 std::shared_ptr<const GridTexts> texts)
{
    // The cells stay; only their number follows the days shown.
    m_texts = std::move(texts);
    // Surplus cells go from the end. Deleting a child widget also takes it out of its parent, so
    // the list is the only other place to update.
    while (m_cells.size() > days.size())
        delete m_cells.takeLast();
    while (m_cells.size() < days.size()) {
        auto* cell = new DayHeaderCell(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        cell->show();
        m_cells << cell;
    }
    // The cells get a bare pointer to the texts, while m_texts keeps the object alive. Both days
    // pass through dateOnly, so a time of day in either cannot hide the match.
    for (int i = 0; i < days.size(); ++i)
        static_cast<DayHeaderCell*>(m_cells[i])->setDay(days[i], dateOnly(days[i]) == dateOnly(today), m_texts.get());
    // A change in the number of cells brings no resize event, so they are placed here as well.
    place();
}

void TimeGridDayHeaders::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void TimeGridDayHeaders::place()
{
    // An empty row has no cells to share the width; the test avoids dividing by zero.
    const double dayWidth = m_cells.isEmpty() ? 0 : (width() - rulerWidth) / m_cells.size();
    for (int i = 0; i < m_cells.size(); ++i) {
        // Both edges are rounded from the same formula, so the right edge of one cell is the left
        // edge of the next, with no gap or overlap. With a whole ruler width and 703 px for 7
        // days, the edges past the ruler are 0, 100, 201, 301, 402, 502, 603 and 703. Rounding one
        // width and multiplying it would lose 3 px.
        const int left = int(std::round(rulerWidth + i * dayWidth));
        const int right = int(std::round(rulerWidth + (i + 1) * dayWidth));
        m_cells[i]->setGeometry(left, 0, right - left, height());
    }
}

// ---------------------------------------------------------------------------------------------

QString hourRulerLabel(const EventTextFormats& formats, int hour)
{
    // The date is a fixed carrier that is the same for each label; just the hour varies.
    return formatClockTime(floatingDateTime(2000, 1, 1, hour), formats.localeName, formats.clockFormat);
}

HourRuler::HourRuler(QWidget* parent) : QWidget(parent)
{
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // exposed rectangle itself before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedWidth(int(rulerWidth));
    setAccessibleName({});
}

void HourRuler::setFormats(const EventTextFormats& formats)
{
    // The texts are built first and compared, so formats that differ without changing a label
    // cause no repaint. The label of hour h lies at index h - 1.
    QStringList labels;
    for (int h = 1; h <= 23; ++h)
        labels << hourRulerLabel(formats, h);
    if (labels == m_labels)
        return;
    m_labels = labels;
    update();
}

void HourRuler::paintEvent(QPaintEvent* event)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const OvTextStyle style = textStyle(this, 11, tokens->textSecondary);
    const QFontMetricsF metrics(style.font);
    QPainter p(this);
    p.fillRect(event->rect(), tokens->background.toQColor());
    p.setFont(style.font);
    p.setPen(tokens->textSecondary.toQColor());
    const double labelWidth = width() - 4;
    // Before the first setFormats the list is empty and just the background is painted.
    for (int h = 1; h <= m_labels.size(); ++h) {
        // The 14-px box starts 7 px above the hour line, which centres it there: hour 1 spans 41
        // to 55 around y = 48, and hour 23 spans 1097 to 1111 around y = 1104.
        const QRectF box(0, h * hourHeight - 7, labelWidth, 14);
        if (!event->rect().intersects(box.toAlignedRect()))
            continue;
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(m_labels[h - 1], Qt::ElideNone, labelWidth));
    }
}

// ---------------------------------------------------------------------------------------------

TimeGridView::TimeGridView(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                           ClockNotifier<FloatingDateTime>* now, QWidget* parent)
    : QWidget(parent), m_hooks(std::move(hooks)), m_texts(std::move(texts)), m_now(now),
      m_headers(new TimeGridDayHeaders(this)), m_band(new AllDayBandRow(m_hooks, m_texts, &m_drag, this)),
      m_divider(new GridDivider(this)), m_scroll(new QScrollArea(this)), m_columnsRow(new QWidget),
      m_ruler(new HourRuler(m_columnsRow))
{
    // The band already received the address of m_drag in the initializer list. That works because
    // members are built in the order of their declaration, and m_drag is declared before m_band.
    setObjectName(QStringLiteral("time-grid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_headers);
    layout->addWidget(m_band);
    layout->addWidget(m_divider);
    layout->addWidget(m_scroll, 1);

    m_scroll->setObjectName(QStringLiteral("time-grid-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid scrolls by wheel, touchpad and keys; a scroll bar would take width from the day
    // columns that the headers and the band above could not match.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row follows the width of the viewport, while its fixed height of 1152 px stays and makes
    // it scroll.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_columnsRow->setObjectName(QStringLiteral("time-grid-columns"));
    m_columnsRow->setFixedHeight(int(dayHeight));
    m_columnsRow->setAutoFillBackground(false);
    // The columns row is a plain widget, so its resizes are watched from here to place the day
    // columns again.
    m_columnsRow->installEventFilter(this);
    // The scroll area takes ownership of the row, which was created without a parent.
    m_scroll->setWidget(m_columnsRow);
    m_columnsRow->setAutoFillBackground(false); // setWidget turned it on
    // As a child of the columns row, the ruler scrolls along with the hours. It has a fixed place
    // and takes no part in placeColumns.
    m_ruler->setGeometry(0, 0, int(rulerWidth), int(dayHeight));
    if (m_texts)
        m_ruler->setFormats(m_texts->formats);
    // The filter sees a wheel event before the scroll area does; otherwise Shift with the wheel
    // could scroll the hours instead of stepping the period.
    m_scroll->viewport()->installEventFilter(this);
    m_clock = [] { return std::chrono::steady_clock::now(); };

    // The drags: blocks, their resize strips and empty time in the columns; bars and empty
    // space in the band.
    TimeGridDragState::Areas areas;
    // The areas are functions, not copies: the days are read when asked for, so a later setData
    // needs no new drag state.
    areas.days = [this] { return m_data.days; };
    areas.columns = [this] { return m_columnsRow; };
    areas.band = [this] { return static_cast<QWidget*>(m_band->area()); };
    m_dragState = std::make_unique<TimeGridDragState>(m_drag, std::move(areas));
    m_dragState->setHooks(m_hooks);
    // Both gestures share these three callbacks; they differ only in how a drag starts.
    const auto update = [this](QPoint position, bool shift) { m_dragState->update(position, shift); };
    const auto end = [this] { m_dragState->endDrag(); };
    const auto cancel = [this] { m_dragState->cancelDrag(); };
    // Positions from the gesture are global, as hitTest expects. The start callback passes on
    // whether the drag state began a drag, and false for whatever cannot start one here, such as a
    // point over the ruler.
    m_columnsGesture = new GridDragGesture(m_columnsRow, {[this](QPoint position) {
        const GridHit hit = hitTest(position);
        switch (hit.kind) {
        // Dereferencing the occurrence relies on the hit test filling it in for blocks and resize
        // strips.
        case GridHitKind::block: return m_dragState->startMove(*hit.occurrence, position);
        case GridHitKind::resizeStrip: return m_dragState->startResize(*hit.occurrence, hit.day, position);
        case GridHitKind::emptyTime: return m_dragState->startCreate(hit.day, position);
        default: return false;
        }
    }, update, end, cancel});
    m_bandGesture = new GridDragGesture(m_band->area(), {[this](QPoint position) {
        const AllDayBandArea* area = m_band->area();
        // The band tests in its own coordinates, so the global position is mapped first; the drag
        // state still gets the global one.
        const GridHit hit = area->hitTest(area->mapFromGlobal(position));
        switch (hit.kind) {
        case GridHitKind::bandBar: return m_dragState->startBandMove(*hit.occurrence, position);
        case GridHitKind::bandEmpty: return m_dragState->startBandCreate(position);
        default: return false;
        }
    }, update, end, cancel});
}

TimeGridView::~TimeGridView()
{
    // A drag still running ends without a change before the areas go.
    delete m_columnsGesture;
    delete m_bandGesture;
    // The scroll area sends events to its viewport and content while it is torn down; by then it
    // is no longer a scroll area, so this view must stop looking at them first.
    m_columnsRow->removeEventFilter(this);
    m_scroll->viewport()->removeEventFilter(this);
    // The columns and the band listen to m_drag: they go before it.
    delete m_scroll;
    delete m_band;
}

void TimeGridView::setData(TimeGridData data)
{
    // Both flags compare with the old m_data, so they must be worked out before it is replaced.
    // Without m_hasData, a first call with empty data would look unchanged. A new selection alone
    // sets neither flag: the layout is reused and just the selection is passed on.
    const bool relayout = !m_hasData || data.days != m_data.days || data.events != m_data.events;
    const bool headers = !m_hasData || data.days != m_data.days || data.today != m_data.today;
    m_data = std::move(data);
    m_hasData = true;
    if (relayout)
        m_layout = buildWeekLayout(m_data.days, m_data.events);
    if (headers)
        m_headers->setDays(m_data.days, m_data.today, m_texts);

    while (m_columns.size() > m_data.days.size())
        delete m_columns.takeLast();
    while (m_columns.size() < m_data.days.size()) {
        auto* column = new TimeGridDayColumn(m_hooks, m_texts, &m_drag, m_now, m_columnsRow);
        // All columns share one stash, which the view keeps too, so it survives when columns are
        // deleted for a shorter range.
        column->setStash(m_stash);
        column->show();
        m_columns << column;
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        const FloatingDateTime day = m_data.days[i];
        m_columns[i]->setObjectName(QStringLiteral("time-grid-column-") + floatingIsoText(day).left(10));
        // Columns are reused by position, so each gets its day, layout and selection on each call.
        // An index beyond the layout yields a default value instead of a read out of range.
        m_columns[i]->setData({day, m_layout.dayColumns.value(i), dateOnly(day) == dateOnly(m_data.today),
                               m_data.selection});
    }
    m_band->setData({m_data.days, m_layout.bars, m_data.selection});
    // New columns have no geometry yet, and a change in their number does not resize the row, so
    // no filter call would place them.
    placeColumns();
    // This has to follow the setData calls above, because the check for a removed item asks the
    // band and the columns what they show now. Without a new layout no item can have gone.
    if (relayout) {
        updateTabOrder();
        cancelDragOfRemovedItem();
    }
}

void TimeGridView::cancelDragOfRemovedItem()
{
    // A drag that creates an event has no existing item to lose, so new data does not disturb it.
    const std::optional<GridDrag>& drag = m_drag.value();
    if (!drag || !drag->occurrence || drag->kind == GridDragKind::create || drag->kind == GridDragKind::bandCreate)
        return;
    // The key joins the event id and the start. If the dragged 9:00 occurrence now starts at
    // 10:00, its old key is found nowhere and the drag ends, although the event still exists.
    const OccurrenceKey key{drag->occurrence->event().id, drag->occurrence->start};
    if (hasBar(key) || columnFor(key))
        return;
    // What is being dragged was deleted or moved elsewhere (another device, an undo): the drag
    // ends without a change.
    m_columnsGesture->cancel();
    m_bandGesture->cancel();
    m_dragState->cancelDrag();
}

void TimeGridView::setHooks(std::shared_ptr<const GridHooks> hooks)
{
    // The copy kept here also serves the columns that setData creates later.
    m_hooks = hooks;
    m_dragState->setHooks(hooks);
    for (TimeGridDayColumn* column : std::as_const(m_columns))
        column->setHooks(hooks);
    m_band->setHooks(hooks);
}

void TimeGridView::setTexts(std::shared_ptr<const GridTexts> texts)
{
    m_texts = texts;
    // The stash is shared by the columns, so clearing it once is enough for all of them.
    m_stash->clear(); // their time texts follow the old formats
    if (m_texts)
        m_ruler->setFormats(m_texts->formats);
    for (TimeGridDayColumn* column : std::as_const(m_columns))
        column->setTexts(texts);
    m_band->setTexts(texts);
    // The new texts pointer makes the header cells format their weekdays again. Before the first
    // setData there are no days, and so no cells.
    m_headers->setDays(m_data.days, m_data.today, m_texts);
}

int TimeGridView::scrollOffset() const
{
    return m_scroll->verticalScrollBar()->value();
}

void TimeGridView::setScrollOffset(int offset)
{
    // The scroll bar clamps the value to its range, so a call before the grid has its size may
    // scroll less far than asked.
    m_scroll->verticalScrollBar()->setValue(offset);
}

void TimeGridView::scrollToHour(int hour)
{
    // Hour 20 asks for 20 × 48 = 960 px. In a 600-px viewport the bar ends at 1152 - 600 = 552,
    // and the view stops there. Hours outside 0 to 23 are clamped first.
    setScrollOffset(int(std::clamp(hour, 0, 23) * hourHeight));
}

bool TimeGridView::hasBar(const OccurrenceKey& key) const
{
    return m_band->area()->indexOf(key) >= 0;
}

TimeGridDayColumn* TimeGridView::columnFor(const OccurrenceKey& key) const
{
    // Columns are in day order, so an occurrence with pieces on several days yields the earliest
    // one shown.
    for (TimeGridDayColumn* column : m_columns)
        if (column->indexOf(key) >= 0)
            return column;
    return nullptr;
}

bool TimeGridView::isDimmed(const OccurrenceKey& key) const
{
    // The band is asked first. An occurrence shown nowhere counts as not dimmed.
    if (hasBar(key))
        return m_band->area()->isDimmed(key);
    const TimeGridDayColumn* column = columnFor(key);
    return column && column->isDimmed(key);
}

GridHit TimeGridView::hitTest(QPoint globalPos) const
{
    const QPoint inViewport = m_scroll->viewport()->mapFromGlobal(globalPos);
    // The columns are 1152 px high and reach beyond the viewport. Without this test, a point over
    // the headers or the band could hit an hour that is scrolled out of sight beneath them.
    if (m_scroll->viewport()->rect().contains(inViewport)) {
        for (const TimeGridDayColumn* column : m_columns) {
            const QPoint local = column->mapFromGlobal(globalPos);
            if (column->rect().contains(local))
                return column->hitTest(local);
        }
    }
    // Points over the ruler also end up here, as no column contains them; their local position
    // then lies outside the band area.
    const AllDayBandArea* area = m_band->area();
    return area->hitTest(area->mapFromGlobal(globalPos));
}

void TimeGridView::placeColumns()
{
    // The edges follow the formula of TimeGridDayHeaders::place, rounding included. The two must
    // change together, or the day numbers drift away from their columns.
    const int count = int(m_columns.size());
    const double dayWidth = count > 0 ? (m_columnsRow->width() - rulerWidth) / count : 0;
    for (int i = 0; i < count; ++i) {
        const int left = int(std::round(rulerWidth + i * dayWidth));
        const int right = int(std::round(rulerWidth + (i + 1) * dayWidth));
        m_columns[i]->setGeometry(left, 0, right - left, int(dayHeight));
    }
}

void TimeGridView::updateTabOrder()
{
    // Tab visits the band's bars, then the day columns; each walks its own items before it lets
    // the focus go on.
    QWidget* previous = m_band->area();
    for (TimeGridDayColumn* column : std::as_const(m_columns)) {
        QWidget::setTabOrder(previous, column);
        previous = column;
    }
}

void TimeGridView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The viewport and the columns row do not fill their own background, so this colour shows
    // through them.
    p.fillRect(rect(), OvThemeTokens::of(this)->background.toQColor());
}

bool TimeGridView::shiftWheel(QWheelEvent* event)
{
    // The return value tells whether the event was used up. It is true for any wheel event with
    // Shift, even one that makes no step, so the hours never scroll while Shift is held.
    if (!(event->modifiers() & Qt::ShiftModifier))
        return false;
    // Shift may turn a vertical spin into a horizontal one.
    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    // The vertical angle counts first, then the horizontal one; pixel deltas are a fallback for
    // when both angles are zero.
    int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta == 0)
        delta = pixels.y() != 0 ? pixels.y() : pixels.x();
    event->accept();
    if (delta == 0)
        return true;
    const auto now = m_clock();
    // Only a step that is made restarts the interval, so a continuous spin keeps stepping: events
    // at 0, 100, 200 and 300 ms step at 0 and at 300.
    if (m_lastStep && now - *m_lastStep < kWheelStepInterval)
        return true;
    m_lastStep = now;
    // Wheel away from the user (positive) goes back in time, like scrolling up.
    if (m_onStep)
        m_onStep(delta > 0 ? -1 : 1);
    return true;
}

void TimeGridView::wheelEvent(QWheelEvent* event)
{
    // Wheel events that a child such as the header row leaves unhandled arrive here; those over
    // the hours are caught by the event filter.
    if (!shiftWheel(event))
        QWidget::wheelEvent(event);
}

bool TimeGridView::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends the resize event after the geometry has changed, so placeColumns reads the new
    // width. The event is not consumed and still reaches the row.
    if (watched == m_columnsRow && event->type() == QEvent::Resize)
        placeColumns();
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel && shiftWheel(static_cast<QWheelEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace orvanta
