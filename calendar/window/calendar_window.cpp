/*
 * Builds the calendar window and keeps it in step with its state. The constructor wires the
 * services, then creates the sidebar, the content column and the inspector and hands them to one
 * layout. Changes in the calendar, the screen state or the remembered window layout lead to
 * render(), which reads the current state afresh and pushes it into the views, while sidebar and
 * search results have smaller render functions of their own. User actions come back through
 * callbacks into coroutines that first ask whether the open panel may be left, then change the
 * calendar state and the panel. Those coroutines may outlast the window, so they copy the shared
 * alive_ flag before waiting and test it before touching members again.
 */
#include "calendar/window/calendar_window.h"

#include "app/clock/clock_service.h"
#include "app/window/qv_window_caption.h"
#include "app/window/window_layout_controller.h"
#include "calendar/views/calendar_header_bar.h"
#include "calendar/state/calendar_log.h"
#include "calendar/state/calendar_sources.h"
#include "calendar/views/date_picker_popover.h"
#include "calendar/views/event_block.h"
#include "calendar/window/event_menu.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/state/search_controller.h"
#include "calendar/window/search_results_canvas.h"
#include "calendar/window/search_results_list.h"
#include "calendar/state/sidebar_controller.h"
#include "calendar/window/sidebar_pane.h"
#include "calendar/views/time_grid_view.h"
#include "calendar/window/window_states.h"
#include "calendar/window/key_bindings.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_popover.h"
#include "design/overlays/qv_confirm_dialog.h"
#include "design/controls/qv_icon_button.h"
#include "design/fields/qv_search_field.h"
#include "design/overlays/qv_menu_bar.h"
#include "design/interaction/qv_interaction.h"
#include "design/interaction/qv_shortcut_pair.h"
#include "design/window/qv_title_bar.h"
#include "design/window/qv_toolbar.h"
#include "engine/one_shot_timer.h"
#include "engine/type_names.h"
#include "events/day_items.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/quorvel_localizations.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace orvanta {

