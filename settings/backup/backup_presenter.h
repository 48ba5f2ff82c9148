#pragma once
// What the backup flows show on screen: toasts, the import question, the nothing-new dialog and
// the modal progress. The controller decides when; this decides how (the kit's dialogs and toast
// centre in the application, a recorder in tests of the flows).
#include "settings/backup/import_plan.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

enum class BackupToastKind { info, success, error };

struct BackupToastAction {
    QString label;
    std::function<void()> run;
};

// A progress dialog that is on screen, as its owner drives it.
class BackupProgressDialog {
public:
    virtual ~BackupProgressDialog() = default;
    virtual void setMessage(const QString& message) = 0;
    // Closes the dialog; one that is already closed (its window went away) is left alone.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

class BackupPresenter {
public:
    virtual ~BackupPresenter() = default;

    virtual void showToast(QWidget* context, const QString& message, BackupToastKind kind,
                           std::optional<BackupToastAction> action = std::nullopt) = 0;
    // The import question with the plan's summary: true to import. Closing it otherwise is a no.
    virtual QCoro::Task<bool> confirmImport(QPointer<QWidget> context, ImportPlan plan) = 0;
    // Tells that the file holds nothing new (`unchanged` events already in the calendar); completes
    // when the dialog is closed.
    virtual QCoro::Task<> showNothingToImport(QPointer<QWidget> context, int unchanged) = 0;
    // A modal progress dialog that only its owner closes. With onCancel it has a cancel button
    // (and Escape) that calls it once; without, the user cannot close it.
    virtual std::unique_ptr<BackupProgressDialog> showProgress(QWidget* context, const QString& title,
                                                               const QString& message,
                                                               std::function<void()> onCancel) = 0;
};

} // namespace orvanta
