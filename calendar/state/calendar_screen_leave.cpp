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

} // namespace orvanta
