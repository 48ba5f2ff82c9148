/*
 * Builds indented JSON text by appending to a single string that the caller owns or that
 * prettyJson creates. Control starts at level 0 and recurses once per nested object or array,
 * passing the level down so that children and closing brackets line up. Object keys and text
 * values share one escaping routine, while other scalars go through the library's own dump.
 */
#include "settings/backup/backup_json_writer.h"

#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

void indent(std::string& out, int level)
{
    out.append(size_t(level) * 2, ' ');
}

} // namespace

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendPrettyJson(std::string& out, const nlohmann::ordered_json& value, int level)
{
    using Json = nlohmann::ordered_json;
    switch (value.type()) {
    case Json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // The separator goes before each member but the first, so the last one has no trailing
            // comma.
            if (!first)
                out += ",\n";
            first = false;
            indent(out, level + 1);
            appendJsonString(out, it.key());
            out += ": ";
            appendPrettyJson(out, it.value(), level + 1);
        }
        out += '\n';
        indent(out, level);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const Json& element : value) {
            if (!first)
                out += ",\n";
            first = false;
            indent(out, level + 1);
            appendPrettyJson(out, element, level + 1);
        }
        out += '\n';
        // The closing bracket aligns with the line that opened the array: at level 1 the elements
        // get four spaces and the bracket two.
        indent(out, level);
        out += ']';
        return;
    }
    case Json::value_t::string:
        appendJsonString(out, value.get_ref<const std::string&>());
        return;
    default:
        // Numbers, booleans and null print the same in every layout.
        out += value.dump();
        return;
    }
}

std::string prettyJson(const nlohmann::ordered_json& value)
{
    std::string out;
    appendPrettyJson(out, value, 0);
    return out;
}

} // namespace orvanta