namespace {

// Drops the time of day before formatting, so the title depends on the date alone. The skeleton
// names the wanted fields; their order and punctuation come from the locale.
QString formatSkeleton(const QString& skeleton, const QString& localeName, FloatingDateTime day)
{
    return DateFormat::fromSkeleton(skeleton, localeName).format(dateOnly(day));
}

// The period shown, in the title bar's 15-point semibold style, one line with an ellipsis.
class PeriodTitle : public QWidget {
public:
    explicit PeriodTitle(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("window-period-title"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setAttribute(Qt::WA_TransparentForMouseEvents); // the title bar under it moves the window
    }
    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        // render() calls this on each pass, mostly with the same period, so an equal text must not
        // cause a repaint or a new accessible name.
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        update();
    }
    // The small minimum lets the toolbar squeeze the title when space is short; paintEvent then
    // shortens the text to whatever width is left.
    QSize minimumSizeHint() const override { return QSize(40, 20); }
    QSize sizeHint() const override { return QSize(200, 24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvTextStyle style = textStyle15Semibold(this);
        QPainter p(this);
        p.setFont(style.font);
        p.setPen(OvThemeTokens::of(this)->textPrimary.toQColor());
        // The text is measured with the same font the painter uses. With another font the ellipsis
        // would come too early, or the end of the line would be cut off.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(style.font).elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

// Children fill the whole area, one above the other.
class LayeredArea : public QWidget {
public:
    explicit LayeredArea(QWidget* parent) : QWidget(parent) {}

protected:
    // There is no layout here, so children get their size when the area is resized. Hidden
    // children are sized too, which means a layer shown later already fits. Child widgets that are
    // windows of their own are skipped, because their geometry is not relative to this area.
    void resizeEvent(QResizeEvent*) override
    {
        for (QObject* child : children())
            if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
                w->setGeometry(rect());
    }
};

// The empty-calendar overlay: the background at 85 % behind the empty-calendar view.
class EmptyOverlay : public QWidget {
public:
    explicit EmptyOverlay(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("window-empty-overlay")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor fill = OvThemeTokens::of(this)->background.toQColor();
        fill.setAlphaF(0.85);
        p.fillRect(rect(), fill);
    }
};

// The inspector without an event panel view: an empty pane.
class BlankPane : public QWidget {
public:
    explicit BlankPane(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("event-panel-placeholder")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), OvThemeTokens::of(this)->panelBackground.toQColor());
    }
};

} // namespace

// Returns the title for the period, with shorter forms for a narrow header. In a week title, parts
// shared by both ends are written once, after the second date. The wide English title for 29 June
// to 5 July 2026 takes the same-year branch and gives "Jun 29 – Jul 5, 2026".
QString periodTitle(const VisibleRange& range, const QString& localeName, bool narrow)
{
    QString title;
    // Without days there is no first or last date to read below, so an empty range gives an empty
    // title.
    if (range.days.isEmpty())
        return title;
    switch (range.view) {
    case CalendarView::month:
        title = formatSkeleton(narrow ? QStringLiteral("yMMM") : QStringLiteral("yMMMM"), localeName,
                               firstDayOfRangeMonth(range));
        break;
    case CalendarView::day:
        title = formatSkeleton(narrow ? QStringLiteral("MMMEd") : QStringLiteral("yMMMMEEEEd"), localeName, range.anchor);
        break;
    case CalendarView::week: {
        const FloatingDateTime first = range.days.first();
        const FloatingDateTime last = range.days.last();
        const FloatingFields a = fieldsOf(first);
        const FloatingFields b = fieldsOf(last);
        const QString dash = QStringLiteral(" \u2013 ");
        if (narrow) {
            // Months only: a week never spans the same month of two years.
            title = a.month == b.month
                ? formatSkeleton(QStringLiteral("d"), localeName, first) + dash
                      + formatSkeleton(QStringLiteral("MMMd"), localeName, last)
                : formatSkeleton(QStringLiteral("MMMd"), localeName, first) + dash
                      + formatSkeleton(QStringLiteral("MMMd"), localeName, last);
        } else if (a.year == b.year && a.month == b.month) {
            title = formatSkeleton(QStringLiteral("d"), localeName, first) + dash
                + formatSkeleton(QStringLiteral("yMMMMd"), localeName, last);
        } else if (a.year == b.year) {
            title = formatSkeleton(QStringLiteral("MMMd"), localeName, first) + dash
                + formatSkeleton(QStringLiteral("yMMMd"), localeName, last);
        } else {
            // When the week crosses New Year both ends need their year: 28 December 2026 to 3
            // January 2027 becomes "Dec 28, 2026 – Jan 3, 2027" in English.
            title = formatSkeleton(QStringLiteral("yMMMd"), localeName, first) + dash
                + formatSkeleton(QStringLiteral("yMMMd"), localeName, last);
        }
        break;
    }
    }
    // Some locales write month and weekday names in lower case, so the first letter is raised once
    // the whole title has been put together.
    return capitalizeFirst(title);
}

// The inverse of scrollOffsetForHour: an hour is 48 pixels high and its offset lies 12 pixels
// above its line. Adding 0.5 before the floor rounds to the nearest hour. Offset 372 gives (372 +
// 12) / 48 = 8, while 396 gives 8.5 and so rounds up to 9. The clamp keeps the result a valid hour
// of the day.
int scrollHourForOffset(double offset)
{
    return std::clamp(int(std::floor((offset + 12) / 48 + 0.5)), 0, 23);
}

// Leaves 12 pixels above the hour's line: hour 8 gives 8 * 48 - 12 = 372, and hour 0 gives -12,
// which is clamped to 0. The hour may be any stored integer, so the product is taken in long long
// to avoid overflow. The inner max keeps the upper bound from falling below the lower one, which
// std::clamp requires.
int scrollOffsetForHour(int hour, int maximum)
{
    const long long offset = (long long)hour * 48 - 12;
    return int(std::clamp<long long>(offset, 0, std::max(0, maximum)));
}

// Finds the lowest start hour among the timed items in the visible period, whichever day they fall
// on. Returns nothing when no item qualifies, so the caller can tell "no events" from "an event at
// midnight".
std::optional<int> earliestVisibleStartHour(const CalendarState& state)
{
    std::optional<int> earliest;
    const VisibleRange range = visibleRangeFor(state.view, state.anchor, state.weekStart);
    for (const FloatingDateTime day : range.days) {
        const DayItems items = dayItemsFor(day, state.events);
        for (const DayItem& item : items.items()) {
            const EventOccurrence& occurrence = item.occurrence;
            // All-day events and those lasting 1440 minutes (24 hours) or more do not count,
            // otherwise one long event starting at midnight would pull the grid to the top.
            if (occurrence.event().allDay || floatingMinutesBetween(occurrence.start, occurrence.end) >= 1440)
                continue;
            // A piece that continues or ends on this day began on an earlier one, so its start
            // minus this day would be negative. Its start is counted on the day it really begins,
            // if that day is in the range.
            if (item.span == EventDaySpan::continues || item.span == EventDaySpan::ends)
                continue;
            // Minutes since this day's midnight, rounded down to the hour: a start at 07:45 is 465
            // minutes and gives 7, so the event's beginning stays in view.
            const int hour = int(floatingMinutesBetween(day, occurrence.start) / 60);
            if (!earliest || hour < *earliest)
                earliest = hour;
        }
    }
    return earliest;
}

CalendarWindow::CalendarWindow(CalendarWindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    // Both are dereferenced throughout the class without a test. Search, sidebar, panel, toasts,
    // events, preferences and frames may be missing and are checked where they are used; code
    // added here has to keep that distinction.
    if (!services_.clock || !services_.layout)
        throw std::invalid_argument("CalendarWindow needs the clock service and the window layout");
    setObjectName(QStringLiteral("calendar-window"));
    services_.screen.clock = services_.clock.get();
    services_.screen.search = services_.search;
    services_.screen.sidebar = services_.sidebar;
    if (!services_.screen.timers)
        services_.screen.timers = std::make_shared<QtTimerFactory>();
    // Reads texts_ when called instead of copying the formats now, so the screen state follows a
    // later change of language or clock format. texts_ itself is filled further down by
    // refreshTexts().
    services_.screen.formats = [this] { return texts_->formats; };
    CalendarScreenHooks screenHooks;
    screenHooks.confirm = services_.confirm;
    // A caller can supply its own question. Otherwise the window's dialog is used, with cancel as
    // the default choice, so a hasty Enter does not confirm.
    if (!screenHooks.confirm)
        screenHooks.confirm = [this](QString title, QString message, QString confirm, QString cancel) {
            return showConfirmDialog(this, std::move(title), std::move(message), std::move(confirm), std::move(cancel),
                                     QvConfirmDefault::cancel);
        };
    screenHooks.askLeavePanel = services_.askLeavePanel;
    screenHooks.restoreScrollHour = [this] { restoreScrollHour(); };
    // Closes the panel first and tells the calendar afterwards. The flag is copied before the wait
    // because the window may be destroyed while the panel is closing, and calendar() must not be
    // reached then.
    screenHooks.closePanelIfOpen = [this]() -> QCoro::Task<> {
        if (services_.screen.panel && services_.screen.panel->report().open) {
            const std::shared_ptr<bool> alive = alive_;
            QCoro::Task<> closing = services_.screen.panel->requestClose();
            co_await closing;
            if (*alive)
                calendar().add(CalendarInspectorClosed{});
        }
    };
    // Takes services_.screen as it stands, so the clock, search, sidebar, timers and formats have
    // to be filled in above this line.
    screen_ = std::make_unique<CalendarScreenState>(services_.screen, std::move(screenHooks));
    // The window keeps its own copy of the clock's minute for its views. They listen to this
    // notifier, so a single listener on the clock service serves them all and a single removal in
    // the destructor cuts them off.
    minute_ = std::make_unique<ClockNotifier<FloatingDateTime>>(services_.clock->minuteNotifier().value());
    minuteListener_ = services_.clock->minuteNotifier().addListener([this] {
        minute_->setValue(services_.clock->minuteNotifier().value());
    });

    // What the grids call.
    auto hooks = std::make_shared<GridHooks>();
    hooks->open = [this](const EventOccurrence& occurrence) { openFromGrid(occurrence); };
    hooks->select = [this](const EventOccurrence& occurrence) { screen_->selectOccurrence(occurrence); };
    hooks->create = [this](TimeRange range, bool allDay) { newEventAt(range, allDay); };
    hooks->move = [this](const EventOccurrence& occurrence, TimeRange range) { screen_->applyDrop(occurrence, range); };
    hooks->dragBlockReason = [this](const EventOccurrence& occurrence) { return screen_->dragBlockReason(occurrence); };
    hooks->refused = [this](const EventOccurrence&, const QString& reason) {
        if (services_.screen.toasts)
            services_.screen.toasts->show(reason, ScreenToastKind::info);
    };
    hooks->contextMenu = [this](const EventOccurrence& occurrence) {
        EventMenuActions actions;
        // Goes through the hooks_ member when the menu opens. Capturing the local shared pointer
        // in one of its own callbacks would make the object hold itself and keep it from being
        // freed.
        actions.open = hooks_->open;
        actions.duplicate = [this](const EventOccurrence& o) { newEventCopying(o); };
        actions.copyAsText = [this](const EventOccurrence& o) { copyAsText(o); };
        // Postponing needs the events service and deleting needs the panel; without them the
        // action is left unset.
        if (services_.screen.events)
            actions.postpone = [this](const EventOccurrence& o) { postpone(o); };
        if (services_.screen.panel)
            actions.deleteEvent = [this](const EventOccurrence& o) { deleteEvent(o); };
        return eventContextMenuEntries(*texts_->texts, *texts_->formats.core, occurrence, now(),
                                       services_.settings.allDayReminderMinute, actions);
    };
    // Empty time in a day column: one item, a new one-hour event from the hour under the pointer.
    hooks->emptySlotMenu = [this](FloatingDateTime moment) {
        MenuItemSpec item;
        item.label = texts_->texts->newEventAt(texts_->formats.time(moment));
        item.onSelected = [this, moment] {
            newEventAt(TimeRange{moment, addFloating(moment, std::chrono::hours(1))}, false);
        };
        return std::vector<MenuEntry>{MenuEntry{item}};
    };
    hooks_ = hooks;
    // hooks_ and texts_ must both be ready before the views below are made: the grids take them in
    // their constructors and the sidebar pane is given the texts at once.
    refreshTexts();

    // The sidebar.
    sidebarPane_ = new SidebarPane(minute_.get());
    sidebarPane_->setTexts(texts_);
    SidebarPaneActions sidebarActions;
    // The search is cleared first because its results hide the calendar; otherwise the chosen day
    // would be shown out of sight.
    sidebarActions.dateSelected = [this](FloatingDateTime day) {
        screen_->clearSearch();
        calendar().add(CalendarDateShown{day, std::nullopt});
    };
    sidebarActions.monthChanged = [this](FloatingDateTime month) { screen_->showSidebarMonth(month); };
    // A sidebar row can belong to a day outside the period shown, so it goes through
    // revealOccurrence(), which also moves the calendar to that day. The day agenda uses
    // openOccurrence(), since its day is already on screen.
    sidebarActions.open = [this](const EventOccurrence& occurrence) { revealOccurrence(occurrence); };
    sidebarPane_->setActions(std::move(sidebarActions));

    // The content column: title bar over the body.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("window-content"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    sidebarButton_ = new QvIconButton(OvIcons::panelLeftClose, QString(), [this] { toggleSidebar(); });
    sidebarButton_->setObjectName(QStringLiteral("window-sidebar-toggle"));
    sidebarButton_->setBoxSize(28);
    sidebarButton_->setShortcut(mainShortcut(MainIntent::toggleSidebar));
    title_ = new PeriodTitle(nullptr);
    header_ = new CalendarHeaderBar;
    QvSearchFieldOptions search;
    search.elementKey = QStringLiteral("header-search");
    search.shortcut = mainShortcut(MainIntent::search);
    // Return opens the first result; the search stays.
    search.onSubmitted = [this](const QString&) {
        if (services_.search && !services_.search->state().results.isEmpty())
            openEvent(services_.search->state().results.first());
    };
    searchField_ = new QvSearchField(std::move(search));
    // Every change of the text (typing, the clear button, Escape) goes to the search; the text the
    // window puts back from the screen state does not come round again.
    connect(searchField_->controller(), &QvTextController::textChanged, this, [this](const QString& text) {
        if (text != screen_->searchText())
            screen_->search(text);
    });
    header_->setSearchField(searchField_);
    toolbar_ = new QvToolbar(services_.window, title_, {sidebarButton_}, {header_}, content_);
    toolbar_->setObjectName(QStringLiteral("window-title-bar"));
    column->addWidget(toolbar_);

    // Three layers share this area: the calendar, the search results and the empty-calendar
    // overlay. Siblings made later lie above earlier ones, so the order of creation below matters.
    // The stretch of 1 gives the body the height that the toolbar and a status bar leave over.
    body_ = new LayeredArea(content_);
    body_->setObjectName(QStringLiteral("window-body"));
    column->addWidget(body_, 1);

    calendarBody_ = new QWidget(body_);
    calendarBody_->setObjectName(QStringLiteral("window-calendar"));
    // Holds four pages, of which one is current: failed, loading, the time grid with its agenda,
    // and the month grid. render() chooses the page, and timeGridShown() reads that choice back.
    calendarStack_ = new QStackedLayout(calendarBody_);
    failed_ = new WindowEmptyState;
    failed_->setObjectName(QStringLiteral("window-failed"));
    loading_ = new QWidget;
    loading_->setObjectName(QStringLiteral("window-loading"));
    auto* loadingBox = new QVBoxLayout(loading_);
    loadingBox->setContentsMargins(16, 16, 16, 16);
    loadingBox->addWidget(new WindowProgressRing(28, 3), 0, Qt::AlignCenter);
    timeRow_ = new QWidget;
    auto* timeRowBox = new QHBoxLayout(timeRow_);
    timeRowBox->setContentsMargins(0, 0, 0, 0);
    timeRowBox->setSpacing(0);
    timeGrid_ = new TimeGridView(hooks_, texts_, minute_.get());
    timeGrid_->setOnStep([this](int delta) { step(delta); });
    // The grid's items hold the focus, never the scroll area around them (it shows no focus).
    timeGrid_->scrollArea()->setFocusPolicy(Qt::NoFocus);
    dayAgenda_ = new DayAgendaList;
    timeRowBox->addWidget(timeGrid_, 1);
    timeRowBox->addWidget(dayAgenda_);
    monthGrid_ = new MonthGridView(hooks_, texts_);
    MonthGridView::Callbacks monthCallbacks;
    monthCallbacks.showDate = [this](FloatingDateTime day) { showDate(day); };
    monthCallbacks.step = [this](int delta) { step(delta); };
    monthCallbacks.openDay = [this](FloatingDateTime day) { calendar().add(CalendarViewChanged{CalendarView::day, day}); };
    // "+N" opens the day's popover below the row: every item of the day, opened from there.
    monthCallbacks.showMore = [this](FloatingDateTime, const DayItems& items, QRect row) { showDayPopover(items, row); };
    monthGrid_->setCallbacks(std::move(monthCallbacks));
    calendarStack_->addWidget(failed_);
    calendarStack_->addWidget(loading_);
    calendarStack_->addWidget(timeRow_);
    calendarStack_->addWidget(monthGrid_);

    results_ = new SearchResultsList(body_);
    results_->hide();
    // Up from the first result goes back to the query.
    connect(results_->canvas(), &SearchResultsCanvas::leftAtTop, this,
            [this] { searchField_->editor()->setFocus(Qt::OtherFocusReason); });
    emptyOverlay_ = new EmptyOverlay(body_);
    emptyView_ = new WindowEmptyState(emptyOverlay_);
    auto* emptyBox = new QVBoxLayout(emptyOverlay_);
    emptyBox->addWidget(emptyView_);
    emptyOverlay_->hide();

    // The inspector: the event panel's view when there is one.
    if (services_.inspector) {
        // The factory is called without a parent; the widget goes into MainWindowLayout below. Its
        // callback setter and first-field function are kept separately, and render() tests the
        // setter before calling it.
        InspectorPanel panel = services_.inspector(nullptr);
        inspectorWidget_ = panel.widget;
        inspectorCallbacks_ = std::move(panel.setCallbacks);
        inspectorFirstField_ = std::move(panel.firstField);
    }
    // Covers both a missing factory and one that returned no widget, so the layout is given an
    // inspector pane in either case.
    if (!inspectorWidget_)
        inspectorWidget_ = new BlankPane(nullptr);

    const bool shown = sidebarShown();
    layout_ = new MainWindowLayout(sidebarPane_, content_, inspectorWidget_, layoutConfig(shown), this);
    // The menus above the panes (on Apple platforms the native menu bar instead).
    menuBar_ = new QvMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("window-menu-bar"));
    menuBar_->setChild(layout_);
    setUpCommands();
    // While a panel slides the content's width changes without a new state: the header, the
    // title and the day agenda follow when the width crosses one of their thresholds.
    content_->installEventFilter(this);

