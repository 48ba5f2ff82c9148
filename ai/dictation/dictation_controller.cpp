/*
 * Sends two commands to whoever has registered for them. toggle() stops the active session if
 * there is one and otherwise calls the dictate action; it does not record the session that action
 * starts, which is left to setActive().
 */
#include "ai/dictation/dictation_controller.h"

#include "ai/dictation/dictation_session.h"

namespace orvanta {

DictationController::DictationController() = default;

DictationController::~DictationController() = default;

void DictationController::setActive(std::shared_ptr<DictationSession> session)
{
    // Setting the same session again emits nothing.
    if (active_ == session)
        return;
    active_ = std::move(session);
    emit activeChanged();
}

void DictationController::setDictateAction(const void* owner, Action action)
{
    dictate_ = {owner, std::move(action)};
}

void DictationController::setInterpretAction(const void* owner, Action action)
{
    interpret_ = {owner, std::move(action)};
}

void DictationController::clearDictateAction(const void* owner)
{
    if (dictate_.owner == owner)
        dictate_ = {};
}

void DictationController::clearInterpretAction(const void* owner)
{
    if (interpret_.owner == owner)
        interpret_ = {};
}

QCoro::Task<> DictationController::toggle()
{
    if (const std::shared_ptr<DictationSession> session = active_) {
        QCoro::Task<> stopping = session->stop();
        co_await stopping;
        co_return;
    }
    if (!dictate_.action)
        co_return;
    // The copy keeps the callable and its captures alive while its coroutine is suspended, even if
    // the editor clears or replaces the action meanwhile.
    const Action action = dictate_.action;
    QCoro::Task<> starting = action();
    co_await starting;
}

QCoro::Task<> DictationController::interpret()
{
    if (!interpret_.action)
        co_return;
    const Action action = interpret_.action;
    QCoro::Task<> interpreting = action();
    co_await interpreting;
}

} // namespace orvanta
