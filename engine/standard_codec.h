#pragma once
// The binary codec of method channels. Encoding writes a self-describing byte stream;
// decoding validates every length against the bytes that are left and copies each value,
// so malformed input ends in a DecodeError and never in an out-of-bounds read.
#include "engine/encodable_value.h"

#include <QByteArray>
#include <stdexcept>

namespace orvanta {

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StandardMessageCodec {
public:
    // Nesting deeper than this is refused when decoding (it would only come from a broken peer).
    static constexpr int maxDepth = 512;

    static QByteArray encode(const EncodableValue& value);
    static EncodableValue decode(const QByteArray& bytes); // throws DecodeError

    // Building blocks shared with the method codec.
    static void write(QByteArray& out, const EncodableValue& value);
    static EncodableValue read(const QByteArray& bytes, qsizetype& position, int depth = 0);
};

struct MethodCall {
    std::string method;
    EncodableValue arguments;
    bool operator==(const MethodCall&) const = default;
};

struct MethodError {
    std::string code;
    std::string message;
    EncodableValue details;
    bool operator==(const MethodError&) const = default;
};

// One answer to a method call as the caller sees it.
struct MethodResponse {
    enum class Kind { success, error, notImplemented, missingHandler };

    Kind kind = Kind::notImplemented;
    EncodableValue value; // success
    MethodError error;    // error

    static MethodResponse success(EncodableValue value = {});
    static MethodResponse failure(std::string code, std::string message = {}, EncodableValue details = {});
    static MethodResponse notImplemented();
    static MethodResponse missingHandler(const std::string& channel);

    bool isSuccess() const { return kind == Kind::success; }
    bool operator==(const MethodResponse&) const = default;
};

class StandardMethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall& call);
    static MethodCall decodeMethodCall(const QByteArray& bytes); // throws DecodeError

    static QByteArray encodeSuccessEnvelope(const EncodableValue& value);
    static QByteArray encodeErrorEnvelope(const MethodError& error);
    // Not-implemented travels as an empty answer.
    static QByteArray encodeNotImplemented() { return {}; }
    // Turns an answer into a response; an empty answer is not-implemented. Throws DecodeError.
    static MethodResponse decodeEnvelope(const QByteArray& bytes);
};

} // namespace orvanta