    // The remembered hour is saved once scrolling of the hour grid has settled.
    connect(timeGrid_->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Scrolling done by restoreScrollHourFor() is not the user's choice. Without this test,
        // restoring the position would save the hour of an early event over the remembered one.
        if (!scrollingByCode_)
            scheduleScrollSave();
    });

    connect(&calendar(), &CalendarController::stateChanged, this, [this] { render(); });
    connect(screen_.get(), &CalendarScreenState::changed, this, [this] { render(); });
    connect(services_.layout.get(), &WindowLayoutController::changed, this, [this] { render(); });
    if (services_.sidebar)
        connect(services_.sidebar.get(), &SidebarController::stateChanged, this,
                [this](const SidebarState& state) { renderSidebar(state); });
    if (services_.search)
        connect(services_.search.get(), &SearchController::stateChanged, this,
                [this](const SearchState& state) { renderSearch(state); });
    // The signals above report changes alone, so the state that already exists has to be drawn
    // once here.
    render();
}

// Clearing the flag comes first, so coroutines and queued callbacks that wake up later leave at
// their next test. The event filter, the clock listener and the focus connection are then taken
// off objects that may live longer and would otherwise call into a destroyed window.
CalendarWindow::~CalendarWindow()
{
    *alive_ = false;
    QObject::disconnect(focusConnection_);
    if (searchEditor_)
        searchEditor_->removeEventFilter(this);
    scrollSaveTimer_.reset();
    services_.clock->minuteNotifier().removeListener(minuteListener_);
    screen_->dispose();
    // The views listen to the window's minute; they go before it.
    delete layout_;
    layout_ = nullptr;
}

