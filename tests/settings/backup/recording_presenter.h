#pragma once
// What the backup flows put on screen, written down: toasts, the import question with the plan it
// showed, the nothing-new dialog and progress dialogs. Its answers are set by the test; a question
// can be held open until the test answers it.
#include "settings/backup/backup_presenter.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QStringList>
#include <vector>

namespace orvanta::testing {

class PresenterGate : public QObject {
    Q_OBJECT
signals:
    void answered(bool yes);
};

class RecordingPresenter final : public BackupPresenter {
public:
    struct Toast {
        QString message;
        BackupToastKind kind;
        std::optional<BackupToastAction> action;
    };
    struct Progress {
        QString title;
        QStringList messages; // the first one and every replacement
        bool cancellable = false;
        std::function<void()> cancel;
        bool open = true;
    };

    std::vector<Toast> toasts;
    std::vector<ImportPlan> questions;
    std::vector<int> nothingNew;
    std::vector<std::shared_ptr<Progress>> progress;
    bool answerYes = true;
    bool holdQuestions = false; // the question waits for gate.answered
    PresenterGate gate;

    QStringList toastTexts() const
    {
        QStringList texts;
        for (const Toast& t : toasts)
            texts << t.message;
        return texts;
    }

    void showToast(QWidget*, const QString& message, BackupToastKind kind,
                   std::optional<BackupToastAction> action) override
    {
        toasts.push_back(Toast{message, kind, std::move(action)});
    }
    QCoro::Task<bool> confirmImport(QPointer<QWidget>, ImportPlan plan) override
    {
        questions.push_back(std::move(plan));
        if (holdQuestions) {
            auto answer = qCoro(&gate, &PresenterGate::answered);
            const bool yes = co_await answer;
            co_return yes;
        }
        co_return answerYes;
    }
    QCoro::Task<> showNothingToImport(QPointer<QWidget>, int unchanged) override
    {
        nothingNew.push_back(unchanged);
        co_return;
    }
    std::unique_ptr<BackupProgressDialog> showProgress(QWidget*, const QString& title, const QString& message,
                                                       std::function<void()> onCancel) override
    {
        auto shown = std::make_shared<Progress>();
        shown->title = title;
        shown->messages << message;
        shown->cancellable = bool(onCancel);
        shown->cancel = std::move(onCancel);
        progress.push_back(shown);
        return std::make_unique<Dialog>(shown);
    }

private:
    class Dialog final : public BackupProgressDialog {
    public:
        explicit Dialog(std::shared_ptr<Progress> shown) : shown_(std::move(shown)) {}
        void setMessage(const QString& message) override { shown_->messages << message; }
        void close() override { shown_->open = false; }
        bool isOpen() const override { return shown_->open; }

    private:
        std::shared_ptr<Progress> shown_;
    };
};

} // namespace orvanta::testing
