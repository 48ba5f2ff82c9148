/*
 * Fills the calendar's side panels: a month calendar with event dots above a list of today's
 * items, and a separate agenda for a single day. SidebarPane keeps the latest data, state, texts
 * and actions, and its setters pass them on to the month calendar or the today list. The today
 * list rebuilds its rows only when their inputs change, while a clock change runs just refade(),
 * which updates the fading and the footer. Both lists build their rows with the same helper, so
 * titles and times read alike.
 */
#include "calendar/window/sidebar_pane.h"

#include "calendar/window/agenda_rows.h"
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

// The month calendar takes whole local days, so the time of day is dropped before the conversion.
std::chrono::local_days toDays(FloatingDateTime t)
{
    return std::chrono::floor<std::chrono::days>(dateOnly(t));
}

// A day's item as a row: title and time.
AgendaRow agendaRow(const DayItem& item, const GridTexts& texts)
{
    // The faded and selected flags are left to the callers: the today list sets the first, the day
    // agenda the second.
    AgendaRow row;
    row.occurrence = item.occurrence;
    row.title = item.occurrence.event().title;
    row.subtitle = blockTimeText(texts.formats, item, false);
    return row;
}

} // namespace

// One pass that keeps the earliest start found so far: for next starts of 14:00, 9:00 and 11:00 it
// holds 14:00, then 9:00 to the end. Events with nothing after `now` are passed over, and the
// result is empty when that leaves none.
std::optional<EventOccurrence> nextUpcomingOccurrence(const QList<CalendarEvent>& events, FloatingDateTime now)
{
    std::optional<EventOccurrence> best;
    for (const CalendarEvent& event : events) {
        std::optional<EventOccurrence> next = nextOccurrenceAfter(event, now);
        if (!next)
            continue;
        // Equal starts are settled by compareOccurrences, so a tie does not simply go to the event
        // listed first.
        if (!best || next->start < best->start || (next->start == best->start && compareOccurrences(*next, *best) < 0))
            best = std::move(next);
    }
    return best;
}

bool sidebarItemEnded(const DayItem& item, FloatingDateTime now)
{
    // The end is exclusive: an item that ends at 10:00 counts as ended when the clock reads
    // exactly 10:00.
    return item.occurrence.endExclusive() <= now;
}

QString sidebarTodayRowKey(const EventOccurrence& occurrence)
{
    // The start is part of the key because occurrences of one repeating event share its id.
    return QStringLiteral("sidebar-today-%1-%2").arg(occurrence.event().id).arg(floatingIsoText(occurrence.start));
}

std::optional<SidebarFooter> sidebarFooterFor(const AppLocalizations& texts, const EventTextFormats& formats,
                                              const DayItems& todayItems, const QList<CalendarEvent>& upcoming,
                                              FloatingDateTime now)
{
    // One item still running or to come is enough to leave the footer out. An empty day passes the
    // loop and gets a footer too.
    for (const DayItem& item : todayItems.items())
        if (!sidebarItemEnded(item, now))
            return std::nullopt;
    SidebarFooter footer;
    const std::optional<EventOccurrence> next = nextUpcomingOccurrence(upcoming, now);
    // secondLine stays unset here, so the today list adds a single line.
    if (!next) {
        footer.firstLine = texts.nothingScheduled();
        return footer;
    }
    // A day that was empty from the start and a day whose items are over read differently: at
    // 18:00, a single item that ended at 17:00 gives the second text.
    footer.firstLine = todayItems.items().isEmpty() ? texts.nothingToday() : texts.nothingMoreToday();
    footer.secondLine = texts.nextUp(occurrenceWhenText(formats, *next) + QLatin1Char(' ') + next->event().title);
    return footer;
}

