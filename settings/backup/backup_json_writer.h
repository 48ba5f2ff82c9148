#pragma once
// The JSON writer of backup files: members in the order they were added, two spaces of
// indentation per level, one member or element per line, empty containers as [] and {}, texts as
// UTF-8 with only the characters JSON requires escaped.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace orvanta {

// Appends the text as a JSON string literal.
void appendJsonString(std::string& out, std::string_view text);
// Appends the value as it is written at nesting `level` (its first line is not indented: the
// caller has placed it).
void appendPrettyJson(std::string& out, const nlohmann::ordered_json& value, int level = 0);
std::string prettyJson(const nlohmann::ordered_json& value);

} // namespace orvanta
