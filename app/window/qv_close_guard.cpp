/*
 * Decides whether the window may close and the application may exit. attach() installs the
 * handlers through which the window asks; the answer comes from the registered confirmers first
 * and then from the save handlers. An agreed exit or quit sets confirmed_, after which further
 * requests are granted without asking again. Attended exit requests that overlap share one
 * Decision. Coroutines that write members after a wait first test their copy of alive_, since the
 * guard may have been destroyed meanwhile.
 */
#include "app/window/qv_close_guard.h"

#include "app/window/qv_window.h"
#include "app/window/window_errors.h"

#include <QTimer>
#include <coroutine>

namespace orvanta {

namespace {

void logCloseFailure(std::exception_ptr error)
{
    qCWarning(lcWindow).noquote() << QStringLiteral("janela: falha ao gravar antes de fechar: ")
            + errorTypeName(error);
}

} // namespace

// One running quit decision; everyone who asks while it runs waits for the same answer.
struct QvCloseGuard::Decision {
    bool done = false;
    bool value = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    // The outcome is stored before a waiter is queued, because await_resume() reads it. The
    // exchange empties the list, so no coroutine handle is resumed twice.
    void finish(bool result, std::exception_ptr failure)
    {
        done = true;
        value = result;
        error = failure;
        // Waiters resume from the event loop, never inside the code that finished the decision.
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    // Lets a coroutine wait for a decision and share in its ownership, so the decision outlives
    // the guard's own pointer to it.
    struct Awaiter {
        std::shared_ptr<Decision> decision;
        // A decision that is already finished is not waited for. Suspending then would add a
        // handle to a list that finish() has already emptied, and nothing would resume it.
        bool await_ready() const noexcept { return decision->done; }
        void await_suspend(std::coroutine_handle<> handle) { decision->waiters.push_back(handle); }
        bool await_resume() const
        {
            // Each waiter gets the same failure thrown again in its own coroutine.
            if (decision->error)
                std::rethrow_exception(decision->error);
            return decision->value;
        }
    };
};

QvCloseGuard::QvCloseGuard(std::shared_ptr<QvWindow> window, QvCloseAction closeAction, Reporter reporter)
    : window_(std::move(window)), closeAction_(closeAction),
      reporter_(reporter ? std::move(reporter) : Reporter(logCloseFailure))
{
}

QvCloseGuard::~QvCloseGuard()
{
    *alive_ = false;
    // The connection has no context object that would end it with the guard, so its lambda would
    // be left holding a dangling pointer.
    QObject::disconnect(reopenSubscription_);
}

void QvCloseGuard::attach()
{
    if (attached_)
        return;
    attached_ = true;
    window_->setCloseHandler([this] { return requestClose(); });
    // Only a window that hides on close needs a way back, so the quit action does not listen for
    // reopen requests.
    if (closeAction_ == QvCloseAction::hide)
        reopenSubscription_ = QObject::connect(window_.get(), &QvWindow::reopenRequests, [this] { showWindow(); });
    window_->setExitHandler([this] { return requestExit(); });
    window_->setUnattendedExitHandler([this] { return requestUnattendedExit(); });
}

QvCloseGuard::Registration QvCloseGuard::addConfirmer(Confirmer confirmer, Confirmer unattended)
{
    // Confirmers and save handlers draw from one counter, so a number is unique across both lists
    // and passing it to the wrong remove function erases nothing.
    const Registration registration = nextRegistration_++;
    confirmers_.emplace_back(registration, ConfirmerEntry{std::move(confirmer), std::move(unattended)});
    return registration;
}

void QvCloseGuard::removeConfirmer(Registration registration)
{
    std::erase_if(confirmers_, [registration](const auto& entry) { return entry.first == registration; });
}

QvCloseGuard::Registration QvCloseGuard::addSaveHandler(SaveHandler handler)
{
    const Registration registration = nextRegistration_++;
    saveHandlers_.emplace_back(registration, std::move(handler));
    return registration;
}

void QvCloseGuard::removeSaveHandler(Registration registration)
{
    std::erase_if(saveHandlers_, [registration](const auto& entry) { return entry.first == registration; });
}

QCoro::Task<bool> QvCloseGuard::requestClose()
{
    if (confirmed_)
        co_return true;
    if (closeAction_ == QvCloseAction::quit) {
        const bool allowed = co_await confirmAndSave();
        co_return allowed;
    }
    // Hiding asks no confirmer, since the application goes on running; only the save handlers run.
    co_await runSaveHandlers(); // a failed save does not keep the window from hiding
    window_->putAway();
    // False tells the window not to close: it has been put away instead.
    co_return false;
}

QCoro::Task<bool> QvCloseGuard::requestExit()
{
    if (confirmed_)
        co_return true;
    std::shared_ptr<Decision> decision = pendingExit_;
    // When a second exit request arrives while the first is still asking, it finds the pending
    // decision and joins its waiters, so the confirmers are asked once and both get one answer.
    if (!decision) {
        decision = std::make_shared<Decision>();
        // Stored before decideExit() runs, since a decision that finishes at once clears this
        // pointer again. The local one keeps the decision alive for the wait below.
        pendingExit_ = decision;
        decideExit(decision); // may finish at once when nothing has to be asked
    }
    // A named awaiter: GCC 12 destroys a temporary holding a shared_ptr inside co_await twice.
    Decision::Awaiter awaiter{decision};
    const bool mayExit = co_await awaiter;
    co_return mayExit;
}

QCoro::Task<> QvCloseGuard::decideExit(std::shared_ptr<Decision> decision)
{
    const std::shared_ptr<bool> alive = alive_;
    bool result = false;
    std::exception_ptr failure;
    try {
        result = co_await confirmAndSave();
    } catch (...) {
        failure = std::current_exception();
    }
    // With the guard gone its members are left alone, but the decision is still finished below so
    // that its waiters do not stay suspended.
    if (*alive) {
        if (!failure && result)
            confirmed_ = true;
        // Frees the slot, so a request made after a cancel starts a new round of questions.
        if (pendingExit_ == decision)
            pendingExit_.reset();
    }
    decision->finish(result, failure);
}

QCoro::Task<AppExitAnswer> QvCloseGuard::exitListener()
{
    const bool mayExit = co_await requestExit();
    co_return mayExit ? AppExitAnswer::exit : AppExitAnswer::cancel;
}

QCoro::Task<> QvCloseGuard::quit()
{
    const bool allowed = co_await confirmAndSave();
    if (!allowed)
        co_return;
    // Set before close(), so a close request that the window sends back is granted at once. The
    // reopen connection is dropped first as well, so that a reopen request cannot show the window
    // again during the quit.
    confirmed_ = true;
    QObject::disconnect(reopenSubscription_);
    reopenSubscription_ = {};
    window_->close();
}

void QvCloseGuard::showWindow()
{
    window_->show();
}

QCoro::Task<bool> QvCloseGuard::confirmAndSave()
{
    // Confirmers come first, so a cancel ends the attempt before anything is saved.
    const bool confirmed = co_await runConfirmers();
    if (!confirmed)
        co_return false;
    const bool saved = co_await runSaveHandlers();
    co_return saved;
}

QCoro::Task<bool> QvCloseGuard::requestUnattendedExit()
{
    if (confirmed_)
        co_return true;
    const std::shared_ptr<bool> alive = alive_;
    const bool confirmed = co_await runConfirmersFor(true);
    // The flag is tested again here because runSaveHandlers() reads a member and the confirmers
    // may have waited for long.
    if (!confirmed || !*alive)
        co_return false;
    const bool saved = co_await runSaveHandlers();
    if (saved && *alive)
        confirmed_ = true;
    co_return saved;
}

QCoro::Task<bool> QvCloseGuard::runConfirmers()
{
    const bool confirmed = co_await runConfirmersFor(false);
    co_return confirmed;
}

QCoro::Task<bool> QvCloseGuard::runConfirmersFor(bool unattended)
{
    // Iterates over a copy, because a confirmer may be added or removed while one is awaited,
    // which would invalidate the iteration. Such a change counts from the next run on. An empty
    // list confirms.
    const auto confirmers = confirmers_;
    for (const auto& entry : confirmers) {
        QvCloseAnswer answer = QvCloseAnswer::cancel;
        // A confirmer registered without an unattended form is asked through its attended one,
        // even for an unattended exit.
        const Confirmer& confirmer =
            unattended && entry.second.unattended ? entry.second.unattended : entry.second.attended;
        try {
            answer = co_await confirmer();
        } catch (...) {
            reporter_(std::current_exception()); // a failing confirmer counts as cancel
        }
        if (answer == QvCloseAnswer::cancel)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> QvCloseGuard::runSaveHandlers()
{
    const auto handlers = saveHandlers_;
    bool allSaved = true;
    // A failure does not stop the loop: with the results true, a throw, true, all three handlers
    // run and the answer is false. With no handlers the answer is true.
    for (const auto& entry : handlers) {
        bool saved = false;
        try {
            saved = co_await entry.second();
        } catch (...) {
            reporter_(std::current_exception());
        }
        allSaved = allSaved && saved;
    }
    co_return allSaved;
}

} // namespace orvanta
