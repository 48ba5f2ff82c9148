/*
 * Works out what the editor may offer, keeps the last answer and signals when it changes. A
 * refresh either joins the read under way or has startRead launch a detached coroutine, which runs
 * the read, hands its result to the waiters through a shared PendingRead and then starts the
 * follow-up read if one was asked for meanwhile.
 */
#include "ai/ai_gate.h"

#include "ai/ai_feature_availability.h"
#include "ai/ai_log.h"
#include "engine/type_names.h"

#include <QCoro/QCoroSignal>

namespace orvanta {

QString enumName(DictationRecorderProblem problem)
{
    switch (problem) {
    case DictationRecorderProblem::permissionDenied: return QStringLiteral("permissionDenied");
    case DictationRecorderProblem::noInputDevice: return QStringLiteral("noInputDevice");
    case DictationRecorderProblem::missingTools: return QStringLiteral("missingTools");
    case DictationRecorderProblem::unsupported: return QStringLiteral("unsupported");
    }
    return {};
}

DictationStartException::DictationStartException(DictationRecorderProblem problem)
    : problem_(problem), text_("DictationStartException(" + enumName(problem).toStdString() + ")")
{
}

// One read that any number of refreshes wait for.
struct AiGate::PendingRead : QObject {
    Q_OBJECT
public:
    // Set before finished is emitted. The signal comes once per read, so whoever looks later must
    // go by this flag instead of waiting.
    bool done = false;
    AiGateState result;
signals:
    void finished();
};

namespace {

QCoro::Task<RecorderCheck> checkRecorder(std::shared_ptr<DictationRecorder> recorder)
{
    if (!recorder)
        co_return RecorderCheck{DictationRecorderProblem::unsupported, {}};
    // A catch handler cannot contain co_await, so the failure is held here until the recorder has
    // been disposed, and is thrown on afterwards.
    std::exception_ptr failure;
    RecorderCheck check;
    try {
        QCoro::Task<RecorderCheck> task = recorder->check();
        check = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    QCoro::Task<> dispose = recorder->dispose();
    co_await dispose;
    if (failure)
        std::rethrow_exception(failure);
    co_return check;
}

} // namespace

AiGate::AiGate(std::shared_ptr<AiFeatureAvailability> availability, RecorderMaker recorderMaker)
    : availability_(std::move(availability)), recorderMaker_(std::move(recorderMaker))
{
}

AiGate::~AiGate() = default;

// A refresh that joins a running read gets that read's result, which may predate the change that
// prompted the call. The follow-up read reaches listeners through stateChanged.
QCoro::Task<AiGateState> AiGate::refresh()
{
    // The local pointer keeps the result alive after startRead's coroutine has cleared pending_.
    std::shared_ptr<PendingRead> read = pending_;
    if (read)
        oneMoreRead_ = true;
    else
        read = startRead();
    if (!read->done) {
        auto finished = qCoro(read.get(), &PendingRead::finished);
        co_await finished;
    }
    co_return read->result;
}

std::shared_ptr<AiGate::PendingRead> AiGate::startRead()
{
    auto read = std::make_shared<PendingRead>();
    pending_ = read;
    // Gate and read are passed as parameters because those are copied into the coroutine's frame,
    // whereas captures would die with the temporary lambda. They keep both alive although the
    // returned task is dropped.
    [](std::shared_ptr<AiGate> self, std::shared_ptr<PendingRead> read) -> QCoro::Task<> {
        QCoro::Task<AiGateState> task = self->read();
        read->result = co_await task;
        read->done = true;
        // Cleared before the signal, so that a woken waiter that refreshes again starts a new read
        // and does not join the finished one.
        self->pending_.reset();
        emit read->finished();
        if (self->oneMoreRead_) {
            // Reset before the call: the new read may run to its end inside refresh and would
            // otherwise find the flag still set and start yet another.
            self->oneMoreRead_ = false;
            self->refresh();
        }
    }(shared_from_this(), read);
    // The read may have ended already (every step answered at once).
    return read;
}

QCoro::Task<AiGateState> AiGate::read()
{
    AiGateState state;
    // A failed check must not escape: it would end startRead's coroutine before the read is marked
    // done, and the waiters would never resume.
    try {
        const std::shared_ptr<AiFeatureAvailability> availability = availability_;
        QCoro::Task<bool> parseEvent = availability->isAvailable(AiFeature::parseEvent);
        state.parseEvent = co_await parseEvent;
        QCoro::Task<bool> dictation = availability->isAvailable(AiFeature::speechToText);
        state.dictation = co_await dictation;
        if (state.dictation) {
            QCoro::Task<RecorderCheck> check = checkRecorder(recorderMaker_ ? recorderMaker_() : nullptr);
            state.recorderCheck = co_await check;
        }
    } catch (...) {
        qCWarning(lcAi).noquote() << QStringLiteral("ia: o portão não foi lido: ") +
                                         errorTypeName(std::current_exception());
        // Drops partial answers too: if parseEvent was already true and the recorder check then
        // fails, both features are published as false.
        state = AiGateState{};
    }
    publish(state);
    co_return state;
}

void AiGate::publish(const AiGateState& state)
{
    if (state == state_)
        return;
    // Stored before the signal, so a listener that calls state() sees the new values.
    state_ = state;
    emit stateChanged();
}

} // namespace orvanta

#include "ai_gate.moc"
