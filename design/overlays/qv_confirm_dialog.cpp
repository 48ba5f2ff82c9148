/*
 * Turns two kinds of yes-or-no question into small dialogs and their answers into a bool. A
 * build() method ties each button to a value of the route it is given, and askYesOrNo presents the
 * dialog, attaches the same route to its entry and waits. The show functions join the two, so both
 * must be handed the same route or a button would answer a wait that nobody holds.
 */
#include "design/overlays/qv_confirm_dialog.h"

#include "design/overlays/qv_overlay_layer.h"
#include "l10n/quorvel_localizations.h"

namespace orvanta {

namespace {

// Takes over the dialog. When it cannot be presented the answer is false at once, without waiting
// on a route that no entry would complete.
QCoro::Task<bool> askYesOrNo(QWidget* context, QvRoute<bool> route, QvDialog* dialog)
{
    QvOverlayEntry* entry = presentQvDialog(context, dialog);
    if (!entry)
        co_return false;
    route.core()->attach(entry);
    const std::optional<bool> answer = co_await route;
    // Closing without a choice leaves no value, which counts as no.
    co_return answer.value_or(false);
}

} // namespace

QvDialog* QvConfirmDialog::build(QvRoute<bool> route, const QWidget* context) const
{
    const auto texts = QuorvelLocalizations::ofOrEnglish(context);
    QvDialogParams params;
    params.title = title;
    params.message = message;
    params.size = QvDialogSize::small;
    params.showCloseButton = true;
    // Just a missing label falls back to the catalogue; an empty string that was set is kept.
    const QString cancel = cancelLabel.value_or(texts->cancel());
    // The order of the list is the order of the buttons. The default action comes last in both
    // cases, as the primary button, and the flag that Enter looks for moves with it.
    if (defaultAction == QvConfirmDefault::cancel) {
        params.actions = {
            {confirmLabel, route.popWith(true), QvButtonKind::secondary, false},
            {cancel, route.popWith(false), QvButtonKind::primary, true},
        };
    } else {
        params.actions = {
            {cancel, route.popWith(false), QvButtonKind::secondary, false},
            {confirmLabel, route.popWith(true), QvButtonKind::primary, true},
        };
    }
    auto* dialog = new QvDialog(std::move(params));
    dialog->setObjectName(QStringLiteral("qv-confirm-dialog"));
    return dialog;
}

QvDialog* QvDiscardChangesDialog::build(QvRoute<bool> route, const QWidget* context) const
{
    const auto texts = QuorvelLocalizations::ofOrEnglish(context);
    QvDialogParams params;
    params.title = texts->leaveWithoutSavingTitle();
    params.message = texts->unsavedChangesMessage();
    params.size = QvDialogSize::small;
    params.showCloseButton = true;
    params.actions = {
        {texts->leaveWithoutSaving(), route.popWith(true), QvButtonKind::secondary, false},
        {texts->keepEditing(), route.popWith(false), QvButtonKind::primary, true},
    };
    auto* dialog = new QvDialog(std::move(params));
    dialog->setObjectName(QStringLiteral("qv-discard-changes-dialog"));
    return dialog;
}

QCoro::Task<bool> showConfirmDialog(QWidget* context, QString title, QString message, QString confirmLabel,
                                    std::optional<QString> cancelLabel, QvConfirmDefault defaultAction)
{
    QvRoute<bool> route;
    const QvConfirmDialog spec{std::move(title), std::move(message), std::move(confirmLabel), std::move(cancelLabel),
                               defaultAction};
    // build() makes the dialog before askYesOrNo runs. spec is a local of this coroutine and lives
    // on through the wait.
    auto task = askYesOrNo(context, route, spec.build(route, context));
    const bool answer = co_await task;
    co_return answer;
}

// The wording is fixed by the catalogue, so context is all it needs; keeping the changes is the
// default action.
QCoro::Task<bool> showDiscardChangesDialog(QWidget* context)
{
    QvRoute<bool> route;
    auto task = askYesOrNo(context, route, QvDiscardChangesDialog().build(route, context));
    const bool answer = co_await task;
    co_return answer;
}

} // namespace orvanta
