#pragma once
// The one place the main window's dictation and interpretation commands and the editor's
// microphone button go through: it holds the running dictation and the two starters of the open
// editor. One controller lives for the process.
#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>

namespace orvanta {

class DictationSession;

class DictationController : public QObject {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    DictationController();
    ~DictationController() override;

    // The running dictation, or none.
    const std::shared_ptr<DictationSession>& active() const { return active_; }
    void setActive(std::shared_ptr<DictationSession> session);

    // The open editor's starters; `owner` says whose they are, so that an editor going away
    // clears only its own (a newer editor's stay).
    void setDictateAction(const void* owner, Action action);
    void setInterpretAction(const void* owner, Action action);
    void clearDictateAction(const void* owner);
    void clearInterpretAction(const void* owner);
    bool hasDictateAction() const { return static_cast<bool>(dictate_.action); }
    bool hasInterpretAction() const { return static_cast<bool>(interpret_.action); }

    // Stops the running dictation (which acts only while it records), else starts one through
    // the open editor.
    QCoro::Task<> toggle();
    // Runs the open editor's interpretation, if any.
    QCoro::Task<> interpret();

signals:
    void activeChanged();

private:
    struct Registered {
        const void* owner = nullptr;
        Action action;
    };
    std::shared_ptr<DictationSession> active_;
    Registered dictate_;
    Registered interpret_;
};

} // namespace orvanta
