#pragma once
// The platform recorder of this desktop: `parecord` reads raw PCM from the default input (through
// PulseAudio or PipeWire's pipewire-pulse) into this process, which takes the input level from the
// samples and passes them on to `ffmpeg`, which encodes them into the file. The tools are looked up
// on the PATH of the environment the recorder is given, and run with that environment.
#include "ai/dictation/audio_recorder.h"
#include "ai/dictation/recorder_tools.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QProcess;

namespace orvanta {

// The level of silence (and of no samples at all).
inline constexpr double kSilenceDbfs = -160.0;
// The peak of signed 16-bit little-endian samples in dBFS: 0 at full scale, kSilenceDbfs for
// silence. A trailing odd byte is ignored.
double pcmPeakDbfs(QByteArrayView s16le);

// The PCM parecord sends and ffmpeg reads, and the encoder's output.
struct LinuxRecordingFormat {
    static constexpr int sampleRate = 44100;
    static constexpr int channels = 2;
    static constexpr int bitRate = 128000;
};
QStringList parecordArguments();
QStringList ffmpegArguments(const QString& outputPath);

class LinuxAudioRecorder final : public QObject, public AudioRecorder {
    Q_OBJECT
public:
    explicit LinuxAudioRecorder(ProcessEnvironment environment);
    ~LinuxAudioRecorder() override;

    // This desktop has no per-application microphone permission.
    QCoro::Task<bool> hasPermission() override;
    // Fails with AudioRecorderError: "toolsMissing", "recorderFailed" (parecord did not start or
    // ended at once, say without a sound server), "encoderFailed". A failed start leaves no file.
    QCoro::Task<> start(QString path) override;
    // Ends the capture, lets the encoder finish the file and gives its path; none when nothing
    // records. Fails with AudioRecorderError "encoderFailed" when the file could not be finished.
    QCoro::Task<std::optional<QString>> stop() override;
    std::unique_ptr<RecorderLevelSubscription> levels(std::chrono::milliseconds interval,
                                                      std::function<void(double)> onLevel) override;
    // Inputs listed by `pactl list short sources`, without the monitors of outputs.
    QCoro::Task<int> inputDeviceCount() override;
    void dispose() override;

    bool isRecording() const { return recording_; }
    // The peak level of the samples received last, in dBFS.
    double currentLevel() const { return level_; }

signals:
    void captureSettled();

private:
    void onAudio();
    void endProcesses();
    QProcess* makeProcess(const QString& program, const QStringList& arguments);

    ProcessEnvironment environment_;
    QPointer<QProcess> capture_;
    QPointer<QProcess> encoder_;
    QString path_;
    QByteArray pendingByte_;
    double level_ = kSilenceDbfs;
    bool recording_ = false;
    bool settled_ = false;
};

} // namespace orvanta
