/*
 * Joins the event panel and its controller to the window. Requests from the panel's actions or
 * from the calendar pass, where edits could be lost, through confirmLeave() and then go to the
 * controller as inputs or calls. Results return through stateChanged, from which onState() derives
 * the open or closed callback and the outcome toasts. A coroutine that uses the host after a
 * question copies m_alive before waiting and tests it afterwards, because the host can be
 * destroyed while the question is on screen.
 */
#include "editor/event_panel_host.h"

#include "app/host/clipboard_service.h"
#include "app/clock/clock_service.h"
#include "calendar/state/event_date_texts.h"
#include "design/overlays/qv_confirm_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "editor/event_panel.h"
#include "editor/event_panel_controller.h"
#include "editor/event_panel_leave.h"
#include "editor/event_panel_readings.h"
#include "l10n/app_localizations.h"

#include <QLoggingCategory>
#include <QWidget>

namespace orvanta {

Q_LOGGING_CATEGORY(lcPanelView, "orvanta.editor.view")

namespace {

// The panel read through the host's controller.
class ControllerScreenPanel final : public ScreenPanel {
public:
    explicit ControllerScreenPanel(std::shared_ptr<EventPanelController> controller)
        : m_controller(std::move(controller))
    {
    }

    Report report() const override { return screenPanelReport(m_controller->state()); }

    // The listener gets no state and reads report() again when called. The controller is sender
    // and context at once, so the connection ends with the controller at the latest, or earlier
    // through the returned subscription.
    ChangeSubscription watch(std::function<void()> changed) override
    {
        auto connection = std::make_shared<QMetaObject::Connection>(QObject::connect(
            m_controller.get(), &EventPanelController::stateChanged, m_controller.get(),
            [changed](const EventPanelState&) { changed(); }));
        return ChangeSubscription([connection] { QObject::disconnect(*connection); });
    }

