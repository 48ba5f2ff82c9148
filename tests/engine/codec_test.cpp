/*
 * Checks the message and method codecs from both directions: values that are encoded and decoded
 * again must compare equal, and hand-written bytes must either match the encoder's output exactly
 * or be refused with DecodeError. The message tests cover single values, containers, nesting and
 * size fields, using small helpers that build nested lists and make the round trip. The method
 * tests put the same kinds of value inside calls and answers. No state is shared, so the tests can
 * run in any order.
 */
#include "engine/standard_codec.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvanta;

namespace {

EncodableValue roundTrip(const EncodableValue& value)
{
    return StandardMessageCodec::decode(StandardMessageCodec::encode(value));
}

// Wraps a string in depth single-element lists: nested(0) is the bare string and nested(2) is
// [["leaf"]].
EncodableValue nested(int depth)
{
    EncodableValue value = std::string("leaf");
    for (int i = 0; i < depth; ++i)
        value = EncodableList{value};
    return value;
}

} // namespace

TEST(StandardMessageCodec, RoundTripsEveryKindOfValue)
{
    // The values sit on both sides of each change of width: 2147483647 is the last integer that
    // fits 32 bits and the next entry is the first that does not.
    const std::vector<EncodableValue> values = {
        EncodableValue(),
        true,
        false,
        std::int64_t(0),
        std::int64_t(-1),
        std::int64_t(std::numeric_limits<std::int32_t>::max()),
        std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1,
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(),
        0.0,
        -2.5,
        std::numeric_limits<double>::infinity(),
        std::string(),
        std::string("Olá, Ωμέγα — 日本語 🎉"),
        std::string(300, 'x'),     // two-byte length
        std::string(70000, 'y'),   // four-byte length
        EncodableBytes{},
        EncodableBytes{0, 1, 254, 255},
        EncodableList{},
        EncodableMap{},
        EncodableList{std::int64_t(1), std::string("two"), 3.0, EncodableValue(), EncodableBytes{9}},
        EncodableMap{{std::string("b"), std::int64_t(1)}, {std::string("a"), EncodableList{true}},
                     {std::int64_t(7), EncodableMap{{std::string("inner"), 0.5}}}},
        nested(100),
    };
    for (const auto& value : values)
        EXPECT_EQ(roundTrip(value), value) << describe(value);
}

TEST(StandardMessageCodec, MapsKeepTheirOrder)
{
    // The keys are in neither ascending nor descending order, so a map that sorted them would
    // fail: ascending order would put "a" at index 0, and descending order would put "a" at index
    // 2.
    const EncodableMap map = {{std::string("z"), 1}, {std::string("a"), 2}, {std::string("m"), 3}};
    const EncodableValue value = roundTrip(map);
    const auto* decoded = value.get<EncodableMap>();
    // These two assertions stop the test early because the lines below dereference the pointer and
    // index up to 2.
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->size(), 3u);
    EXPECT_EQ(*(*decoded)[0].key.get<std::string>(), "z");
    EXPECT_EQ(*(*decoded)[2].key.get<std::string>(), "m");
    ASSERT_NE(value.find("a"), nullptr);
    EXPECT_EQ(*value.find("a"), EncodableValue(2));
    EXPECT_EQ(value.find("missing"), nullptr);
}

TEST(StandardMessageCodec, DoublesStayAlignedInsideContainers)
{
    // With one-byte tags and sizes, the tag of 1.25 is at offset 7, so its eight bytes start at 8
    // without padding. The tag of -0.125 is at offset 19, so its bytes must move from 20 to 24.
    // The two doubles therefore cover both the padded and the unpadded case.
    const EncodableValue value = EncodableList{std::string("abc"), 1.25, EncodableList{true, -0.125}};
    EXPECT_EQ(roundTrip(value), value);
}

