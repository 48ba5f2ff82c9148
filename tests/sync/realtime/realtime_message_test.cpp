// What the realtime link makes of the server's texts: exact forms only, everything else dropped.
#include "engine/bounded_json.h"
#include "sync/realtime/realtime_message.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// One row of the parser's table. `name` only labels a failure through SCOPED_TRACE, `text` is the
// raw frame as it would arrive, and an `expected` of std::nullopt means that the parser must drop
// the text.
struct ParseCase {
    const char* name;
    const char* text;
    std::optional<ParsedRealtimeMessage> expected;
};

// Turns a parse result into text so that both sides of a comparison are plain strings and a
// failure prints readable values. A field left out of this text would go unchecked, which is why
// hello prints both its seq and its schema.
std::string describe(const std::optional<ParsedRealtimeMessage>& parsed)
{
    if (!parsed)
        return "ignored";
    return std::visit(
        [](const auto& m) -> std::string {
            using T = std::decay_t<decltype(m)>;
            // The plain RealtimeMessage alternative stands for pong and carries no seq. The final
            // else takes whatever alternative is not named before it, so a new one with a seq
            // would be printed as media_changed until it gets its own branch.
            if constexpr (std::is_same_v<T, RealtimeMessage>)
                return "pong";
            else if constexpr (std::is_same_v<T, RealtimeHello>)
                return "hello seq=" + std::to_string(m.seq) + " schema=" + std::to_string(m.maxSchemaVersion);
            else if constexpr (std::is_same_v<T, RealtimeChanged>)
                return "changed seq=" + std::to_string(m.seq);
            else
                return "media_changed seq=" + std::to_string(m.seq);
        },
        *parsed);
}

TEST(RealtimeMessageTest, ParsesExactlyTheServersFormsAndDropsEverythingElse)
{
    // The fields differ in strictness. A missing or textual max_schema_version gives 0 and
    // 99999999999 is clamped to the int maximum, but a bad seq drops the whole message:
    // 18446744073709551615 is above the signed 64-bit maximum of 9223372036854775807 and must not
    // wrap to -1. server_time has to be a number although no result carries it.
    const ParseCase cases[] = {
        {"pong", "pong", RealtimeMessage{}},
        {"pong with a blank", " pong", std::nullopt},
        {"pong in capitals", "PONG", std::nullopt},
        {"hello", R"({"type":"hello","seq":42,"server_time":1773478800000,"max_schema_version":1})",
         RealtimeHello{42, 1}},
        {"hello of a newer schema", R"({"type":"hello","seq":3,"server_time":1,"max_schema_version":2})",
         RealtimeHello{3, 2}},
        {"hello without a schema", R"({"type":"hello","seq":3,"server_time":1})", RealtimeHello{3, 0}},
        {"hello whose schema is text", R"({"type":"hello","seq":3,"server_time":1,"max_schema_version":"2"})",
         RealtimeHello{3, 0}},
        {"hello whose schema does not fit an int",
         R"({"type":"hello","seq":3,"server_time":1,"max_schema_version":99999999999})",
         RealtimeHello{3, std::numeric_limits<int>::max()}},
        {"changed", R"({"type":"changed","seq":7,"server_time":1773478800000})", RealtimeChanged{7}},
        {"changed with more keys", R"({"server_time":5,"extra":[1],"seq":8,"type":"changed"})", RealtimeChanged{8}},
        {"media changed", R"({"type":"media_changed","seq":9,"server_time":1})", RealtimeMediaChanged{9}},
        {"seq as text", R"({"type":"changed","seq":"7","server_time":1})", std::nullopt},
        {"seq as a fraction", R"({"type":"changed","seq":7.5,"server_time":1})", std::nullopt},
        {"seq beyond 64 bits", R"({"type":"changed","seq":18446744073709551615,"server_time":1})", std::nullopt},
        {"no seq", R"({"type":"changed","server_time":1})", std::nullopt},
        {"no server_time", R"({"type":"changed","seq":7})", std::nullopt},
        {"server_time as text", R"({"type":"changed","seq":7,"server_time":"1"})", std::nullopt},
        {"server_time null", R"({"type":"changed","seq":7,"server_time":null})", std::nullopt},
        {"unknown type", R"({"type":"goodbye","seq":7,"server_time":1})", std::nullopt},
        {"type missing", R"({"seq":7,"server_time":1})", std::nullopt},
        {"type not text", R"({"type":1,"seq":7,"server_time":1})", std::nullopt},
        {"not JSON", "changed 7", std::nullopt},
        {"truncated JSON", R"({"type":"changed","seq":7,"server_time":1)", std::nullopt},
        {"an array", R"([{"type":"changed","seq":7,"server_time":1}])", std::nullopt},
        {"a number", "7", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(parseRealtimeMessage(QString::fromUtf8(c.text))), describe(c.expected));
    }
}

TEST(RealtimeMessageTest, AMessageNestedDeeperThanAnyOfTheServersIsDropped)
{
    // Builds an otherwise valid changed message whose extra member "x" holds `depth` nested
    // arrays, so only the nesting can cause a drop. A depth of 2 gives "x":[[]] and three levels
    // in total, counting the object.
    const auto withMember = [](int depth) {
        return QStringLiteral(R"({"type":"changed","seq":7,"server_time":1,"x":%1%2})")
            .arg(QString(depth, QLatin1Char('[')), QString(depth, QLatin1Char(']')));
    };
    // The message itself is one level: its member may nest up to the bound less that one.
    EXPECT_EQ(describe(parseRealtimeMessage(withMember(kMaxOutsideJsonDepth - 1))), "changed seq=7");
    EXPECT_EQ(describe(parseRealtimeMessage(withMember(kMaxOutsideJsonDepth))), "ignored");
    // Far beyond the bound, the answer must still be an ordinary drop and not a stack exhausted by
    // recursion.
    EXPECT_EQ(describe(parseRealtimeMessage(withMember(30000))), "ignored");
}

} // namespace
} // namespace orvanta
