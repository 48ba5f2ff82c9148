/*
 * Runs dictation recordings on top of a platform recorder that is created on first use, and owns
 * the file each one leaves. start() picks a new path and stop() gives it out only when the file
 * holds data. current_ remembers that file until the next start(), dispose() or the destructor
 * deletes it, so a caller must be done with the recording by then. Errors of the platform recorder
 * become the problems a dictation can report. The null recorder at the end records nothing and
 * counts the calls made to it.
 */
#include "ai/dictation/system_dictation_recorder.h"

#include "ai/ai_log.h"
#include "ai/dictation/linux_audio_recorder.h"
#include "ai/dictation/recording_files.h"
#include "engine/type_names.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>

namespace orvanta {

namespace {

// Counts across all instances in the process, hence atomic.
std::atomic<int> recordersCreated{0};

} // namespace

int audioRecordersCreated()
{
    return recordersCreated.load();
}

LazyAudioRecorder::LazyAudioRecorder(Maker maker) : maker_(std::move(maker)) {}

LazyAudioRecorder::~LazyAudioRecorder() = default;

// Creates the recorder on first use, and a new one after dispose(). The count rises only once the
// maker has returned.
std::shared_ptr<AudioRecorder> LazyAudioRecorder::get()
{
    if (!recorder_) {
        recorder_ = maker_();
        ++recordersCreated;
    }
    return recorder_;
}

void LazyAudioRecorder::dispose()
{
    if (!recorder_)
        return;
    // Moved out first, so this object is already empty if dispose() throws; the local pointer
    // keeps the recorder alive during the call.
    const std::shared_ptr<AudioRecorder> recorder = std::move(recorder_);
    recorder->dispose();
}

SystemDictationRecorder::SystemDictationRecorder(std::shared_ptr<AppFolders> folders)
    : SystemDictationRecorder(std::move(folders), Options{})
{
}

// The maker reads options_ only when it is called, through the captured this, so the object must
// stay at its address.
SystemDictationRecorder::SystemDictationRecorder(std::shared_ptr<AppFolders> folders, Options options)
    : folders_(std::move(folders)), options_(std::move(options)), platform_([this]() -> std::unique_ptr<AudioRecorder> {
          if (options_.makeRecorder)
              return options_.makeRecorder();
          return std::make_unique<LinuxAudioRecorder>(options_.environment);
      })
{
}

SystemDictationRecorder::~SystemDictationRecorder()
{
    // A recorder dropped without dispose still leaves no file behind.
    try {
        platform_.dispose();
    } catch (...) {
    }
    // Runs after the platform recorder has been released, which ends the processes that could
    // still write the file.
    deleteRecording();
}

QCoro::Task<bool> SystemDictationRecorder::hasPermission()
{
    try {
        const std::shared_ptr<AudioRecorder> platform = platform_.get();
        QCoro::Task<bool> asking = platform->hasPermission();
        co_return co_await asking;
    } catch (const std::exception& error) {
        qCWarning(lcAi).noquote() << "ditado: a permissão não foi lida: " + errorTypeName(error);
    }
    co_return false;
}

QCoro::Task<RecorderCheck> SystemDictationRecorder::check()
{
    try {
        QCoro::Task<RecorderCheck> checking = runCheck();
        co_return co_await checking;
    } catch (const std::exception& error) {
        qCWarning(lcAi).noquote() << "ditado: a conferência do gravador falhou: " + errorTypeName(error);
    }
    // A check that throws, say because pactl failed, is reported as having no input device.
    co_return RecorderCheck{DictationRecorderProblem::noInputDevice, {}};
}

QCoro::Task<RecorderCheck> SystemDictationRecorder::runCheck()
{
    switch (options_.system) {
    case DictationSystem::macos: {
        MicrophoneStatus status = MicrophoneStatus::unknown;
        // Without a status reader the status stays unknown, and unknown passes the check: only
        // denied or restricted is a problem.
        if (options_.microphoneStatus) {
            QCoro::Task<MicrophoneStatus> reading = options_.microphoneStatus();
            status = co_await reading;
        }
        if (status == MicrophoneStatus::denied || status == MicrophoneStatus::restricted)
            co_return RecorderCheck{DictationRecorderProblem::permissionDenied, {}};
        co_return RecorderCheck{};
    }
    case DictationSystem::linux: {
        // Checked before the devices are counted, because the Linux count itself needs pactl.
        const QStringList missing = findMissingTools(options_.environment);
        if (!missing.isEmpty())
            co_return RecorderCheck{DictationRecorderProblem::missingTools, missing};
        [[fallthrough]];
    }
    case DictationSystem::windows: {
        const std::shared_ptr<AudioRecorder> platform = platform_.get();
        QCoro::Task<int> counting = platform->inputDeviceCount();
        const int devices = co_await counting;
        if (devices < 1)
            co_return RecorderCheck{DictationRecorderProblem::noInputDevice, {}};
        co_return RecorderCheck{};
    }
    }
    co_return RecorderCheck{DictationRecorderProblem::unsupported, {}};
}

QCoro::Task<> SystemDictationRecorder::start()
{
    // The previous recording goes first, so this object keeps track of one file at most.
    deleteRecording();
    const QString folder = dictationFolder(*folders_);
    const QString path = QDir(folder).filePath(dictationFileName(options_.now()));
    try {
        const std::shared_ptr<AudioRecorder> platform = platform_.get();
        QCoro::Task<> starting = platform->start(path);
        co_await starting;
    } catch (const AudioRecorderError& error) {
        // Only AudioRecorderError is translated; other exceptions reach the caller unchanged.
        qCWarning(lcAi).noquote() << "ditado: o gravador não começou: " + error.code();
        if (options_.system != DictationSystem::linux)
            throw DictationStartException(DictationRecorderProblem::permissionDenied);
        // This desktop never refuses the microphone to one application: a recorder that cannot
        // start lacks its tools or an input to record from.
        if (error.code() == QLatin1String("toolsMissing"))
            throw DictationStartException(DictationRecorderProblem::missingTools);
        throw DictationStartException(DictationRecorderProblem::noInputDevice);
    }
    // Remembered only after a successful start, so a failed one leaves no path behind.
    current_ = path;
}

QCoro::Task<std::optional<QString>> SystemDictationRecorder::stop()
{
    const std::shared_ptr<AudioRecorder> platform = platform_.get();
    QCoro::Task<std::optional<QString>> stopping = platform->stop();
    std::optional<QString> path = co_await stopping;
    // The path chosen in start() stands in when the platform recorder names none.
    if (!path)
        path = current_;
    if (path) {
        const QFileInfo file(*path);
        // An empty file counts as no recording and is deleted below.
        if (file.exists() && file.isFile() && file.size() > 0) {
            // The caller gets the path while the file stays registered here for later deletion.
            current_ = *path;
            co_return QString(*path);
        }
    }
    deleteRecording();
    co_return std::nullopt;
}

void SystemDictationRecorder::deleteRecording()
{
    // Forgets the path before anything else, so a second call does nothing.
    const std::optional<QString> path = std::exchange(current_, std::nullopt);
    // The platform recorder may have supplied this path, so it is deleted only if it has the
    // folder and name of a recording.
    if (!path || !isDictationRecordingPath(*path))
        return;
    const QFileInfo file(*path);
    // exists() follows links and is false for a dangling one, so links are asked for separately;
    // remove() takes away the link, not its target.
    if (file.exists() || file.isSymLink())
        QFile::remove(*path);
}

QCoro::Task<> SystemDictationRecorder::dispose()
{
    std::exception_ptr failure;
    try {
        platform_.dispose();
    } catch (...) {
        // Held back so that the recording is deleted even when the platform recorder fails to
        // close.
        failure = std::current_exception();
    }
    deleteRecording();
    if (failure)
        std::rethrow_exception(failure);
    co_return;
}

std::unique_ptr<RecorderLevelSubscription> SystemDictationRecorder::subscribeLevels(std::chrono::milliseconds interval,
                                                                                   std::function<void(double)> onLevel)
{
    // Creates the platform recorder if there is none yet, so levels can be subscribed to before
    // start().
    return platform_.get()->levels(interval, std::move(onLevel));
}

namespace {

// One set of counters shared by all null recorders, created on first use.
NullDictationRecorder::Counters& nullCounters()
{
    static NullDictationRecorder::Counters counters;
    return counters;
}

} // namespace

const NullDictationRecorder::Counters& NullDictationRecorder::counters()
{
    return nullCounters();
}

QCoro::Task<bool> NullDictationRecorder::hasPermission()
{
    ++nullCounters().permissionRequests;
    co_return false;
}

QCoro::Task<RecorderCheck> NullDictationRecorder::check()
{
    co_return RecorderCheck{DictationRecorderProblem::unsupported, {}};
}

QCoro::Task<> NullDictationRecorder::start()
{
    ++nullCounters().starts;
    throw DictationStartException(DictationRecorderProblem::unsupported);
    // Never reached, but it makes this function a coroutine, so the exception travels through the
    // task to whoever awaits it and is not thrown straight from the call.
    co_return;
}

QCoro::Task<std::optional<QString>> NullDictationRecorder::stop()
{
    ++nullCounters().stops;
    nullCounters().lastPath = std::nullopt;
    co_return std::nullopt;
}

QCoro::Task<> NullDictationRecorder::dispose()
{
    ++nullCounters().disposes;
    co_return;
}

} // namespace orvanta
