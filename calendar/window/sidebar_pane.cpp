#include "calendar/window/sidebar_pane.h"

#include "app/clock/clock_service.h"
#include "design/pickers/ov_month_calendar.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/lists/qv_list_rows.h"
#include "design/controls/qv_scrollbar.h"
#include "design/lists/qv_section_header.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <QScrollArea>
#include <utility>
#include <QVBoxLayout>
#include <chrono>

namespace orvanta {

namespace {

std::chrono::local_days toDays(FloatingDateTime t)
{
    return std::chrono::floor<std::chrono::days>(dateOnly(t));
}

// Shows `item` in `row` (made when there is none): title, time, the dot's colour and the click
// that opens the occurrence through `open`, read when the row is clicked.
QvListRow* agendaRow(QvListRow* row, const DayItem& item, const GridTexts& texts,
                     const std::function<void(const EventOccurrence&)>* open, QWidget* parent)
{
    const EventOccurrence occurrence = item.occurrence;
    if (!row) {
        row = new QvListRow(QString(), QString(), {}, parent);
        row->setLeading(new EventDot(occurrence.event().color, 8, row));
    }
    if (row->title() != occurrence.event().title)
        row->setTitle(occurrence.event().title);
    const QString time = blockTimeText(texts.formats, item, false);
    if (row->subtitle() != time)
        row->setSubtitle(time);
    if (auto* dot = qobject_cast<EventDot*>(row->leading()))
        dot->setColor(occurrence.event().color);
    row->setOnPressed([open, occurrence] {
        if (*open)
            (*open)(occurrence);
    });
    return row;
}

} // namespace

std::optional<EventOccurrence> nextUpcomingOccurrence(const QList<CalendarEvent>& events, FloatingDateTime now)
{
    std::optional<EventOccurrence> best;
    for (const CalendarEvent& event : events) {
        std::optional<EventOccurrence> next = nextOccurrenceAfter(event, now);
        if (!next)
            continue;
        if (!best || next->start < best->start || (next->start == best->start && compareOccurrences(*next, *best) < 0))
            best = std::move(next);
    }
    return best;
}

bool sidebarItemEnded(const DayItem& item, FloatingDateTime now)
{
    return item.occurrence.endExclusive() <= now;
}

QString sidebarTodayRowKey(const EventOccurrence& occurrence)
{
    return QStringLiteral("sidebar-today-%1-%2").arg(occurrence.event().id).arg(floatingIsoText(occurrence.start));
}

std::optional<SidebarFooter> sidebarFooterFor(const AppLocalizations& texts, const EventTextFormats& formats,
                                              const DayItems& todayItems, const QList<CalendarEvent>& upcoming,
                                              FloatingDateTime now)
{
    for (const DayItem& item : todayItems.items())
        if (!sidebarItemEnded(item, now))
            return std::nullopt;
    SidebarFooter footer;
    const std::optional<EventOccurrence> next = nextUpcomingOccurrence(upcoming, now);
    if (!next) {
        footer.firstLine = texts.nothingScheduled();
        return footer;
    }
    footer.firstLine = todayItems.items().isEmpty() ? texts.nothingToday() : texts.nothingMoreToday();
    footer.secondLine = texts.nextUp(occurrenceWhenText(formats, *next) + QLatin1Char(' ') + next->event().title);
    return footer;
}

EventDot::EventDot(EventColor color, double diameter, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_diameter(diameter)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize EventDot::sizeHint() const
{
    return QSize(int(std::ceil(m_diameter)), int(std::ceil(m_diameter)));
}

void EventDot::setFaded(bool faded)
{
    if (m_faded == faded)
        return;
    m_faded = faded;
    update();
}

void EventDot::setColor(const EventColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void EventDot::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_faded)
        p.setOpacity(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(eventAccentColor(m_color, *tokens).toQColor());
    const QRectF box((width() - m_diameter) / 2, (height() - m_diameter) / 2, m_diameter, m_diameter);
    p.drawEllipse(box);
}

SidebarTodayList::SidebarTodayList(ClockNotifier<FloatingDateTime>* now, QWidget* parent)
    : QWidget(parent), m_now(now), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("sidebar-today"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    if (m_now)
        m_listener = m_now->addListener([this] { refade(); });
}

SidebarTodayList::~SidebarTodayList()
{
    if (m_now)
        m_now->removeListener(m_listener);
}

void SidebarTodayList::set(const SidebarState& state, std::shared_ptr<const GridTexts> texts,
                           std::function<void(const EventOccurrence&)> open)
{
    // The rows call the latest `open` themselves: new actions alone change nothing on screen.
    m_open = std::move(open);
    if (m_heading && state == m_state && texts == m_texts)
        return;
    m_state = state;
    m_texts = std::move(texts);
    rebuild();
}

bool SidebarTodayList::rowFaded(int index) const
{
    return index >= 0 && index < m_rows.size() && m_rows[index]->isFaded();
}

void SidebarTodayList::rebuild()
{
    if (!m_texts)
        return;
    setAccessibleName(m_texts->texts->todaysEvents());
    if (!m_heading) {
        m_heading = new QvSectionHeader(m_texts->texts->today(), this);
        m_column->insertWidget(0, m_heading);
    } else {
        m_heading->setTitle(m_texts->texts->today());
    }
    m_items = dayItemsFor(m_state.today, m_state.todayEvents);
    const QList<DayItem>& items = m_items.items();
    // The rows there are show the new items in place; only the difference is made or removed.
    // Each row that comes into view relays the whole column out, which over hundreds of rows
    // grows with the square of their number: the column waits until every row is in and shown.
    m_column->setEnabled(false);
    while (m_rows.size() > items.size()) {
        QvListRow* gone = m_rows.takeLast();
        m_column->removeWidget(gone); // a disabled layout would not see it go
        delete gone;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool made = i >= m_rows.size();
        QvListRow* row = agendaRow(made ? nullptr : m_rows[i], items[i], *m_texts, &m_open, this);
        row->setObjectName(sidebarTodayRowKey(items[i].occurrence));
        if (made) {
            m_column->insertWidget(int(1 + i), row);
            row->show();
            m_rows << row;
        }
    }
    refade();
    m_column->setEnabled(true);
    m_column->activate();
}

void SidebarTodayList::refade()
{
    if (!m_texts)
        return;
    const FloatingDateTime now = m_now ? m_now->value() : m_state.today;
    const QList<DayItem>& items = m_items.items();
    for (qsizetype i = 0; i < m_rows.size() && i < items.size(); ++i) {
        // Painted faded rather than through a graphics effect: an effect per row renders each
        // row offscreen and costs far too much on a day with hundreds of items.
        const bool ended = sidebarItemEnded(items[i], now);
        m_rows[i]->setFaded(ended);
        if (auto* dot = qobject_cast<EventDot*>(m_rows[i]->leading()))
            dot->setFaded(ended);
    }
    const std::optional<SidebarFooter> footer =
        sidebarFooterFor(*m_texts->texts, m_texts->formats, m_items, m_state.upcomingEvents, now);
    if (footer == m_footer && (m_footerWidget != nullptr) == footer.has_value())
        return;
    m_footer = footer;
    if (m_footerWidget)
        m_column->removeWidget(m_footerWidget); // the column may be disabled while rows change
    delete m_footerWidget;
    m_footerWidget = nullptr;
    if (!footer)
        return;
    m_footerWidget = new QWidget(this);
    m_footerWidget->setObjectName(QStringLiteral("sidebar-today-footer"));
    auto* lines = new QVBoxLayout(m_footerWidget);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(2);
    lines->addWidget(new OvText(footer->firstLine, textStyle12Muted, OvTextOverflow::wrap, m_footerWidget));
    if (footer->secondLine)
        lines->addWidget(new OvText(*footer->secondLine, textStyle12, OvTextOverflow::wrap, m_footerWidget));
    m_column->addWidget(m_footerWidget);
}

void SidebarTodayList::paintEvent(QPaintEvent*) {}

SidebarPane::SidebarPane(ClockNotifier<FloatingDateTime>* now, QWidget* parent)
    : QvSidebar(nullptr, {}, nullptr, QString(), parent), m_month(new OvMonthCalendar({}, nullptr)),
      m_today(new SidebarTodayList(now, nullptr))
{
    setObjectName(QStringLiteral("sidebar"));
    auto* sections = new QWidget;
    sections->setObjectName(QStringLiteral("sidebar-sections"));
    auto* column = new QVBoxLayout(sections);
    // No margin below: the sidebar's list ends in its own spacer.
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(12);
    auto* monthSection = new QWidget(sections);
    auto* monthBox = new QVBoxLayout(monthSection);
    monthBox->setContentsMargins(4, 0, 4, 0);
    m_month->setObjectName(QStringLiteral("sidebar-month"));
    monthBox->addWidget(m_month);
    column->addWidget(monthSection);
    column->addWidget(m_today);
    sections->setAutoFillBackground(false); // the sidebar paints the panel colour under it
    setSections({sections});

    m_month->onDateSelected = [this](std::chrono::local_days day) {
        if (m_actions.dateSelected)
            m_actions.dateSelected(FloatingDateTime(day));
    };
    m_month->onMonthChanged = [this](std::chrono::local_days first) {
        if (m_actions.monthChanged)
            m_actions.monthChanged(FloatingDateTime(first));
    };
    // The calendar's own go-to-today shows today like a tapped date.
    m_month->onTodayPressed = [this] {
        if (m_actions.dateSelected)
            m_actions.dateSelected(m_data.today);
    };
}

void SidebarPane::setData(const SidebarPaneData& data)
{
    if (data == m_data)
        return;
    m_data = data;
    refresh();
}

void SidebarPane::setState(const SidebarState& state)
{
    m_state = state;
    if (m_monthShown) // the dots wait for the month
        refresh();
    m_today->set(m_state, m_texts, m_actions.open);
}

void SidebarPane::setTexts(std::shared_ptr<const GridTexts> texts)
{
    m_texts = std::move(texts);
    if (m_texts) {
        setAccessibleName(m_texts->texts->sidebar());
        m_month->setAccessibleName(m_texts->texts->sidebarMonthLabel());
    }
    m_today->set(m_state, m_texts, m_actions.open);
}

void SidebarPane::setActions(SidebarPaneActions actions)
{
    m_actions = std::move(actions);
    m_today->set(m_state, m_texts, m_actions.open);
}

void SidebarPane::setNotices(QWidget* notices)
{
    setFooter(notices);
}

void SidebarPane::refresh()
{
    OvMonthCalendarData data;
    const std::chrono::year_month_day ymd(toDays(m_data.month));
    data.displayedMonth = ymd.year() / ymd.month();
    data.selectedDate = toDays(m_data.selected);
    data.today = toDays(m_data.today);
    data.firstDayOfWeek = m_data.weekStart;
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    for (const auto& [day, colors] : m_state.dayColors) {
        QList<OvColor> dots;
        for (const EventColor& color : colors)
            dots << eventAccentColor(color, *tokens);
        data.dotColors.emplace(toDays(day), dots);
    }
    // The first month shown comes at once: no slide from the month the calendar was made with.
    if (std::exchange(m_monthShown, true))
        m_month->setData(data);
    else
        m_month->jumpTo(data);
}

DayAgendaList::DayAgendaList(QWidget* parent) : QWidget(parent), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("day-agenda"));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(8, 8, 8, 8);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    m_scroll->setWidget(inner);
    inner->setAutoFillBackground(false);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    QvScrollbar::attach(m_scroll);
    outer->addWidget(m_scroll);
}

void DayAgendaList::set(FloatingDateTime day, const std::vector<CalendarEventPtr>& events,
                        std::optional<OccurrenceKey> selection, std::shared_ptr<const GridTexts> texts,
                        std::function<void(const EventOccurrence&)> open)
{
    m_open = std::move(open);
    if (!texts) {
        qDeleteAll(m_rows);
        m_rows.clear();
        return;
    }
    const DayItems items = dayItemsFor(day, events);
    const QList<DayItem>& list = items.items();
    while (m_rows.size() > list.size()) {
        QvListRow* gone = m_rows.takeLast();
        m_column->removeWidget(gone);
        delete gone;
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        const bool made = i >= m_rows.size();
        QvListRow* row = agendaRow(made ? nullptr : m_rows[i], list[i], *texts, &m_open, m_scroll->widget());
        row->setSelected(selection && *selection == OccurrenceKey{list[i].occurrence.event().id, list[i].occurrence.start});
        if (made) {
            m_column->insertWidget(int(i), row);
            m_rows << row;
        }
    }
}

} // namespace orvanta
