/*
 * Requests of the backup flows are passed on as kit calls, and the two awaited dialogs look up
 * their texts from the widget they appear over. Those two are coroutines that suspend until their
 * dialog ends, with a QvRoute tying the buttons to the awaited answer. Progress works differently:
 * it returns a handle without waiting, and the handle and the dialog meet in one shared
 * ProgressDialogModel.
 */
#include "settings/backup/kit_backup_presenter.h"

#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_progress_dialog.h"
#include "design/overlays/toast_center.h"
#include "l10n/app_localizations.h"
#include "l10n/quorvel_localizations.h"
#include "settings/backup/import_preview_summary.h"

namespace orvanta {

namespace {

QvToastKind toastKind(BackupToastKind kind)
{
    switch (kind) {
    case BackupToastKind::info:
        return QvToastKind::info;
    case BackupToastKind::success:
        return QvToastKind::success;
    case BackupToastKind::error:
        return QvToastKind::error;
    }
    // Reached just for a value outside the enumerators, which is shown as info.
    return QvToastKind::info;
}

// Dropping the handle does not call close(), so its holder has to close first and release after,
// as DelayedProgressDialog::finish() does.
class KitProgressDialog final : public BackupProgressDialog {
public:
    explicit KitProgressDialog(std::shared_ptr<ProgressDialogModel> model) : model_(std::move(model)) {}
    void setMessage(const QString& message) override { model_->setMessage(message); }
    void close() override
    {
        // Makes a second close, or one after the dialog has already ended, do nothing.
        if (model_->isOpen())
            model_->close();
    }
    bool isOpen() const override { return model_->isOpen(); }

private:
    std::shared_ptr<ProgressDialogModel> model_;
};

class KitBackupPresenter final : public BackupPresenter {
public:
    explicit KitBackupPresenter(std::shared_ptr<ToastCenter> toasts) : toasts_(std::move(toasts)) {}

    void showToast(QWidget* context, const QString& message, BackupToastKind kind,
                   std::optional<BackupToastAction> action) override
    {
        if (!context)
            return;
        if (action)
            toasts_->show(context, message, action->label, action->run, toastKind(kind));
        else
            toasts_->show(context, message, toastKind(kind));
    }

    QCoro::Task<bool> confirmImport(QPointer<QWidget> context, ImportPlan plan) override
    {
        // The QPointer is null once the widget is gone; with nowhere to ask, the answer is no.
        if (!context)
            co_return false;
        const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::of(context);
        const std::shared_ptr<const QuorvelLocalizations> desktop = QuorvelLocalizations::ofOrEnglish(context);
        // Made before the buttons, as their popWith() results belong to the same route that is
        // handed to showQvDialog below.
        QvRoute<bool> route;
        QvDialogParams params;
        params.title = texts->importBackupTitle();
        params.content = new ImportPreviewSummary(plan);
        params.actions = {
            QvDialogAction{desktop->cancel(), route.popWith(false), QvButtonKind::secondary, false},
            QvDialogAction{texts->importAction(), route.popWith(true), QvButtonKind::primary, true},
        };
        QCoro::Task<std::optional<bool>> shown = showQvDialog<bool>(context, route, std::move(params));
        const std::optional<bool> answer = co_await shown;
        // No value means the dialog ended without an answer from either button, and that counts as
        // a refusal.
        co_return answer.value_or(false);
    }

    QCoro::Task<> showNothingToImport(QPointer<QWidget> context, int unchanged) override
    {
        if (!context)
            co_return;
        const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::of(context);
        // The value carried is not used; the await just holds the caller until the dialog has
        // ended.
        QvRoute<bool> route;
        QvDialogParams params;
        params.title = texts->nothingToImport();
        params.message = texts->importAllPresent(unchanged);
        params.actions = {QvDialogAction{QuorvelLocalizations::ofOrEnglish(context)->ok(), route.popWith(true),
                                         QvButtonKind::primary, true}};
        QCoro::Task<std::optional<bool>> shown = showQvDialog<bool>(context, route, std::move(params));
        co_await shown;
    }

    std::unique_ptr<BackupProgressDialog> showProgress(QWidget* context, const QString& title, const QString& message,
                                                       std::function<void()> onCancel) override
    {
        // The dialog is given a copy of the pointer and the handle then takes this one by move, so
        // a message set on the handle goes to the model the dialog was given.
        auto model = std::make_shared<ProgressDialogModel>(message);
        showQvProgressDialog(context, model, title, std::move(onCancel));
        return std::make_unique<KitProgressDialog>(std::move(model));
    }

private:
    std::shared_ptr<ToastCenter> toasts_;
};

} // namespace

std::shared_ptr<BackupPresenter> makeKitBackupPresenter(std::shared_ptr<ToastCenter> toasts)
{
    return std::make_shared<KitBackupPresenter>(std::move(toasts));
}

} // namespace orvanta