// Kept apart from the constructor so that loading begins when the owner asks for it. The sidebar's
// signal tells of changes, so the state it already holds is drawn here.
void CalendarWindow::start()
{
    screen_->create();
    if (services_.sidebar)
        renderSidebar(services_.sidebar->state());
}

void CalendarWindow::setSettings(CalendarWindowSettings settings)
{
    const CalendarWindowSettings& old = services_.settings;
    // The comparison comes before the assignment because old refers to the very settings being
    // replaced. An equal set returns early and saves rebuilding the texts and views. A new setting
    // that affects what is shown must be added to this condition, or changing it alone would do
    // nothing.
    if (settings.clockFormat == old.clockFormat && settings.weekStart == old.weekStart &&
        settings.allDayReminderMinute == old.allDayReminderMinute)
        return;
    services_.settings = settings;
    retext();
}

FloatingDateTime CalendarWindow::now() const
{
    return services_.clock->minuteNotifier().value();
}

// Makes a new texts object instead of altering the current one, which views may still share. The
// views keep using the old object until setTexts() gives them the new one, so a later call has to
// be followed by the steps in retext().
void CalendarWindow::refreshTexts()
{
    auto texts = std::make_shared<GridTexts>();
    texts->formats = EventTextFormats::of(this, services_.settings.clockFormat, services_.settings.weekStart);
    texts->texts = AppLocalizations::of(this);
    texts_ = texts;
}

// Takes the width from the layout's own calculation. Before the layout exists, the whole window's
// width stands in for it.
int CalendarWindow::contentWidth() const
{
    return layout_ ? int(layout_->currentLayout().contentWidth) : width();
}

// The remembered flag does not settle this alone: the sidebar's width, the open inspector, the
// window's width and the forced flag count too. Code that needs to know whether the sidebar is on
// screen should ask here and not read sidebarVisible.
bool CalendarWindow::sidebarShown() const
{
    const QvWindowLayout& remembered = services_.layout->layout();
    return sidebarShownFor(remembered.sidebarVisible, remembered.sidebarWidth,
                           services_.screen.calendar->state().inspectorOpen, width(), screen_->sidebarForced());
}

