/*
 * Joins the main window to its calendar, clock, panel and other services for as long as the window
 * lives. create() takes starting values, subscribes the handlers and registers the leave and close
 * questions; dispose() undoes this, and a disposed object cannot be created again. In between,
 * user actions become inputs to the calendar holder, and its state changes come back through a
 * filtered connection. Handlers check mounted_, while work that can outlast the object holds a
 * copy of the alive_ flag. Search text, sidebar month and toast insets are kept here.
 */
#include "calendar/state/calendar_screen_state.h"

#include "app/clock/clock_service.h"
#include "engine/one_shot_timer.h"
#include "app/window/unsaved_edit_guard.h"
#include "l10n/app_localizations.h"

#include <QTimer>

namespace orvanta {

namespace {

// Not owned: create() puts the screen here and dispose() takes it out, so the pointer does not
// outlast the window.
CalendarScreenState* handleSlot = nullptr;

// The fallback when no scheduler is supplied: a zero timer runs the work on a later pass of the
// event loop, without waiting for a real frame.
class EventLoopFrames final : public FrameScheduler {
public:
    void afterNextFrame(std::function<void()> work) override { QTimer::singleShot(0, std::move(work)); }
};

} // namespace

CalendarScreenState* CalendarScreenHandle::current()
{
    return handleSlot;
}

void CalendarScreenHandle::fill(CalendarScreenState* screen)
{
    handleSlot = screen;
}

// Clears only its own entry: if window B filled the slot after window A, disposing A leaves B in
// place.
void CalendarScreenHandle::clear(CalendarScreenState* screen)
{
    if (handleSlot == screen)
        handleSlot = nullptr;
}

CalendarScreenState::CalendarScreenState(CalendarScreenServices services, CalendarScreenHooks hooks, QObject* parent)
    : QObject(parent), services_(std::move(services)), hooks_(std::move(hooks))
{
    // The calendar and the clock are used without checks everywhere else, so their absence is
    // refused here. Frames and timers get defaults below; the remaining services may be null and
    // are tested at each use.
    if (!services_.calendar || !services_.clock)
        throw std::invalid_argument("CalendarScreenState needs its calendar and the clock service");
    if (!services_.frames)
        services_.frames = std::make_shared<EventLoopFrames>();
    if (!services_.timers)
        services_.timers = std::make_shared<QtTimerFactory>();
}

CalendarScreenState::~CalendarScreenState()
{
    // Teardown comes first, while the members still exist. Then the shared flag turns false, so
    // suspended coroutines and queued work holding a copy of it stop before touching this object.
    dispose();
    *alive_ = false;
}

void CalendarScreenState::create()
{
    if (mounted_ || disposed_)
        return;
    // Set before anything is subscribed, since the handlers return early while it is false.
    mounted_ = true;
    ClockService& clock = *services_.clock;
    const FloatingDateTime today = clock.today();
    sidebarMonth_ = monthStart(today);
    lastWeekStart_ = services_.settings ? services_.settings->weekFirstDay() : OvWeekFirstDay::sunday;

    calendarConnection_ = connect(services_.calendar.get(), &CalendarController::stateChanged, this,
                                  [this](const CalendarState& state) {
                                      // Only these three values matter to the handler; a state
                                      // that differs in its selection alone is dropped here.
                                      const CalendarKey key{state.anchor, state.status, state.inspectorOpen};
                                      if (key == lastCalendarKey_)
                                          return;
                                      // Stored before the handler runs, so a state change set off
                                      // from inside it is compared with the newest key.
                                      lastCalendarKey_ = key;
                                      onCalendarStateChanged(state);
                                  });
    const CalendarState& initial = services_.calendar->state();
    // Seeded with the present state, so only a real difference from it counts as a change. The
    // connection already stands when CalendarStarted goes in, and the changes that input causes
    // are seen.
    lastCalendarKey_ = CalendarKey{initial.anchor, initial.status, initial.inspectorOpen};

    services_.calendar->add(CalendarStarted{today, lastWeekStart_});
    if (services_.sidebar)
        services_.sidebar->monthChanged(sidebarMonth_, today, lastWeekStart_);
    dayListener_ = clock.dayNotifier().addListener([this] { onDayChanged(); });
    if (services_.aiGate)
        services_.aiGate->refresh();
    if (services_.panel) {
        panelOpen_ = services_.panel->report().open;
        // Outcomes from before this window are taken as already handled: if the panel stands at 5,
        // the first one announced is 6.
        lastOutcomeSerial_ = services_.panel->report().outcomeSerial;
        panelSubscription_ = services_.panel->watch([this] { onPanelChanged(); });
    }
    if (services_.settings)
        settingsSubscription_ = services_.settings->watch([this] { onSettingsChanged(); });
    minuteListener_ = clock.minuteNotifier().addListener([this] {
        if (services_.panel)
            services_.panel->nowRefreshed();
    });
    if (services_.closeGuard)
        closeConfirmer_ = services_.closeGuard->addConfirmer([this, alive = alive_]() -> QCoro::Task<QvCloseAnswer> {
            // A window that is gone has nothing to ask and must not hold up the close. The first
            // callback asks the user; the second, for an unattended close, saves the draft
            // instead.
            if (!*alive)
                co_return QvCloseAnswer::proceed;
            QCoro::Task<QvCloseAnswer> answer = onCloseRequested();
            co_return co_await answer;
        }, [this, alive = alive_]() -> QCoro::Task<QvCloseAnswer> {
            if (!*alive)
                co_return QvCloseAnswer::proceed;
            QCoro::Task<QvCloseAnswer> answer = onUnattendedCloseRequested();
            co_return co_await answer;
        });
    if (services_.unsavedEditGuard)
        services_.unsavedEditGuard->registerEditor(
            this,
            [this, alive = alive_]() -> QCoro::Task<bool> {
                // True means the editor may be left; with the window gone there are no edits to
                // keep.
                if (!*alive)
                    co_return true;
                QCoro::Task<bool> answer = confirmLeavePanel();
                co_return co_await answer;
            },
            [this, alive = alive_]() -> QCoro::Task<> {
                if (!*alive || !hooks_.closePanelIfOpen)
                    co_return;
                QCoro::Task<> closing = hooks_.closePanelIfOpen();
                co_await closing;
            });
    if (services_.notifications) {
        // Listening starts before the pending target is taken, so a tap cannot fall between the
        // two.
        targetSubscription_ = services_.notifications->targets([this](NotificationTarget target) {
            openNotificationTarget(target);
        });
        // A tap that arrived before the window existed opens once the window is laid out.
        if (const std::optional<NotificationTarget> pending = services_.notifications->takePendingTarget()) {
            // The target is copied and the flag is checked again, because the window may be
            // disposed before the frame comes.
            services_.frames->afterNextFrame([this, alive = alive_, target = *pending] {
                if (*alive && mounted_)
                    openNotificationTarget(target);
            });
        }
    }
    CalendarScreenHandle::fill(this);
}

// Runs once: the mounted_ test makes a second call, such as the destructor's after an explicit
// one, do nothing.
void CalendarScreenState::dispose()
{
    if (!mounted_)
        return;
    // Cleared first, so handlers set off by the steps below return at once.
    mounted_ = false;
    disposed_ = true;
    // 1. The toasts no longer make room for this window's inspector.
    if (services_.toasts && (toastInsetRight_ != 0 || toastInsetBottom_ != 0)) {
        toastInsetRight_ = toastInsetBottom_ = 0;
        services_.toasts->setInsets(0, 0);
    }
    // 2.
    CalendarScreenHandle::clear(this);
    // 3. The shared services forget this window.
    services_.clock->dayNotifier().removeListener(dayListener_);
    services_.clock->minuteNotifier().removeListener(minuteListener_);
    if (services_.closeGuard && closeConfirmer_)
        services_.closeGuard->removeConfirmer(*closeConfirmer_);
    closeConfirmer_.reset();
    if (services_.unsavedEditGuard)
        services_.unsavedEditGuard->release(this);
    // 4.
    targetSubscription_.cancel();
    // Cancelled before the panel is closed, so its closing state is not taken for a user's change.
    panelSubscription_.cancel();
    moveUndoTimer_.reset();
    // 5.
    if (services_.panel)
        services_.panel->close();
    settingsSubscription_.cancel();
    // 6. The holders that belong to the window end with it.
    disconnect(calendarConnection_);
    // Closed after the disconnect above, so no last state reaches this window.
    services_.calendar->close();
    if (services_.search)
        services_.search->close();
    if (services_.sidebar)
        services_.sidebar->close();
}

std::shared_ptr<const AppLocalizations> CalendarScreenState::texts() const
{
    return services_.texts ? services_.texts() : AppLocalizations::of(nullptr);
}

void CalendarScreenState::toast(const QString& message, ScreenToastKind kind)
{
    if (services_.toasts)
        services_.toasts->show(message, kind);
}

void CalendarScreenState::setSidebarForced(bool forced)
{
    if (sidebarForced_ == forced)
        return;
    sidebarForced_ = forced;
    emit changed();
}

void CalendarScreenState::clearSearch()
{
    // Tests the text, not searchActive_: a query of spaces is inactive but still has to be
    // cleared.
    if (searchText_.isEmpty())
        return;
    searchText_.clear();
    searchActive_ = false;
    if (services_.search)
        services_.search->queryChanged(QString());
    emit changed();
}

void CalendarScreenState::search(const QString& query)
{
    searchText_ = query;
    // The text is kept as typed, but spaces alone do not count as a search.
    searchActive_ = !query.trimmed().isEmpty();
    if (services_.search)
        services_.search->queryChanged(query);
    emit changed();
}

void CalendarScreenState::goToToday()
{
    clearSearch();
    services_.calendar->add(CalendarTodayRequested{});
}

void CalendarScreenState::selectOccurrence(const EventOccurrence& occurrence)
{
    // The id and the start together pick one repetition of a repeating event. False leaves the
    // inspector as it is.
    services_.calendar->add(CalendarSelectionChanged{OccurrenceKey{occurrence.event().id, occurrence.start}, false});
}

void CalendarScreenState::showEventUnavailable()
{
    goToToday();
    toast(texts()->eventNoLongerExists(), ScreenToastKind::info);
}

// Moves the sidebar alone; the calendar's anchor stays. Any day of the month will do, as it is
// reduced to the month's start, the form other methods compare against.
void CalendarScreenState::showSidebarMonth(FloatingDateTime month)
{
    sidebarMonth_ = monthStart(month);
    if (services_.sidebar)
        services_.sidebar->monthChanged(sidebarMonth_, services_.clock->today(), lastWeekStart_);
    emit changed();
}

// Passes on real changes only, and remembers them so that dispose() knows whether there is room to
// give back.
void CalendarScreenState::setToastInsets(int right, int bottom)
{
    if (right == toastInsetRight_ && bottom == toastInsetBottom_)
        return;
    toastInsetRight_ = right;
    toastInsetBottom_ = bottom;
    if (services_.toasts)
        services_.toasts->setInsets(right, bottom);
}

} // namespace orvanta
