#include "calendar/views/month_grid_view.h"

#include "calendar/views/grid_drag_gesture.h"
#include "calendar/views/grid_drags.h"
#include "calendar/views/time_grid_column.h"
#include "design/interaction/qv_grid_navigator.h"
#include "design/theme/ov_typography.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr double kCellMargin = 2;
constexpr double kHeaderHeight = 22;
constexpr double kRowHeight = 20;
constexpr double kChipHeight = 18;

QString isoDate(FloatingDateTime day)
{
    return floatingIsoText(dateOnly(day)).left(10);
}

// The "+N" row of a cell: opens the list of all the day's items.
class MonthMoreRow : public QvInteractive {
public:
    MonthMoreRow(FloatingDateTime day, int hidden, const GridTexts* texts, QWidget* parent) : QvInteractive(parent)
    {
        setObjectName(QStringLiteral("month-more-") + isoDate(day));
        m_text = texts && texts->texts ? texts->texts->overflowCount(hidden) : QStringLiteral("+%1").arg(hidden);
        setSemanticLabel(texts && texts->texts ? texts->texts->moreEvents(hidden) : m_text);
        setExcludeChildSemantics(true);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QvInteractionStates states = interactionState();
        const OvTextStyle style = textStyle(this, 12, tokens->textPrimary, 600);
        const QFontMetricsF metrics(style.font);
        const QRectF pill(0, 1, metrics.horizontalAdvance(m_text) + 8, height() - 2);
        if (states.testFlag(QvInteractionState::pressed))
            paintBoxDecoration(p, pill, {pressedOverlayColor(*tokens), ovcolors::transparent, 0}, 4);
        else if (states.testFlag(QvInteractionState::hovered))
            paintBoxDecoration(p, pill, {hoverOverlayColor(*tokens), ovcolors::transparent, 0}, 4);
        p.setFont(style.font);
        p.setPen(tokens->textPrimary.toQColor());
        p.drawText(QRectF(4, 0, width() - 4, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
        if (states.testFlag(QvInteractionState::focused))
            paintFocusRing(p, pill, *tokens, 4);
    }

private:
    QString m_text;
};

} // namespace

MonthCellFit monthCellFit(double cellHeight, int itemCount)
{
    MonthCellFit fit;
    fit.capacity = std::max(0, int(std::floor((cellHeight - 26) / 20)));
    if (itemCount <= fit.capacity) {
        fit.shown = itemCount;
        return fit;
    }
    fit.shown = std::max(0, fit.capacity - 1);
    fit.hidden = itemCount - fit.shown;
    return fit;
}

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
    for (int i = 0; i < 7; ++i)
        names << format.format(floatingDateTime(2024, 1, 1 + (first + i) % 7));
    return names;
}

// ---------------------------------------------------------------------------------------------

MonthDayCell::MonthDayCell(MonthGridView* grid, QWidget* parent) : QWidget(parent), m_grid(grid) {}

MonthDayCell::~MonthDayCell() = default;

void MonthDayCell::setData(Data data)
{
    const bool itemsChanged = !(data.items == m_data.items) || data.day != m_data.day || data.inMonth != m_data.inMonth;
    const bool looks = data.isToday != m_data.isToday || data.focused != m_data.focused ||
        data.isAnchor != m_data.isAnchor || data.day != m_data.day || data.inMonth != m_data.inMonth;
    const bool selection = data.selection != m_data.selection;
    m_data = std::move(data);
    setObjectName(monthDayKey(m_data.day));
    const QString full = m_grid->texts()
        ? DateFormat::fromSkeleton(QStringLiteral("MMMMEEEEd"), m_grid->texts()->formats.localeName).format(dateOnly(m_data.day))
        : isoDate(m_data.day);
    setAccessibleName(m_data.isToday && m_grid->texts() && m_grid->texts()->texts ? m_grid->texts()->texts->dateIsToday(full)
                                                                                : full);
    if (itemsChanged || selection)
        rebuild();
    if (looks)
        update();
}

