#pragma once
// The ready-made yes-or-no dialogs: the confirm dialog that screens show before a destructive or
// far-reaching action, and the fixed dialog that asks before unsaved changes are dropped.
//
//     QPointer<QWidget> self(this);
//     auto task = showConfirmDialog(this, tr("Sign out?"), message, tr("Sign Out"));
//     const bool confirmed = co_await task; // false also for Escape and the close button
//     if (!self || !confirmed) co_return;
#include "design/overlays/qv_dialog.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace orvanta {

// Which of the confirm dialog's two actions is the default: drawn as the primary button and run
// by Enter. A question whose confirming answer loses something the user may still want (deleting
// an event) makes keeping it the default, so that a stray Enter keeps it.
enum class QvConfirmDefault { confirm, cancel };

class QvConfirmDialog {
public:
    QString title;
    QString message;
    QString confirmLabel;
    std::optional<QString> cancelLabel; // none: the catalogue's "Cancel"
    QvConfirmDefault defaultAction = QvConfirmDefault::confirm;

    // A small dialog with the close button: cancel closes with false, confirm with true. With
    // confirm as the default: cancel (secondary), then confirm (primary, the default). With
    // cancel as the default, as the discard-changes question has it: confirm (secondary), then
    // cancel (primary, the default) at the end of the row.
    QvDialog* build(QvRoute<bool> route, const QWidget* context) const;
};

class QvDiscardChangesDialog {
public:
    // "Leave Without Saving" closes with true; "Keep Editing", the default, with false.
    QvDialog* build(QvRoute<bool> route, const QWidget* context) const;
};

// Shows a confirm dialog over the dimmed window: true only for the confirm action; cancel,
// Escape, the close button, a press outside it and the window going away give false.
QCoro::Task<bool> showConfirmDialog(QWidget* context, QString title, QString message, QString confirmLabel,
                                    std::optional<QString> cancelLabel = std::nullopt,
                                    QvConfirmDefault defaultAction = QvConfirmDefault::confirm);

// Asks before unsaved changes are dropped: true only for "Leave Without Saving"; anything else,
// also a close without a choice, keeps editing (false).
QCoro::Task<bool> showDiscardChangesDialog(QWidget* context);

} // namespace orvanta
