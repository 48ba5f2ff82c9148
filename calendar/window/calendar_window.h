#pragma once
// The main calendar window: under the window caption's strip, the row of the sidebar, the
// content column and the inspector (MainWindowLayout). The content column holds the title bar
// (sidebar button, period title, the view header with navigation, views and search) over the
// body: the calendar for each status and view, the search results in its place while the search
// field holds text (the calendar stays built, only hidden), and the empty-calendar overlay. It
// paints from the window's state holders and sends them what the user does.
#include "calendar/state/calendar_screen_state.h"
#include "calendar/views/grid_types.h"
#include "calendar/window/inspector_panel.h"
#include "calendar/window/main_window_layout.h"
#include "calendar/state/visible_range.h"
#include "calendar/window/window_commands.h"
#include "design/pickers/ov_week_first_day.h"
#include "l10n/app_languages.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

class QKeyEvent;
class QStackedLayout;

namespace orvanta {

class CalendarHeaderBar;
class CalendarPreferences;
class ClockService;
template <typename T> class ClockNotifier;
class DayAgendaList;
class MonthGridView;
class QvIconButton;
class QvSearchField;
class QvMenuBar;
class QvOverlayEntry;
class DayItems;
class QvShortcutScope;
class QvToolbar;
class QvWindowHandle;
class SearchController;
class SearchResultsList;
class SidebarController;
class SidebarPane;
class TimeGridView;
class WindowEmptyState;
class WindowLayoutController;
struct GridHooks;
struct GridTexts;
struct SearchState;
struct SidebarState;

struct CalendarWindowSettings {
    TimeFormat clockFormat = TimeFormat::full;
    OvWeekFirstDay weekStart = OvWeekFirstDay::sunday;
    int allDayReminderMinute = 8 * 60; // when the reminders of all-day events fire
};

struct CalendarWindowServices {
    // The window's state; its search and sidebar ports are the two holders below.
    CalendarScreenServices screen;
    std::shared_ptr<ClockService> clock;            // shared; screen.clock is this one
    std::shared_ptr<SidebarController> sidebar;     // belongs to the window
    std::shared_ptr<SearchController> search;       // belongs to the window
    std::shared_ptr<WindowLayoutController> layout; // the remembered sidebar width and visibility
    QvWindowHandle* window = nullptr;               // the title bar moves it; none in tests
    // Room left at the top for the window caption's strip; without a value the strip's height when
    // the window hides the system's title bar, else none.
    std::optional<int> topInset;
    std::shared_ptr<CalendarPreferences> preferences; // the remembered scroll hour
    InspectorPanelFactory inspector;
    // The save / don't save / cancel question over the panel's unsaved edits (true: go on);
    // without it the user stays where the edits are.
    std::function<QCoro::Task<bool>()> askLeavePanel;
    // A confirmation question (delete); the kit's confirm dialog when absent.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirm, QString cancel)> confirm;
    CalendarWindowSettings settings;
};

// What the application adds to the window's commands: the window itself (close, full screen,
// quit), the dialogs of other areas, the backups, the account and the AI. An absent operation
// leaves its keys and menu items disabled; the readings default to "no".
struct WindowAppCommands {
    std::function<void()> closeWindow;
    std::function<void()> toggleFullScreen;
    std::function<void()> quit;
    std::function<void()> showMainWindow;
    std::function<void(const QString& section)> openSettings;
    std::function<void()> importBackup;
    std::function<void()> exportBackup;
    std::function<void()> showAbout;
    std::function<void()> showReleaseNotes;
    std::function<void()> signIn;
    std::function<void()> signOut;
    std::function<void()> syncNow;
    std::function<void()> interpret;
    std::function<void()> dictate;
    std::function<bool()> backupBusy;
    std::function<bool()> signedIn;
    std::function<bool()> aiParseAvailable;
    std::function<bool()> dictationReady;
};

// The period title of a visible range ("March 2026", "3 – March 9, 2025", "Dec 29 – Jan 4"),
// first letter upper-case; narrow when the content is narrower than 860 px.
QString periodTitle(const VisibleRange& range, const QString& localeName, bool narrow);

// The remembered scroll hour: the hour under an offset of the 48-px-per-hour grid (12 px lead),
// and the offset that shows an hour.
inline constexpr char16_t kDesktopScrollHourKey[] = u"desktop_scroll_hour";
inline constexpr int kDefaultScrollHour = 7;
int scrollHourForOffset(double offset);
int scrollOffsetForHour(int hour, int maximum);
// The earliest whole start hour of the visible days' timed pieces that begin on their day.
std::optional<int> earliestVisibleStartHour(const CalendarState& state);

class CalendarWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kScrollSaveDelay{500};
    static constexpr int kNarrowContent = 860;
    static constexpr int kCompactContent = 640;
    static constexpr int kDayAgendaMinContent = 720;