void MonthDayCell::rebuild()
{
    const QList<DayItem>& items = m_data.items.items();
    m_fit = monthCellFit(height(), int(items.size()));
    std::map<OccurrenceKey, EventBlock*> reusable;
    for (EventBlock* chip : std::as_const(m_chips))
        reusable.emplace(chip->key(), chip);
    QList<EventBlock*> chips;
    const std::shared_ptr<const GridHooks> hooks = m_grid->hooks();
    const std::shared_ptr<const GridTexts> texts = m_grid->texts();
    for (int i = 0; i < m_fit.shown; ++i) {
        const DayItem& item = items[i];
        const OccurrenceKey key{item.occurrence.event().id, item.occurrence.start};
        EventBlock* chip = nullptr;
        if (auto found = reusable.find(key); found != reusable.end()) {
            chip = found->second;
            reusable.erase(found);
        } else {
            chip = new EventBlock(hooks, texts, this);
        }
        chip->setHooks(hooks);
        chip->setTexts(texts);
        EventBlockContent content;
        content.occurrence = item.occurrence;
        content.selected = m_data.selection == key;
        if (texts)
            content.timeText = monthChipTimeText(texts->formats, item);
        content.compact = true;
        content.opacity = m_data.inMonth ? 1.0 : 0.6;
        if (hooks && canDragOccurrence(*hooks, item.occurrence))
            content.cursor = Qt::OpenHandCursor;
        chip->setContent(std::move(content));
        chip->setGeometry(int(kCellMargin), int(kCellMargin + kHeaderHeight + i * kRowHeight),
                          std::max(0, width() - int(2 * kCellMargin) - 1), int(kChipHeight));
        chip->show();
        chips << chip;
    }
    for (auto& [key, chip] : reusable)
        delete chip;
    m_chips = std::move(chips);
    delete m_more;
    m_more = nullptr;
    if (m_fit.hidden > 0) {
        auto* more = new MonthMoreRow(m_data.day, m_fit.hidden, texts.get(), this);
        more->setOnPressed([this] { m_grid->moreTapped(this); });
        more->setGeometry(int(kCellMargin), int(kCellMargin + kHeaderHeight + m_fit.shown * kRowHeight),
                          std::max(0, width() - int(2 * kCellMargin) - 1), int(kRowHeight));
        more->show();
        m_more = more;
    }
}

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

void MonthDayCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void MonthDayCell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        m_grid->cellTapped(m_data.day);
        return;
    }
    QWidget::mousePressEvent(event);
}

