/*
 * Shows the calendar page: a toolbar with the period's title and controls, and below it a stack
 * where a status line, the time grid or the month grid is visible, with room for an inspector
 * beside it. User input and day changes become events added to the controller; the states it
 * reports come back through render, which sets the title, the header and the visible grid. The
 * constructor builds the widgets and draws the first state, but CalendarStarted is sent only by
 * start. The clock is held weakly and may be missing, so its uses have a fallback or are skipped.
 */
#include "calendar/calendar_home.h"

#include "app/clock_service.h"
#include "app/qv_window_caption.h"
#include "calendar/calendar_controller.h"
#include "calendar/event_block.h"
#include "calendar/event_menu.h"
#include "calendar/month_grid_view.h"
#include "calendar/time_grid_view.h"
#include "design/ov_typography.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The toolbar sits under the window caption's strip (it moves the window and holds the
// caption buttons).
constexpr int kCaptionHeight = QvWindowCaption::stripHeight;
constexpr int kToolbarHeight = 48;
constexpr int kToolbarPadding = 16;

// The period shown ("March 2026"), at the leading end of the toolbar.
class PeriodTitle : public QWidget {
public:
    explicit PeriodTitle(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("window-period-title")); }
    void setText(const QString& text)
    {
        // render sets the title on each state change, so equal text returns early and causes no
        // repaint.
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvTextStyle style = textStyle20Semibold(this);
        QPainter p(this);
        p.setFont(style.font);
        p.setPen(OvThemeTokens::of(this)->textPrimary.toQColor());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(style.font).elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

// Loading and failure of the calendar's load: one line of text in the content area.
class StatusText : public QWidget {
public:
    explicit StatusText(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("calendar-status")); }
    void setText(const QString& text)
    {
        m_text = text;
        setAccessibleName(text);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvTextStyle style = textStyle14(this);
        QPainter p(this);
        p.setFont(style.font);
        p.setPen(OvThemeTokens::of(this)->textSecondary.toQColor());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
};

} // namespace

// The clock may be null: then no listeners are added and m_minute starts from a default value. The
// grids are null until the body creates them, which changeEvent relies on.
CalendarHome::CalendarHome(std::shared_ptr<CalendarController> calendar, std::shared_ptr<ClockService> clock,
                           CalendarHomeSettings settings, QWidget* parent)
    : QWidget(parent), m_calendar(std::move(calendar)), m_clock(clock), m_settings(settings),
      m_minute(std::make_unique<ClockNotifier<FloatingDateTime>>(clock ? clock->minuteNotifier().value()
                                                                     : FloatingDateTime{})),
      m_title(new PeriodTitle(this)), m_header(new CalendarHeaderBar(this)), m_status(new StatusText(this)),
      m_timeGrid(nullptr), m_monthGrid(nullptr)
{
    setObjectName(QStringLiteral("calendar-home"));
    // Until the window's occurrence actions exist, a click selects and opens the inspector's slot
    // in the state, focus selects.
    auto hooks = std::make_shared<GridHooks>();
    // A shared pointer inside the hooks would keep the controller alive for as long as anyone
    // holds them; with a weak one, a late click does nothing.
    const std::weak_ptr<CalendarController> weak = m_calendar;
    hooks->open = [weak](const EventOccurrence& occurrence) {
        if (auto calendar = weak.lock())
            calendar->add(CalendarSelectionChanged{OccurrenceKey{occurrence.event().id, occurrence.start}, true});
    };
    hooks->select = [weak](const EventOccurrence& occurrence) {
        if (auto calendar = weak.lock())
            calendar->add(CalendarSelectionChanged{OccurrenceKey{occurrence.event().id, occurrence.start}, false});
    };
    // The event menu with the operations that exist so far; the others show disabled.
    hooks->contextMenu = [this](const EventOccurrence& occurrence) {
        // m_hooks is read when the menu is asked for, because it is assigned only after this
        // lambda has been made.
        EventMenuActions actions;
        actions.open = m_hooks->open;
        const auto clock = m_clock.lock();
        const FloatingDateTime now = clock ? clock->minuteNotifier().value() : m_minute->value();
        return eventContextMenuEntries(*m_texts->texts, *m_texts->formats.core, occurrence, now,
                                       m_settings.allDayReminderMinute, actions);
    };
    m_hooks = hooks;
    refreshTexts();

    // The grid gets a plain pointer to m_minute, so it must be deleted before the home's members
    // go; the destructor sees to that.
    m_timeGrid = new TimeGridView(m_hooks, m_texts, m_minute.get(), this);
    m_monthGrid = new MonthGridView(m_hooks, m_texts, this);
    MonthGridView::Callbacks monthCallbacks;
    monthCallbacks.showDate = [weak](FloatingDateTime day) {
        if (auto calendar = weak.lock())
            calendar->add(CalendarDateShown{day, std::nullopt});
    };
    monthCallbacks.openDay = [weak](FloatingDateTime day) {
        if (auto calendar = weak.lock())
            calendar->add(CalendarViewChanged{CalendarView::day, day});
    };
    // The day popover comes with the overlay layer; until then "+N" shows that day's view,
    // where every item of the day is listed.
    monthCallbacks.showMore = [weak](FloatingDateTime day, const DayItems&, QRect) {
        if (auto calendar = weak.lock())
            calendar->add(CalendarViewChanged{CalendarView::day, day});
    };
    m_monthGrid->setCallbacks(std::move(monthCallbacks));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kCaptionHeight, 0, 0);
    column->setSpacing(0);
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("window-toolbar"));
    toolbar->setFixedHeight(kToolbarHeight);
    auto* toolbarRow = new QHBoxLayout(toolbar);
    toolbarRow->setContentsMargins(kToolbarPadding, 0, kToolbarPadding, 0);
    toolbarRow->setSpacing(12);
    m_title->setParent(toolbar);
    m_header->setParent(toolbar);
    // With stretch 1 the title takes the width the header leaves, and ends its text with an
    // ellipsis when that is too little.
    toolbarRow->addWidget(m_title, 1);
    toolbarRow->addWidget(m_header, 0, Qt::AlignVCenter);
    column->addWidget(toolbar);
    m_stack = new QStackedLayout;
    m_stack->addWidget(m_status);
    m_stack->addWidget(m_timeGrid);
    m_stack->addWidget(m_monthGrid);
    m_body = new QHBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_body->addLayout(m_stack, 1);
    column->addLayout(m_body, 1);


    connect(m_calendar.get(), &CalendarController::stateChanged, this, [this](const CalendarState& state) {
        render(state);
    });
    if (clock) {
        // The listener handles are kept for the destructor, because these callbacks capture this
        // and must not outlive it.
        m_dayListener = clock->dayNotifier().addListener([this] {
            if (const auto service = m_clock.lock())
                m_calendar->add(CalendarDayChanged{service->today()});
        });
        // Copies the clock's minute into the home's own notifier, which is the one the time grid
        // was given.
        m_minuteListener = clock->minuteNotifier().addListener([this] {
            if (const auto service = m_clock.lock())
                m_minute->setValue(service->minuteNotifier().value());
        });
    }
    // The signal reports only later changes, so the present state is drawn once by hand.
    render(m_calendar->state());
}

