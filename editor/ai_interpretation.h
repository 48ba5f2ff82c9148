#pragma once
// What the event panel needs of the AI assistance to interpret a typed title: the request with
// its one-shot cancellation token, the result, the failure kinds and the use case's interface.
// The AI assistance supplies the implementation; it builds on these same types.
#include "events/event_draft.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <memory>
#include <optional>

namespace orvanta {

enum class AiClientErrorKind {
    cancelled,
    noApiKey,
    noConnection,
    providerKeyRejected,
    providerLimitReached,
    requestFailed,
    sttNotSupported,
    timedOut,
};

// "cancelled", "noApiKey", ...
QString enumName(AiClientErrorKind kind);

// Every failure of an AI request reaches its caller as this exception.
class AiClientException : public std::exception {
public:
    explicit AiClientException(AiClientErrorKind kind);
    AiClientErrorKind kind() const { return kind_; }
    // "AiClientException(<kind>)"
    const char* what() const noexcept override { return text_.c_str(); }

private:
    AiClientErrorKind kind_;
    std::string text_;
};

// A one-shot token shared by a request and whoever may cancel it. A running request aborts when
// the token completes.
class AiCancellation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes the token once; later calls change nothing.
    void cancel();
    bool isCancelled() const { return cancelled_; }

signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

struct InterpretationRequest {
    // The typed title, trimmed.
    QString text;
    // The draft when the request was made.
    EventDraft draft;
    std::shared_ptr<AiCancellation> cancellation;
};

struct InterpretationResult {
    // Built on the request's draft; without a usable start it is that draft with only the title
    // replaced.
    EventDraft draft;
    bool hasDate = false;
    // 0 to 1.
    double confidence = 0;

    bool operator==(const InterpretationResult&) const = default;
};

// Turns a typed title into a draft. Fails with AiClientException (cancelled when the token
// completed first), or with another error when the reply cannot be read.
class InterpretEventTextUseCase {
public:
    virtual ~InterpretEventTextUseCase() = default;
    virtual QCoro::Task<InterpretationResult> call(InterpretationRequest request) = 0;
};

} // namespace orvanta
