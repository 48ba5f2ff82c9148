/*
 * Runs one dictation from microphone to text. start() asks for permission, starts the recorder and
 * subscribes to levels; stop() ends the recording and hands the file to the transcriber; finish()
 * stores the outcome and wakes those waiting in result(). A failed phase does not finish the
 * session, so start() may be called again. The session can be cancelled during an await, so the
 * steps check isClosed() before they go on. It must be owned by a shared_ptr, because the
 * coroutines hold on to it through shared_from_this().
 */
#include "ai/dictation/dictation_session.h"

#include "ai/ai_log.h"
#include "engine/type_names.h"

#include <QCoro/QCoroSignal>
#include <algorithm>

namespace orvanta {

namespace {

DictationNotice noticeFor(DictationRecorderProblem problem)
{
    switch (problem) {
    // A refusal reported by the recorder's start becomes micBlocked, while a plain "no" from
    // hasPermission() becomes micDenied in start().
    case DictationRecorderProblem::permissionDenied: return DictationNotice::micBlocked;
    case DictationRecorderProblem::noInputDevice: return DictationNotice::micNone;
    case DictationRecorderProblem::missingTools: return DictationNotice::missingTools;
    case DictationRecorderProblem::unsupported: return DictationNotice::unsupported;
    }
    return DictationNotice::micNone;
}

} // namespace

QString enumName(DictationPhase phase)
{
    switch (phase) {
    case DictationPhase::starting: return QStringLiteral("starting");
    case DictationPhase::recording: return QStringLiteral("recording");
    case DictationPhase::transcribing: return QStringLiteral("transcribing");
    case DictationPhase::finished: return QStringLiteral("finished");
    case DictationPhase::failed: return QStringLiteral("failed");
    }
    return {};
}

QString enumName(DictationNotice notice)
{
    switch (notice) {
    case DictationNotice::micDenied: return QStringLiteral("micDenied");
    case DictationNotice::micBlocked: return QStringLiteral("micBlocked");
    case DictationNotice::micNone: return QStringLiteral("micNone");
    case DictationNotice::missingTools: return QStringLiteral("missingTools");
    case DictationNotice::unsupported: return QStringLiteral("unsupported");
    case DictationNotice::nothingHeard: return QStringLiteral("nothingHeard");
    case DictationNotice::sttNotSupported: return QStringLiteral("sttNotSupported");
    case DictationNotice::transcriptionFailed: return QStringLiteral("transcriptionFailed");
    case DictationNotice::noConnection: return QStringLiteral("noConnection");
    case DictationNotice::timedOut: return QStringLiteral("timedOut");
    }
    return {};
}

DictationSession::DictationSession(std::shared_ptr<DictationRecorder> recorder, std::shared_ptr<Transcriber> transcriber)
    : recorder_(std::move(recorder)), transcriber_(std::move(transcriber))
{
}

DictationSession::~DictationSession() = default;

QCoro::Task<std::optional<DictationResult>> DictationSession::result()
{
    const auto self = shared_from_this();
    // finish() stores the outcome before it emits the signal, so a session that has ended answers
    // at once instead of waiting for a signal that has already passed. The outer optional says
    // whether it ended, the inner one whether there is a result.
    if (!outcome_)
        co_await qCoro(this, &DictationSession::completed);
    co_return outcome_.value_or(std::nullopt);
}

QCoro::Task<> DictationSession::start()
{
    const auto self = shared_from_this();
    // The flag blocks a second call while the first is still waiting for permission or for the
    // recorder.
    if (isClosed() || startRunning_ || phase_ == DictationPhase::recording || phase_ == DictationPhase::transcribing)
        co_return;
    startRunning_ = true;
    // Clears the flag on every way out, exceptions included. `self` is declared earlier and so
    // destroyed later, which means the session still exists when the flag is written.
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{startRunning_};

    // A retry after a failure begins with an empty meter and zero time.
    elapsedMs_ = 0;
    levels_.clear();
    setPhase(DictationPhase::starting);

    bool permitted = false;
    try {
        QCoro::Task<bool> asking = recorder_->hasPermission();
        // If the question itself fails, the value stays false and the run ends as a refusal.
        permitted = co_await asking;
    } catch (const std::exception& error) {
        qCWarning(lcAi).noquote() << "ditado: a permissão não foi lida: " + errorTypeName(error);
    }
    if (!permitted) {
        if (!isClosed())
            setPhase(DictationPhase::failed, DictationNotice::micDenied);
        co_return;
    }
    if (isClosed())
        co_return;

    try {
        QCoro::Task<> starting = recorder_->start();
        co_await starting;
    } catch (const DictationStartException& error) {
        if (!isClosed())
            setPhase(DictationPhase::failed, noticeFor(error.problem()));
        co_return;
    } catch (const std::exception& error) {
        qCWarning(lcAi).noquote() << "ditado: o gravador não começou: " + errorTypeName(error);
        if (!isClosed())
            setPhase(DictationPhase::failed, DictationNotice::micNone);
        co_return;
    }
    if (isClosed()) {
        // Cancelled while the recorder was starting: the new file goes at once.
        disposeRecorder();
        co_return;
    }
    // A strong pointer here would form a cycle, since the session owns the subscription that owns
    // the callback.
    const std::weak_ptr<DictationSession> weak = self;
    levelSubscription_ = recorder_->subscribeLevels(std::chrono::milliseconds(kLevelIntervalMs), [weak](double dbfs) {
        if (const auto session = weak.lock())
            session->addLevel(dbfs);
    });
    setPhase(DictationPhase::recording);
}

void DictationSession::addLevel(double dbfs)
{
    if (phase_ != DictationPhase::recording || isClosed())
        return;
    // Time is counted in level reports, not read from a clock, so it advances only while reports
    // arrive.
    elapsedMs_ += kLevelIntervalMs;
    // Maps -50 dBFS and below to 0, -25 to 0.5 and 0 to 1. The oldest values are dropped past
    // kMaxLevels.
    levels_.append(std::clamp((dbfs + 50.0) / 50.0, 0.0, 1.0));
    while (levels_.size() > kMaxLevels)
        levels_.removeFirst();
    notify();
}

QCoro::Task<> DictationSession::stop()
{
    const auto self = shared_from_this();
    // The phase stays "recording" until the recorder has stopped, so stopRunning_ is what turns
    // away a second stop() in that time.
    if (phase_ != DictationPhase::recording || isClosed() || stopRunning_)
        co_return;
    stopRunning_ = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{stopRunning_};
    // Ends the reports first, so the time and the meter stand still while the recorder stops.
    levelSubscription_.reset();

    std::optional<QString> path;
    try {
        QCoro::Task<std::optional<QString>> stopping = recorder_->stop();
        path = co_await stopping;
    } catch (const std::exception& error) {
        // The run must not stay "recording" with a recorder that no longer records: whatever it
        // wrote goes, and the user may try again or cancel.
        qCWarning(lcAi).noquote() << "ditado: o gravador não parou: " + errorTypeName(error);
        recorder_->deleteRecording();
        if (!isClosed())
            setPhase(DictationPhase::failed, DictationNotice::nothingHeard);
        co_return;
    }
    if (isClosed())
        co_return;
    if (!path) {
        setPhase(DictationPhase::failed, DictationNotice::nothingHeard);
        co_return;
    }

    setPhase(DictationPhase::transcribing);
    try {
        QCoro::Task<QString> transcribing = transcriber_->transcribe(*path, cancellation_);
        const QString transcript = co_await transcribing;
        // The file is removed before anyone hears of the result. If the session was cancelled
        // meanwhile, finish() does nothing and the text is dropped.
        recorder_->deleteRecording();
        finish(DictationResult{transcript.trimmed(), std::nullopt});
    } catch (const AiClientException& error) {
        recorder_->deleteRecording();
        if (isClosed())
            co_return;
        // Key and limit problems end the session and reach the caller of result() as an error
        // kind. Connection, timeout, support and request failures only set the failed phase, which
        // leaves room for another attempt.
        switch (error.kind()) {
        case AiClientErrorKind::providerKeyRejected:
        case AiClientErrorKind::providerLimitReached:
        case AiClientErrorKind::noApiKey: finish(DictationResult{std::nullopt, error.kind()}); break;
        case AiClientErrorKind::cancelled: finish(std::nullopt); break;
        case AiClientErrorKind::sttNotSupported: setPhase(DictationPhase::failed, DictationNotice::sttNotSupported); break;
        case AiClientErrorKind::noConnection: setPhase(DictationPhase::failed, DictationNotice::noConnection); break;
        case AiClientErrorKind::timedOut: setPhase(DictationPhase::failed, DictationNotice::timedOut); break;
        case AiClientErrorKind::requestFailed:
            setPhase(DictationPhase::failed, DictationNotice::transcriptionFailed);
            break;
        }
    } catch (const std::exception& error) {
        qCWarning(lcAi).noquote() << "ditado: a transcrição falhou: " + errorTypeName(error);
        recorder_->deleteRecording();
        if (!isClosed())
            setPhase(DictationPhase::failed, DictationNotice::transcriptionFailed);
    }
}

void DictationSession::cancel()
{
    if (isClosed())
        return;
    // The signal to the transcriber comes first, then the levels end and waiting callers get an
    // empty outcome. The recorder is released last.
    cancellation_->cancel();
    levelSubscription_.reset();
    finish(std::nullopt);
    disposeRecorder();
}

void DictationSession::close()
{
    // A session still open is cancelled, which also releases the recorder. One that has already
    // ended keeps its outcome and only lets go of its resources.
    if (!isClosed()) {
        cancel();
        return;
    }
    levelSubscription_.reset();
    disposeRecorder();
}

void DictationSession::dispose()
{
    disposed_ = true;
    cancellation_->cancel();
    levelSubscription_.reset();
    // Only connections to `changed` are cut. `completed` keeps its own, so a pending result() can
    // still be woken.
    disconnect(this, &DictationSession::changed, nullptr, nullptr);
}

void DictationSession::setPhase(DictationPhase phase, std::optional<DictationNotice> notice)
{
    // Phase and notice are replaced together before listeners are told, so they see a matching
    // pair.
    phase_ = phase;
    notice_ = notice;
    notify();
}

void DictationSession::finish(std::optional<DictationResult> result)
{
    if (isClosed())
        return;
    // All fields are set before either signal goes out. The check above makes the first outcome
    // final.
    phase_ = DictationPhase::finished;
    notice_.reset();
    outcome_ = std::move(result);
    emit completed();
    notify();
}

void DictationSession::notify()
{
    if (!disposed_)
        emit changed();
}

// The recorder is passed as a parameter because parameters are copied into the coroutine frame. A
// capture would live in the temporary lambda, which is gone after the first suspension.
void DictationSession::disposeRecorder()
{
    // Runs on by itself; the recorder is kept alive until it is done.
    [](std::shared_ptr<DictationRecorder> recorder) -> QCoro::Task<> {
        try {
            QCoro::Task<> disposing = recorder->dispose();
            co_await disposing;
        } catch (const std::exception& error) {
            qCWarning(lcAi).noquote() << "ditado: o gravador não foi liberado: " + errorTypeName(error);
        }
    }(recorder_);
}

} // namespace orvanta
