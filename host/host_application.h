#pragma once
// The host's application side: every quit, from the system or the user, becomes the window
// channel's exit request, and only the answer "cancel" keeps the process running; a reopen
// shows the hidden main window through the application library.
#include "host/host_lifecycle.h"

#include <QObject>
#include <functional>

class QSessionManager;

namespace orvanta {

class BinaryMessenger;
class HostWindow;
struct MethodResponse;

class HostApplication final : public QObject, public HostLifecycle {
    Q_OBJECT
public:
    using QuitNow = std::function<void()>;

    // `quitNow` ends the process (by default QCoreApplication::exit(0)).
    HostApplication(HostWindow& window, BinaryMessenger& messenger, QuitNow quitNow = {}, QObject* parent = nullptr);
    ~HostApplication() override;

    // Until the application library runs, a quit needs nobody's consent.
    void setAppStarted(bool started) { appStarted_ = started; }

    // Catches the toolkit's quit (QCoreApplication::quit and session logout) so it asks first.
    void installQuitInterception();

    void requestExit() override;
    // A quit signal or the end of the session: nobody is there to answer a question, so the
    // application decides without one. Sent even while an ordinary request is still waiting,
    // which may be waiting for the user.
    void requestUnattendedExit();
    void reopen() override;

    bool exitPending() const { return exitPending_; }

    // "cancel" (exactly) keeps the application running; every other answer quits.
    static bool keepsRunning(const MethodResponse& response);

signals:
    // A quit request was answered: true when the process is ending.
    void exitDecided(bool quitting);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onWindowClosed();
    void onCommitData(QSessionManager& manager);
    void requestExitOf(bool unattended);
    void onExitAnswer(const MethodResponse& response, bool unattended);

    HostWindow& window_;
    BinaryMessenger& messenger_;
    QuitNow quitNow_;
    bool appStarted_ = false;
    bool exitPending_ = false;
    bool unattendedPending_ = false;
    int requestsInFlight_ = 0;
    bool quitting_ = false;
};

} // namespace orvanta
