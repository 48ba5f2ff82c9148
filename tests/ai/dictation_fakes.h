#pragma once
// A scripted recorder and transcriber for dictation runs: each step may be held until the test
// releases it, and the recorder writes a real file so tests can see when it goes.
#include "ai/dictation/dictation_session.h"
#include "ai/dictation/transcriber.h"
#include "ai/dictation_recorder.h"
#include "tests/support/isolated_environment.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <stdexcept>

namespace orvanta::testing {

// Holds a step until released.
class StepGate : public QObject {
    Q_OBJECT
public:
    bool held = false;
    bool waiting = false;
    QCoro::Task<> pass()
    {
        // An open gate completes without suspending, so steps that are not held run straight
        // through.
        if (!held)
            co_return;
        waiting = true;
        // The flag is read only on entry: once here, clearing held by hand frees nothing, and only
        // the signal does.
        co_await qCoro(this, &StepGate::released);
        waiting = false;
    }
    void release()
    {
        // Cleared before the signal, so a step that comes back to the gate because of it passes.
        // With nobody waiting, release() merely opens the gate.
        held = false;
        emit released();
    }
signals:
    void released();
};

// Writes through a pointer into the recorder, which therefore has to outlive the subscription.
struct ScriptedLevelSubscription final : RecorderLevelSubscription {
    bool* live;
    explicit ScriptedLevelSubscription(bool* l) : live(l) { *live = true; }
    ~ScriptedLevelSubscription() override { *live = false; }
};

class ScriptedDictationRecorder final : public DictationRecorder {
public:
    enum class StartOutcome { records, problem, otherError };
    enum class StopOutcome { givesFile, givesNone, fails };

    bool permitted = true;
    StartOutcome startOutcome = StartOutcome::records;
    DictationRecorderProblem startProblem = DictationRecorderProblem::noInputDevice;
    StopOutcome stopOutcome = StopOutcome::givesFile;
    StepGate startGate;
    StepGate stopGate;
    QString file = testHome() + QStringLiteral("/stt_1.m4a");

    int starts = 0, stops = 0, deletes = 0, disposals = 0;
    bool levelsLive = false;
    std::function<void(double)> onLevel;
    std::chrono::milliseconds levelInterval{0};

    QCoro::Task<bool> hasPermission() override { co_return permitted; }
    QCoro::Task<RecorderCheck> check() override { co_return RecorderCheck{}; }
    QCoro::Task<> start() override
    {
        ++starts;
        co_await startGate.pass();
        // Read after the gate, so a test may still change the outcome while the start is held.
        if (startOutcome == StartOutcome::problem)
            throw DictationStartException(startProblem);
        if (startOutcome == StartOutcome::otherError)
            throw std::runtime_error("device busy");
        QFile recording(file);
        recording.open(QIODevice::WriteOnly);
        recording.write("audio");
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++stops;
        co_await stopGate.pass();
        if (stopOutcome == StopOutcome::fails)
            throw std::runtime_error("recorder gone");
        // Here the recorder removes its own file, while a failing stop leaves it for the caller to
        // delete.
        if (stopOutcome == StopOutcome::givesNone) {
            QFile::remove(file);
            co_return std::nullopt;
        }
        co_return QString(file);
    }
    void deleteRecording() override
    {
        ++deletes;
        QFile::remove(file);
    }
    QCoro::Task<> dispose() override
    {
        ++disposals;
        QFile::remove(file);
        co_return;
    }
    std::unique_ptr<RecorderLevelSubscription> subscribeLevels(std::chrono::milliseconds interval,
                                                               std::function<void(double)> callback) override
    {
        levelInterval = interval;
        // Stays set after the subscription ends; levelsLive tells whether one is still held.
        onLevel = std::move(callback);
        return std::make_unique<ScriptedLevelSubscription>(&levelsLive);
    }
    bool fileExists() const { return QFileInfo::exists(file); }
};

class ScriptedTranscriber final : public Transcriber {
public:
    enum class Outcome { text, clientError, otherError };
    Outcome outcome = Outcome::text;
    // The blanks at both ends let a test see that the text is trimmed on its way to the result.
    QString text = QStringLiteral("  dentist on Friday  ");
    AiClientErrorKind kind = AiClientErrorKind::requestFailed;
    StepGate gate;
    QStringList paths;
    bool fileExistedWhenCalled = false;
    std::shared_ptr<AiCancellation> lastCancellation;

    ScriptedTranscriber() : Transcriber(nullptr, nullptr) {}
    QCoro::Task<QString> transcribe(QString path, std::shared_ptr<AiCancellation> cancellation) override
    {
        paths << path;
        // Looked up before the gate, so it shows the file as it was at the call, whatever happens
        // to it during the wait.
        fileExistedWhenCalled = QFileInfo::exists(path);
        lastCancellation = cancellation;
        co_await gate.pass();
        // Comes before the scripted outcome: a call cancelled while held throws cancelled even if
        // it was to return text. The cancellation must not be null.
        if (cancellation->isCancelled())
            throw AiClientException(AiClientErrorKind::cancelled);
        if (outcome == Outcome::clientError)
            throw AiClientException(kind);
        if (outcome == Outcome::otherError)
            throw std::runtime_error("bad reply");
        co_return QString(text);
    }
};

} // namespace orvanta::testing
