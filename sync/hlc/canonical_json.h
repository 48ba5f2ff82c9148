#pragma once
// A deterministic JSON text: map keys sorted by character codes at every level, compact.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace orvanta {

std::string canonicalJson(const nlohmann::ordered_json& value);
std::string canonicalJson(const nlohmann::json& value);
// An absent value gives "null".
std::string canonicalJson(const std::optional<nlohmann::ordered_json>& value);

} // namespace orvanta