void MonthDayCell::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_data.isAnchor) {
        const OvColor overlay = tokens->isDark() ? withAlpha(tokens->textPrimary, 0.16) : withAlpha(focusRingColor(*tokens), 0.12);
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
    if (m_dropTarget) {
        const OvColor overlay = tokens->isDark() ? withAlpha(tokens->textPrimary, 0.16) : withAlpha(focusRingColor(*tokens), 0.12);
        p.fillRect(box, overlay.toQColor());
        p.setPen(QPen(focus.toQColor(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(1, 1, -2, -2));
    } else if (m_data.focused) {
        p.setPen(QPen(focus.toQColor(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(1, 1, -2, -2));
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
    m_title = capitalizeFirst(date);
    setAccessibleName(date);
    // The rows open and select through the window's hooks, closing the list first; they are
    // never dragged.
    auto reduced = std::make_shared<GridHooks>();
    if (hooks) {
        reduced->open = [close, open = hooks->open](const EventOccurrence& occurrence) {
            if (close)
                close();
            if (open)
                open(occurrence);
        };
        reduced->select = hooks->select;
        reduced->contextMenu = hooks->contextMenu;
    }
    m_hooks = reduced;

    auto* layout = new QVBoxLayout(this);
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
        chip->setFixedHeight(22);
        rows->addWidget(chip);
        m_chips << chip;
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll);
}

QSize MonthDayList::sizeHint() const
{
    const int rows = int(m_chips.size());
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
    m_dragListener = m_drag.listen([this] {
        for (MonthDayCell* cell : std::as_const(m_cells))
            cell->refreshDropTarget();
    });
    // An item dragged to another day moves by whole days.
    m_dragState = std::make_unique<MonthGridDragState>(
        m_drag, [this] { return m_weeks; }, [this] { return m_data.days; });
    m_dragState->setHooks(m_hooks);
    m_gesture = new GridDragGesture(m_weeks, {[this](QPoint position) {
        const GridHit hit = hitTest(position);
        return hit.kind == GridHitKind::monthChip && m_dragState->start(*hit.occurrence, hit.day);
    }, [this](QPoint position, bool) { m_dragState->update(position); },
       [this] { m_dragState->end(); }, [this] { m_dragState->cancel(); }});
    // The keys move the anchor between the days; Enter opens the anchor's day.
    m_navigator = new QvGridNavigator(this);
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
    delete m_gesture; // a drag still running ends without a change
    m_drag.unlisten(m_dragListener);
}

void MonthGridView::setData(MonthGridData data)
{
    const bool relayout = data.days != m_data.days || data.events != m_data.events || m_cells.isEmpty();
    const bool header = data.weekStart != m_data.weekStart || m_weekdays.isEmpty();
    m_data = std::move(data);
    if (relayout)
        m_items = dayItemsByDay(m_data.days, m_data.events);
    if (header && m_texts)
        m_weekdays = monthWeekdayNames(m_texts->formats.localeName, m_data.weekStart);
    while (m_cells.size() > m_data.days.size())
        delete m_cells.takeLast();
    while (m_cells.size() < m_data.days.size()) {
        auto* cell = new MonthDayCell(this, m_weeks);
        cell->show();
        m_cells << cell;
    }
    place();
    refreshCells();
    update();
    m_navigator->setShape({int(m_data.days.size()), 7});
    std::optional<int> anchor;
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
    const bool gridFocused = hasFocus() || isAncestorOf(QApplication::focusWidget());
    for (int i = 0; i < m_cells.size(); ++i) {
        const FloatingDateTime day = dateOnly(m_data.days[i]);
        MonthDayCell::Data data;
        data.day = day;
        const auto found = m_items.find(day);
        data.items = found == m_items.end() ? DayItems(day, {}) : found->second;
        data.inMonth = monthStart(day) == anchorMonth;
        data.isToday = day == dateOnly(m_data.today);
        data.isAnchor = day == dateOnly(m_data.anchor);
        data.focused = data.isAnchor && gridFocused;
        data.selection = m_data.selection;
        m_cells[i]->setData(std::move(data));
    }
}

GridHit MonthGridView::hitTest(QPoint globalPos) const
{
    GridHit hit;
    const QPoint inWeeks = m_weeks->mapFromGlobal(globalPos);
    if (!m_weeks->rect().contains(inWeeks) || m_cells.isEmpty())
        return hit;
    const int rows = int(m_cells.size()) / 7;
    const int column = std::clamp(int(std::floor(inWeeks.x() / (m_weeks->width() / 7.0))), 0, 6);
    const int row = std::clamp(int(std::floor(inWeeks.y() / (double(m_weeks->height()) / std::max(1, rows)))), 0,
                               std::max(0, rows - 1));
    const MonthDayCell* cell = m_cells.value(row * 7 + column);
    if (!cell)
        return hit;
    hit.day = cell->data().day;
    hit.kind = GridHitKind::monthCell;
    const QPoint local = cell->mapFromGlobal(globalPos);
    for (const EventBlock* chip : cell->chips()) {
        if (chip->geometry().contains(local)) {
            hit.kind = GridHitKind::monthChip;
            hit.occurrence = chip->occurrence();
        }
    }
    return hit;
}

void MonthGridView::cellTapped(FloatingDateTime day)
{
    const auto now = m_clock();
    const bool second = m_lastClickDay && dateOnly(*m_lastClickDay) == dateOnly(day) && now - m_lastClickAt <= kDoubleClick;
    if (second) {
        m_lastClickDay.reset();
        if (m_callbacks.openDay)
            m_callbacks.openDay(dateOnly(day));
        return;
    }
    m_lastClickDay = dateOnly(day);
    m_lastClickAt = now;
    setFocus(Qt::MouseFocusReason);
    if (m_callbacks.showDate)
        m_callbacks.showDate(dateOnly(day));
}

void MonthGridView::moreTapped(MonthDayCell* cell)
{
    if (!m_callbacks.showMore || !cell->moreRow())
        return;
    QWidget* row = cell->moreRow();
    const QRect inWindow(row->mapTo(row->window(), QPoint(0, 0)), row->size());
    m_callbacks.showMore(cell->data().day, cell->data().items, inWindow);
}

void MonthGridView::place()
{
    const double header = gridmetrics::monthWeekdayHeight;
    m_weeks->setGeometry(0, int(header) + 1, width(), std::max(0, height() - int(header) - 1));
    const int rows = int(m_cells.size()) / 7;
    if (rows == 0)
        return;
    const double cw = m_weeks->width() / 7.0;
    const double rh = double(m_weeks->height()) / rows;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int r = i / 7;
        const int c = i % 7;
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
        const QRectF box(i * cw + 8, 0, cw - 12, gridmetrics::monthWeekdayHeight);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(m_weekdays[i], Qt::ElideRight, box.width()));
    }
    p.fillRect(QRectF(0, gridmetrics::monthWeekdayHeight, width(), 1), gridDividerColor(*tokens).toQColor());
}

void MonthGridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void MonthGridView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    refreshCells();
}

bool MonthGridView::eventFilter(QObject* watched, QEvent* event)
{
    // Page Up and Page Down change the month before the navigator would move four rows.
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
            if (m_callbacks.step)
                m_callbacks.step(key->key() == Qt::Key_PageUp ? -1 : 1);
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