void CalendarWindow::setAccountCard(QWidget* card)
{
    sidebarPane_->setNotices(card);
}

// The former bar is deleted before the new one goes in below the body, so the column holds at most
// one. Passing null just removes it.
void CalendarWindow::setStatusBar(QWidget* bar)
{
    delete statusBar_;
    statusBar_ = bar;
    if (auto* column = qobject_cast<QVBoxLayout*>(content_->layout()); column && bar)
        column->addWidget(bar);
}

// Works with two flags: the remembered one in the layout service and the temporary forced one in
// the screen state. Suppose the sidebar is remembered as visible but hidden while the inspector is
// open. The first toggle then sets the forced flag alone, and the second clears it, leaving the
// remembered choice untouched.
void CalendarWindow::toggleSidebar()
{
    const bool shown = sidebarShown();
    if (shown) {
        if (screen_->sidebarForced())
            screen_->setSidebarForced(false); // the remembered state stays visible
        else
            services_.layout->setSidebarVisible(false);
        return;
    }
    // With the inspector open, the remembered flag may not be enough to bring the sidebar back, so
    // it is forced as well. With the inspector closed, setting the remembered flag is the whole
    // job.
    if (calendar().state().inspectorOpen)
        screen_->setSidebarForced(true);
    if (!services_.layout->layout().sidebarVisible)
        services_.layout->setSidebarVisible(true);
}

// Built anew for each render. Its callbacks carry the alive flag because the layout may hold on to
// them and call while the window is being taken down.
MainWindowLayoutConfig CalendarWindow::layoutConfig(bool shown)
{
    MainWindowLayoutConfig config;
    config.sidebarWidth = givenSidebarWidth(services_.layout->layout().sidebarWidth);
    config.sidebarVisible = shown;
    config.inspectorOpen = services_.screen.calendar->state().inspectorOpen;
    const std::shared_ptr<bool> alive = alive_;
    config.onSidebarWidthChanged = [this, alive](double w) {
        if (*alive)
            services_.layout->setSidebarWidth(givenSidebarWidth(w));
    };
    config.onSidebarVisibleChanged = [this, alive](bool visible) {
        if (!*alive)
            return;
        // A sidebar closed from within the layout loses its forced flag first, since that flag
        // could keep it on screen. Unlike in toggleSidebar(), the closing is then remembered too.
        if (!visible && screen_->sidebarForced())
            screen_->setSidebarForced(false);
        services_.layout->setSidebarVisible(visible);
    };
    config.onInspectorVisibleChanged = [this, alive](bool visible) {
        // Reports of opening are ignored, because the calendar state decides that. The
        // inspectorOpen test stops the layout's echo of a close the state has already made from
        // starting a second one.
        if (*alive && !visible && calendar().state().inspectorOpen)
            closeInspector();
    };
    return config;
}

QString CalendarWindow::periodTitleText() const
{
    return static_cast<PeriodTitle*>(title_)->text();
}

// Brings the whole window in line with the current state. Callers need not say what changed, and
// calling it again with the same state is harmless. The order inside matters: panes before widths,
// pages before visibility, and the focus last.
void CalendarWindow::render()
{
    const CalendarState& state = calendar().state();
    // Toasts are kept clear of the inspector by its full width while it is open.
    screen_->setToastInsets(state.inspectorOpen ? int(PaneLimits::inspectorWidth) : 0, 0);
    const bool shown = sidebarShown();
    const std::shared_ptr<const QuorvelLocalizations> q = QuorvelLocalizations::ofOrEnglish(this);
    sidebarButton_->setIcon(shown ? OvIcons::panelLeftClose : OvIcons::panelLeft);
    sidebarButton_->setTooltip(shown ? q->hideSidebar() : q->showSidebar());
    sidebarButton_->setSelected(shown);

    // The caption's strip lies over the top of a window without the system's title bar.
    const int inset = services_.topInset.value_or(
        services_.window && services_.window->titleBarHidden() ? QvWindowCaption::stripHeight : 0);
    if (inset != topInset_) {
        topInset_ = inset;
        // The null event asks for the menu bar's new position and nothing more. resizeEvent()
        // renders for a real event alone, so this call does not come back into render().
        resizeEvent(nullptr);
    }
    if (layout_)
        layout_->setConfig(layoutConfig(shown));

    // Read after the new configuration is set, so the narrow, compact and agenda decisions fit the
    // panes as they are now. The width is stored for eventFilter(), which compares later widths
    // with it.
    const int w = contentWidth();
    renderedWidth_ = w;
    const bool narrow = w < kNarrowContent;
    const VisibleRange range = visibleRangeFor(state.view, state.anchor, state.weekStart);
    static_cast<PeriodTitle*>(title_)->setText(periodTitle(range, texts_->formats.localeName, narrow));
    header_->setView(state.view);
    header_->setWidths(HeaderBarWidths{narrow, w < kCompactContent});
    HeaderBarActions actions;
    actions.previous = [this] { step(-1); };
    actions.next = [this] { step(1); };
    // The today action stays unset when there is nothing for it to do; the period, today's date
    // and the search text decide that.
    if (headerTodayAvailable(range, state.today, screen_->searchText()))
        actions.today = [this] { screen_->goToToday(); };
    actions.viewChanged = [this](CalendarView view) { switchView(view); };
    actions.newEvent = [this] { newEvent(); };
    header_->setActions(actions);
    // Written back when it differs and not otherwise, so a render caused by typing leaves the
    // field alone.
    if (searchField_->text() != screen_->searchText())
        searchField_->controller()->setText(screen_->searchText());
    searchField_->setPlaceholder(texts_->texts->searchEventsHint());

    // The body for the status and view; a grid that held the focus keeps it (below).
    const QWidget* focused = QApplication::focusWidget();
    // Must be measured before the pages switch and hide below, because Qt takes the focus from a
    // widget that becomes hidden. keepGridFocus() receives the answer once the new page is in
    // place.
    const bool bodyHadFocus = focused && calendarBody_->isAncestorOf(focused);
    // The order of these cases decides what is seen. A failure comes before any view. The loading
    // page appears for revision 0 alone, so a later reload leaves the grid on screen with the
    // events it has instead of flashing a progress ring.
    if (state.status == CalendarStatus::failed) {
        failed_->set(OvIcons::warning, texts_->texts->calendarLoadFailed(), {}, texts_->texts->tryAgain(),
                     [this] { calendar().add(CalendarRetryRequested{}); });
        calendarStack_->setCurrentWidget(failed_);
    } else if (state.status == CalendarStatus::loading && state.revision == 0) {
        calendarStack_->setCurrentWidget(loading_);
    } else if (state.view == CalendarView::month) {
        monthGrid_->setData({range.days, state.anchor, state.today, state.weekStart, state.events, state.selection});
        calendarStack_->setCurrentWidget(monthGrid_);
    } else {
        timeGrid_->setData({range.days, state.today, state.events, state.selection});
        // The agenda appears beside the grid in day view when the content is wide enough. It is
        // given data only when visible, so each render that shows it must set it again.
        const bool agenda = state.view == CalendarView::day && w >= kDayAgendaMinContent;
        dayAgenda_->setVisible(agenda);
        if (agenda)
            dayAgenda_->set(state.anchor, state.events, state.selection, texts_,
                            [this](const EventOccurrence& occurrence) { openOccurrence(occurrence); });
        calendarStack_->setCurrentWidget(timeRow_);
        // The arrows and Tab inside the grid (the columns come and go with the days shown).
        timeGrid_->band()->area()->installEventFilter(this);
        // Columns can be new after setData(), so the filter is installed on each pass. Installing
        // the same filter twice on one object does not make Qt call it twice, so repeated renders
        // do not pile up.
        for (TimeGridDayColumn* column : timeGrid_->columns())
            column->installEventFilter(this);
    }

    // While the search field holds text the calendar stays built but hidden under the results.
    const bool searching = screen_->searchActive();
    calendarBody_->setVisible(!searching);
    results_->setVisible(searching);
    // The overlay waits for the ready status, so it does not cover the loading or failed page, and
    // it stays away during a search, when the results are shown.
    const bool empty = !searching && state.calendarEmpty && state.status == CalendarStatus::ready;
    if (empty)
        emptyView_->set(OvIcons::calendarToday, texts_->texts->emptyCalendarTitle(), texts_->texts->emptyCalendarHint(),
                        texts_->texts->newEvent(), [this] { newEvent(); });
    emptyOverlay_->setVisible(empty);
    if (empty)
        emptyOverlay_->raise();

    // The sidebar shows the window's month around the calendar's anchor.
    SidebarPaneData sidebar;
    // The month comes from the screen state and not from the anchor, so browsing months in the
    // sidebar does not have to move the calendar itself.
    sidebar.month = screen_->sidebarMonth();
    sidebar.selected = state.anchor;
    sidebar.today = state.today;
    sidebar.weekStart = state.weekStart;
    sidebarPane_->setData(sidebar);

    keepGridFocus(bodyHadFocus);

    if (inspectorCallbacks_) {
        EventPanelCallbacks callbacks;
        callbacks.close = [this] { closeInspector(); };
        callbacks.newEvent = [this] { newEvent(); };
        inspectorCallbacks_(callbacks);
    }
    refreshCommands();
}

