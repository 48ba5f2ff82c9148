#pragma once
// The platform's audio recorder as the dictation recorder uses it, and the wrapper that creates it
// only at its first use (a recorder that only runs a check that needs no recorder never makes one).
#include "ai/dictation_recorder.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvanta {

// A failure of the platform recorder, with its code ("toolsMissing", "noInputDevice",
// "recorderFailed", "encoderFailed", ...).
class AudioRecorderError : public std::runtime_error {
public:
    explicit AudioRecorderError(QString code);
    const QString& code() const { return code_; }

private:
    QString code_;
};

// Records AAC-LC in an MPEG-4 audio file, 128000 bit/s, 44100 Hz, 2 channels, from the system's
// default input, without gain control, echo cancellation or noise suppression.
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;
    // Whether recording is permitted, asking the user when it is not decided yet.
    virtual QCoro::Task<bool> hasPermission() = 0;
    virtual QCoro::Task<> start(QString path) = 0;
    // The path recorded to, or none.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    virtual std::unique_ptr<RecorderLevelSubscription> levels(std::chrono::milliseconds interval,
                                                              std::function<void(double)> onLevel) = 0;
    virtual QCoro::Task<int> inputDeviceCount() = 0;
    virtual void dispose() = 0;
};

// How many platform recorders this process has created.
int audioRecordersCreated();

class LazyAudioRecorder {
public:
    using Maker = std::function<std::unique_ptr<AudioRecorder>()>;
    explicit LazyAudioRecorder(Maker maker);
    ~LazyAudioRecorder();

    bool isCreated() const { return recorder_ != nullptr; }
    // The platform recorder, created (and counted) at the first call. Callers hold it while they
    // wait on it, so a dispose meanwhile never pulls it from under them.
    std::shared_ptr<AudioRecorder> get();
    // Disposes of the platform recorder when one was created, and forgets it.
    void dispose();

private:
    Maker maker_;
    std::shared_ptr<AudioRecorder> recorder_;
};

} // namespace orvanta