    void nowRefreshed() override { m_controller->add(PanelNowRefreshed{}); }
    // Asks no leave question, unlike EventPanelHost::closePanel(); the report's
    // needsConfirmationToLeave tells the caller whether one is due.
    void close() override { m_controller->close(); }

private:
    // Shared ownership: whoever still holds the ScreenPanel after the host is gone can go on
    // reading the controller.
    std::shared_ptr<EventPanelController> m_controller;
};

} // namespace

// Builds a fresh snapshot from the state alone, so the result does not follow later changes.
// Fields with no counterpart in the state, such as the id when there is no event, keep the
// defaults of Report.
ScreenPanel::Report screenPanelReport(const EventPanelState& state)
{
    ScreenPanel::Report report;
    report.open = state.status != PanelStatus::closed;
    report.ready = state.status == PanelStatus::ready;
    report.hasUnsavedChanges = state.hasUnsavedChanges();
    report.needsConfirmationToLeave = state.needsConfirmationToLeave();
    report.deletedElsewhereNotice = state.notice == PanelNotice::deletedElsewhere;
    if (state.event)
        report.eventId = state.event->id;
    // The serial, not the outcome, tells a new ending from one already handled: two saves in a row
    // both read as saved.
    report.outcomeSerial = state.outcomeSerial;
    if (state.outcome) {
        switch (*state.outcome) {
        case PanelOutcome::saved:
            report.outcome = ScreenPanel::Outcome::saved;
            break;
        case PanelOutcome::deleted:
            report.outcome = ScreenPanel::Outcome::deleted;
            break;
        case PanelOutcome::deletedElsewhere:
            report.outcome = ScreenPanel::Outcome::deletedElsewhere;
            break;
        }
    }
    report.outcomeTitle = state.outcomeTitle;
    report.currentOccurrence = currentOccurrence(state);
    return report;
}

// The controller must not be null; it is dereferenced here and throughout the class. m_services is
// declared before m_screenPanel, so it is already filled when the screen panel takes its
// controller from it.
EventPanelHost::EventPanelHost(EventPanelHostServices services, QWidget* panelParent)
    : QObject(panelParent), m_services(std::move(services)),
      m_screenPanel(std::make_shared<ControllerScreenPanel>(m_services.controller))
{
    EventPanelActions actions;
    // QCoro tasks start at once and keep running when the returned Task is dropped, so these
    // actions start the operation without waiting for it.
    actions.close = [this] { closePanel(); };
    actions.newEvent = [this] {
        newEventOnDay(dateOnly(m_services.controller->state().now));
    };
    // An event deleted elsewhere has no stored version left to update, so the ordinary save action
    // then saves the draft as a new event.
    actions.save = [this] { save(m_services.controller->state().notice == PanelNotice::deletedElsewhere); };
    actions.saveAsNew = [this] { save(true); };
    // Goes straight to the controller and so skips the leave question that closePanel() of this
    // class would ask.
    actions.closeDeleted = [this] { m_services.controller->closePanel(); };
    actions.duplicate = [this] { duplicate(); };
    actions.copyAsText = [this] { copyAsText(); };
    if (m_services.postpone) {
        // The occurrence is looked up when the action runs, not when it is set up, so it is the
        // one on show at that moment.
        actions.postpone = [this] {
            if (const std::optional<EventOccurrence> occurrence = currentOccurrence(m_services.controller->state()))
                m_services.postpone(*occurrence);
        };
    }
    actions.deleteEvent = [this] { deleteEvent(); };
    EventPanelEnvironment environment;
    environment.settings = m_services.settings;
    environment.toasts = m_services.toasts;
    m_panel = new EventPanel(m_services.controller, std::move(actions), environment, panelParent);

    // Both values are taken before connecting, so an outcome already in the state shows no toast
    // and openChanged reports only later changes.
    m_lastOutcomeSerial = m_services.controller->state().outcomeSerial;
    m_open = isOpen();
    connect(m_services.controller.get(), &EventPanelController::stateChanged, this,
            [this](const EventPanelState& state) { onState(state); });
    if (const auto clock = m_services.clock.lock()) {
        // The clock's listener holds the controller weakly, so a registered listener does not keep
        // the controller alive.
        const std::weak_ptr<EventPanelController> controller = m_services.controller;
        m_minuteListener = clock->minuteNotifier().addListener([controller] {
            if (const auto c = controller.lock())
                c->add(PanelNowRefreshed{});
        });
    }
}

// Clearing the flag makes waiting coroutines stop before they touch the host. The listener id is
// still -1 when there was no clock at construction, and then nothing is removed.
EventPanelHost::~EventPanelHost()
{
    *m_alive = false;
    if (const auto clock = m_services.clock.lock(); clock && m_minuteListener >= 0)
        clock->minuteNotifier().removeListener(m_minuteListener);
}

bool EventPanelHost::isOpen() const
{
    return m_services.controller->state().status != PanelStatus::closed;
}

// Runs on every state change, typing included, so both parts act only on a difference from what
// was last seen. A state that closes the panel and carries an outcome calls openChanged first and
// shows the toast second.
void EventPanelHost::onState(const EventPanelState& state)
{
    const bool open = state.status != PanelStatus::closed;
    if (open != m_open) {
        m_open = open;
        if (m_services.openChanged)
            m_services.openChanged(open);
    }
    if (state.outcomeSerial == m_lastOutcomeSerial)
        return;
    // Recorded before the toast checks, so an outcome that shows no toast still counts as seen.
    // With 3 stored, a state with serial 4 gets here once; further states with 4 return above.
    m_lastOutcomeSerial = state.outcomeSerial;
    if (!m_services.outcomeToasts || !m_services.toasts || !state.outcome)
        return;
    const auto texts = AppLocalizations::of(m_panel);
    switch (*state.outcome) {
    case PanelOutcome::saved:
        m_services.toasts->show(texts->toastEventSaved(), ScreenToastKind::success);
        break;
    case PanelOutcome::deleted:
        m_services.toasts->show(texts->toastEventDeleted(), ScreenToastKind::success);
        break;
    case PanelOutcome::deletedElsewhere:
        m_services.toasts->show(texts->toastDeletedElsewhere(state.outcomeTitle), ScreenToastKind::info);
        break;
    }
}

// Without edits at risk this answers true and asks nothing. Otherwise the window's question takes
// precedence over the panel's own.
QCoro::Task<bool> EventPanelHost::confirmLeave()
{
    const EventPanelState& state = m_services.controller->state();
    if (!state.needsConfirmationToLeave())
        co_return true;
    if (m_services.confirmLeave) {
        QCoro::Task<bool> asked = m_services.confirmLeave();
        const bool answer = co_await asked;
        co_return answer;
    }
    QCoro::Task<bool> asked = askLeave();
    const bool answer = co_await asked;
    co_return answer;
}

QCoro::Task<bool> EventPanelHost::askLeave()
{
    QCoro::Task<bool> asked = askLeavePanel(m_panel, m_services.controller);
    const bool answer = co_await asked;
    co_return answer;
}

void EventPanelHost::setConfirmLeave(std::function<QCoro::Task<bool>()> confirmLeave)
{
    m_services.confirmLeave = std::move(confirmLeave);
}

QCoro::Task<> EventPanelHost::openOccurrence(EventOccurrence occurrence)
{
    // A copy of the pointer, held by the coroutine itself: after the wait `this` may be gone, and
    // m_alive with it.
    const std::shared_ptr<bool> alive = m_alive;
    const EventPanelState& state = m_services.controller->state();
    // Another occurrence of the event on show only moves the panel there; its edits stay.
    if (state.status != PanelStatus::closed && state.notice != PanelNotice::deletedElsewhere && state.event
        && state.event->id == occurrence.event().id) {
        // With event 7 on show for Monday, choosing its Wednesday occurrence sends one request and
        // no question, while choosing Monday again sends nothing. An event deleted elsewhere does
        // not take this short way and goes through the leave question below.
        if (state.occurrence != occurrence.start)
            m_services.controller->add(PanelOpenEventRequested{occurrence.event().id, occurrence.start});
        co_return;
    }
    QCoro::Task<bool> asked = confirmLeave();
    const bool go = co_await asked;
    // The flag has to be tested before any member is used, since the code below reads m_services.
    if (!*alive || !go)
        co_return;
    m_services.controller->add(PanelOpenEventRequested{occurrence.event().id, occurrence.start});
}

QCoro::Task<> EventPanelHost::newEvent(TimeRange range, bool allDay)
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> asked = confirmLeave();
    const bool go = co_await asked;
    if (!*alive || !go)
        co_return;
    PanelNewEventRequested request;
    // The day comes from the start alone: a range from 23:00 to 01:00 belongs to the first day,
    // while request.end keeps the second.
    request.day = dateOnly(range.start);
    request.start = range.start;
    request.end = range.end;
    request.allDay = allDay;
    m_services.controller->add(request);
}

