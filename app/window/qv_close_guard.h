#pragma once
// Decides whether the main window may close and whether the application may quit: confirmers
// may veto, save handlers write what must not be lost. Closing the window only hides it (or,
// without a tray to bring it back from, minimises it).
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace orvanta {

class QvWindow;

enum class QvCloseAnswer { proceed, cancel };
enum class QvCloseAction { hide, quit };
enum class AppExitAnswer { exit, cancel };

class QvCloseGuard {
public:
    using Confirmer = std::function<QCoro::Task<QvCloseAnswer>()>;
    using SaveHandler = std::function<QCoro::Task<bool>()>;
    using Reporter = std::function<void(std::exception_ptr)>;
    // Returned by the add operations; the caller removes its callback with it when it goes away.
    using Registration = int;

    // Without a reporter, failures are logged "janela: falha ao gravar antes de fechar: <type>".
    QvCloseGuard(std::shared_ptr<QvWindow> window, QvCloseAction closeAction = QvCloseAction::hide,
                 Reporter reporter = {});
    ~QvCloseGuard();
    QvCloseGuard(const QvCloseGuard&) = delete;
    QvCloseGuard& operator=(const QvCloseGuard&) = delete;

    // Wires the guard to the window's close and exit hooks and to its reopen requests (once).
    void attach();
    bool attached() const { return attached_; }

    // `unattended` answers instead of `confirmer` when nobody is there to ask (a quit signal or
    // the end of the session): it must decide without a question. Without one, `confirmer` answers.
    Registration addConfirmer(Confirmer confirmer, Confirmer unattended = {});
    void removeConfirmer(Registration registration);
    Registration addSaveHandler(SaveHandler handler);
    void removeSaveHandler(Registration registration);

    // The native close request: true lets the window close.
    QCoro::Task<bool> requestClose();
    // A quit request: true lets the application end. Requests made while one decision runs share it.
    QCoro::Task<bool> requestExit();
    // A quit request nobody can answer questions for (a quit signal, the session ending): a run
    // of its own with each confirmer's unattended answer, so it never waits on a question that
    // another request has on screen.
    QCoro::Task<bool> requestUnattendedExit();
    // The toolkit's own exit request, answered from requestExit.
    QCoro::Task<AppExitAnswer> exitListener();
    // The application menu's Quit.
    QCoro::Task<> quit();
    // Shows and focuses the main window (reopen requests, and parts that must bring it forward).
    void showWindow();

    QCoro::Task<bool> confirmAndSave();
    QCoro::Task<bool> runConfirmers();
    QCoro::Task<bool> runSaveHandlers();

    bool confirmed() const { return confirmed_; }
    bool exitPending() const { return bool(pendingExit_); }

private:
    struct Decision;
    QCoro::Task<> decideExit(std::shared_ptr<Decision> decision);
    QCoro::Task<bool> runConfirmersFor(bool unattended);
    struct ConfirmerEntry {
        Confirmer attended;
        Confirmer unattended;
    };

    std::shared_ptr<QvWindow> window_;
    QvCloseAction closeAction_;
    Reporter reporter_;
    std::shared_ptr<Decision> pendingExit_;
    std::vector<std::pair<Registration, SaveHandler>> saveHandlers_;
    std::vector<std::pair<Registration, ConfirmerEntry>> confirmers_;
    bool confirmed_ = false;
    bool attached_ = false;
    QMetaObject::Connection reopenSubscription_;
    Registration nextRegistration_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