void CalendarWindow::renderSidebar(const SidebarState& state)
{
    sidebarPane_->setState(state);
}

void CalendarWindow::renderSearch(const SearchState& state)
{
    results_->set(state, texts_, [this](const CalendarEvent& event) { openEvent(event); });
}

QvOverlayEntry* CalendarWindow::showDayPopover(const DayItems& items, QRect row)
{
    // The list needs a way to close the popover before the popover exists. This shared holder is
    // filled after presentQvPopover() returns, and its QPointer turns null once the entry is gone,
    // so closing twice does nothing.
    auto entry = std::make_shared<QPointer<QvOverlayEntry>>();
    auto* list = new MonthDayList(items, hooks_, texts_, calendar().state().selection, [entry] {
        if (*entry)
            (*entry)->pop();
    });
    *entry = presentQvPopover(this, list, 280, list->accessibleName(), row);
    return *entry;
}

// Asks which page is current, not whether it can be seen: it stays true while search results hide
// the calendar.
bool CalendarWindow::timeGridShown() const
{
    return calendarStack_->currentWidget() == timeRow_;
}

void CalendarWindow::restoreScrollHour()
{
    if (scrollRestored_)
        return;
    // Set before the stored hour is read, so a second call during that wait does not start another
    // restore. If no time grid is current when the scroll is due, the flag is cleared again.
    scrollRestored_ = true;
    restoreScrollHourFor(calendar().state()); // runs on by itself
}

// Takes the state by value because the coroutine goes on after its caller has returned. It starts
// from the default hour, replaces it with the stored one if that can be read, and moves it earlier
// if an event would be missed. With 8 stored and a first event at 07:45, it scrolls to hour 7,
// offset 324.
QCoro::Task<> CalendarWindow::restoreScrollHourFor(CalendarState state)
{
    const std::shared_ptr<bool> alive = alive_;
    int hour = kDefaultScrollHour;
    if (services_.preferences) {
        try {
            QCoro::Task<std::optional<QString>> reading =
                services_.preferences->read(QString::fromUtf16(kDesktopScrollHourKey));
            const std::optional<QString> text = co_await reading;
            bool ok = false;
            // A missing value becomes an empty string, which fails to convert just as unreadable
            // text does; both leave the default hour in place.
            const int stored = text.value_or(QString()).toInt(&ok);
            if (ok)
                hour = stored;
        } catch (...) {
            // A failed read does not stop the restore: the default hour stays in use. Just the
            // error's type goes into the log.
            qCWarning(lcCalendar).noquote() << QStringLiteral("grade: a hora guardada não foi lida: ")
                    + errorTypeName(std::current_exception());
        }
    }
    if (!*alive)
        co_return;
    // An earlier event pulls the hour back, but a later one does not push it forward: with 8
    // remembered and a first event at 10, the grid still opens at 8.
    if (const std::optional<int> earliest = earliestVisibleStartHour(state); earliest && *earliest < hour)
        hour = *earliest;
    auto scroll = [this, alive, hour] {
        if (!*alive)
            return;
        if (!timeGridShown()) {
            scrollRestored_ = false; // a later ready state with a time grid tries again
            return;
        }
        // The scroll bar's maximum is read here, after the wait for a frame, since it is not
        // settled until the grid has been laid out. Read sooner, it could clamp the offset too
        // low.
        QScrollBar* bar = timeGrid_->scrollArea()->verticalScrollBar();
        // The flag has to surround this one call, so that the value change it causes is not taken
        // for the user's scrolling.
        scrollingByCode_ = true;
        timeGrid_->setScrollOffset(scrollOffsetForHour(hour, bar->maximum()));
        scrollingByCode_ = false;
    };
    if (services_.screen.frames)
        services_.screen.frames->afterNextFrame(std::move(scroll));
    else
        QTimer::singleShot(0, this, std::move(scroll));
}