    explicit CalendarWindow(CalendarWindowServices services, QWidget* parent = nullptr);
    ~CalendarWindow() override;

    // Creates the window's state: starts the calendar and the sidebar and follows the clock.
    void start();
    // The clock format, first weekday and all-day reminder time as the settings now hold them
    // (the first weekday of the visible range follows the screen's settings port).
    void setSettings(CalendarWindowSettings settings);
    const CalendarWindowSettings& settings() const { return services_.settings; }

    CalendarScreenState& screen() { return *screen_; }
    CalendarController& calendar() { return *services_.screen.calendar; }
    SearchController* searchController() const { return services_.search.get(); }
    MainWindowLayout* paneLayout() const { return layout_; }
    // The window's Tab stops in Tab order, one per area in turn: the title bar and the header in
    // reading order; the sidebar (the mini month, today's list, then the account card); the
    // calendar (the time grid or the month grid as one stop, the day's list beside it), or the
    // search results or the empty-calendar notice that cover it; the side panel in its own
    // order; the status bar. Scroll areas and the menu bar (F10, Alt) are not stops. The time
    // grid's stop is the element holding the item the focus lands on (see timeGridEntry).
    QList<QWidget*> tabStops() const;
    // Where the Tab key enters the time grid: the selected item when it shows, else the band's
    // first bar, else the first block shown; none when the grid shows no item.
    struct GridSpot {
        QWidget* element = nullptr; // an AllDayBandArea or a TimeGridDayColumn
        int index = -1;
        explicit operator bool() const { return element && index >= 0; }
    };
    GridSpot timeGridEntry() const;
    SidebarPane* sidebar() const { return sidebarPane_; }
    QvToolbar* toolbar() const { return toolbar_; }
    QvIconButton* sidebarButton() const { return sidebarButton_; }
    CalendarHeaderBar* headerBar() const { return header_; }
    QvSearchField* searchField() const { return searchField_; }
    QString periodTitleText() const;
    QWidget* calendarBody() const { return calendarBody_; }
    TimeGridView* timeGrid() const { return timeGrid_; }
    MonthGridView* monthGrid() const { return monthGrid_; }
    DayAgendaList* dayAgenda() const { return dayAgenda_; }
    SearchResultsList* searchResults() const { return results_; }
    QWidget* emptyOverlay() const { return emptyOverlay_; }
    WindowEmptyState* failedView() const { return failed_; }
    QWidget* inspectorPanel() const { return inspectorWidget_; }
    bool scrollRestored() const { return scrollRestored_; }

    // The popover of a crowded month day, below its "+N" row (window coordinates): every item of
    // the day; opening one closes the popover first.
    QvOverlayEntry* showDayPopover(const DayItems& items, QRect row);

    // Whether the sidebar is shown now, and the sidebar command (button, menu, shortcut).
    bool sidebarShown() const;
    void toggleSidebar();
    // The account card at the bottom of the sidebar, and the status bar under the calendar (the
    // window takes them).
    void setAccountCard(QWidget* card);
    void setStatusBar(QWidget* bar);
    QWidget* statusBar() const { return statusBar_; }

