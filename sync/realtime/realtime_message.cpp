/*
 * Turns one text frame into a typed message or nothing. The bare keep-alive answer is matched
 * before any JSON is parsed; other text passes the bounded parser, then the checks that hold for
 * each type, and only then the branch on the type name. No state is kept between calls.
 */
#include "sync/realtime/realtime_message.h"

#include "engine/bounded_json.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

bool isInteger(const nlohmann::json& value)
{
    return value.is_number_integer();
}

std::optional<qint64> integerAt(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !isInteger(*found))
        return std::nullopt;
    // The library stores a non-negative number as unsigned, and reading one above the signed range
    // would wrap: 9223372036854775808 would come out negative. Such a number counts as no integer
    // here.
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return found->get<qint64>();
}

} // namespace

std::optional<ParsedRealtimeMessage> parseRealtimeMessage(const QString& text)
{
    if (text == QLatin1String("pong"))
        return RealtimeMessage{};
    const nlohmann::json json = parseBoundedJson(text.toStdString());
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const std::optional<qint64> seq = integerAt(json, "seq");
    if (!seq || !integerAt(json, "server_time"))
        return std::nullopt;
    const auto type = json.find("type");
    if (type == json.end() || !type->is_string())
        return std::nullopt;
    const std::string& name = type->get_ref<const std::string&>();
    if (name == "hello") {
        // A missing version does not reject the hello: it becomes 0, while 3000000000 is cut to
        // 2147483647.
        const std::optional<qint64> schema = integerAt(json, "max_schema_version");
        // A version beyond int still means "newer than this app".
        const qint64 clamped = std::clamp<qint64>(schema.value_or(0), std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max());
        return RealtimeHello{*seq, int(clamped)};
    }
    if (name == "changed")
        return RealtimeChanged{*seq};
    if (name == "media_changed")
        return RealtimeMediaChanged{*seq};
    return std::nullopt;
}

} // namespace orvanta