TEST(StandardMessageCodec, MalformedInputIsADecodingError)
{
    // Valid encodings that are cut or extended by one byte below, so that this byte is the only
    // thing wrong with them.
    const QByteArray validString = StandardMessageCodec::encode(std::string("hello"));
    const QByteArray validMap = StandardMessageCodec::encode(EncodableMap{{std::string("k"), std::int64_t(1)}});
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Lengths are passed explicitly because a zero byte would otherwise end the literal. The
    // double has eight bytes after its tag, enough for a value but not for the padding before it.
    // In the string case fe announces a two-byte length, 65535, with nothing behind it; the map
    // claims five entries and holds one null. For the text, c3 needs a continuation byte and 28 is
    // not one, while c0 af spells a slash in two bytes instead of one.
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"unknown type byte", QByteArray("\x05", 1)},
        {"unknown type byte 99", QByteArray("\x63", 1)},
        {"truncated int32", QByteArray("\x03\x01\x02", 3)},
        {"truncated int64", QByteArray("\x04\x01\x02\x03\x04", 5)},
        {"truncated double", QByteArray("\x06\x00\x00\x00\x00\x00\x00\x00\x00", 9)},
        {"truncated string", validString.left(validString.size() - 1)},
        {"string length beyond the end", QByteArray("\x07\xfe\xff\xff", 4)},
        {"four-byte length beyond the end", QByteArray("\x08\xff\xff\xff\xff\x7f", 6)},
        {"list count beyond the end", QByteArray("\x0c\xff\xff\xff\xff\x7f", 6)},
        {"map count beyond the end", QByteArray("\x0d\x05\x00", 3)},
        {"truncated map value", validMap.left(validMap.size() - 1)},
        {"invalid utf-8", QByteArray("\x07\x02\xc3\x28", 4)},
        {"overlong utf-8", QByteArray("\x07\x02\xc0\xaf", 4)},
        {"trailing bytes", validString + QByteArray("\x00", 1)},
        {"missing size byte", QByteArray("\x07", 1)},
    };
    for (const auto& c : cases)
        EXPECT_THROW(StandardMessageCodec::decode(c.bytes), DecodeError) << c.name;
}

TEST(StandardMessageCodec, RefusesNestingBeyondTheLimit)
{
    // Each pair of bytes is a list holding one element, and the final null closes the innermost
    // one. The message is well formed, so its depth is the only reason to refuse it; a decoder
    // recursing without a limit could exhaust the stack here.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep.append("\x0c\x01", 2);
    deep.append('\0');
    EXPECT_THROW(StandardMessageCodec::decode(deep), DecodeError);
    // The limit is inclusive: exactly maxDepth lists around a leaf must still decode.
    EXPECT_NO_THROW(StandardMessageCodec::decode(StandardMessageCodec::encode(nested(StandardMessageCodec::maxDepth))));
}

TEST(StandardMethodCodec, MethodCallRoundTrip)
{
    const MethodCall call{"setIcon", EncodableMap{{std::string("bytes"), EncodableBytes{1, 2, 3}}}};
    EXPECT_EQ(StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call)), call);
    // A call starts with its method name, so a valid message holding only an integer is not a
    // call.
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(StandardMessageCodec::encode(std::int64_t(4))), DecodeError);
}

TEST(StandardMethodCodec, TheThreeAnswers)
{
    const auto success = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(std::string("exit")));
    EXPECT_EQ(success, MethodResponse::success(std::string("exit")));

    const MethodError error{"PlatformException", "it broke", EncodableList{std::int64_t(1)}};
    const auto failure = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeErrorEnvelope(error));
    EXPECT_EQ(failure.kind, MethodResponse::Kind::error);
    EXPECT_EQ(failure.error, error);

    const auto withoutMessage = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeErrorEnvelope({"x", "", {}}));
    EXPECT_EQ(withoutMessage.error.message, "");

    EXPECT_EQ(StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeNotImplemented()).kind,
              MethodResponse::Kind::notImplemented);
    // The first byte selects the kind of answer, and 2 is not one of them. In the next case 1
    // announces an error, followed by nulls in place of its three fields.
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(QByteArray("\x02\x00", 2)), DecodeError);
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(QByteArray("\x01\x00\x00\x00", 4)), DecodeError); // code is null
}

TEST(StandardMessageCodec, SizesAreWrittenInOneThreeOrFiveBytes)
{
    // A list of nulls: the list tag, the size, then one null tag per element.
    struct Case {
        std::size_t size;
        QByteArray header;
    };
    // Sizes up to 253 are the byte itself. The values 254 and 255 are taken as markers for a
    // two-byte and a four-byte little-endian size, so 254 itself becomes fe fe 00 and 65536
    // becomes ff 00 00 01 00.
    const Case cases[] = {
        {253, QByteArray::fromHex("fd")},
        {254, QByteArray::fromHex("fefe00")},
        {255, QByteArray::fromHex("feff00")},
        {65535, QByteArray::fromHex("feffff")},
        {65536, QByteArray::fromHex("ff00000100")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const EncodableValue list = EncodableList(c.size, EncodableValue());
        const QByteArray expected = QByteArray(1, char(12)) + c.header + QByteArray(int(c.size), '\0');
        const QByteArray encoded = StandardMessageCodec::encode(list);
        // Eight bytes cover the tag and the longest size field, so a wrong header shows up as
        // short hex before the full comparison of up to 65541 bytes.
        EXPECT_EQ(encoded.left(8).toHex(), expected.left(8).toHex());
        EXPECT_EQ(encoded, expected);
        // Decodes the hand-built bytes, not the encoder's, so a mistake shared by both directions
        // cannot hide.
        EXPECT_EQ(StandardMessageCodec::decode(expected), list);
    }
}
