// Leaving the event panel: one shared question for every asker at a time.
#include "calendar/state/calendar_log.h"
#include "calendar/state/calendar_screen_state.h"
#include "engine/type_names.h"

#include <QTimer>
#include <coroutine>
#include <vector>

namespace orvanta {

// The leave question now running; everyone who asks meanwhile waits for its one answer.
struct CalendarScreenState::LeaveQuestion {
    bool done = false;
    bool answer = false;
    std::vector<std::coroutine_handle<>> waiters;

    void finish(bool value)
    {
        done = true;
        answer = value;
        // Waiters resume from the event loop, never inside the code that answered.
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    struct Awaiter {
        std::shared_ptr<LeaveQuestion> question;
        bool await_ready() const noexcept { return question->done; }
        void await_suspend(std::coroutine_handle<> handle) { question->waiters.push_back(handle); }
        bool await_resume() const noexcept { return question->answer; }
    };
};

QCoro::Task<bool> CalendarScreenState::confirmLeavePanel()
{
    std::shared_ptr<LeaveQuestion> question = leaveConfirmation_;
    if (!question) {
        question = std::make_shared<LeaveQuestion>();
        leaveConfirmation_ = question;
        runLeaveQuestion(question); // answers the question, then frees the slot
    }
    LeaveQuestion::Awaiter awaiter{question};
    co_return co_await awaiter;
}

bool CalendarScreenState::panelShows(int eventId) const
{
    if (!services_.panel)
        return false;
    const ScreenPanel::Report panel = services_.panel->report();
    return panel.open && !panel.deletedElsewhereNotice && panel.eventId == eventId;
}

QCoro::Task<bool> CalendarScreenState::confirmLeaveFor(int eventId)
{
    // Opening the event the panel already shows keeps its edits: nothing is left.
    if (panelShows(eventId))
        co_return true;
    QCoro::Task<bool> confirming = confirmLeavePanel();
    co_return co_await confirming;
}

QCoro::Task<> CalendarScreenState::runLeaveQuestion(std::shared_ptr<LeaveQuestion> question)
{
    const std::shared_ptr<bool> alive = alive_;
    bool answer = true;
    const bool mustAsk = services_.panel && services_.panel->report().needsConfirmationToLeave;
    if (mustAsk) {
        // Without a question to ask, the user stays where the unsaved edits are.
        answer = false;
        if (hooks_.askLeavePanel) {
            try {
                QCoro::Task<bool> asking = hooks_.askLeavePanel();
                answer = co_await asking;
            } catch (...) {
                qCWarning(lcCalendar).noquote() << QStringLiteral("calendário: a pergunta de saída falhou: ")
                        + errorTypeName(std::current_exception());
                answer = false;
            }
        }
    }
    if (*alive && leaveConfirmation_ == question)
        leaveConfirmation_.reset();
    question->finish(answer);
}

QCoro::Task<QvCloseAnswer> CalendarScreenState::onCloseRequested()
{
    if (!services_.panel || !services_.panel->report().needsConfirmationToLeave)
        co_return QvCloseAnswer::proceed;
    const std::shared_ptr<bool> alive = alive_;
    // The question needs the window: bring it forward first.
    if (services_.closeGuard)
        services_.closeGuard->showWindow();
    QCoro::Task<bool> confirming = confirmLeavePanel();
    const bool leave = co_await confirming;
    if (!*alive || !mounted_)
        co_return QvCloseAnswer::cancel;
    co_return leave ? QvCloseAnswer::proceed : QvCloseAnswer::cancel;
}

QCoro::Task<QvCloseAnswer> CalendarScreenState::onUnattendedCloseRequested()
{
    if (!services_.panel)
        co_return QvCloseAnswer::proceed;
    const ScreenPanel::Report panel = services_.panel->report();
    if (!panel.needsConfirmationToLeave)
        co_return QvCloseAnswer::proceed;
    const std::shared_ptr<ScreenPanel> holder = services_.panel;
    bool saved = false;
    try {
        // Kept as a new event when it went away elsewhere, as the question's save would.
        QCoro::Task<bool> saving = holder->saveAndWait(panel.deletedElsewhereNotice);
        saved = co_await saving;
    } catch (...) {
        saved = false;
    }
    if (!saved)
        qCWarning(lcCalendar).noquote()
            << QStringLiteral("calendário: sair sem pergunta recusado: o rascunho do painel não foi gravado");
    co_return saved ? QvCloseAnswer::proceed : QvCloseAnswer::cancel;
}

} // namespace orvanta
