#pragma once
// The sign-in dialog: why to have an account, the Google button (or, while the browser sign-in
// waits, a note to come back after it), the outcome of the last attempt, and Cancel, which also
// ends a waiting browser sign-in. One such dialog at a time in the application.
#include "sync/account/account_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class OvText;
class QvButton;
class QvDialog;
class SignInProvider;

struct SignInDialogServices {
    std::shared_ptr<AccountService> account;
    std::shared_ptr<SignInProvider> provider; // the "google" provider; none: not configured
    // Whether the build has a cloud service to sign in to.
    bool cloudConfigured = true;
    // Settles a pending account switch after a sign-in (true: signed in and usable).
    std::function<QCoro::Task<bool>(QPointer<QWidget> context)> resolvePendingSwitch;
};

// The dialog's content and its state; the dialog frame around it is the kit's.
class SignInDialogState : public QWidget {
    Q_OBJECT
public:
    SignInDialogState(SignInDialogServices services, QWidget* context);
    ~SignInDialogState() override;

    // Sign-in dialogs whose state exists now.
    static int openCount();

    bool busy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    bool providerConfigured() const;
    bool waitingForBrowser() const;
    QvButton* googleButton() const { return m_google; }
    QWidget* waitingRow() const { return m_waiting; }
    OvText* messageText() const { return m_messageText; }

    // Set by showSignInDialog: the frame and how it closes with an answer.
    void attach(QvDialog* dialog, std::function<void(bool)> close);
    QCoro::Task<> signIn();
    void cancel();

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    // Where the texts come from before the dialog is placed in the window.
    const QWidget* textScope() const;

    SignInDialogServices m_services;
    QPointer<QWidget> m_context;
    QPointer<QvDialog> m_dialog;
    std::function<void(bool)> m_close;
    bool m_busy = false;
    bool m_wasBusy = false; // at the last render
    std::optional<QString> m_message;
    OvText* m_pitch;
    QWidget* m_waiting;
    OvText* m_waitingText;
    QvButton* m_google;
    OvText* m_note;
    OvText* m_unavailable;
    OvText* m_messageText;
    std::shared_ptr<bool> m_alive;
};

// Opens the sign-in dialog over `context`'s window unless one is open (false at once then);
// the dialog's answer, false without one.
QCoro::Task<bool> showSignInDialog(QWidget* context, SignInDialogServices services);

} // namespace orvanta