void CalendarWindow::scheduleScrollSave()
{
    // Further scrolling puts a new timer in place of the last one, so a long scroll leads to one
    // write after it stops and not to one for each step.
    scrollSaveTimer_ = services_.screen.timers->start(kScrollSaveDelay, [this] {
        scrollSaveTimer_.reset();
        saveScrollHour(); // runs on by itself
    });
}

// The hour is worked out before the wait and no member is used after it, which is why no alive
// flag is needed here. Code added after the write would need one.
QCoro::Task<> CalendarWindow::saveScrollHour()
{
    if (!services_.preferences || !timeGridShown())
        co_return;
    const int hour = scrollHourForOffset(timeGrid_->scrollOffset());
    try {
        QCoro::Task<> writing =
            services_.preferences->write(QString::fromUtf16(kDesktopScrollHourKey), QString::number(hour));
        co_await writing;
    } catch (...) {
        // The hour is only a convenience: a failed write keeps the previous one.
    }
}

// The pattern the other opening functions follow. The opener is noted first, because a question
// dialog may move the focus; then the user is asked about leaving the panel. A refusal returns
// with selection, opener and panel unchanged. The occurrence is taken by value, as the caller's
// object may be gone after the wait.
QCoro::Task<> CalendarWindow::openOccurrence(EventOccurrence occurrence)
{
    const std::shared_ptr<bool> alive = alive_;
    const PanelOpener opener = openerHere();
    QCoro::Task<bool> confirming = screen_->confirmLeaveFor(occurrence.event().id);
    if (!co_await confirming || !*alive)
        co_return;
    rememberOpener(opener);
    calendar().add(CalendarSelectionChanged{OccurrenceKey{occurrence.event().id, occurrence.start}, true});
    if (services_.screen.panel)
        services_.screen.panel->openEvent(occurrence.event().id, occurrence.start);
}

QCoro::Task<> CalendarWindow::openFromGrid(EventOccurrence occurrence)
{
    const std::shared_ptr<bool> alive = alive_;
    const PanelOpener opener = openerHere();
    // Noted before waiting, since answering a dialog with the mouse or keys could change how the
    // window was last used.
    const bool fromKeyboard = keyboardNavigationActive() && opener.widget;
    QCoro::Task<> opening = openOccurrence(occurrence);
    co_await opening;
    if (!*alive || !fromKeyboard || !calendar().state().inspectorOpen)
        co_return;
    // openOccurrence() does not report whether it went through, so the selection is compared with
    // the occurrence asked for. A mismatch means the focus must stay where it is.
    if (calendar().state().selection != OccurrenceKey{occurrence.event().id, occurrence.start})
        co_return; // the leave question kept the panel's event
    handOverToPanel(opener);
}

// Like openOccurrence(), but it also ends the search and moves the calendar to the day the
// occurrence starts on, so the selected event can be seen.
QCoro::Task<> CalendarWindow::revealOccurrence(EventOccurrence occurrence)
{
    const std::shared_ptr<bool> alive = alive_;
    const PanelOpener opener = openerHere();
    QCoro::Task<bool> confirming = screen_->confirmLeaveFor(occurrence.event().id);
    if (!co_await confirming || !*alive)
        co_return;
    rememberOpener(opener);
    screen_->clearSearch();
    calendar().add(CalendarDateShown{occurrence.startDay(), OccurrenceKey{occurrence.event().id, occurrence.start}});
    if (services_.screen.panel)
        services_.screen.panel->openEvent(occurrence.event().id, occurrence.start);
}

QCoro::Task<> CalendarWindow::openEvent(CalendarEvent event)
{
    // The event's next occurrence after now, else its first; the search stays as it is.
    const std::optional<EventOccurrence> next = nextOccurrenceAfter(event, now());
    const EventOccurrence occurrence = next ? *next : EventOccurrence::atEventStart(event);
    const std::shared_ptr<bool> alive = alive_;
    const PanelOpener opener = openerHere();
    const bool fromKeyboard = keyboardNavigationActive() && opener.widget;
    QCoro::Task<bool> confirming = screen_->confirmLeaveFor(event.id);
    if (!co_await confirming || !*alive)
        co_return;
    rememberOpener(opener);
    calendar().add(CalendarDateShown{occurrence.startDay(), OccurrenceKey{occurrence.event().id, occurrence.start}});
    if (services_.screen.panel)
        services_.screen.panel->openEvent(occurrence.event().id, occurrence.start);
    // Reaching this line means the leave question was passed, so the selection check made in
    // openFromGrid() is not needed.
    if (fromKeyboard)
        handOverToPanel(opener);
}

QCoro::Task<> CalendarWindow::newEvent()
{
    QCoro::Task<> starting = newEventWith(std::nullopt, std::nullopt, std::nullopt, false);
    co_await starting;
}

QCoro::Task<> CalendarWindow::newEventAt(TimeRange range, bool allDay)
{
    // The event belongs to the day its range starts on: 23:30 to 00:30 is filed under the first
    // day.
    QCoro::Task<> starting = newEventWith(dateOnly(range.start), range.start, range.end, allDay);
    co_await starting;
}

// The shared path for new events. The selection is cleared because the new event has no occurrence
// to mark yet. Without a given day the panel starts from the calendar's anchor, read after the
// wait so that it is the current one.
QCoro::Task<> CalendarWindow::newEventWith(std::optional<FloatingDateTime> day, std::optional<FloatingDateTime> start,
                                           std::optional<FloatingDateTime> end, bool allDay)
{
    const std::shared_ptr<bool> alive = alive_;
    const PanelOpener opener = openerHere();
    QCoro::Task<bool> confirming = screen_->confirmLeavePanel();
    if (!co_await confirming || !*alive)
        co_return;
    rememberOpener(opener);
    screen_->clearSearch();
    calendar().add(CalendarSelectionChanged{std::nullopt, true});
    if (services_.screen.panel)
        services_.screen.panel->newEvent(day ? *day : calendar().state().anchor, start, end, allDay);
}