QCoro::Task<> EventPanelHost::newEventOnDay(FloatingDateTime day)
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> asked = confirmLeave();
    const bool go = co_await asked;
    if (!*alive || !go)
        co_return;
    // start and end stay absent here, unlike in newEvent(), so the request names only a day.
    PanelNewEventRequested request;
    request.day = dateOnly(day);
    m_services.controller->add(std::move(request));
}

QCoro::Task<> EventPanelHost::closePanel()
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> asked = confirmLeave();
    const bool go = co_await asked;
    if (!*alive || !go)
        co_return;
    QCoro::Task<> closing = m_services.controller->closePanel();
    co_await closing;
}

QCoro::Task<> EventPanelHost::duplicate()
{
    // State and occurrence are copied before the question, because answering it can change what
    // the controller shows; the duplicate is still of the occurrence the user asked for.
    const EventPanelState state = m_services.controller->state();
    const std::optional<EventOccurrence> occurrence = currentOccurrence(state);
    if (!occurrence)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> asked = confirmLeave();
    const bool go = co_await asked;
    if (!*alive || !go)
        co_return;
    PanelNewEventRequested request;
    // The times come from the occurrence, so a copy of a repeating event lands on the day on show
    // and not on the first day of the series.
    request.day = occurrence->startDay();
    request.start = occurrence->start;
    request.end = occurrence->end;
    request.allDay = occurrence->event().allDay;
    request.copyFrom = EventDraft::fromEvent(occurrence->event());
    m_services.controller->add(request);
}

QCoro::Task<> EventPanelHost::deleteEvent()
{
    // A copy, because the event's id is needed again after the question, when the controller's
    // state may already be another one.
    const EventPanelState state = m_services.controller->state();
    if (!state.event || !m_panel)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const auto texts = AppLocalizations::of(m_panel);
    // The question names the event and when it happens, then what deleting it takes along.
    const EventOccurrence shown = currentOccurrence(state).value_or(EventOccurrence::atEventStart(*state.event));
    // Where no current occurrence can be told, `shown` falls back to the event at its own start,
    // so the question still has a time to name.
    const QString named = texts->occurrenceTextTitleLine(state.event->title, occurrenceWhenText(m_panel->formats(), shown));
    const QString consequence =
        state.event->repeat.repeats() ? texts->deleteAllRepetitions() : texts->deleteCannotBeUndone();
    // Keep is the default: Enter after a stray Delete keeps the event.
    QCoro::Task<bool> asked = showConfirmDialog(m_panel, texts->deleteEventTitle(), named + u'\n' + consequence,
                                                texts->deleteConfirm(), texts->deleteKeep(), QvConfirmDefault::cancel);
    const bool confirmed = co_await asked;
    if (!*alive || !confirmed)
        co_return;
    // Deletes the event named in the question, even if the panel has moved to another one
    // meanwhile. The returned bool is not used here; the toast comes from the outcome in
    // onState().
    QCoro::Task<bool> deleting = m_services.controller->deleteEvent(state.event->id);
    co_await deleting;
}

void EventPanelHost::save(bool asNew)
{
    // The outcome reaches the window through the state's outcome serial.
    m_services.controller->save(asNew);
}

void EventPanelHost::copyAsText()
{
    const std::optional<EventOccurrence> occurrence = currentOccurrence(m_services.controller->state());
    // Without an occurrence, a clipboard or a panel the action ends silently, with no error toast.
    if (!occurrence || !m_services.clipboard || !m_panel)
        return;
    const auto texts = AppLocalizations::of(m_panel);
    try {
        m_services.clipboard->copyText(occurrenceText(*texts, m_panel->formats(), *occurrence));
        if (m_services.toasts)
            m_services.toasts->show(texts->copiedAsText(), ScreenToastKind::success);
    } catch (const std::exception& error) {
        // typeid on the reference gives the class actually thrown, not std::exception. The
        // exception's message is not logged.
        qCWarning(lcPanelView).noquote() << "painel: falha ao copiar " << typeid(error).name();
        if (m_services.toasts)
            m_services.toasts->show(texts->genericError(), ScreenToastKind::error);
    }
}

} // namespace orvanta
