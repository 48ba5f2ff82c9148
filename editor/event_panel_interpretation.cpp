// Interpretation of the typed title: the request runs beside the input queue and only its ending
// comes back as an input; the serial decides whether that ending still counts.
#include "editor/event_panel_core.h"
#include "engine/type_names.h"

namespace orvanta {

// Starts at most one interpretation at a time: a request while one is parsing, or with a title of
// only spaces, is ignored. `s` refers to state_ itself, so the text and the draft are copied
// before publish().
void EventPanelCore::onInterpretRequested() {
    const EventPanelState& s = state_;
    const QString text = s.draft.title.trimmed();
    if (s.status != PanelStatus::ready || text.isEmpty() || s.aiStatus == PanelAiStatus::parsing) return;
    const EventDraft requestDraft = s.draft;
    // Each request takes the next number, and an ending that carries an older one is dropped on
    // arrival.
    const int serial = ++interpretationSerial_;
    auto token = std::make_shared<AiCancellation>();
    if (cancellation_) cancellation_->cancel();
    cancellation_ = token;
    // Published before the call because interpret() runs at once up to its first wait; without an
    // interpreter it fails right there, and its failure input must follow the parsing state.
    publish(s.copyWith({.aiStatus = PanelAiStatus::parsing, .aiFailure = absent<AiClientErrorKind>}));
    interpret(weak_from_this(), services_.interpreter, InterpretationRequest{text, requestDraft, token}, serial);
}

// Takes the core weakly and locks it only after the wait, so a slow request does not keep a closed
// panel's core alive. Each failure ends as an input, never as an exception to the caller.
QCoro::Task<void> EventPanelCore::interpret(std::weak_ptr<EventPanelCore> core,
                                            std::shared_ptr<InterpretEventTextUseCase> interpreter,
                                            InterpretationRequest request, int serial) {
    // Copied first, because the request is moved into the call below.
    const EventDraft requestDraft = request.draft;
    std::optional<InterpretationResult> result;
    // Kept for any exception other than AiClientException, which brings its own kind.
    AiClientErrorKind kind = AiClientErrorKind::requestFailed;
    try {
        if (!interpreter) throw AiClientException(AiClientErrorKind::noApiKey);
        QCoro::Task<InterpretationResult> call = interpreter->call(std::move(request));
        result = co_await call;
    } catch (const AiClientException& failure) {
        kind = failure.kind();
    } catch (...) {
        qCWarning(lcPanel).noquote() << QStringLiteral("painel: a IA não deu um compromisso: ") +
                                            errorTypeName(std::current_exception());
    }
    const auto self = core.lock();
    if (!self || self->ended_) co_return;
    if (result)
        self->add(PanelInterpretationReceived{serial, *result, requestDraft});
    else
        self->add(PanelInterpretationFailed{serial, kind});
}

void EventPanelCore::onInterpretationReceived(const PanelInterpretationReceived& input) {
    // If request 4 was cancelled, the serial is already 5 and result 4 is dropped. cancellation_
    // stays untouched then, as it may belong to a newer request.
    if (input.serial != interpretationSerial_ || state_.status == PanelStatus::closed) return;
    cancellation_.reset();
    // Undo returns to the draft as it is now, not as it was sent, so edits made while waiting
    // survive an undo.
    undoDraft_ = state_.draft;
    // Three drafts go in: comparing the one sent with the current one shows what the user changed
    // in the meantime.
    const EventDraft merged = mergeInterpretation(input.result.draft, input.requestDraft, state_.draft);
    const bool hasDate = input.result.hasDate;
    publish(state_.copyWith({.draft = merged,
                             .showProblems = true,
                             .saveFailed = false,
                             .fieldsRevision = state_.fieldsRevision + 1,
                             .aiStatus = hasDate ? PanelAiStatus::understood : PanelAiStatus::noDate,
                             .aiSuggestion = hasDate ? std::optional<EventDraft>(merged) : std::nullopt}));
}

void EventPanelCore::onInterpretationFailed(const PanelInterpretationFailed& input) {
    if (input.serial != interpretationSerial_) return;
    cancellation_.reset();
    if (state_.status == PanelStatus::closed) return;
    // A cancelled request goes back to idle without reporting a failure.
    if (input.kind == AiClientErrorKind::cancelled) {
        publish(state_.copyWith({.aiStatus = PanelAiStatus::idle}));
        return;
    }
    // The failure serial rises so that the same kind twice in a row still counts as two failures.
    publish(state_.copyWith({.aiStatus = PanelAiStatus::idle,
                             .aiFailure = std::optional(input.kind),
                             .aiFailureSerial = state_.aiFailureSerial + 1}));
}

// Works once per interpretation: the stored draft is copied out and cleared, so a second undo does
// nothing.
void EventPanelCore::onUndoInterpretation() {
    if (!undoDraft_ || state_.status == PanelStatus::closed) return;
    const EventDraft draft = *undoDraft_;
    undoDraft_.reset();
    publish(state_.copyWith({.draft = draft,
                             .saveFailed = false,
                             .fieldsRevision = state_.fieldsRevision + 1,
                             .aiStatus = PanelAiStatus::idle,
                             .aiSuggestion = absent<EventDraft>}));
}

// Raising the serial makes an ending already on its way stale, even if the request finishes
// despite the cancel. Publishes nothing, so aiStatus stays as it was until the caller changes it.
void EventPanelCore::cancelInterpretation() {
    ++interpretationSerial_;
    if (const auto token = std::exchange(cancellation_, nullptr)) token->cancel();
    undoDraft_.reset();
}

} // namespace orvanta
