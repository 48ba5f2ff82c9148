#pragma once
// One dictation run: it records, shows its progress to the popover that listens to it, sends the
// recording to the transcription provider and completes its result once. Every wait is followed by
// a check of whether the run was closed meanwhile, so a cancel wins over work still in flight.
#include "ai/dictation/transcriber.h"
#include "ai/dictation_recorder.h"
#include "editor/ai_interpretation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvanta {

enum class DictationPhase { starting, recording, transcribing, finished, failed };

// Why a dictation failed.
enum class DictationNotice {
    micDenied,
    micBlocked,
    micNone,
    missingTools,
    unsupported,
    nothingHeard,
    sttNotSupported,
    transcriptionFailed,
    noConnection,
    timedOut,
};
QString enumName(DictationPhase phase);
QString enumName(DictationNotice notice);

struct DictationResult {
    // The trimmed transcript.
    std::optional<QString> text;
    // providerKeyRejected, providerLimitReached or noApiKey: the dictation ended on it.
    std::optional<AiClientErrorKind> providerProblem;
    bool operator==(const DictationResult&) const = default;
};

class DictationSession : public QObject, public std::enable_shared_from_this<DictationSession> {
    Q_OBJECT
public:
    static constexpr int kMaxLevels = 25;
    static constexpr int kLevelIntervalMs = 100;

    DictationSession(std::shared_ptr<DictationRecorder> recorder, std::shared_ptr<Transcriber> transcriber);
    ~DictationSession() override;

    DictationPhase phase() const { return phase_; }
    std::optional<DictationNotice> notice() const { return notice_; }
    int elapsedMs() const { return elapsedMs_; }
    // Newest last, each 0..1, at most 25.
    const QList<double>& levels() const { return levels_; }
    // Closed once its result has completed.
    bool isClosed() const { return outcome_.has_value(); }
    bool isDisposed() const { return disposed_; }
    // The completed result (none inside: finished without one); none while open.
    const std::optional<std::optional<DictationResult>>& outcome() const { return outcome_; }
    // Completes with the result once the run has finished.
    QCoro::Task<std::optional<DictationResult>> result();

    // Opens the microphone and records; also the retry after a failure. Ignored once closed,
    // while recording or transcribing, and while an earlier start is still under way.
    QCoro::Task<> start();
    // Stops recording and transcribes; acts only while recording.
    QCoro::Task<> stop();
    // Ends the run without a result and deletes the recording.
    void cancel();
    // Ends the run (as cancel while it is open) and releases the recorder.
    void close();
    // Releases everything; after close.
    void dispose();

    // One level sample from the recorder, in dBFS.
    void addLevel(double dbfs);

signals:
    void changed();
    void completed();

private:
    void setPhase(DictationPhase phase, std::optional<DictationNotice> notice = std::nullopt);
    void finish(std::optional<DictationResult> result);
    void notify();
    void disposeRecorder();

    std::shared_ptr<DictationRecorder> recorder_;
    std::shared_ptr<Transcriber> transcriber_;
    DictationPhase phase_ = DictationPhase::starting;
    std::optional<DictationNotice> notice_;
    int elapsedMs_ = 0;
    QList<double> levels_;
    std::shared_ptr<AiCancellation> cancellation_ = std::make_shared<AiCancellation>();
    std::unique_ptr<RecorderLevelSubscription> levelSubscription_;
    std::optional<std::optional<DictationResult>> outcome_;
    bool disposed_ = false;
    bool startRunning_ = false;
    bool stopRunning_ = false;
};

} // namespace orvanta
