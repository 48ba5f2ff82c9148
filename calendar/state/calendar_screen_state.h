#pragma once
// The state of the main calendar window: it owns the window's state holders, feeds them the
// clock's days and the first weekday, reacts to what the event panel reports, asks once before
// unsaved panel edits are lost, opens tapped notifications, keeps the search text and the
// drag-move undo record. Widget-free; the window's views paint from it and call its operations.
// Operations are grouped by concern in calendar_screen_*.cpp.
#include "app/window/qv_close_guard.h"
#include "calendar/state/calendar_controller.h"
#include "calendar/state/calendar_screen_ports.h"
#include "calendar/state/event_date_texts.h"
#include "calendar/views/grid_types.h"
#include "events/event_draft.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppLocalizations;
class ClipboardService;
class ClockService;
class ScreenEvents;
class OneShotTimer;
class TimerFactory;
class UnsavedEditGuard;

// The last drag move that can still be undone.
struct MoveUndoRecord {
    int eventId = 0;
    QString uid;
    EventDraft previousDraft; // the event as it was before the move
    std::optional<QString> version; // the event's clock version right after the move's save
    bool operator==(const MoveUndoRecord&) const = default;
};

// What the window is built with. The calendar holder and the clock are required; every other
// part may be absent until its area exists.
struct CalendarScreenServices {
    std::shared_ptr<CalendarController> calendar; // belongs to the window
    ClockService* clock = nullptr;                // shared
    std::shared_ptr<ScreenSettings> settings;     // shared
    std::shared_ptr<QvCloseGuard> closeGuard;     // shared
    std::shared_ptr<UnsavedEditGuard> unsavedEditGuard;
    std::shared_ptr<ScreenPanel> panel;           // belongs to the window
    std::shared_ptr<ScreenSearch> search;         // belongs to the window
    std::shared_ptr<ScreenSidebar> sidebar;       // belongs to the window
    std::shared_ptr<ScreenNotifications> notifications;
    std::shared_ptr<ScreenToasts> toasts;
    std::shared_ptr<ScreenAiGate> aiGate;
    std::shared_ptr<FrameScheduler> frames;       // the event loop's next turn when absent
    std::shared_ptr<TimerFactory> timers;         // the event loop's timers when absent
    // The window's app catalogue; the application's when absent.
    std::function<std::shared_ptr<const AppLocalizations>()> texts;
    // What the window writes times with (the move and postpone toasts, copy as text).
    std::function<EventTextFormats()> formats;
    std::shared_ptr<ScreenEvents> events;       // shared: the event use cases
    std::shared_ptr<ClipboardService> clipboard; // shared
};

// Operations of the window that its occurrence actions, drags and scrolling supply; an absent
// one leaves its part out (the leave question then keeps the user where they are).
struct CalendarScreenHooks {
    // The save / don't save / cancel question over unsaved panel edits: true to go on.
    std::function<QCoro::Task<bool>()> askLeavePanel;
    std::function<QCoro::Task<>()> closePanelIfOpen;
    std::function<QCoro::Task<>(NotificationTarget)> openNotificationTarget;
    std::function<void()> restoreScrollHour;
    // A question with a confirming and a cancelling (default) button: true when confirmed;
    // dismissing it answers false. Without it nothing that needs a confirmation happens.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirm, QString cancel)> confirm;
};

