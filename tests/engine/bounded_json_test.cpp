// The reader every piece of outside JSON goes through: documents as deep as the bound are built
// as the library builds them, deeper ones are refused while being read, however deep they go.
#include "engine/bounded_json.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

std::string nestedArrays(int depth, const std::string& inner = "1")
{
    return std::string(std::size_t(depth), '[') + inner + std::string(std::size_t(depth), ']');
}

std::string nestedObjects(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"k":)";
    text += "null";
    text += std::string(std::size_t(depth), '}');
    return text;
}

TEST(BoundedJson, DocumentsUpToTheBoundAreReadAsTheLibraryReadsThem)
{
    const std::string documents[] = {
        R"({"b":1,"a":[true,null,"é",-3,18446744073709551615,2.5]})",
        nestedArrays(kMaxOutsideJsonDepth),
        nestedObjects(kMaxOutsideJsonDepth),
        R"("just text")",
        "42",
    };
    for (const std::string& text : documents) {
        SCOPED_TRACE(text.substr(0, 80));
        JsonRefusal refusal = JsonRefusal::syntax;
        const nlohmann::json bounded = parseBoundedJson(text, &refusal);
        EXPECT_EQ(refusal, JsonRefusal::none);
        EXPECT_EQ(bounded, nlohmann::json::parse(text));
        // The ordered form keeps the members in their order.
        EXPECT_EQ(parseBoundedJson<nlohmann::ordered_json>(text).dump(), nlohmann::ordered_json::parse(text).dump());
    }
}

TEST(BoundedJson, DeeperDocumentsAndBrokenOnesAreRefusedWithTheirReason)
{
    struct Case {
        const char* name;
        std::string text;
        JsonRefusal refusal;
    };
    const Case cases[] = {
        {"arrays one level too deep", nestedArrays(kMaxOutsideJsonDepth + 1), JsonRefusal::tooDeep},
        {"objects one level too deep", nestedObjects(kMaxOutsideJsonDepth + 1), JsonRefusal::tooDeep},
        {"a million levels", nestedArrays(1000000), JsonRefusal::tooDeep},
        {"a million opened and never closed", std::string(1000000, '['), JsonRefusal::tooDeep},
        {"deep inside a shallow record", R"({"a":1,"b":)" + nestedArrays(5000) + "}", JsonRefusal::tooDeep},
        {"not JSON", "{\"a\":", JsonRefusal::syntax},
        {"trailing text", "{} x", JsonRefusal::syntax},
        {"empty", "", JsonRefusal::syntax},
        {"bytes that are not UTF-8 in a string", "[\"\xff\"]", JsonRefusal::syntax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonRefusal refusal = JsonRefusal::none;
        EXPECT_TRUE(parseBoundedJson(c.text, &refusal).is_discarded());
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_TRUE(parseBoundedJson<nlohmann::ordered_json>(c.text).is_discarded());
    }
    // A tighter bound for a format that needs less.
    EXPECT_TRUE(parseBoundedJson(nestedArrays(3), nullptr, 2).is_discarded());
    EXPECT_FALSE(parseBoundedJson(nestedArrays(2), nullptr, 2).is_discarded());
}

} // namespace
} // namespace orvanta