    // Occurrence operations the views call.
    QCoro::Task<> openOccurrence(EventOccurrence occurrence);
    // Opening from a grid: from the keyboard the focus moves into the panel's first field; when
    // the panel closes it goes back to the block that opened it.
    QCoro::Task<> openFromGrid(EventOccurrence occurrence);
    QCoro::Task<> revealOccurrence(EventOccurrence occurrence);
    // A search result (a row, or Return in the search field for the first one); from the keyboard
    // the focus moves into the panel as from a grid.
    QCoro::Task<> openEvent(CalendarEvent event);
    QCoro::Task<> newEvent();
    // A new event over a range the grids picked (a drag or a double click on empty time).
    QCoro::Task<> newEventAt(TimeRange range, bool allDay);
    // A new event on the day (the anchor when none) with the times given, after the leave question.
    QCoro::Task<> newEventWith(std::optional<FloatingDateTime> day, std::optional<FloatingDateTime> start,
                               std::optional<FloatingDateTime> end, bool allDay);
    QCoro::Task<> closeInspector();
    // A copy of the occurrence's event as a new event (the panel's draft).
    QCoro::Task<> newEventCopying(EventOccurrence occurrence);

    // Actions on one occurrence; each shows its own question and toast.
    QCoro::Task<> deleteEvent(EventOccurrence occurrence);
    QCoro::Task<> copyAsText(EventOccurrence occurrence);
    QCoro::Task<> postpone(EventOccurrence occurrence);
    QCoro::Task<> undoMove();
    // Navigation: the previous (-1) or next (+1) period, a date, and the go-to-date popover under
    // the period title (at the window's top-left before the title was ever laid out).
    void step(int delta);
    void showDate(FloatingDateTime day);
    QCoro::Task<> showGoToDate();
    // The go-to-date popover's anchor: the period title.
    QWidget* periodTitleWidget() const { return title_; }

