/*
 * Gives each AI failure kind its text form, builds the exception's message from it, and completes
 * the cancellation token at most once.
 */
#include "editor/ai_interpretation.h"

namespace orvanta {

QString enumName(AiClientErrorKind kind) {
    switch (kind) {
    case AiClientErrorKind::cancelled: return QStringLiteral("cancelled");
    case AiClientErrorKind::noApiKey: return QStringLiteral("noApiKey");
    case AiClientErrorKind::noConnection: return QStringLiteral("noConnection");
    case AiClientErrorKind::providerKeyRejected: return QStringLiteral("providerKeyRejected");
    case AiClientErrorKind::providerLimitReached: return QStringLiteral("providerLimitReached");
    case AiClientErrorKind::requestFailed: return QStringLiteral("requestFailed");
    case AiClientErrorKind::sttNotSupported: return QStringLiteral("sttNotSupported");
    case AiClientErrorKind::timedOut: return QStringLiteral("timedOut");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

AiClientException::AiClientException(AiClientErrorKind kind)
    : kind_(kind), text_("AiClientException(" + enumName(kind).toStdString() + ")") {}

void AiCancellation::cancel() {
    // The flag is set before the signal goes out, so a slot that calls cancel() again stops here
    // and finds isCancelled() true.
    if (cancelled_) return;
    cancelled_ = true;
    emit cancelled();
}

} // namespace orvanta
