#include "sync/hlc/canonical_json.h"

#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

// nlohmann::json keeps object members in a std::map, ordered by the UTF-8 bytes of the keys,
// which is the order of their code points.
template <typename Json>
nlohmann::json rewrite(const Json& value) {
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = rewrite(it.value());
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value) out.push_back(rewrite(element));
        return out;
    }
    return nlohmann::json(value);
}

} // namespace

std::string canonicalJson(const nlohmann::ordered_json& value) { return rewrite(value).dump(); }

std::string canonicalJson(const nlohmann::json& value) { return rewrite(value).dump(); }

std::string canonicalJson(const std::optional<nlohmann::ordered_json>& value) {
    return value ? canonicalJson(*value) : std::string("null");
}

} // namespace orvanta
