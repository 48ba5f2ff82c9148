/*
 * Carries method calls over a messenger that knows only channel names and bytes. An incoming
 * message is decoded into a call and handed to the handler with a MethodResult, which owns the
 * reply and sends at most one answer. An outgoing call is encoded, sent, and its answer decoded
 * into a MethodResponse, delivered to a callback or to a suspended coroutine. Bytes that cannot be
 * decoded become an error response on either side.
 */
#include "engine/method_channel.h"

#include <QCoro/QCoroCore>

namespace orvanta {

namespace {

// The text of a decoding failure, whatever was thrown.
std::string decodingFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "the message could not be decoded";
    }
}

} // namespace

// An empty reply is replaced by one that does nothing, because an empty reply_ is the mark of a
// result already answered.
MethodResult::MethodResult(BinaryReply reply) : reply_(std::move(reply))
{
    if (!reply_)
        reply_ = [](std::optional<QByteArray>) {};
}

// A moved-from std::function is left in an unspecified state, so the source is cleared by hand;
// otherwise its destructor could still send "no-answer" for a call that now belongs to this
// object.
MethodResult::MethodResult(MethodResult&& other) noexcept : reply_(std::move(other.reply_))
{
    other.reply_ = nullptr;
}

MethodResult& MethodResult::operator=(MethodResult&& other) noexcept
{
    // The call held so far is answered before its reply is overwritten, or its caller would wait
    // forever. Self-assignment must not reach that step.
    if (this != &other) {
        if (reply_)
            error("no-answer", "the handler gave no answer");
        reply_ = std::move(other.reply_);
        other.reply_ = nullptr;
    }
    return *this;
}

MethodResult::~MethodResult()
{
    if (reply_)
        error("no-answer", "the handler gave no answer");
}

void MethodResult::send(const QByteArray& bytes)
{
    if (!reply_)
        return; // answered already: later answers are dropped
    // The reply is moved out and the member cleared before the call, so anything the reply
    // triggers, even a second answer or the end of this object, already finds the result answered.
    BinaryReply reply = std::move(reply_);
    reply_ = nullptr;
    reply(bytes);
}

void MethodResult::success(const EncodableValue& value)
{
    send(StandardMethodCodec::encodeSuccessEnvelope(value));
}

void MethodResult::error(const std::string& code, const std::string& message, const EncodableValue& details)
{
    send(StandardMethodCodec::encodeErrorEnvelope({code, message, details}));
}

void MethodResult::notImplemented()
{
    send(StandardMethodCodec::encodeNotImplemented());
}

void MethodResult::respond(const MethodResponse& response)
{
    switch (response.kind) {
    case MethodResponse::Kind::success:
        success(response.value);
        break;
    case MethodResponse::Kind::error:
    // The wire has no kind of its own for a missing handler: it travels as an error, and the far
    // side tells it apart only by its code.
    case MethodResponse::Kind::missingHandler:
        error(response.error.code, response.error.message, response.error.details);
        break;
    case MethodResponse::Kind::notImplemented:
        notImplemented();
        break;
    }
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name))
{
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler) {
        messenger_.setMessageHandler(name_, {});
        return;
    }
    messenger_.setMessageHandler(name_, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
        // The result takes the reply before decoding starts, so a malformed message can still be
        // answered.
        MethodResult result(std::move(reply));
        MethodCall call;
        try {
            call = StandardMethodCodec::decodeMethodCall(message);
        } catch (...) {
            // A lie in the bytes, or no memory left for what they claim: the caller hears the same.
            result.error("malformed-call", decodingFailure(std::current_exception()));
            return;
        }
        // Called outside the try block, so an exception from the handler is not reported as a
        // malformed call.
        handler(call, std::move(result));
    });
}

void MethodChannel::setAsyncMethodCallHandler(AsyncMethodCallHandler handler)
{
    // Tested before wrapping: the lambda below is never empty, so an empty handler inside it would
    // be registered instead of removing the old one.
    if (!handler) {
        setMethodCallHandler({});
        return;
    }
    // A coroutine lambda keeps its captures in the closure object it was called on, so the call
    // goes to one shared closure that the continuation keeps alive until the coroutine has finished;
    // calling a copy (the messenger copies handlers while it delivers) would leave them dangling.
    auto shared = std::make_shared<AsyncMethodCallHandler>(std::move(handler));
    setMethodCallHandler([shared](const MethodCall& call, MethodResult result) {
        // MethodResult cannot be copied, so the continuation shares it. If the continuation is
        // dropped without running, the last reference answers "no-answer".
        auto pending = std::make_shared<MethodResult>(std::move(result));
        (*shared)(call).then([shared, pending](MethodResponse response) { pending->respond(response); });
    });
}

void MethodChannel::invokeMethod(const std::string& method, const EncodableValue& arguments,
                                 std::function<void(MethodResponse)> onResponse)
{
    const QByteArray message = StandardMethodCodec::encodeMethodCall({method, arguments});
    // The callback captures the name and not the channel object, which may therefore be gone when
    // the answer arrives.
    messenger_.send(name_, message,
                    [channel = name_, onResponse = std::move(onResponse)](std::optional<QByteArray> answer) {
                        if (!onResponse)
                            return;
                        // No answer at all means nobody listens on the channel; an answer that is
                        // present but empty means the method is not implemented.
                        if (!answer) {
                            onResponse(MethodResponse::missingHandler(channel));
                            return;
                        }
                        MethodResponse response;
                        try {
                            response = StandardMethodCodec::decodeEnvelope(*answer);
                        } catch (...) {
                            response = MethodResponse::failure("malformed-answer",
                                                               decodingFailure(std::current_exception()));
                        }
                        // Kept out of the try block, so an exception thrown by the callback is not
                        // mistaken for a bad answer and the callback is not run twice.
                        onResponse(std::move(response));
                    });
}

// Nothing is sent until the result is awaited. The awaiter holds a plain pointer to this channel,
// which must exist until then.
MethodChannel::CallAwaiter MethodChannel::call(std::string method, EncodableValue arguments)
{
    return CallAwaiter{this, MethodCall{std::move(method), std::move(arguments)}};
}

void MethodChannel::CallAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    // The messenger always answers later, through the event loop, so resuming here is safe.
    channel->invokeMethod(call.method, call.arguments, [response = response, handle](MethodResponse answer) {
        *response = std::move(answer);
        // The answer is stored first because resuming runs await_resume(), which moves it out, and
        // then the coroutine's next steps, all inside this callback.
        handle.resume();
    });
}

} // namespace orvanta
