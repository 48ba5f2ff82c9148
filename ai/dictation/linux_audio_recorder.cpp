/*
 * Records the microphone through two child processes with this object between them: captured bytes
 * arrive in onAudio(), which writes them to the encoder and takes the input level from them.
 * start() brings up the encoder before the capture, so the first audio has somewhere to go; stop()
 * ends the capture first, so the encoder can complete the file. endProcesses() clears capture_ and
 * encoder_, and a coroutine that resumes from a wait compares them with its own process to learn
 * whether its run is over.
 */
#include "ai/dictation/linux_audio_recorder.h"

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtEndian>
#include <cmath>

namespace orvanta {

using namespace std::chrono_literals;

namespace {

constexpr auto kStartTimeout = 5s;
// How long a capture may stay silent after starting before it counts as started anyway.
constexpr auto kFirstAudioTimeout = 3s;
// Applies twice in stop(), after terminate() and again after kill(), so a capture that does not
// react can take up to 6 s.
constexpr auto kCaptureEndTimeout = 3s;
// After its input closes the encoder still has to work off buffered audio and complete the mp4
// file.
constexpr auto kEncoderEndTimeout = 30s;
constexpr auto kPactlTimeout = 5s;

// Polls the level the recorder stored last, so the callback rate follows the interval and not the
// size of the audio chunks. Destroying the subscription destroys the timer and with it the calls.
class TimerLevelSubscription final : public RecorderLevelSubscription {
public:
    TimerLevelSubscription(LinuxAudioRecorder* recorder, std::chrono::milliseconds interval,
                           std::function<void(double)> onLevel)
    {
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, [recorder = QPointer(recorder), onLevel = std::move(onLevel)] {
            // The QPointer turns null when the recorder is destroyed first. Ticks outside a
            // recording are skipped, so subscribing before start() is fine.
            if (recorder && recorder->isRecording())
                onLevel(recorder->currentLevel());
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

} // namespace

AudioRecorderError::AudioRecorderError(QString code)
    : std::runtime_error("audio recorder: " + code.toStdString()), code_(std::move(code))
{
}

double pcmPeakDbfs(QByteArrayView s16le)
{
    int peak = 0;
    const qsizetype samples = s16le.size() / 2;
    const auto* bytes = reinterpret_cast<const uchar*>(s16le.data());
    for (qsizetype i = 0; i < samples; ++i) {
        // Widened to int first: the magnitude of -32768 is 32768, which a qint16 cannot hold.
        const int value = std::abs(int(qFromLittleEndian<qint16>(bytes + 2 * i)));
        if (value > peak)
            peak = value;
    }
    // The logarithm of 0 is minus infinity, so silence gets its fixed level here.
    if (peak == 0)
        return kSilenceDbfs;
    // Capping the peak at 32767 keeps a sample of -32768 from giving more than 0 dBFS. A peak of
    // 3277 is about a tenth of full scale and gives about -20 dBFS; a peak of 1 gives about -90.
    return std::max(kSilenceDbfs, 20.0 * std::log10(std::min(peak, 32767) / 32767.0));
}

QStringList parecordArguments()
{
    return {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
            QStringLiteral("--rate=%1").arg(LinuxRecordingFormat::sampleRate),
            QStringLiteral("--channels=%1").arg(LinuxRecordingFormat::channels)};
}

QStringList ffmpegArguments(const QString& outputPath)
{
    const QString rate = QString::number(LinuxRecordingFormat::sampleRate);
    const QString channels = QString::number(LinuxRecordingFormat::channels);
    // Raw PCM has no header, so the format, rate and channels before -i describe the input; those
    // after it set the output. With -y an existing file is overwritten without a question.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), rate, QStringLiteral("-ac"), channels,
            QStringLiteral("-i"), QStringLiteral("pipe:0"),
            QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-profile:a"), QStringLiteral("aac_low"),
            QStringLiteral("-b:a"), QString::number(LinuxRecordingFormat::bitRate),
            QStringLiteral("-ar"), rate, QStringLiteral("-ac"), channels,
            QStringLiteral("-f"), QStringLiteral("mp4"), QStringLiteral("-y"), outputPath};
}

LinuxAudioRecorder::LinuxAudioRecorder(ProcessEnvironment environment) : environment_(std::move(environment)) {}

LinuxAudioRecorder::~LinuxAudioRecorder()
{
    endProcesses();
}

QCoro::Task<bool> LinuxAudioRecorder::hasPermission()
{
    co_return true;
}

QProcess* LinuxAudioRecorder::makeProcess(const QString& program, const QStringList& arguments)
{
    auto* process = new QProcess(this);
    QProcessEnvironment environment;
    // The tool sees just these entries, not the environment this process inherited.
    for (auto it = environment_.constBegin(); it != environment_.constEnd(); ++it)
        environment.insert(it.key(), it.value());
    process->setProcessEnvironment(environment);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardErrorFile(QProcess::nullDevice());
    return process;
}

QCoro::Task<> LinuxAudioRecorder::start(QString path)
{
    // A start during a recording ends that recording first.
    endProcesses();
    const QStringList folders = pathFolders(environment_);
    const QString parecord = findExecutable(folders, QStringLiteral("parecord"));
    const QString ffmpeg = findExecutable(folders, QStringLiteral("ffmpeg"));
    if (parecord.isEmpty() || ffmpeg.isEmpty())
        throw AudioRecorderError(QStringLiteral("toolsMissing"));

    path_ = path;
    level_ = kSilenceDbfs;
    pendingByte_.clear();
    settled_ = false;
    // Ends the processes before removing the file, so the encoder no longer holds it, and returns
    // the error for the caller to throw.
    const auto fail = [this, path](const char* code) {
        endProcesses();
        QFile::remove(path);
        return AudioRecorderError(QLatin1String(code));
    };

    QProcess* encoder = makeProcess(ffmpeg, ffmpegArguments(path));
    encoder->setStandardOutputFile(QProcess::nullDevice());
    encoder_ = encoder;
    encoder->start();
    const bool encoderStarted = co_await qCoro(encoder).waitForStarted(kStartTimeout);
    if (!encoderStarted || encoder_ != encoder)
        throw fail("encoderFailed");

    QProcess* capture = makeProcess(parecord, parecordArguments());
    capture_ = capture;
    connect(capture, &QProcess::readyReadStandardOutput, this, &LinuxAudioRecorder::onAudio);
    connect(capture, &QProcess::finished, this, [this] {
        // Set before the signal, so start() also notices an end that came before it began to wait.
        // An early end then fails at once and not after the full 3 s.
        settled_ = true;
        emit captureSettled();
    });
    capture->start();
    const bool captureStarted = co_await qCoro(capture).waitForStarted(kStartTimeout);
    if (!captureStarted || capture_ != capture)
        throw fail("recorderFailed");
    // parecord ends at once when there is no sound server or no input; wait for its first audio.
    if (!settled_)
        co_await qCoro(this, &LinuxAudioRecorder::captureSettled, kFirstAudioTimeout);
    // The wait ends on audio, on the capture's end or on the timeout; the process state tells a
    // usable capture from one that has ended.
    if (capture_ != capture || capture->state() != QProcess::Running)
        throw fail("recorderFailed");
    if (!encoder_ || encoder_->state() != QProcess::Running)
        throw fail("encoderFailed");
    // Set last: until here stop() gives none and level subscriptions stay quiet.
    recording_ = true;
}

void LinuxAudioRecorder::onAudio()
{
    if (!capture_)
        return;
    const QByteArray audio = capture_->readAllStandardOutput();
    if (audio.isEmpty())
        return;
    // The encoder gets each chunk as it came, since a split sample joins up again in its input
    // stream.
    if (encoder_ && encoder_->state() == QProcess::Running)
        encoder_->write(audio);
    // Levels are read from whole samples; a byte split off a sample waits for the next chunk.
    const QByteArray samples = pendingByte_ + audio;
    // With nothing pending, a chunk of 5 bytes gives 2 samples and keeps 1 byte; a next chunk of 3
    // bytes then makes 4, which is 2 whole samples.
    pendingByte_ = samples.size() % 2 ? samples.right(1) : QByteArray();
    level_ = pcmPeakDbfs(QByteArrayView(samples).first(samples.size() - pendingByte_.size()));
    if (!settled_) {
        settled_ = true;
        emit captureSettled();
    }
}

QCoro::Task<std::optional<QString>> LinuxAudioRecorder::stop()
{
    if (!recording_)
        co_return std::nullopt;
    recording_ = false;
    // Local copies, because the members can be cleared or replaced during the waits below.
    const QPointer<QProcess> capture = capture_;
    const QPointer<QProcess> encoder = encoder_;
    const QString path = path_;
    if (capture && capture->state() != QProcess::NotRunning) {
        capture->terminate();
        const bool ended = co_await qCoro(capture.data()).waitForFinished(kCaptureEndTimeout);
        if (!ended && capture) {
            capture->kill();
            co_await qCoro(capture.data()).waitForFinished(kCaptureEndTimeout);
        }
    }
    onAudio(); // what the capture sent before it ended
    // True when the run was ended or replaced while the capture was stopping.
    if (!encoder || encoder != encoder_)
        throw AudioRecorderError(QStringLiteral("encoderFailed"));
    // End of input is what tells ffmpeg to complete the file; killing it here would leave the mp4
    // unfinished.
    encoder->closeWriteChannel();
    if (encoder->state() != QProcess::NotRunning) {
        const bool finished = co_await qCoro(encoder.data()).waitForFinished(kEncoderEndTimeout);
        if (!finished || !encoder) {
            endProcesses();
            throw AudioRecorderError(QStringLiteral("encoderFailed"));
        }
    }
    const bool encoded = encoder->exitStatus() == QProcess::NormalExit && encoder->exitCode() == 0;
    endProcesses();
    // Unlike a failed start(), a failed stop() leaves the file for the caller to remove.
    if (!encoded)
        throw AudioRecorderError(QStringLiteral("encoderFailed"));
    co_return path;
}

std::unique_ptr<RecorderLevelSubscription> LinuxAudioRecorder::levels(std::chrono::milliseconds interval,
                                                                      std::function<void(double)> onLevel)
{
    return std::make_unique<TimerLevelSubscription>(this, interval, std::move(onLevel));
}

QCoro::Task<int> LinuxAudioRecorder::inputDeviceCount()
{
    const QString pactl = findExecutable(pathFolders(environment_), QStringLiteral("pactl"));
    if (pactl.isEmpty())
        throw AudioRecorderError(QStringLiteral("toolsMissing"));
    const std::unique_ptr<QProcess> process(makeProcess(pactl, {QStringLiteral("list"), QStringLiteral("short"),
                                                                 QStringLiteral("sources")}));
    // The unique_ptr is the sole owner: as a child, the process would also be deleted by a
    // recorder destroyed during the wait.
    process->setParent(nullptr);
    process->start();
    const bool finished = co_await qCoro(process.get()).waitForFinished(kPactlTimeout);
    if (!finished || process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        process->kill();
        process->waitForFinished(1000);
        throw AudioRecorderError(QStringLiteral("sourcesUnreadable"));
    }
    co_return countInputSources(QString::fromUtf8(process->readAllStandardOutput()));
}

void LinuxAudioRecorder::dispose()
{
    endProcesses();
}

void LinuxAudioRecorder::endProcesses()
{
    recording_ = false;
    for (QPointer<QProcess>* slot : {&capture_, &encoder_}) {
        // The slot is cleared before the kill, because waitForFinished() can emit signals and
        // whatever they resume must already see the run as ended.
        QProcess* process = slot->data();
        *slot = nullptr;
        if (!process)
            continue;
        // Keeps a late finished signal of this process from settling the next start().
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        process->deleteLater();
    }
}

} // namespace orvanta
