/*
 * Runs the account dialogs and the actions behind them: sign-out, immediate sync, a pending
 * account switch, signing out another device and account deletion. Each destructive action asks
 * first, then calls the sync port or the account service, and ends in a toast on success; sign-out
 * and the account switch also close an open editor before the data can change. The methods are
 * coroutines that wait on dialogs and on the engine, so the window may be gone when they resume:
 * the context is held in a QPointer and tested again before it is used for more UI. A false result
 * means the action was declined, interrupted or failed.
 */
#include "sync/ui/account_actions.h"

#include "app/window/unsaved_edit_guard.h"
#include "design/fields/qv_text_field.h"
#include "design/controls/ov_text.h"
#include "design/overlays/qv_confirm_dialog.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_progress_dialog.h"
#include "design/overlays/toast_center.h"
#include "engine/type_names.h"
#include "l10n/app_localizations.h"
#include "l10n/quorvel_localizations.h"
#include "l10n/veradyne_sync_localizations.h"
#include "sync/account/account_service.h"
#include "sync/ui/account_sync_port.h"
#include "sync/ui/account_texts.h"
#include "sync/ui/account_ui_log.h"

#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcAccountUi, "orvanta.sync.account.ui")

namespace orvanta {

// The parameter order differs from showConfirmDialog: here the confirm label comes first and the
// title after the message. All are QStrings, so swapped arguments would compile unnoticed.
QCoro::Task<bool> showAccountConfirmDialog(QWidget* context, QString confirmLabel, QString message, QString title,
                                           std::optional<QString> cancelLabel)
{
    QCoro::Task<bool> asking =
        showConfirmDialog(context, std::move(title), std::move(message), std::move(confirmLabel), std::move(cancelLabel));
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

// Resolves to the chosen way on, or to nothing when there is no context or no choice was made.
// Callers must treat nothing as "stay signed in".
QCoro::Task<std::optional<UnsentChoice>> confirmSignOutWithUnsent(QWidget* context, int unsent)
{
    if (!context)
        co_return std::nullopt;
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(context);
    const auto desktop = QuorvelLocalizations::ofOrEnglish(context);
    QvRoute<UnsentChoice> route;
    QvDialogParams params;
    params.title = sync->unsentChangesTitle();
    params.message = sync->signOutUnsentMessage(unsent);
    params.size = QvDialogSize::medium;
    // Cancel pops the route without a value, while the other two carry their choice; that is how
    // the awaiting code tells backing out from an answer.
    params.actions = {
        {desktop->cancel(), [route] { route.pop(); }, QvButtonKind::secondary},
        {sync->signOutAnyway(), route.popWith(UnsentChoice::discard), QvButtonKind::secondary},
        {sync->trySendingNow(), route.popWith(UnsentChoice::retry), QvButtonKind::primary, true},
    };
    QCoro::Task<std::optional<UnsentChoice>> showing = showQvDialog(context, route, std::move(params));
    const std::optional<UnsentChoice> choice = co_await std::move(showing);
    co_return choice;
}

namespace {

// The deletion dialog's content: the warning, what to type and the field.
class DeleteAccountContent : public QWidget {
public:
    // The context only supplies the texts. The labels and the field are children of this widget
    // and are destroyed with it.
    DeleteAccountContent(const QString& expected, QWidget* context) : QWidget(nullptr)
    {
        const auto app = AppLocalizations::of(context);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* warning = new OvText(app->deleteAccountMessage(), textStyle14, OvTextOverflow::wrap, this);
        auto* prompt = new OvText(app->deleteAccountTypeEmail(expected), textStyle14, OvTextOverflow::wrap, this);
        QvTextFieldOptions options;
        options.elementKey = QStringLiteral("account-delete-email");
        options.placeholder = app->accountEmail();
        options.semanticLabel = app->accountEmail();
        options.keyboardType = QvKeyboardType::emailAddress;
        options.autofocus = true;
        field = new QvTextField(options, this);
        column->addWidget(warning);
        column->addWidget(prompt);
        column->addWidget(field);
    }
    // Public so that showDeleteAccountDialog can attach its callbacks and set the focus; not owned
    // separately, and valid only as long as this content lives.
    QvTextField* field;
};

} // namespace

// True only when the route was popped with true, which needs a matching text both for the button
// and for Enter. The keep button, a dialog that could not be presented and a closing without an
// answer all give false.
QCoro::Task<bool> showDeleteAccountDialog(QWidget* context, QString expected)
{
    if (!context)
        co_return false;
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(context);
    QvRoute<bool> route;
    auto* content = new DeleteAccountContent(expected, context);
    QvTextField* field = content->field;
    const QString keep = sync->keepAccount();
    const QString remove = sync->deleteAccountButton();
    // Builds both buttons for one state of the text. Without a match the delete button gets an
    // empty callback, so it has nothing that could pop the route with true.
    auto actionsFor = [route, keep, remove](bool matches) {
        return std::vector<QvDialogAction>{
            {keep, route.popWith(false), QvButtonKind::secondary},
            {remove, matches ? route.popWith(true) : std::function<void()>(), QvButtonKind::primary},
        };
    };
    QvDialogParams params;
    params.title = sync->deleteAccountTitle();
    params.content = content;
    params.size = QvDialogSize::medium;
    params.actions = actionsFor(false);
    params.showCloseButton = true;
    auto* dialog = new QvDialog(std::move(params));
    dialog->setObjectName(QStringLiteral("account-delete-dialog"));
    // Becomes null when the dialog is destroyed, so a late change of the text cannot reach a
    // deleted dialog.
    const QPointer<QvDialog> shown = dialog;
    // Last known match state, shared by the copies of the callback. It starts as false to agree
    // with the actionsFor(false) set above.
    auto matches = std::make_shared<bool>(false);
    field->setOnChanged([shown, expected, matches, actionsFor](const QString& typed) {
        const bool now = deleteConfirmationMatches(typed, expected);
        // Replaces the buttons only when the state flips. Going from no match to a match calls
        // setActions once; further typing that leaves the state as it is does nothing, and
        // breaking the match takes the callback away again.
        if (shown && now != *matches) {
            *matches = now;
            shown->setActions(actionsFor(now));
        }
    });
    // Enter deletes only when the text matches.
    field->setOnSubmitted([route, expected](const QString& typed) {
        if (deleteConfirmationMatches(typed, expected))
            route.pop(true);
    });
    QvOverlayEntry* entry = presentQvDialog(context, dialog, true);
    if (!entry)
        co_return false;
    // The route has to know its overlay entry before it is awaited, since the buttons and Enter
    // act through the route alone.
    route.core()->attach(entry);
    field->focusEditor();
    const std::optional<bool> answer = co_await route;
    co_return answer.value_or(false);
}

namespace {

// A progress dialog in `context`'s window for as long as this lives.
class BusyWhile {
public:
    // Without a context no dialog is shown, but the model still exists, so the destructor needs no
    // special case.
    BusyWhile(QWidget* context, const QString& title, const QString& message)
        : model_(std::make_shared<ProgressDialogModel>(message))
    {
        if (context)
            showQvProgressDialog(context, model_, title);
    }
    // Closing in the destructor ends the progress dialog on every way out of the scope, exceptions
    // included.
    ~BusyWhile() { model_->close(); }
    // A copy would share the model, and the first of the two to be destroyed would close the
    // dialog too early.
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    std::shared_ptr<ProgressDialogModel> model_;
};

} // namespace

AccountActions::AccountActions(Services services) : services_(std::move(services)) {}

// Does nothing without a context or a toast service, so callers may pass a context that has become
// null. The kind is a QvToastKind passed as an int.
void AccountActions::toast(QWidget* context, const QString& message, int kind) const
{
    if (context && services_.toasts)
        services_.toasts->show(context, message, QvToastKind(kind));
}

// Logs only the prefix and the error's type name, not its message, and shows the user a generic
// text.
void AccountActions::failed(QWidget* context, const QString& logPrefix, std::exception_ptr error) const
{
    qCWarning(lcAccountUi).noquote() << logPrefix + errorTypeName(error);
    if (context)
        toast(context, VeradyneSyncLocalizations::ofOrEnglish(context)->genericError(), int(QvToastKind::error));
}

// Asks, closes the editor, then calls the port until it reports something other than unsent
// changes. For example, with 3 unsent changes the first signOut(false) comes back with unsent 3;
// "retry" calls signOut(false) again, while "discard" asks once more about losing the 3 and then
// calls signOut(true).
QCoro::Task<bool> AccountActions::signOut(QPointer<QWidget> context)
{
    if (!services_.account->currentSession() || !context)
        co_return false;
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(context);
    const auto app = AppLocalizations::of(context);
    QCoro::Task<bool> asking = showAccountConfirmDialog(context, sync->signOut(), app->signOutConfirmMessage(),
                                                        app->signOutConfirmTitle(), sync->staySignedIn());
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !context)
        co_return false;
    QCoro::Task<bool> closing = closeEditorFirst();
    const bool closed = co_await std::move(closing);
    if (!closed || !context)
        co_return false;
    // Turns true only after the second confirmation below, so a retry never drops unsent changes.
    bool discard = false;
    const std::shared_ptr<AccountSyncPort> port = services_.sync;
    for (;;) {
        std::optional<SignOutResult> result;
        std::exception_ptr failure;
        {
            // Busy from the moment the user confirmed: the engine may wait a few seconds for the
            // server before it answers.
            const BusyWhile busy(context, app->signOutHere(), sync->signingOut());
            try {
                QCoro::Task<SignOutResult> signingOut = port->signOut(discard);
                result = co_await std::move(signingOut);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // Tested before the result is read, because the result is empty after an exception. The
        // inner scope has ended by now, so the progress dialog is closed before a toast or another
        // question appears.
        if (failure) {
            failed(context, QStringLiteral("conta: falha ao sair: "), failure);
            co_return false;
        }
        if (!context)
            co_return false;
        if (result->status != SignOutStatus::unsentChanges)
            break;
        QCoro::Task<std::optional<UnsentChoice>> choosing = confirmSignOutWithUnsent(context, result->unsent);
        const std::optional<UnsentChoice> choice = co_await std::move(choosing);
        if (!choice || !context)
            co_return false;
        if (*choice == UnsentChoice::retry)
            continue;
        QCoro::Task<bool> losing = showAccountConfirmDialog(context, sync->signOutAndLose(),
                                                            sync->loseChangesMessage(result->unsent),
                                                            sync->loseChangesTitle(), sync->goBack());
        const bool lose = co_await std::move(losing);
        if (!lose || !context)
            co_return false;
        discard = true;
    }
    toast(context, app->signedOutToast(), int(QvToastKind::success));
    co_return true;
}

// True when the caller may go on: there is no guard, or the user agreed and any editor still open
// has been closed. False means the user wants to keep editing, and the caller must stop.
QCoro::Task<bool> AccountActions::closeEditorFirst()
{
    const std::shared_ptr<UnsavedEditGuard> guard = services_.editGuard;
    if (!guard)
        co_return true;
    QCoro::Task<bool> confirming = guard->confirmNoPendingEdits();
    const bool goOn = co_await std::move(confirming);
    if (!goOn)
        co_return false;
    if (guard->hasEditor()) {
        QCoro::Task<> closing = guard->closeEditor();
        co_await std::move(closing);
    }
    co_return true;
}

// Does nothing without a session. A failure is only logged; it neither reaches the caller nor
// shows a toast.
QCoro::Task<> AccountActions::syncNow()
{
    if (!services_.account->currentSession())
        co_return;
    const std::shared_ptr<AccountSyncPort> port = services_.sync;
    try {
        QCoro::Task<> syncing = port->requestSync();
        co_await std::move(syncing);
    } catch (...) {
        qCWarning(lcAccountUi).noquote() << QStringLiteral("conta: falha ao sincronizar agora: ")
                + errorTypeName(std::current_exception());
    }
}

// The answer is ignored, as the dialog only informs.
QCoro::Task<> AccountActions::showInfo(QPointer<QWidget> context)
{
    if (!context)
        co_return;
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(context);
    const auto app = AppLocalizations::of(context);
    QvRoute<bool> route;
    QvDialogParams params;
    params.title = sync->updateApp();
    params.message = app->updateRequiredMessage();
    params.actions = {{QuorvelLocalizations::ofOrEnglish(context)->ok(), route.popWith(true), QvButtonKind::primary, true}};
    QCoro::Task<std::optional<bool>> showing = showQvDialog(context.data(), route, std::move(params));
    co_await std::move(showing);
}

// True when no switch is pending or the pending one was accepted. Exceptions from the port pass to
// the caller here, unlike in the other actions.
QCoro::Task<bool> AccountActions::resolvePendingSwitch(QPointer<QWidget> context)
{
    const std::shared_ptr<AccountSyncPort> port = services_.sync;
    QCoro::Task<std::optional<PendingAccountSwitch>> reading = port->readPendingSwitch();
    const std::optional<PendingAccountSwitch> pending = co_await std::move(reading);
    if (!pending)
        co_return true;
    if (!context)
        co_return false;
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(context);
    QCoro::Task<bool> asking = showAccountConfirmDialog(context, sync->continueAndLose(),
                                                        sync->otherAccountDataMessage(pending->unsent),
                                                        sync->otherAccountDataTitle(), sync->otherAccountCancel());
    const bool confirmed = co_await std::move(asking);
    if (!confirmed) {
        // The refusal is carried out even if the window has closed meanwhile; only the toast
        // depends on the context.
        QCoro::Task<> dropping = port->dropPendingSwitch();
        co_await std::move(dropping);
        if (context)
            toast(context, sync->signInUndone(), int(QvToastKind::info));
        co_return false;
    }
    if (!context)
        co_return false;
    QCoro::Task<bool> closing = closeEditorFirst();
    const bool closed = co_await std::move(closing);
    if (!closed)
        co_return false;
    // Comes last, after the consent to lose the other account's unsent changes and after the
    // editor is closed. No context is needed any more, since nothing further is shown.
    QCoro::Task<> accepting = port->acceptAccountSwitch();
    co_await std::move(accepting);
    co_return true;
}

// The device is taken by value, so its id and name stay available across the awaits.
QCoro::Task<bool> AccountActions::revokeDevice(QPointer<QWidget> context, AccountDevice device)
{
    if (!context)
        co_return false;
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(context);
    const auto app = AppLocalizations::of(context);
    QCoro::Task<bool> asking =
        showAccountConfirmDialog(context, sync->signOutDeviceConfirm(), sync->signOutDeviceMessage(),
                                 sync->signOutDeviceTitle(device.name), sync->signOutDeviceCancel());
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !context)
        co_return false;
    const std::shared_ptr<AccountService> account = services_.account;
    try {
        QCoro::Task<> revoking = account->revokeDevice(device.id);
        co_await std::move(revoking);
    } catch (...) {
        failed(context, QStringLiteral("conta: falha ao sair de outro aparelho: "), std::current_exception());
        co_return false;
    }
    toast(context, app->deviceSignedOut(device.name), int(QvToastKind::success));
    co_return true;
}

QCoro::Task<bool> AccountActions::deleteAccount(QPointer<QWidget> context)
{
    const auto& session = services_.account->currentSession();
    if (!session || !context)
        co_return false;
    // Copied before the first await, so the value sent for deletion belongs to the same user the
    // dialog asked about, even if the session changes meanwhile.
    const AccountUser user = session->user;
    QCoro::Task<bool> asking = showDeleteAccountDialog(context, deleteConfirmationExpected(user));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !context)
        co_return false;
    const std::shared_ptr<AccountSyncPort> port = services_.sync;
    try {
        // The dialog checks the typed text against deleteConfirmationExpected, whereas the port
        // receives deleteConfirmationValue of the same user. The returned string is not used.
        QCoro::Task<QString> deleting = port->deleteAccount(deleteConfirmationValue(user));
        co_await std::move(deleting);
    } catch (...) {
        failed(context, QStringLiteral("conta: falha ao excluir a conta: "), std::current_exception());
        co_return false;
    }
    // Tested here although toast does so too, because the text is looked up through the context
    // before toast is entered.
    if (context)
        toast(context, VeradyneSyncLocalizations::ofOrEnglish(context)->accountDeleted(), int(QvToastKind::success));
    co_return true;
}

} // namespace orvanta
