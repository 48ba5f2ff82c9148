#pragma once
// The one place that tells the editor whether interpretation and dictation can be offered right
// now. A read asks the availability of both features and, when dictation is available, checks a
// new recorder. Reads never overlap: a refresh during a read asks for exactly one more read after
// it, however many such refreshes come. One gate lives for the process.
#include "ai/dictation_recorder.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AiFeatureAvailability;

struct AiGateState {
    bool parseEvent = false;
    bool dictation = false;
    // Present only when dictation is true.
    std::optional<RecorderCheck> recorderCheck;

    bool dictationReady() const { return dictation && recorderCheck && recorderCheck->isReady(); }
    bool operator==(const AiGateState&) const = default;
};

class AiGate : public QObject, public std::enable_shared_from_this<AiGate> {
    Q_OBJECT
public:
    // A new recorder for every check; none when this build has no recorder (then dictation is
    // reported as unsupported).
    using RecorderMaker = std::function<std::shared_ptr<DictationRecorder>()>;

    AiGate(std::shared_ptr<AiFeatureAvailability> availability, RecorderMaker recorderMaker);
    ~AiGate() override;

    // The published state; starts as (false, false, none).
    const AiGateState& state() const { return state_; }
    bool isReading() const { return pending_ != nullptr; }

    // The result of the read in progress, or of a new read when none runs. Must be called on a
    // gate owned by a shared_ptr.
    QCoro::Task<AiGateState> refresh();
    // One read: publishes and returns the state; a failure is logged and publishes
    // (false, false, none).
    QCoro::Task<AiGateState> read();

signals:
    void stateChanged();

private:
    struct PendingRead;
    std::shared_ptr<PendingRead> startRead();
    void publish(const AiGateState& state);

    std::shared_ptr<AiFeatureAvailability> availability_;
    RecorderMaker recorderMaker_;
    AiGateState state_;
    std::shared_ptr<PendingRead> pending_;
    bool oneMoreRead_ = false;
};

} // namespace orvanta
