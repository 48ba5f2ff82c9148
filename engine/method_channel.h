#pragma once
// Method calls on a named channel, in either direction, with the standard method codec.
#include "engine/binary_messenger.h"
#include "engine/standard_codec.h"

#include <QCoro/QCoroTask>
#include <coroutine>
#include <memory>

namespace orvanta {

// The handler's side of one call. Answer exactly once; a result dropped without an answer
// answers the error "no-answer", so the caller is never left waiting.
class MethodResult {
public:
    explicit MethodResult(BinaryReply reply);
    MethodResult(MethodResult&&) noexcept;
    MethodResult& operator=(MethodResult&&) noexcept;
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;
    ~MethodResult();

    void success(const EncodableValue& value = {});
    void error(const std::string& code, const std::string& message = {}, const EncodableValue& details = {});
    void notImplemented();
    void respond(const MethodResponse& response);
    bool answered() const { return !reply_; }

private:
    void send(const QByteArray& bytes);
    BinaryReply reply_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;
using AsyncMethodCallHandler = std::function<QCoro::Task<MethodResponse>(MethodCall call)>;

class MethodChannel {
public:
    MethodChannel(BinaryMessenger& messenger, std::string name);

    const std::string& name() const { return name_; }

    // Handles calls from the other side; an empty handler removes it.
    void setMethodCallHandler(MethodCallHandler handler);
    void setAsyncMethodCallHandler(AsyncMethodCallHandler handler);

    // Calls the other side; `onResponse` gets the answer (missingHandler when nobody listens there).
    void invokeMethod(const std::string& method, const EncodableValue& arguments,
                      std::function<void(MethodResponse)> onResponse = {});

    struct CallAwaiter {
        MethodChannel* channel;
        MethodCall call;
        std::shared_ptr<MethodResponse> response = std::make_shared<MethodResponse>();
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        MethodResponse await_resume() { return std::move(*response); }
    };
    // co_await channel.call("method", args) -> MethodResponse.
    CallAwaiter call(std::string method, EncodableValue arguments = {});

private:
    BinaryMessenger& messenger_;
    std::string name_;
};

} // namespace orvanta
