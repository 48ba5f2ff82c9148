#pragma once
// The modal progress of a backup export or import, shown only when the work takes longer than
// 400 ms, so a quick export never flashes a dialog. The running work polls `cancelled`; pressing
// cancel never stops it by itself.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <memory>

namespace orvanta {

class BackupPresenter;
class BackupProgressDialog;
class OneShotTimer;
class TimerFactory;

class DelayedProgressDialog {
public:
    static constexpr std::chrono::milliseconds kDelay{400};

    DelayedProgressDialog(BackupPresenter& presenter, TimerFactory& timers);
    // Closes a shown dialog.
    ~DelayedProgressDialog();
    DelayedProgressDialog(const DelayedProgressDialog&) = delete;
    DelayedProgressDialog& operator=(const DelayedProgressDialog&) = delete;

    // Arms the 400 ms timer; the dialog opens over `context` when it fires, unless finish() came
    // first or the context has gone away.
    void start(QWidget* context, const QString& title, const QString& message, bool cancellable);
    // Replaces the message, at once in a shown dialog.
    void setMessage(const QString& message);
    // Cancels the timer and closes a shown dialog (one already closed is left alone).
    void finish();

    bool cancelled() const { return cancelled_->load(); }
    bool finished() const { return finished_; }
    bool isShown() const;
    const QString& message() const { return message_; }
    // The cancelled flag for work that runs on another thread.
    std::shared_ptr<const std::atomic<bool>> cancelledFlag() const { return cancelled_; }

private:
    void show();

    BackupPresenter& presenter_;
    TimerFactory& timers_;
    QPointer<QWidget> context_;
    QString title_;
    QString message_;
    bool cancellable_ = false;
    bool finished_ = false;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<OneShotTimer> timer_;
    std::unique_ptr<BackupProgressDialog> dialog_;
};

} // namespace orvanta
