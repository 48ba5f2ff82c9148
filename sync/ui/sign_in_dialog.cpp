/*
 * Runs the sign-in dialog, from opening to the yes or no its caller awaits. showSignInDialog
 * builds the state widget, puts it in a dialog, links the two with attach and then waits on a
 * route that the close function answers. Inside, signIn is a coroutine that sets m_busy and
 * m_message, and render draws the whole face from these. The coroutine can outlive the widget, so
 * after each await it checks a shared alive flag before touching members. Closing with true means
 * that the account is signed in and a pending account switch, if one was checked, left it usable.
 */
#include "sync/ui/sign_in_dialog.h"

#include "design/controls/ov_progress_bar.h"
#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_dialog.h"
#include "engine/type_names.h"
#include "l10n/app_localizations.h"
#include "l10n/quorvel_localizations.h"
#include "l10n/veradyne_sync_localizations.h"
#include "settings/keychain_backend.h"
#include "sync/account/sign_in_provider.h"
#include "sync/signin/google_loopback_sign_in.h"
#include "sync/ui/account_ui_log.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Counts the living state widgets, raised in the constructor and lowered in the destructor;
// showSignInDialog refuses to open while it is above zero.
int g_openCount = 0;

// The keyring's error code when the failure is the keyring refusing; none otherwise.
std::optional<QString> keychainErrorCode(std::exception_ptr failure)
{
    if (!failure)
        return std::nullopt;
    try {
        // Rethrowing is the way to reach the type behind an exception_ptr; the code is returned by
        // value, so it outlives the exception.
        std::rethrow_exception(failure);
    } catch (const KeychainError& error) {
        return error.code();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

int SignInDialogState::openCount()
{
    return g_openCount;
}

SignInDialogState::SignInDialogState(SignInDialogServices services, QWidget* context)
    : QWidget(nullptr), m_services(std::move(services)), m_context(context), m_alive(std::make_shared<bool>(true))
{
    ++g_openCount;
    setObjectName(QStringLiteral("sign-in-dialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The texts start empty here and get their words from render, so that a language change can
    // rewrite them.
    m_pitch = new OvText({}, textStyle14, OvTextOverflow::wrap, this);
    column->addWidget(m_pitch);

    m_waiting = new QWidget(this);
    m_waiting->setObjectName(QStringLiteral("sign-in-waiting"));
    auto* waitingColumn = new QVBoxLayout(m_waiting);
    waitingColumn->setContentsMargins(0, 0, 0, 0);
    waitingColumn->setSpacing(8);
    waitingColumn->addWidget(new OvProgressBar({}, {}, m_waiting));
    m_waitingText = new OvText({}, textStyle14, OvTextOverflow::wrap, m_waiting);
    waitingColumn->addWidget(m_waitingText);
    column->addWidget(m_waiting);

    // Nobody awaits the task started by the click; the coroutine reports through m_message, render
    // and m_close.
    m_google = new QvButton({}, [this] { signIn(); }, QvButtonKind::secondary, this);
    m_google->setObjectName(QStringLiteral("sign-in-google"));
    m_google->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_google);
    m_note = new OvText({}, textStyle12Muted, OvTextOverflow::wrap, this);
    m_note->setObjectName(QStringLiteral("sign-in-apple-note"));
    column->addWidget(m_note);
    m_unavailable = new OvText({}, textStyle12Muted, OvTextOverflow::wrap, this);
    m_unavailable->setObjectName(QStringLiteral("sign-in-unavailable"));
    column->addWidget(m_unavailable);
    m_messageText = new OvText({}, textStyle14, OvTextOverflow::wrap, this);
    m_messageText->setObjectName(QStringLiteral("sign-in-message"));
    m_messageText->setAccessibleRole(QAccessible::StaticText);
    column->addWidget(m_messageText);
    render();
}

// The flag is cleared first, before the cancel below can resume the waiting coroutine. signIn
// holds its own reference to the flag, so reading it stays valid after this object is gone.
SignInDialogState::~SignInDialogState()
{
    *m_alive = false;
    --g_openCount;
    // A browser wait still running ends as cancelled.
    if (m_busy)
        if (auto* loopback = dynamic_cast<GoogleLoopbackSignIn*>(m_services.provider.get()))
            loopback->cancel();
}

const QWidget* SignInDialogState::textScope() const
{
    // Until the dialog is shown in the window that asked for it, that window's language holds
    // (the dialog is built, and first written, before it joins the window).
    return !m_context || window() == m_context->window() ? static_cast<const QWidget*>(this) : m_context.data();
}

// The provider pointer is tested before it is called, because the registry may have had none to
// give.
bool SignInDialogState::providerConfigured() const
{
    return m_services.cloudConfigured && m_services.provider && m_services.provider->isConfigured();
}

// Only the loopback provider has a browser wait. With another provider, or none, the cast gives
// null and the waiting face stays hidden even while busy.
bool SignInDialogState::waitingForBrowser() const
{
    return m_busy && dynamic_cast<GoogleLoopbackSignIn*>(m_services.provider.get()) != nullptr;
}

// Call this once the dialog exists and before it is shown. The render in the constructor had no
// dialog to work on, so the Cancel button is created by the one here.
void SignInDialogState::attach(QvDialog* dialog, std::function<void(bool)> close)
{
    m_dialog = dialog;
    m_close = std::move(close);
    // Escape while busy cancels instead of closing.
    dialog->setOnDismiss([this] { cancel(); });
    render();
}

void SignInDialogState::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        render();
}

// Call this after each change of m_busy or m_message. It sets every part anew, so no caller has to
// know which face was showing before.
void SignInDialogState::render()
{
    const auto app = AppLocalizations::of(textScope());
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(textScope());
    m_pitch->setText(app->accountPitch());
    const bool waiting = waitingForBrowser();
    // The focus is read before any visibility changes, because hiding the focused button makes Qt
    // move the focus elsewhere and the answer would be lost.
    const QWidget* focus = QApplication::focusWidget();
    const bool focusInside = focus && m_dialog && (focus == m_dialog || m_dialog->isAncestorOf(focus));
    const bool googleHadFocus = m_google->hasFocus();
    m_waiting->setVisible(waiting);
    m_waitingText->setText(app->signInBrowserOpened());
    m_google->setVisible(!waiting);
    m_google->setLabel(m_busy ? sync->signingIn() : sync->signInWithGoogle());
    // An empty function stands for no action while busy or without a configured provider. The
    // focus steps here and in showSignInDialog ask for it through hasOnPressed.
    m_google->setOnPressed(!m_busy && providerConfigured() ? std::function<void()>([this] { signIn(); })
                                                           : std::function<void()>());
    m_note->setVisible(!waiting);
    // Two lines: the second begins on a line of its own (also where sentences take no space between).
    m_note->setText(app->signInComputerGoogleOnly() + u'\n' + app->signInAppleSameEmail());
    m_unavailable->setVisible(!waiting && !providerConfigured());
    m_unavailable->setText(sync->signInProviderUnavailable(sync->providerGoogle()));
    m_messageText->setVisible(m_message.has_value());
    m_messageText->setText(m_message.value_or(QString()));
    if (m_dialog) {
        const auto desktop = QuorvelLocalizations::ofOrEnglish(textScope());
        // Cancel works when idle, where it closes, and during a browser wait, where it ends the
        // wait. A busy run with another provider offers nothing to cancel, so the button gets no
        // action.
        const bool cancelEnabled = !m_busy || waiting;
        std::function<void()> onCancel = cancelEnabled ? std::function<void()>([this] { cancel(); })
                                                       : std::function<void()>();
        // The one button is updated in place, so that it keeps the focus across the faces.
        const QList<QvButton*> buttons = m_dialog->actionButtons();
        // The first call with a dialog normally finds no button and takes the other branch; later
        // calls only change the label and action.
        if (buttons.size() == 1) {
            buttons.first()->setLabel(desktop->cancel());
            buttons.first()->setOnPressed(std::move(onCancel));
        } else {
            m_dialog->setActions({{desktop->cancel(), std::move(onCancel), QvButtonKind::secondary}});
        }
        if (m_dialog->closeButton())
            m_dialog->closeButton()->setVisible(!m_busy);
        // The faces differ in height, so the layout is told to ask for the size again.
        m_dialog->updateGeometry();
        // The focus follows the faces: from the Google button to Cancel while the browser is
        // open, and back to the Google button when the attempt ends with a message.
        QvButton* cancelButton = m_dialog->actionButtons().value(0);
        // The focus moves only if it was on the Google button, so a user who has gone elsewhere is
        // left there.
        if (waiting && googleHadFocus && cancelButton)
            cancelButton->setFocus(Qt::OtherFocusReason);
        else if (!m_busy && m_wasBusy && focusInside && m_google->hasOnPressed())
            m_google->setFocus(Qt::OtherFocusReason);
    }
    // This must stay last: the comparison above needs the value of the previous drawing to notice
    // that an attempt has just ended.
    m_wasBusy = m_busy;
}

// Idle, this closes with false. Busy, it leaves the dialog open and only ends the browser wait;
// the suspended signIn then resumes and writes the outcome.
void SignInDialogState::cancel()
{
    if (!m_busy) {
        if (m_close)
            m_close(false);
        return;
    }
    if (auto* loopback = dynamic_cast<GoogleLoopbackSignIn*>(m_services.provider.get()))
        loopback->cancel();
}

QCoro::Task<> SignInDialogState::signIn()
{
    // A second press during an attempt ends here, so one dialog never runs two sign-ins at once.
    if (m_busy || !providerConfigured())
        co_return;
    m_busy = true;
    m_message.reset();
    render();
    // These copies live in the coroutine's frame, so the flag, the service and the provider remain
    // valid if the dialog is destroyed during the await.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AccountService> account = m_services.account;
    const std::shared_ptr<SignInProvider> provider = m_services.provider;
    SignInResult result;
    std::exception_ptr failure;
    try {
        QCoro::Task<SignInResult> signingIn = account->signIn(*provider);
        result = co_await std::move(signingIn);
    } catch (...) {
        // The exception is kept and not passed on, because the button that started the coroutine
        // would not see it.
        failure = std::current_exception();
    }
    // Sorted out of the coroutine's handler: only the keyring's refusal is told apart.
    const std::optional<QString> refusedBy = keychainErrorCode(failure);
    // Any failure but the keyring's becomes a plain failed result and takes the same path as one
    // the service returned. The log gets the type of the error, not its text.
    if (failure && !refusedBy) {
        qCWarning(lcAccountUi).noquote() << QStringLiteral("conta: falha ao entrar: ") + errorTypeName(failure);
        result = SignInResult{SignInStatus::failed, std::nullopt, std::nullopt};
    }
    if (refusedBy) {
        qCWarning(lcAccountUi).noquote() << QStringLiteral("conta: o cofre da sessão recusou: ") + *refusedBy;
        // Up to this point only locals were used; the members below may be touched only while the
        // widget lives.
        if (!*alive)
            co_return;
        m_busy = false;
        // This build runs on Linux, where the session needs the desktop's keyring.
        m_message = AppLocalizations::of(textScope())->keyringRequired();
        render();
        co_return;
    }
    if (!*alive)
        co_return;
    if (result.status == SignInStatus::ok) {
        // Without a callback for pending switches, a successful sign-in counts as usable.
        bool usable = true;
        if (m_services.resolvePendingSwitch) {
            QCoro::Task<bool> resolving = m_services.resolvePendingSwitch(QPointer<QWidget>(this));
            // m_busy is still true during this await, so Cancel and Escape do not close the dialog
            // and no second sign-in can start while the switch is being settled.
            usable = co_await std::move(resolving);
        }
        // The flag is checked again because the widget may have gone during the second await.
        if (*alive && m_close)
            m_close(usable);
        co_return;
    }
    // What is left is an attempt that did not succeed: the dialog stays open with a message, and
    // the user can try again.
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(textScope());
    m_busy = false;
    switch (result.status) {
    case SignInStatus::canceled:
        m_message = sync->signInCanceled();
        break;
    case SignInStatus::notConfigured:
        m_message = sync->signInProviderUnavailable(sync->providerGoogle());
        break;
    case SignInStatus::offline:
        m_message = sync->signInOffline();
        break;
    case SignInStatus::failed:
    // Success has already returned above; the label is here so that the switch names the value.
    case SignInStatus::ok:
        m_message = sync->signInFailed();
        break;
    }
    render();
}

QCoro::Task<bool> showSignInDialog(QWidget* context, SignInDialogServices services)
{
    // Returns false at once when a dialog is open or there is no context, which the caller cannot
    // tell from a cancelled sign-in.
    if (SignInDialogState::openCount() > 0 || !context)
        co_return false;
    QvRoute<bool> route;
    auto* state = new SignInDialogState(std::move(services), context);
    QvDialogParams params;
    params.title = AppLocalizations::of(context)->signInToVeradyne();
    params.content = state;
    params.size = QvDialogSize::medium;
    params.showCloseButton = true;
    auto* dialog = new QvDialog(std::move(params));
    dialog->setObjectName(QStringLiteral("sign-in-dialog-frame"));
    // The close function answers the route, and that answer resumes the await at the end of this
    // function.
    state->attach(dialog, [route](bool answer) { route.pop(answer); });
    // A click beside the dialog does not close it.
    QvOverlayEntry* entry = presentQvDialog(context, dialog, false);
    if (!entry)
        co_return false;
    // The dialog opens on its one way in, so Enter or Space signs in at once.
    if (state->googleButton()->hasOnPressed())
        state->googleButton()->setFocus(Qt::PopupFocusReason);
    route.core()->attach(entry);
    const std::optional<bool> answer = co_await route;
    // A route that ends without an answer counts as not signed in.
    co_return answer.value_or(false);
}

} // namespace orvanta