EventDot::EventDot(EventColor color, double diameter, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_diameter(diameter)
{
    // Clicks and hover pass through the dot to the widget under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize EventDot::sizeHint() const
{
    // Rounded up so that a fractional circle is not cut off: a diameter of 6.5 asks for 7 pixels,
    // and painting centres it with 0.25 on each side.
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
    // The accent is worked out at each paint, so m_color stays independent of the theme.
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
    : QWidget(parent), m_now(now), m_column(new QVBoxLayout(this)), m_rows(new AgendaRows(this))
{
    setObjectName(QStringLiteral("sidebar-today"));
    m_rows->setObjectName(QStringLiteral("sidebar-today-rows"));
    m_rows->setRowKeys(&sidebarTodayRowKey);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_rows);
    // The clock may be null. The list then takes the day in its state as the current time, and
    // fading changes only through set().
    if (m_now)
        m_listener = m_now->addListener([this] { refade(); });
}

SidebarTodayList::~SidebarTodayList()
{
    // The listener captures this list, so it has to be gone before the list is.
    if (m_now)
        m_now->removeListener(m_listener);
}

void SidebarTodayList::set(const SidebarState& state, std::shared_ptr<const GridTexts> texts,
                           std::function<void(const EventOccurrence&)> open)
{
    // The rows call the latest `open` themselves: new actions alone change nothing on screen.
    m_open = std::move(open);
    m_rows->setOpen([this](const EventOccurrence& occurrence) {
        if (m_open)
            m_open(occurrence);
    });
    // Only today's lists, the day and the texts change what the list shows: a month step of the
    // mini month leaves its rows alone.
    const bool same = m_heading && texts == m_texts && state.today == m_state.today
        && state.todayEvents == m_state.todayEvents && state.upcomingEvents == m_state.upcomingEvents;
    // Stored even when the rows stay, so that the next comparison and refade() see the latest
    // state. The texts are compared by pointer: a new object rebuilds the rows even if its words
    // are equal. Until the first rebuild there is no heading, so the first call with texts gets
    // past this check.
    m_state = state;
    if (same)
        return;
    m_texts = std::move(texts);
    rebuild();
}

bool SidebarTodayList::rowFaded(int index) const
{
    return index >= 0 && index < m_rows->rowCount() && m_rows->rows()[index].faded;
}

QString SidebarTodayList::rowKey(int index) const
{
    return index >= 0 && index < m_rows->rowCount() ? sidebarTodayRowKey(m_rows->rows()[index].occurrence) : QString();
}

// One flag per item in the order of m_items. The rows are built in that same order, so flags and
// rows match by index.
QList<bool> SidebarTodayList::endedRows(FloatingDateTime now) const
{
    QList<bool> ended;
    for (const DayItem& item : m_items.items())
        ended << sidebarItemEnded(item, now);
    return ended;
}

void SidebarTodayList::rebuild()
{
    if (!m_texts)
        return;
    setAccessibleName(m_texts->texts->todaysEvents());
    // The heading needs a translated title, so it is made on the first rebuild and inserted at 0,
    // above the rows the constructor added. Later rebuilds only change its title.
    if (!m_heading) {
        m_heading = new QvSectionHeader(m_texts->texts->today(), this);
        m_column->insertWidget(0, m_heading);
    } else {
        m_heading->setTitle(m_texts->texts->today());
    }
    // Has to come before endedRows(), which reads m_items; flags from the old items would not
    // match the new rows.
    m_items = dayItemsFor(m_state.today, m_state.todayEvents);
    const QList<bool> ended = endedRows(m_now ? m_now->value() : m_state.today);
    QList<AgendaRow> rows;
    rows.reserve(m_items.items().size());
    for (qsizetype i = 0; i < m_items.items().size(); ++i) {
        rows << agendaRow(m_items.items()[i], *m_texts);
        // Set before the rows are handed over, so ended items arrive already faded.
        rows.last().faded = ended[i];
    }
    m_rows->setAccessibleName(m_texts->texts->todaysEvents());
    m_rows->setRows(std::move(rows));
    // Brings the footer in line with the new items, using the same path as a clock change.
    refade();
}

// Runs on clock notifications and at the end of a rebuild. Rows keep their place and only change
// their fading; the footer is made anew when its text or its presence changes.
void SidebarTodayList::refade()
{
    if (!m_texts)
        return;
    const FloatingDateTime now = m_now ? m_now->value() : m_state.today;
    m_rows->setFaded(endedRows(now));
    const std::optional<SidebarFooter> footer =
        sidebarFooterFor(*m_texts->texts, m_texts->formats, m_items, m_state.upcomingEvents, now);
    // While the footer's content is the same and the widget's presence agrees with it, the
    // existing widget stays, so most clock changes create nothing.
    if (footer == m_footer && (m_footerWidget != nullptr) == footer.has_value())
        return;
    m_footer = footer;
    if (m_footerWidget)
        m_column->removeWidget(m_footerWidget);
    // The text lines are children of the footer and go with it. Deleting null does nothing, which
    // covers the first footer.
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

// Nothing is drawn for the list itself, so its children show on whatever background lies behind
// them.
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
    // The calendar and the today list are created without a parent; adding them to these layouts
    // gives them to the section widgets.
    monthBox->addWidget(m_month);
    column->addWidget(monthSection);
    column->addWidget(m_today);
    sections->setAutoFillBackground(false); // the sidebar paints the panel colour under it
    setSections({sections});

    // The callbacks read m_actions when they fire, so setActions() can replace the actions without
    // connecting anything again. An action that is not set is skipped.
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
    // Equal data stops here and spares the calendar a needless update.
    if (data == m_data)
        return;
    m_data = data;
    refresh();
}

void SidebarPane::setState(const SidebarState& state)
{
    // Kept even before a month is shown: the refresh that setData() starts later picks up these
    // dots.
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
    // With null texts the accessible names stay as they were, and the today list keeps the rows it
    // has.
    m_today->set(m_state, m_texts, m_actions.open);
}

void SidebarPane::setActions(SidebarPaneActions actions)
{
    m_actions = std::move(actions);
    // State and texts are passed again unchanged, so once the today list has been built this
    // replaces only its open action.
    m_today->set(m_state, m_texts, m_actions.open);
}

void SidebarPane::setNotices(QWidget* notices)
{
    setFooter(notices);
}

// Rebuilds the calendar's whole data from m_data and the state's day colours. The exchange at the
// end returns the old flag while setting it, so the first call jumps to the month and later ones
// go through setData().
void SidebarPane::refresh()
{
    OvMonthCalendarData data;
    // Only the year and month are kept: 1 March and 17 March both display March.
    const std::chrono::year_month_day ymd(toDays(m_data.month));
    data.displayedMonth = ymd.year() / ymd.month();
    data.selectedDate = toDays(m_data.selected);
    data.today = toDays(m_data.today);
    data.firstDayOfWeek = m_data.weekStart;
    // Event colours are turned into theme colours here, because the calendar's dots take plain
    // colours.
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

DayAgendaList::DayAgendaList(QWidget* parent) : QWidget(parent), m_scroll(new QScrollArea(this)), m_rows(new AgendaRows)
{
    setObjectName(QStringLiteral("day-agenda"));
    m_rows->setObjectName(QStringLiteral("day-agenda-rows"));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    column->addWidget(m_rows);
    // The stretch takes the spare height, so a few rows stay at the top instead of spreading out.
    column->addStretch(1);
    m_scroll->setWidget(inner);
    inner->setAutoFillBackground(false);
    // The content follows the fixed width of the list, since the horizontal bar is off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the list is the tab stop, not its scroll area
    m_scroll->viewport()->setAutoFillBackground(false);
    QvScrollbar::attach(m_scroll);
    outer->addWidget(m_scroll);
}

void DayAgendaList::set(FloatingDateTime day, const std::vector<CalendarEventPtr>& events,
                        std::optional<OccurrenceKey> selection, std::shared_ptr<const GridTexts> texts,
                        std::function<void(const EventOccurrence&)> open)
{
    // Replaced before the check for texts, so the latest action is in place even when the list is
    // emptied.
    m_rows->setOpen(std::move(open));
    // Null texts clear the rows here, whereas the today list keeps its old ones.
    if (!texts) {
        m_rows->setRows({});
        return;
    }
    const DayItems items = dayItemsFor(day, events);
    QList<AgendaRow> rows;
    rows.reserve(items.items().size());
    for (const DayItem& item : items.items()) {
        rows << agendaRow(item, *texts);
        // Both id and start must match, so only the chosen occurrence of a repeating event is
        // marked: with event 7 at 9:00 on Monday selected, its 9:00 on Tuesday stays plain.
        // Without a selection no row is marked.
        rows.last().selected = selection && *selection == OccurrenceKey{item.occurrence.event().id, item.occurrence.start};
    }
    m_rows->setRows(std::move(rows));
}

} // namespace orvanta
