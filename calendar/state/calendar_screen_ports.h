#pragma once
// The parts of the main window that later areas supply: the event panel, notification taps,
// toasts, the sidebar and search state holders, the AI gate and the settings' first weekday.
// Each is a narrow interface; the window skips a part that is absent (its commands then show
// disabled), and the owning area implements it over its own state holder.
#include "design/pickers/ov_week_first_day.h"
#include "events/event_draft.h"
#include "events/floating_time.h"
#include "events/occurrences.h"
#include "events/usecases/watch_event_tables.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvanta {

// The event panel as the window reads it (the editor implements it over its controller).
class ScreenPanel {
public:
    enum class Outcome { saved, deleted, deletedElsewhere };

    // What the window reads of the panel's current state.
    struct Report {
        bool open = false;                     // status is not closed
        bool ready = false;                    // status is ready (not loading, not saving)
        bool hasUnsavedChanges = false;        // the draft differs from what was loaded
        bool needsConfirmationToLeave = false; // unsaved changes, or the event was deleted elsewhere
        bool deletedElsewhereNotice = false;
        std::optional<int> eventId;            // the stored event's id, none for a new event
        int outcomeSerial = 0;                 // grows by one per outcome
        std::optional<Outcome> outcome;
        QString outcomeTitle;
        std::optional<EventOccurrence> currentOccurrence;
    };

    virtual ~ScreenPanel() = default;
    virtual Report report() const = 0;
    // Calls `changed` after every new panel state, until the subscription ends.
    virtual ChangeSubscription watch(std::function<void()> changed) = 0;
    // The clock's minute tick (the panel's notion of now).
    virtual void nowRefreshed() = 0;
    // Ends the panel's controller: its watch and interpretation stop.
    virtual void close() = 0;

    // The window's requests to the panel. A panel that cannot take one ignores it.
    // Shows the stored event at the occurrence starting at `start`.
    virtual void openEvent(int eventId, FloatingDateTime start)
    {
        Q_UNUSED(eventId);
        Q_UNUSED(start);
    }
    // Starts a new event on the day (its times when given), a copy of `copyFrom` when given.
    virtual void newEvent(FloatingDateTime day, std::optional<FloatingDateTime> start,
                          std::optional<FloatingDateTime> end, bool allDay, std::optional<EventDraft> copyFrom = {})
    {
        Q_UNUSED(day);
        Q_UNUSED(start);
        Q_UNUSED(end);
        Q_UNUSED(allDay);
        Q_UNUSED(copyFrom);
    }
    // Deletes the whole event (every occurrence of a repeating one); true when it was deleted.
    // The panel reports the outcome itself.
    virtual QCoro::Task<bool> deleteEvent(int eventId)
    {
        Q_UNUSED(eventId);
        co_return false;
    }
    // Saves the draft (as a new event with `asNew`); the outcome arrives in the report.
    virtual void save(bool asNew) { Q_UNUSED(asNew); }
    // Saves the draft and completes with whether it was saved (a refused or failed save: false,
    // the panel keeps its draft).
    virtual QCoro::Task<bool> saveAndWait(bool asNew)
    {
        Q_UNUSED(asNew);
        co_return false;
    }
    // Completes once the panel has handled its close request.
    virtual QCoro::Task<> requestClose() { co_return; }
};

// A notification tap as the window opens it.
struct NotificationTarget {
    enum class Kind { openEvent, missingEvent, plain };
    Kind kind = Kind::plain;
    int eventId = 0;
    FloatingDateTime start{}; // the occurrence start of an open-event target
    bool operator==(const NotificationTarget&) const = default;
};

// Notification taps and the permission question after a save (the reminders implement it).
class ScreenNotifications {
public:
    virtual ~ScreenNotifications() = default;
    // Calls `open` for every target from now on, until the subscription ends.
    virtual ChangeSubscription targets(std::function<void(NotificationTarget)> open) = 0;
    // The target that arrived while nobody listened; taking it clears it.
    virtual std::optional<NotificationTarget> takePendingTarget() = 0;
    // After a save: may ask for notification permission when the saved event would remind.
    virtual QCoro::Task<> askAfterSave(std::optional<int> eventId) = 0;
};

enum class ScreenToastKind { info, success, error };

// Short messages at the bottom of the window (the toast centre implements it).
class ScreenToasts {
public:
    virtual ~ScreenToasts() = default;
    virtual void show(const QString& message, ScreenToastKind kind) = 0;
    // A message with one action button (none for the label: the kit's "Undo"); answers the
    // toast's id for dismiss, or -1 when nothing was shown.
    virtual int show(const QString& message, ScreenToastKind kind, std::optional<QString> actionLabel,
                     std::function<void()> action) = 0;
    // Takes the toast away before its time (an id no longer shown changes nothing).
    virtual void dismiss(int id) = 0;
    // Keeps the toasts clear of the open inspector; zero when the window goes away.
    virtual void setInsets(int right, int bottom) = 0;
};

// The sidebar's agenda holder.
class ScreenSidebar {
public:
    virtual ~ScreenSidebar() = default;
    virtual void monthChanged(FloatingDateTime month, FloatingDateTime today, OvWeekFirstDay weekStart) = 0;
    virtual void close() = 0;
};

// The search holder.
class ScreenSearch {
public:
    virtual ~ScreenSearch() = default;
    // A blank query ends the search.
    virtual void queryChanged(const QString& query) = 0;
    virtual void close() = 0;
};

// Whether AI features may be used; refreshed when the panel opens or settings change.
class ScreenAiGate {
public:
    virtual ~ScreenAiGate() = default;
    virtual void refresh() = 0;
};

// The settings the window follows: the first weekday, and a notice on every new settings state.
class ScreenSettings {
public:
    virtual ~ScreenSettings() = default;
    virtual OvWeekFirstDay weekFirstDay() const = 0;
    virtual ChangeSubscription watch(std::function<void()> changed) = 0;
};

// Work that needs the laid-out window runs after its next frame.
class FrameScheduler {
public:
    virtual ~FrameScheduler() = default;
    virtual void afterNextFrame(std::function<void()> work) = 0;
};

} // namespace orvanta
