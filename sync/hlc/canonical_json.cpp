#include "sync/hlc/canonical_json.h"

#include <QString>
#include <algorithm>
#include <utility>
#include <nlohmann/json.hpp>
#include <vector>

namespace orvanta {

namespace {

// Keys are ordered by their UTF-16 code units, the order in which every peer compares texts.
// (UTF-8 byte order differs from it for keys that mix characters above U+FFFF with ones in
// U+E000..U+FFFF, so nlohmann's own std::map order cannot be used.)
bool keyBefore(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseSensitive) < 0;
}

template <typename Json>
nlohmann::ordered_json rewrite(const Json& value) {
    if (value.is_object()) {
        std::vector<std::pair<std::string, const Json*>> members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(it.key(), &it.value());
        std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return keyBefore(a.first, b.first); });
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& [key, member] : members) out[key] = rewrite(*member);
        return out;
    }
    if (value.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& element : value) out.push_back(rewrite(element));
        return out;
    }
    return nlohmann::ordered_json(value);
}

} // namespace

std::string canonicalJson(const nlohmann::ordered_json& value) { return rewrite(value).dump(); }

std::string canonicalJson(const nlohmann::json& value) { return rewrite(value).dump(); }

std::string canonicalJson(const std::optional<nlohmann::ordered_json>& value) {
    return value ? canonicalJson(*value) : std::string("null");
}

} // namespace orvanta
