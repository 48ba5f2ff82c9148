/*
 * A run goes from start() through the timer to show() and ends in finish(), which the destructor
 * and the next start() call too. finished_ and the timer decide whether a dialog still opens,
 * while cancelled_ is shared with the work and can outlive this object.
 */
#include "settings/backup/delayed_progress_dialog.h"

#include "engine/one_shot_timer.h"
#include "settings/backup/backup_presenter.h"

namespace orvanta {

DelayedProgressDialog::DelayedProgressDialog(BackupPresenter& presenter, TimerFactory& timers)
    : presenter_(presenter), timers_(timers)
{
}

DelayedProgressDialog::~DelayedProgressDialog()
{
    finish();
}

void DelayedProgressDialog::start(QWidget* context, const QString& title, const QString& message, bool cancellable)
{
    finish();
    context_ = context;
    title_ = title;
    message_ = message;
    cancellable_ = cancellable;
    finished_ = false;
    // A fresh flag: work of an earlier run may still hold the old one.
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    timer_ = timers_.start(kDelay, [this] { show(); });
}

void DelayedProgressDialog::show()
{
    timer_.reset();
    if (finished_ || !context_)
        return;
    std::function<void()> onCancel;
    // The flag is captured by value, so a late press reaches the run this dialog belongs to and
    // not a newer one.
    if (cancellable_)
        onCancel = [flag = cancelled_] { flag->store(true); };
    dialog_ = presenter_.showProgress(context_, title_, message_, std::move(onCancel));
}

void DelayedProgressDialog::setMessage(const QString& message)
{
    // Kept even with no dialog up, since show() opens with the latest message.
    message_ = message;
    if (dialog_ && dialog_->isOpen())
        dialog_->setMessage(message);
}

void DelayedProgressDialog::finish()
{
    finished_ = true;
    timer_.reset();
    if (dialog_) {
        if (dialog_->isOpen())
            dialog_->close();
        dialog_.reset();
    }
}

bool DelayedProgressDialog::isShown() const
{
    return dialog_ && dialog_->isOpen();
}

} // namespace orvanta
