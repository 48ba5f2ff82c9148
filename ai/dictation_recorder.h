#pragma once
// The recorder a dictation records with, and what the AI gate asks of it: whether recording can
// work, checked without recording. A recorder serves one check or one dictation; a new one is made
// for each, and it is disposed of afterwards (which also deletes its recording).
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvanta {

enum class DictationRecorderProblem { permissionDenied, noInputDevice, missingTools, unsupported };
QString enumName(DictationRecorderProblem problem);

struct RecorderCheck {
    // none: recording can work.
    std::optional<DictationRecorderProblem> problem;
    // The recording tools not found; empty unless the problem is missingTools.
    QStringList missingTools;

    bool isReady() const { return !problem.has_value(); }
    bool operator==(const RecorderCheck&) const = default;
};

// Why a recording could not start, in the terms the dictation shows to the user.
class DictationStartException : public std::exception {
public:
    explicit DictationStartException(DictationRecorderProblem problem);
    DictationRecorderProblem problem() const { return problem_; }
    // "DictationStartException(<problem>)"
    const char* what() const noexcept override { return text_.c_str(); }

private:
    DictationRecorderProblem problem_;
    std::string text_;
};

// A running subscription to a recorder's input levels; destroying it ends it.
class RecorderLevelSubscription {
public:
    virtual ~RecorderLevelSubscription() = default;
};

class DictationRecorder {
public:
    virtual ~DictationRecorder() = default;
    // Whether recording is permitted (may ask the user).
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Whether recording can work, without recording.
    virtual QCoro::Task<RecorderCheck> check() = 0;
    // Starts recording into a new file; fails with DictationStartException or another error.
    virtual QCoro::Task<> start() = 0;
    // Stops recording; the file when it holds audio, else none (and the file is gone).
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // Deletes the current recording file, if any.
    virtual void deleteRecording() = 0;
    // Releases what the recorder holds and deletes its recording; called after every check and
    // every dictation, also a failed one.
    virtual QCoro::Task<> dispose() = 0;
    // The current input level in dBFS every `interval` while recording, or none for a recorder
    // that has no level stream.
    virtual std::unique_ptr<RecorderLevelSubscription> subscribeLevels(std::chrono::milliseconds interval,
                                                                       std::function<void(double)> onLevel)
    {
        return nullptr;
    }
};

} // namespace orvanta