    // Commands of the keys and menus (calendar_window_commands.cpp).
    // Clears the search, then shows the view (the anchor stays).
    void switchView(CalendarView view);
    QCoro::Task<> toggleInspector();
    void focusSearch();
    // Opens the calendar's selected occurrence in the panel.
    QCoro::Task<> openSelected();
    // Saves the panel's draft, as a new event when it was deleted elsewhere.
    void savePanel();
    QCoro::Task<> showShortcuts();
    // What the event commands act on (WindowCommandState::target).
    std::optional<EventOccurrence> targetOccurrence() const;
    // Whether an editable text field has the focus (the rules of Today and Duplicate read it).
    bool textInputFocused() const { return textInputFocused_; }
    void setAppCommands(WindowAppCommands commands);
    // Builds the keys' actions and the menus again (after something the app supplies changed).
    void refreshCommands();
    WindowOperations operations();
    WindowCommandState commandState() const;
    QvMenuBar* menuBar() const { return menuBar_; }
    QvShortcutScope* shortcutScope() const { return scope_; }
    // Forward Delete (Apple platforms) and Escape that nothing inside the window used.
    bool handleKey(QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void setUpCommands();
    // Escape in the search field ends the search and leaves the field in one press; Down moves
    // into the results.
    bool filterSearchKey(QObject* watched, QEvent* event);
    void onFocusChanged(QWidget* now);
    void returnFocusIfLost();
    // Tab order (window_tab_order.cpp).
    struct FocusStop {
        QWidget* widget = nullptr;
        QWidget* group = nullptr; // a grid: every element inside it is this stop
        int area = 0;
    };
    QList<FocusStop> focusStops() const;
    int focusAreaOf(const QWidget* widget) const;
    void enterStop(const FocusStop& stop, bool next);
    void focusGridSpot(const GridSpot& spot);
    // The arrows inside the time grid (between blocks, columns and the band) and Tab out of it.
    bool filterGridKey(QObject* watched, QEvent* event);
    // After a render: a grid that held the focus keeps it on an item it shows.
    void keepGridFocus(bool hadFocus);
    // The focus between the window and the panel (panel_focus.cpp).
    struct PanelOpener {
        QPointer<QWidget> widget;              // the control that had the focus
        std::optional<OccurrenceKey> item;     // the item focused in a painted grid
        std::optional<int> resultEvent;        // the search result focused in the list
        bool inPanel = false;                  // one of the panel's own controls
    };
    bool inPanel(const QWidget* widget) const;
    PanelOpener openerHere() const;
    void rememberOpener(const PanelOpener& opener);
    QWidget* panelFirstField() const;
    void focusPanelFirstField(int triesLeft, QPointer<QWidget> from);
    // After an event opened from the keyboard: the focus goes into the panel.
    void handOverToPanel(const PanelOpener& opener);
    bool focusOpener(const PanelOpener& opener);
    void returnFocusLater(const PanelOpener& opener, int triesLeft);
    // A control of the panel lost the focus as the panel closed: back to what opened it.
    void panelFocusLost(QWidget* old, QWidget* now);
    void render();
    void renderSidebar(const SidebarState& state);
    void renderSearch(const SearchState& state);
    void refreshTexts();
    // New texts for every view after a language or settings change.
    void retext();
    MainWindowLayoutConfig layoutConfig(bool shown);
    void restoreScrollHour();
    QCoro::Task<> restoreScrollHourFor(CalendarState state);
    void scheduleScrollSave();
    QCoro::Task<> saveScrollHour();
    bool timeGridShown() const;
    int contentWidth() const;
    FloatingDateTime now() const;

    CalendarWindowServices services_;
    std::unique_ptr<CalendarScreenState> screen_;
    std::unique_ptr<ClockNotifier<FloatingDateTime>> minute_;
    int minuteListener_ = 0;
    std::shared_ptr<const GridHooks> hooks_;
    std::shared_ptr<const GridTexts> texts_;
    MainWindowLayout* layout_ = nullptr;
    SidebarPane* sidebarPane_ = nullptr;
    QWidget* content_ = nullptr;
    QvToolbar* toolbar_ = nullptr;
    QvIconButton* sidebarButton_ = nullptr;
    QWidget* title_ = nullptr;
    CalendarHeaderBar* header_ = nullptr;
    QvSearchField* searchField_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* calendarBody_ = nullptr;
    QStackedLayout* calendarStack_ = nullptr;
    WindowEmptyState* failed_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* timeRow_ = nullptr;
    TimeGridView* timeGrid_ = nullptr;
    DayAgendaList* dayAgenda_ = nullptr;
    MonthGridView* monthGrid_ = nullptr;
    SearchResultsList* results_ = nullptr;
    QWidget* emptyOverlay_ = nullptr;
    WindowEmptyState* emptyView_ = nullptr;
    QWidget* inspectorWidget_ = nullptr;
    std::function<void(const EventPanelCallbacks&)> inspectorCallbacks_;
    bool scrollRestored_ = false;
    bool scrollingByCode_ = false;
    std::unique_ptr<OneShotTimer> scrollSaveTimer_;
    int topInset_ = 0;
    int renderedWidth_ = -1;
    QvMenuBar* menuBar_ = nullptr;
    QvShortcutScope* scope_ = nullptr;
    QPointer<QWidget> statusBar_;
    WindowAppCommands app_;
    bool textInputFocused_ = false;
    QString menuSignature_;
    QMetaObject::Connection focusConnection_;
    QPointer<QWidget> searchEditor_;
    // What opened the panel's event or started its new one.
    PanelOpener panelOpener_;
    std::function<QWidget*()> inspectorFirstField_;
    ChangeSubscription panelWatch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