// Waits twice, for the user's answer and for the panel to close, and tests the flag after each.
// The calendar learns of the closing last, so the inspector does not disappear while the panel is
// still finishing.
QCoro::Task<> CalendarWindow::closeInspector()
{
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<bool> confirming = screen_->confirmLeavePanel();
    if (!co_await confirming || !*alive)
        co_return;
    if (services_.screen.panel) {
        QCoro::Task<> closing = services_.screen.panel->requestClose();
        co_await closing;
        if (!*alive)
            co_return;
    }
    calendar().add(CalendarInspectorClosed{});
}

// Opens the panel with a draft made from the event, at the same start and end. The leave question
// comes first, as for any new event, because the draft takes the place of what the panel holds.
QCoro::Task<> CalendarWindow::newEventCopying(EventOccurrence occurrence)
{
    const std::shared_ptr<bool> alive = alive_;
    const PanelOpener opener = openerHere();
    QCoro::Task<bool> confirming = screen_->confirmLeavePanel();
    if (!co_await confirming || !*alive)
        co_return;
    rememberOpener(opener);
    screen_->clearSearch();
    calendar().add(CalendarSelectionChanged{std::nullopt, true});
    if (services_.screen.panel)
        services_.screen.panel->newEvent(occurrence.startDay(), occurrence.start, occurrence.end,
                                         occurrence.event().allDay, EventDraft::fromEvent(occurrence.event()));
}

// Hands the work to the screen state and uses no member after the wait, so it needs no alive flag.
// copyAsText(), postpone() and undoMove() are built the same way.
QCoro::Task<> CalendarWindow::deleteEvent(EventOccurrence occurrence)
{
    QCoro::Task<> deleting = screen_->deleteEvent(std::move(occurrence));
    co_await deleting;
}

QCoro::Task<> CalendarWindow::copyAsText(EventOccurrence occurrence)
{
    QCoro::Task<> copying = screen_->copyAsText(std::move(occurrence));
    co_await copying;
}

QCoro::Task<> CalendarWindow::postpone(EventOccurrence occurrence)
{
    QCoro::Task<> postponing = screen_->postpone(std::move(occurrence));
    co_await postponing;
}

QCoro::Task<> CalendarWindow::undoMove()
{
    QCoro::Task<> undoing = screen_->undoMove();
    co_await undoing;
}

void CalendarWindow::step(int delta)
{
    screen_->step(delta);
}

void CalendarWindow::showDate(FloatingDateTime day)
{
    screen_->showDate(day);
}

QCoro::Task<> CalendarWindow::showGoToDate()
{
    const std::shared_ptr<bool> alive = alive_;
    DatePickerRequest request;
    request.current = calendar().state().anchor;
    request.today = services_.clock->today();
    request.weekStart = services_.settings.weekStart;
    request.label = texts_->texts->goToDateTitle();
    // Under the period title once it is laid out, else at the window's top-left corner.
    const bool laidOut = title_->isVisible() && title_->width() > 0;
    QCoro::Task<std::optional<FloatingDateTime>> picking =
        showDatePicker(laidOut ? title_ : this, request, 300, laidOut ? std::nullopt : std::optional(QRect()));
    const std::optional<FloatingDateTime> picked = co_await picking;
    // No date means the picker was dismissed; the search and the period then stay as they were.
    if (!picked || !*alive)
        co_return;
    screen_->clearSearch();
    screen_->showDate(*picked);
}

bool CalendarWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The key filters come first and may consume the event. They ignore objects they do not care
    // for by returning false, which lets the resize test below and the base class have their turn.
    if (filterSearchKey(watched, event) || filterGridKey(watched, event))
        return true;
    if (watched == content_ && event->type() == QEvent::Resize) {
        const int w = content_->width();
        // Reduces a width to its side of each of the three thresholds. Two widths with equal
        // answers give the same header, title and agenda, so a sliding panel causes a render at a
        // crossing and not at each pixel.
        const auto classOf = [](int width) {
            return std::array{width < kNarrowContent, width < kCompactContent, width < kDayAgendaMinContent};
        };
        if (classOf(w) != classOf(renderedWidth_))
            QTimer::singleShot(0, this, [this] { render(); });
    }
    return QWidget::eventFilter(watched, event);
}

void CalendarWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OvThemeTokens::of(this)->background.toQColor());
}

void CalendarWindow::resizeEvent(QResizeEvent* event)
{
    if (event)
        QWidget::resizeEvent(event);
    // The inset is taken from the top and the rest goes to the menu bar with its panes. The max
    // keeps the height from going negative in a window lower than the inset: 20 pixels high with
    // an inset of 32 gives 0.
    if (menuBar_)
        menuBar_->setGeometry(0, topInset_, width(), std::max(0, height() - topInset_));
    if (event)
        render();
}

void CalendarWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown in a window that is already in front (the home replacing the start-up screen): the
    // calendar takes the keys at once, so the first Tab starts at its first stop.
    QTimer::singleShot(0, this, [this, alive = alive_] {
        if (*alive)
            returnFocusIfLost();
    });
}

void CalendarWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A window that comes forward with nothing focused (as at start-up) gives its keys to the
    // calendar, so Escape and Delete reach the window's key handler.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, [this, alive = alive_] {
            if (*alive)
                returnFocusIfLost();
        });
    // The test of timeGrid_ skips a language change that arrives before the views exist, since
    // retext() uses them without checking.
    if (event->type() == QEvent::LanguageChange && timeGrid_)
        retext();
}

// The new texts must be made first, then handed to the views that keep a copy. render() passes
// them on to the header, the agenda and the status pages. Search results are outside render(), so
// they are drawn again separately.
void CalendarWindow::retext()
{
    refreshTexts();
    sidebarPane_->setTexts(texts_);
    timeGrid_->setTexts(texts_);
    monthGrid_->setTexts(texts_);
    render();
    if (services_.search)
        renderSearch(services_.search->state());
}

} // namespace orvanta
