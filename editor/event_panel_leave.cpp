/*
 * Decides whether the event panel may be left and turns the user's answer into a bool. One
 * snapshot of the controller's state picks the question and the dialog for it; when the answer is
 * to save, the controller's save runs and its result decides. The asking part is a coroutine
 * suspended while the dialog is open and while the save runs, so widgets and panel state can
 * change in between.
 */
#include "editor/event_panel_leave.h"

#include "design/overlays/qv_dialog.h"
#include "editor/event_panel_controller.h"
#include "editor/event_panel_state.h"
#include "l10n/app_localizations.h"
#include "l10n/quorvel_localizations.h"

#include <QPointer>
#include <QWidget>

namespace orvanta {

namespace {

enum class Leave { save, dontSave, cancel };

} // namespace

PanelLeaveQuestion panelLeaveQuestion(const EventPanelState& state)
{
    if (state.status == PanelStatus::closed || !state.needsConfirmationToLeave())
        return PanelLeaveQuestion::none;
    // Reached only with something to lose. A title of spaces counts as blank, and a draft with a
    // notice gets the save question even when its title is blank.
    if (!state.event && !state.notice && state.draft.title.trimmed().isEmpty())
        return PanelLeaveQuestion::discardNewEvent;
    return PanelLeaveQuestion::saveChanges;
}

QString panelLeaveName(const EventPanelState& state)
{
    if (!state.event || state.notice == PanelNotice::deletedElsewhere)
        return state.draft.title.trimmed();
    return state.event->title;
}

// The controller is taken by value, so the coroutine shares ownership of it across both
// suspensions.
QCoro::Task<bool> askLeavePanel(QWidget* context, std::shared_ptr<EventPanelController> controller)
{
    // A copy, so the question and the name in the dialog come from the same moment.
    const EventPanelState state = controller->state();
    const PanelLeaveQuestion question = panelLeaveQuestion(state);
    if (question == PanelLeaveQuestion::none)
        co_return true;
    // With no widget to ask in, the answer is to stay, which keeps the edits.
    if (!context)
        co_return false;
    // Turns null if the widget is destroyed during the dialog; `context` itself must not be used
    // after the wait.
    const QPointer<QWidget> alive = context;
    const auto texts = AppLocalizations::of(context);

    if (question == PanelLeaveQuestion::discardNewEvent) {
        QvRoute<bool> route;
        QvDialogParams params;
        params.title = texts->leaveDiscardNewEvent();
        params.actions = {
            {texts->leaveDiscard(), route.popWith(true), QvButtonKind::secondary, false},
            {texts->leaveKeepEditing(), route.popWith(false), QvButtonKind::primary, true},
        };
        QCoro::Task<std::optional<bool>> asking = showQvDialog(context, route, std::move(params));
        const std::optional<bool> answer = co_await asking;
        // A dialog closed without an answer counts as keep editing.
        co_return answer.value_or(false);
    }

    QvRoute<Leave> route;
    QvDialogParams params;
    params.title = texts->leaveSaveChangesTo(panelLeaveName(state));
    params.message = texts->leaveChangesLost();
    params.actions = {
        {texts->leaveDontSave(), route.popWith(Leave::dontSave), QvButtonKind::secondary, false},
        {QuorvelLocalizations::ofOrEnglish(context)->cancel(), route.popWith(Leave::cancel), QvButtonKind::secondary,
         false},
        {texts->panelSave(), route.popWith(Leave::save), QvButtonKind::primary, true},
    };
    QCoro::Task<std::optional<Leave>> asking = showQvDialog(context, route, std::move(params));
    const std::optional<Leave> answer = co_await asking;
    if (!alive || !answer || *answer == Leave::cancel)
        co_return false;
    if (*answer == Leave::dontSave)
        co_return true;
    // Saved as new when the event went away elsewhere, so the edits are kept either way.
    const bool asNew = controller->state().notice == PanelNotice::deletedElsewhere;
    // `asNew` comes from the state after the dialog, not the snapshot, so a deletion that arrived
    // while it was open counts.
    QCoro::Task<PanelSaveResult> saving = controller->save(asNew);
    const PanelSaveResult result = co_await saving;
    co_return result == PanelSaveResult::saved;
}

} // namespace orvanta