CalendarHome::~CalendarHome()
{
    if (const auto clock = m_clock.lock()) {
        clock->dayNotifier().removeListener(m_dayListener);
        clock->minuteNotifier().removeListener(m_minuteListener);
    }
    // The controller is closed together with the home, even if others still hold a pointer to it.
    m_calendar->close();
    // The views listen to the clock's minute; they go while the clock is still there.
    delete m_timeGrid;
    // Left to QWidget, the child views would be deleted only after m_minute and the other members,
    // while the time grid still has a pointer to it.
    delete m_monthGrid;
}

void CalendarHome::start()
{
    const auto clock = m_clock.lock();
    const FloatingDateTime today = clock ? clock->today() : dateOnly(m_calendar->state().today);
    m_calendar->add(CalendarStarted{today, m_settings.weekStart});
}

void CalendarHome::setHooks(std::shared_ptr<const GridHooks> hooks)
{
    m_hooks = std::move(hooks);
    m_timeGrid->setHooks(m_hooks);
    m_monthGrid->setHooks(m_hooks);
}

void CalendarHome::setInspector(QWidget* inspector)
{
    if (m_inspector == inspector)
        return;
    if (m_inspector)
        m_body->removeWidget(m_inspector);
    m_inspector = inspector;
    if (!inspector)
        return;
    inspector->setParent(this);
    inspector->setFixedWidth(inspectorWidth);
    // A 1-px divider to its left is drawn by the home.
    m_body->addSpacing(1);
    m_body->addWidget(inspector);
    inspector->setVisible(false);
}

void CalendarHome::setNewEventAction(std::function<void()> newEvent)
{
    m_newEvent = std::move(newEvent);
    // The header receives its actions only in render, so a new one takes effect by rendering the
    // current state again.
    render(m_calendar->state());
}

void CalendarHome::setInspectorOpen(bool open)
{
    if (!m_inspector || m_inspector->isVisible() == open)
        return;
    m_inspector->setVisible(open);
    // The divider is painted by the home outside the inspector's own area, so the home has to
    // repaint too.
    update();
}

// Builds a new object instead of changing the old one, which the grids were given; after a
// language change they need the new one through setTexts.
void CalendarHome::refreshTexts()
{
    auto texts = std::make_shared<GridTexts>();
    texts->formats = EventTextFormats::of(this, m_settings.clockFormat, m_settings.weekStart);
    texts->texts = AppLocalizations::of(this);
    m_texts = texts;
}