class CalendarScreenState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kMoveUndoLifetime{5};

    CalendarScreenState(CalendarScreenServices services, CalendarScreenHooks hooks = {}, QObject* parent = nullptr);
    // Disposes when still mounted.
    ~CalendarScreenState() override;

    // Creation: starts the calendar and the sidebar, follows the clock, the settings and the
    // panel, registers with the close guard and the unsaved-edit guard, listens for taps.
    void create();
    // Releases everything it created and closes the holders it owns; the shared ones stay.
    void dispose();
    bool mounted() const { return mounted_; }

    CalendarController& calendar() { return *services_.calendar; }
    const QString& searchText() const { return searchText_; }
    bool searchActive() const { return searchActive_; }
    FloatingDateTime sidebarMonth() const { return sidebarMonth_; }
    OvWeekFirstDay lastWeekStart() const { return lastWeekStart_; }
    bool sidebarForced() const { return sidebarForced_; }
    void setSidebarForced(bool forced);
    const std::optional<MoveUndoRecord>& moveUndo() const { return moveUndo_; }

    // Leaving the panel (calendar_screen_leave.cpp).
    // True when the caller may go on. While one question runs, every call shares its answer.
    QCoro::Task<bool> confirmLeavePanel();
    // Before the panel opens event `eventId`: no question when the panel already shows that
    // event (its edits stay), else confirmLeavePanel.
    QCoro::Task<bool> confirmLeaveFor(int eventId);
    // The panel is open on the stored event `eventId` (not on a copy of one deleted elsewhere).
    bool panelShows(int eventId) const;
    // The close guard's confirmer.
    QCoro::Task<QvCloseAnswer> onCloseRequested();
    // Its answer when nobody can be asked (a quit signal, the session ending): unsaved panel
    // edits are saved, and the quit goes on only when that succeeded; otherwise the application
    // keeps running with the draft. Never waits for the user.
    QCoro::Task<QvCloseAnswer> onUnattendedCloseRequested();

    // Search, today and the sidebar month (calendar_screen_state.cpp).
    void clearSearch();
    void search(const QString& query);
    void goToToday();
    // Selects the occurrence without opening the inspector (a block that takes the focus).
    void selectOccurrence(const EventOccurrence& occurrence);
    void showEventUnavailable();
    void showSidebarMonth(FloatingDateTime month);
    void setToastInsets(int right, int bottom);

    // The drag-move undo record (calendar_screen_undo.cpp): a new record replaces the old one
    // (taking the old one's toast away) and lives kMoveUndoLifetime; taking it clears it.
    // Answers the record's move number, which the undo of its own toast names.
    int setMoveUndo(MoveUndoRecord record);
    std::optional<MoveUndoRecord> takeMoveUndo();

    // Drops and the undo of the last move (calendar_screen_undo.cpp).
    // Why the occurrence cannot be dragged now (a repeating event, or the one the panel holds
    // with unsaved edits); none when it can.
    std::optional<QString> dragBlockReason(const EventOccurrence& occurrence) const;
    // Saves a move or resize dropped on the grid and keeps it undoable for kMoveUndoLifetime.
    QCoro::Task<> applyDrop(EventOccurrence occurrence, TimeRange range);
    // Puts the last moved event back, unless it changed since the move. With a move number (the
    // undo button of that move's toast) only while the record is still that move's.
    QCoro::Task<> undoMove(std::optional<int> move = std::nullopt);

    // Actions on one occurrence (calendar_screen_actions.cpp).
    // Asks, then deletes the whole event (every occurrence of a repeating one) through the panel.
    QCoro::Task<> deleteEvent(EventOccurrence occurrence);
    QCoro::Task<> copyAsText(EventOccurrence occurrence);
    // Snoozes the occurrence's reminder for ten minutes from now.
    QCoro::Task<> postpone(EventOccurrence occurrence);

    // Navigation (calendar_screen_actions.cpp): the previous (-1) or next (+1) period, and a date
    // shown in the calendar with the sidebar's month following it.
    void step(int delta);
    void showDate(FloatingDateTime date);

    // Reactions (calendar_screen_reactions.cpp).
    void onPanelOutcome(const ScreenPanel::Report& report);
    void onCalendarStateChanged(const CalendarState& state);
    void onDayChanged();
    void onSettingsChanged();
    void openNotificationTarget(NotificationTarget target);

signals:
    // Something the window draws changed outside the holders' own states.
    void changed();

private:
    struct LeaveQuestion;
    QCoro::Task<> runLeaveQuestion(std::shared_ptr<LeaveQuestion> question);
    void onPanelChanged();
    void dismissMoveUndoToast();
    std::shared_ptr<const AppLocalizations> texts() const;
    void toast(const QString& message, ScreenToastKind kind);
    EventTextFormats formats() const;

    CalendarScreenServices services_;
    CalendarScreenHooks hooks_;
    bool mounted_ = false;
    bool disposed_ = false;
    OvWeekFirstDay lastWeekStart_ = OvWeekFirstDay::sunday;
    FloatingDateTime sidebarMonth_{};
    QString searchText_;
    bool searchActive_ = false;
    bool sidebarForced_ = false;
    int toastInsetRight_ = 0;
    int toastInsetBottom_ = 0;
    std::optional<MoveUndoRecord> moveUndo_;
    std::unique_ptr<OneShotTimer> moveUndoTimer_;
    int moveNumber_ = 0;       // the move the record holds
    int moveUndoToast_ = -1;   // the toast that offers its undo
    std::shared_ptr<LeaveQuestion> leaveConfirmation_;
    bool panelOpen_ = false;
    int lastOutcomeSerial_ = 0;
    struct CalendarKey {
        FloatingDateTime anchor{};
        CalendarStatus status = CalendarStatus::loading;
        bool inspectorOpen = false;
        bool operator==(const CalendarKey&) const = default;
    };
    CalendarKey lastCalendarKey_;
    int dayListener_ = 0;
    int minuteListener_ = 0;
    std::optional<QvCloseGuard::Registration> closeConfirmer_;
    ChangeSubscription targetSubscription_;
    ChangeSubscription panelSubscription_;
    ChangeSubscription settingsSubscription_;
    QMetaObject::Connection calendarConnection_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The process-wide slot of the open main window; only the developer tools read it.
class CalendarScreenHandle {
public:
    static CalendarScreenState* current();
    static void fill(CalendarScreenState* screen);
    // Clears the slot when it holds `screen`.
    static void clear(CalendarScreenState* screen);
};

} // namespace orvanta
