#pragma once
// Reading a provider's JSON reply (included by the client sources only: the JSON library is heavy).
#include "ai/providers/ai_http.h"

#include <nlohmann/json.hpp>

namespace orvanta {

// The response body as one JSON object; throws AiReplyUnreadable when it does not decode to one.
nlohmann::json aiJsonObject(const AiHttpResponse& response);

// The text at the object's key, or none when the key is missing or holds no text.
std::optional<QString> aiJsonText(const nlohmann::json& object, const char* key);

// The body as UTF-8 bytes.
QByteArray aiJsonBytes(const nlohmann::ordered_json& body);

} // namespace orvanta
