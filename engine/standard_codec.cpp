/*
 * Turns values, method calls and answers into bytes and back. Each value is a tag byte followed by
 * its content; write() and read() recurse through lists and maps, appending to one buffer or
 * advancing one shared position. The method codec puts several values one after another, with a
 * leading kind byte for answers. Padding is counted from the start of the whole buffer, so both
 * sides must work on the full message and not on a slice. Decoding throws DecodeError on malformed
 * input, and the complete-message decoders also refuse leftover bytes.
 */
#include "engine/standard_codec.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

namespace orvanta {

namespace {

// These numbers are the wire format, shared by write() and read(); changing one breaks every peer
// that still uses the old one. Numbers not listed, such as 5, are refused on reading.
enum Tag : std::uint8_t {
    tagNull = 0,
    tagTrue = 1,
    tagFalse = 2,
    tagInt32 = 3,
    tagInt64 = 4,
    tagDouble = 6,
    tagString = 7,
    tagBytes = 8,
    tagList = 12,
    tagMap = 13,
};

// Sizes below 254 take one byte; 254 and 255 announce a 16-bit or 32-bit little-endian size. So
// 253 is the single byte 253, 300 is 254, 0x2c, 0x01, and 70000 is 255 followed by 0x70, 0x11,
// 0x01, 0x00.
void writeSize(QByteArray& out, std::size_t size)
{
    if (size < 254) {
        out.append(char(size));
    } else if (size <= 0xffff) {
        out.append(char(254));
        const quint16 v = qToLittleEndian(quint16(size));
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else {
        out.append(char(255));
        const quint32 v = qToLittleEndian(quint32(size));
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
}

// Pads with zeros up to the next multiple, counted from the start of the buffer. A lone double has
// its tag at byte 0, then 7 zeros and its bits from byte 8; behind an answer's kind byte the tag
// is at 1 and 6 zeros follow.
void align(QByteArray& out, int alignment)
{
    const qsizetype mod = out.size() % alignment;
    if (mod)
        out.append(QByteArray(alignment - mod, '\0'));
}

// A cursor over bytes owned by the caller. The position is a reference, so what one Reader
// consumes is seen by the caller and by the readers of nested values.
class Reader {
public:
    Reader(const QByteArray& bytes, qsizetype& position) : bytes_(bytes), pos_(position) {}

    void need(qsizetype count) const
    {
        // Compares with what is left instead of adding the count to the position, which could
        // overflow for a huge count. A size that turned negative in the conversion is refused here
        // as well.
        if (count < 0 || bytes_.size() - pos_ < count)
            throw DecodeError("message truncated at byte " + std::to_string(pos_));
    }
    std::uint8_t byte()
    {
        need(1);
        return std::uint8_t(bytes_[pos_++]);
    }
    template <typename T> T little()
    {
        need(qsizetype(sizeof(T)));
        T v;
        // Copied out because the number may start at any byte, and reading it through a cast
        // pointer would need proper alignment.
        std::memcpy(&v, bytes_.constData() + pos_, sizeof(T));
        pos_ += qsizetype(sizeof(T));
        return qFromLittleEndian(v);
    }
    // Reads back what writeSize() produces. The longer forms are not required to be necessary:
    // 254, 5, 0 is accepted as 5.
    std::size_t size()
    {
        const std::uint8_t b = byte();
        if (b < 254)
            return b;
        if (b == 254)
            return little<quint16>();
        return little<quint32>();
    }
    // Must mirror align(): it steps over the same number of bytes, without looking at their
    // content.
    void skipAlignment(int alignment)
    {
        const qsizetype mod = pos_ % alignment;
        if (mod) {
            need(alignment - mod);
            pos_ += alignment - mod;
        }
    }
    QByteArray take(std::size_t count)
    {
        need(qsizetype(count));
        QByteArray out = bytes_.mid(pos_, qsizetype(count)); // a copy, never a view
        pos_ += qsizetype(count);
        return out;
    }
    qsizetype remaining() const { return bytes_.size() - pos_; }
    qsizetype position() const { return pos_; }

private:
    const QByteArray& bytes_;
    qsizetype& pos_;
};

// Room reserved before a list's or map's first element is read. A count comes from the message
// and costs nothing to write; an element costs at least a byte of it. So memory follows the
// elements actually read (the vector grows as they come), and a lying count at every nesting
// level reserves only this much each.
constexpr std::size_t reserveAtMost = 64;

// Decodes each sequence to its code point and checks that. For 0xe2 0x82 0xac the lead byte gives
// 2, the next makes it 0x82 and the last 0x20ac, which is above the three-byte minimum of 0x800
// and accepted. Empty text is valid.
bool isValidUtf8(const QByteArray& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int extra;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its followers need extra + 1 bytes, so the loop below cannot read past
        // the end.
        if (n - i <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        // The smallest code point that needs each number of extra bytes. Anything lower is an
        // overlong form: 0xc0 0x80 decodes to 0, below 0x80, and is refused, as are surrogates and
        // values above 0x10ffff.
        static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

void StandardMessageCodec::write(QByteArray& out, const EncodableValue& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.append(char(tagNull));
            } else if constexpr (std::is_same_v<T, bool>) {
                out.append(char(v ? tagTrue : tagFalse));
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // The shortest width that holds the number is chosen: 2147483647 takes a tag and 4
                // bytes, 2147483648 a tag and 8. Both come back as int64, so the receiver does not
                // notice the difference.
                if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
                    out.append(char(tagInt32));
                    const qint32 le = qToLittleEndian(qint32(v));
                    out.append(reinterpret_cast<const char*>(&le), sizeof le);
                } else {
                    out.append(char(tagInt64));
                    const qint64 le = qToLittleEndian(qint64(v));
                    out.append(reinterpret_cast<const char*>(&le), sizeof le);
                }
            } else if constexpr (std::is_same_v<T, double>) {
                out.append(char(tagDouble));
                // Padding goes after the tag, so that the 8 bytes of the number themselves start
                // at a multiple of 8.
                align(out, 8);
                quint64 bits;
                std::memcpy(&bits, &v, sizeof bits);
                bits = qToLittleEndian(bits);
                out.append(reinterpret_cast<const char*>(&bits), sizeof bits);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.append(char(tagString));
                writeSize(out, v.size());
                out.append(v.data(), qsizetype(v.size()));
            } else if constexpr (std::is_same_v<T, EncodableBytes>) {
                out.append(char(tagBytes));
                writeSize(out, v.size());
                out.append(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                out.append(char(tagList));
                writeSize(out, v.size());
                for (const auto& item : v)
                    write(out, item);
            } else {
                out.append(char(tagMap));
                writeSize(out, v.size());
                // Entries go out in insertion order, key before value, and read() restores them in
                // that order.
                for (const auto& entry : v) {
                    write(out, entry.key);
                    write(out, entry.value);
                }
            }
        },
        value.variant());
}

// Reads one value starting at the position and leaves the position just behind it, so callers can
// read several in a row. List items, map keys and map values are each read one level deeper.
EncodableValue StandardMessageCodec::read(const QByteArray& bytes, qsizetype& position, int depth)
{
    // Checked before any byte is read: nesting costs a sender a few bytes per level but costs this
    // function a stack frame.
    if (depth > maxDepth)
        throw DecodeError("message nested deeper than " + std::to_string(maxDepth) + " levels");
    Reader in(bytes, position);
    const std::uint8_t tag = in.byte();
    switch (tag) {
    case tagNull:
        return {};
    case tagTrue:
        return true;
    case tagFalse:
        return false;
    case tagInt32:
        // Read as a signed 32-bit number first, so the sign survives the widening: -1 stays -1.
        return std::int64_t(in.little<qint32>());
    case tagInt64:
        return std::int64_t(in.little<qint64>());
    case tagDouble: {
        in.skipAlignment(8);
        const quint64 bits = in.little<quint64>();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case tagString: {
        const std::size_t size = in.size();
        const QByteArray text = in.take(size);
        // Refused here so that text taken from a message is valid UTF-8 wherever it is used later.
        if (!isValidUtf8(text))
            throw DecodeError("text is not valid UTF-8");
        return std::string(text.constData(), std::size_t(text.size()));
    }
    case tagBytes: {
        const std::size_t size = in.size();
        const QByteArray data = in.take(size);
        return EncodableBytes(data.begin(), data.end());
    }
    case tagList: {
        const std::size_t count = in.size();
        // Every element takes at least one byte: a count beyond the rest is a lie, not a reason to allocate.
        if (qsizetype(count) > in.remaining())
            throw DecodeError("list length " + std::to_string(count) + " exceeds the message");
        EncodableList list;
        list.reserve(std::min(count, reserveAtMost));
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(read(bytes, position, depth + 1));
        return list;
    }
    case tagMap: {
        const std::size_t count = in.size();
        // An entry is a key and a value, at least one byte each: with 5 bytes left, 2 entries are
        // possible and a count of 3 is refused. Dividing the rest avoids doubling a count from the
        // message.
        if (qsizetype(count) > in.remaining() / 2)
            throw DecodeError("map length " + std::to_string(count) + " exceeds the message");
        EncodableMap map;
        map.reserve(std::min(count, reserveAtMost));
        for (std::size_t i = 0; i < count; ++i) {
            EncodableValue key = read(bytes, position, depth + 1);
            EncodableValue value = read(bytes, position, depth + 1);
            // Duplicate keys are all kept; a lookup with EncodableValue::find() then returns the
            // first.
            map.push_back({std::move(key), std::move(value)});
        }
        return map;
    }
    default:
        // The tag has been consumed already, so its own place is one byte back.
        throw DecodeError("unknown value type " + std::to_string(tag) + " at byte " + std::to_string(position - 1));
    }
}

QByteArray StandardMessageCodec::encode(const EncodableValue& value)
{
    QByteArray out;
    write(out, value);
    return out;
}

// The bytes must hold exactly one value. An empty buffer is an error, not a null: reading its tag
// fails as truncated at byte 0.
EncodableValue StandardMessageCodec::decode(const QByteArray& bytes)
{
    qsizetype position = 0;
    EncodableValue value = read(bytes, position);
    if (position != bytes.size())
        throw DecodeError("unexpected bytes after the message");
    return value;
}

MethodResponse MethodResponse::success(EncodableValue value)
{
    MethodResponse r;
    r.kind = Kind::success;
    r.value = std::move(value);
    return r;
}

MethodResponse MethodResponse::failure(std::string code, std::string message, EncodableValue details)
{
    MethodResponse r;
    r.kind = Kind::error;
    r.error = {std::move(code), std::move(message), std::move(details)};
    return r;
}

// Relies on a default-constructed response standing for "not implemented".
MethodResponse MethodResponse::notImplemented()
{
    return {};
}

MethodResponse MethodResponse::missingHandler(const std::string& channel)
{
    MethodResponse r;
    r.kind = Kind::missingHandler;
    r.error = {"missing-handler", "no handler is registered for channel " + channel, {}};
    return r;
}

// The name and the arguments are two values back to back in one buffer, with no count around them;
// padding in the arguments therefore depends on the length of the name.
QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call)
{
    QByteArray out;
    StandardMessageCodec::write(out, EncodableValue(call.method));
    StandardMessageCodec::write(out, call.arguments);
    return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray& bytes)
{
    qsizetype position = 0;
    EncodableValue name = StandardMessageCodec::read(bytes, position);
    const auto* method = name.get<std::string>();
    // The first value may be of any kind on the wire, but only text can name a method.
    if (!method)
        throw DecodeError("method call without a method name");
    EncodableValue arguments = StandardMessageCodec::read(bytes, position);
    if (position != bytes.size())
        throw DecodeError("unexpected bytes after the method call");
    return {*method, std::move(arguments)};
}

// Kind byte 0, then the value. Even a null result takes two bytes, so a success is never confused
// with the empty answer that means "not implemented".
QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& value)
{
    QByteArray out(1, '\0');
    StandardMessageCodec::write(out, value);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const MethodError& error)
{
    QByteArray out(1, '\1');
    StandardMessageCodec::write(out, EncodableValue(error.code));
    // An empty message is sent as null; decodeEnvelope() turns null back into empty text. The
    // three values are always present, because the reader expects each in its place.
    StandardMessageCodec::write(out, error.message.empty() ? EncodableValue() : EncodableValue(error.message));
    StandardMessageCodec::write(out, error.details);
    return out;
}

MethodResponse StandardMethodCodec::decodeEnvelope(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return MethodResponse::notImplemented();
    // Starts behind the kind byte but still reads from the whole buffer, which keeps the padding
    // in step with the writer's.
    qsizetype position = 1;
    const char kind = bytes[0];
    MethodResponse response;
    if (kind == 0) {
        response = MethodResponse::success(StandardMessageCodec::read(bytes, position));
    } else if (kind == 1) {
        const EncodableValue code = StandardMessageCodec::read(bytes, position);
        const EncodableValue message = StandardMessageCodec::read(bytes, position);
        EncodableValue details = StandardMessageCodec::read(bytes, position);
        const auto* codeText = code.get<std::string>();
        if (!codeText)
            throw DecodeError("error answer without a code");
        // Null is allowed as "no message"; any other kind that is not text makes the answer
        // malformed.
        if (!message.isNull() && !message.is<std::string>())
            throw DecodeError("error answer with a message that is not text");
        const auto* messageText = message.get<std::string>();
        response = MethodResponse::failure(*codeText, messageText ? *messageText : std::string(), std::move(details));
    } else {
        throw DecodeError("unknown answer kind " + std::to_string(int(kind)));
    }
    // Checked after both kinds of answer, since each must use up the buffer exactly.
    if (position != bytes.size())
        throw DecodeError("unexpected bytes after the answer");
    return response;
}

} // namespace orvanta
