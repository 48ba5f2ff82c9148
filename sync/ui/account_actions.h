#pragma once
// The account actions that need the user's consent, each with its questions, its toasts and its
// log line: sign out on this computer (with the unsent-changes loop), settle a pending account
// switch, sign another device out, delete the account, a sync on request and the needs-update
// information. Each answers true when the action was done; a step whose asking window has gone
// ends it with false (work already started is not undone).
#include "sync/account/account_api.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace orvanta {

class AccountService;
class AccountSyncPort;
class QvDialog;
class ToastCenter;
class UnsavedEditGuard;

enum class UnsentChoice { retry, discard };

// A modal confirmation over the dimmed window; true only when confirmed (a barrier click, Escape
// and the close button answer false).
QCoro::Task<bool> showAccountConfirmDialog(QWidget* context, QString confirmLabel, QString message, QString title,
                                           std::optional<QString> cancelLabel = std::nullopt);
// The unsent-changes dialog; none when it was dismissed or cancelled.
QCoro::Task<std::optional<UnsentChoice>> confirmSignOutWithUnsent(QWidget* context, int unsent);
// The deletion dialog: true only when the typed text matched `expected` and the user deleted.
QCoro::Task<bool> showDeleteAccountDialog(QWidget* context, QString expected);

class AccountActions {
public:
    struct Services {
        std::shared_ptr<AccountService> account;
        std::shared_ptr<AccountSyncPort> sync;
        std::shared_ptr<ToastCenter> toasts;          // none: no toasts
        std::shared_ptr<UnsavedEditGuard> editGuard; // none: nothing to ask
    };

    explicit AccountActions(Services services);

    QCoro::Task<bool> signOut(QPointer<QWidget> context);
    QCoro::Task<bool> closeEditorFirst();
    QCoro::Task<> syncNow();
    QCoro::Task<> showInfo(QPointer<QWidget> context);
    QCoro::Task<bool> resolvePendingSwitch(QPointer<QWidget> context);
    QCoro::Task<bool> revokeDevice(QPointer<QWidget> context, AccountDevice device);
    QCoro::Task<bool> deleteAccount(QPointer<QWidget> context);

    AccountService& account() const { return *services_.account; }
    const std::shared_ptr<AccountService>& accountService() const { return services_.account; }
    const std::shared_ptr<AccountSyncPort>& sync() const { return services_.sync; }

private:
    void toast(QWidget* context, const QString& message, int kind) const;
    void failed(QWidget* context, const QString& logPrefix, std::exception_ptr error) const;

    Services services_;
};

} // namespace orvanta
