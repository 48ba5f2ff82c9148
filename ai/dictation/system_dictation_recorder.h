#pragma once
// The dictation recorder of the app: records through the platform recorder into the dictation
// folder, runs the platform's check, and keeps at most one recording file, which it deletes when
// asked, on the next start and when disposed.
#include "ai/dictation/audio_recorder.h"
#include "ai/dictation/recorder_tools.h"
#include "ai/dictation_recorder.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppFolders;

// Which platform check the recorder runs; this build runs linux.
enum class DictationSystem { macos, windows, linux };

enum class MicrophoneStatus { authorized, notDetermined, denied, restricted, unknown };

class SystemDictationRecorder final : public DictationRecorder {
public:
    struct Options {
        DictationSystem system = DictationSystem::linux;
        // The environment whose PATH the tools are looked up on and run with.
        ProcessEnvironment environment = currentProcessEnvironment();
        // The platform recorder; the Linux recorder with `environment` when not given.
        LazyAudioRecorder::Maker makeRecorder;
        // The macOS microphone status; unknown when not given.
        std::function<QCoro::Task<MicrophoneStatus>()> microphoneStatus;
        // Milliseconds since 1970 for the file name.
        std::function<qint64()> now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    };

    explicit SystemDictationRecorder(std::shared_ptr<AppFolders> folders);
    SystemDictationRecorder(std::shared_ptr<AppFolders> folders, Options options);
    ~SystemDictationRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<RecorderCheck> check() override;
    QCoro::Task<> start() override;
    QCoro::Task<std::optional<QString>> stop() override;
    void deleteRecording() override;
    QCoro::Task<> dispose() override;
    std::unique_ptr<RecorderLevelSubscription> subscribeLevels(std::chrono::milliseconds interval,
                                                               std::function<void(double)> onLevel) override;

    const std::optional<QString>& currentRecording() const { return current_; }
    bool hasPlatformRecorder() const { return platform_.isCreated(); }

private:
    QCoro::Task<RecorderCheck> runCheck();

    std::shared_ptr<AppFolders> folders_;
    Options options_;
    LazyAudioRecorder platform_;
    std::optional<QString> current_;
};

// The test build's recorder: never permitted, never records.
class NullDictationRecorder final : public DictationRecorder {
public:
    // What every null recorder of the process was asked, for the developer harness.
    struct Counters {
        int permissionRequests = 0;
        int starts = 0;
        int stops = 0;
        int disposes = 0;
        // The path the last stop gave (a null recorder never records, so none).
        std::optional<QString> lastPath;
    };
    static const Counters& counters();

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<RecorderCheck> check() override;
    QCoro::Task<> start() override;
    QCoro::Task<std::optional<QString>> stop() override;
    void deleteRecording() override {}
    QCoro::Task<> dispose() override;
};

} // namespace orvanta
