#pragma once
// The modal progress of a long task (backup export and import): a small dialog with the task's
// title, its current message, an indeterminate bar and, when the task can be cancelled, a cancel
// button. The user cannot close it: only its owner does, through the model.
//
//     auto model = std::make_shared<ProgressDialogModel>(tr("Preparing the backup…"));
//     showQvProgressDialog(this, model, tr("Exporting"), [task] { task->cancel(); });
//     model->setMessage(tr("Writing the file…"));
//     ...
//     model->close(); // when the task ends
#include "design/overlays/qv_dialog.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace orvanta {

class OvProgressBar;

// What the progress dialog shows and the owner's handle on it. Listeners hear `changed` after
// every change.
class ProgressDialogModel : public QObject {
    Q_OBJECT
public:
    explicit ProgressDialogModel(QString message = {}, QObject* parent = nullptr);
    ~ProgressDialogModel() override;

    QString message() const { return m_message; }
    // Replaces the message; the open dialog shows and announces it at once.
    void setMessage(const QString& message);

    // Set once, never cleared.
    bool isCancelled() const { return m_cancelled; }
    void markCancelled();

    // The dialog is on screen.
    bool isOpen() const { return m_open; }
    QvOverlayEntry* entry() const { return m_entry.data(); }
    // Closes the open dialog (the owner's call; the user cannot).
    void close();
    // Follows the dialog shown in `entry` (showQvProgressDialog does this).
    void attach(QvOverlayEntry* entry);

signals:
    void changed();

private:

    QString m_message;
    bool m_cancelled = false;
    bool m_open = false;
    QPointer<QvOverlayEntry> m_entry;
};

class QvProgressDialog : public QvDialog {
    Q_OBJECT
public:
    // Without `onCancel` the task cannot be cancelled: no button, Escape does nothing.
    QvProgressDialog(std::shared_ptr<ProgressDialogModel> model, const QString& title,
                     std::function<void()> onCancel = {}, QWidget* parent = nullptr);

    // The cancel step: marks the model cancelled and calls onCancel, once; the dialog stays.
    void cancel();

    ProgressDialogModel* model() const { return m_model.get(); }
    OvProgressBar* progressBar() const { return m_bar; }

private:
    void rebuild();

    std::shared_ptr<ProgressDialogModel> m_model;
    std::function<void()> m_onCancel;
    OvProgressBar* m_bar;
};

// Shows the progress dialog modally in `context`'s window (a press on the barrier does nothing,
// nothing but model->close() closes it). Returns the entry, or null without a context.
QvOverlayEntry* showQvProgressDialog(QWidget* context, std::shared_ptr<ProgressDialogModel> model, QString title,
                                     std::function<void()> onCancel = {});

} // namespace orvanta