void CalendarHome::render(const CalendarState& state)
{
    const VisibleRange range = visibleRangeFor(state.view, state.anchor, state.weekStart);
    m_header->setView(state.view);
    // Today acts only while the shown period lacks today.
    HeaderBarActions actions;
    const std::weak_ptr<CalendarController> weak = m_calendar;
    actions.previous = [weak] {
        if (auto calendar = weak.lock())
            calendar->add(CalendarStepped{-1});
    };
    actions.next = [weak] {
        if (auto calendar = weak.lock())
            calendar->add(CalendarStepped{1});
    };
    if (headerTodayAvailable(range, state.today, {}))
        actions.today = [weak] {
            if (auto calendar = weak.lock())
                calendar->add(CalendarTodayRequested{});
        };
    actions.viewChanged = [weak](CalendarView view) {
        if (auto calendar = weak.lock())
            calendar->add(CalendarViewChanged{view, std::nullopt});
    };
    actions.newEvent = m_newEvent;
    m_header->setActions(actions);

    // Outside the month view the anchor names the period: with 30 March 2026 as anchor, the title
    // says March although that week runs into April.
    const QString title = DateFormat::fromSkeleton(QStringLiteral("yMMMM"), m_texts->formats.localeName)
                              .format(dateOnly(range.view == CalendarView::month ? firstDayOfRangeMonth(range)
                                                                                  : state.anchor));
    // Some languages write months in lower case: "março de 2026" becomes "Março de 2026".
    static_cast<PeriodTitle*>(m_title)->setText(capitalizeFirst(title));

    QStackedLayout* stack = m_stack;
    // A failure also hides events loaded earlier. The early return leaves the grids with the data
    // of the last render that reached them.
    if (state.status == CalendarStatus::failed) {
        static_cast<StatusText*>(m_status)->setText(m_texts->texts->calendarLoadFailed());
        stack->setCurrentWidget(m_status);
        return;
    }
    // Only loading at revision 0 blanks the area; loading at a later revision keeps the grid on
    // screen.
    if (state.status == CalendarStatus::loading && state.revision == 0) {
        static_cast<StatusText*>(m_status)->setText({});
        stack->setCurrentWidget(m_status);
        return;
    }
    if (state.view == CalendarView::month) {
        m_monthGrid->setData({range.days, state.anchor, state.today, state.weekStart, state.events, state.selection});
        stack->setCurrentWidget(m_monthGrid);
        return;
    }
    m_timeGrid->setData({range.days, state.today, state.events, state.selection});
    stack->setCurrentWidget(m_timeGrid);
    // Happens once in the home's life, at the first ready state outside the month view, so later
    // updates do not move the user's scroll position. It must follow setData, as it reads the
    // grid's layout.
    if (!m_scrolled && state.status == CalendarStatus::ready) {
        // The morning by default; earlier when a visible event starts earlier on its day.
        int hour = 7;
        // Slots that continue an event from an earlier day are passed over. A start at 05:45 is
        // minute 345 and gives hour 5; one at 09:30 gives 9, and the default of 7 stays.
        for (const QList<TimedSlot>& daySlots : m_timeGrid->layout().dayColumns)
            for (const TimedSlot& slot : daySlots)
                if (slot.item.item.span == EventDaySpan::whole || slot.item.item.span == EventDaySpan::starts)
                    hour = std::min(hour, slot.item.startMinute / 60);
        m_timeGrid->scrollToHour(hour);
        m_scrolled = true;
    }
}

void CalendarHome::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.fillRect(rect(), tokens->background.toQColor());
    // The line lies on the toolbar's last row of pixels, 47 below the caption strip, and shows
    // through because the toolbar is a plain widget without a background of its own.
    p.fillRect(QRect(0, kCaptionHeight + kToolbarHeight - 1, width(), 1), gridDividerColor(*tokens).toQColor());
    if (m_inspector && m_inspector->isVisible())
        p.fillRect(QRect(m_inspector->x() - 1, m_inspector->y(), 1, m_inspector->height()),
                   gridDividerColor(*tokens).toQColor());
}

void CalendarHome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The padding counts on both sides: a home 800 pixels wide passes 768 to the choice of header
    // widths.
    m_header->setWidths(headerBarWidthsFor(width() - 2 * kToolbarPadding));
}

void CalendarHome::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A language event can arrive before the grids exist. Once they do, they need the new texts
    // before render draws with them.
    if (event->type() == QEvent::LanguageChange && m_timeGrid) {
        refreshTexts();
        m_timeGrid->setTexts(m_texts);
        m_monthGrid->setTexts(m_texts);
        render(m_calendar->state());
    }
}

} // namespace orvanta
