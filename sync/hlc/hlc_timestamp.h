#pragma once
// One hybrid-logical-clock value and the text functions over HLC texts.
// HLC values are compared as their fixed-width texts, never parsed for ordering.
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace orvanta {

// Thrown by HlcTimestamp::parse for a text that is not well formed.
class HlcFormatError : public std::runtime_error {
public:
    HlcFormatError();
};

// The node of values that no device issued: 32 zero digits.
QString zeroHlcNode();

struct HlcTimestamp {
    std::int64_t millis = 0;
    int counter = 0;
    QString node;

    // millis padded to 13 digits, "-", counter as 4 lower-case hex digits, "-", node.
    QString toString() const;
    // Throws HlcFormatError("carimbo HLC fora da forma") unless isHlcText(text).
    static HlcTimestamp parse(const QString& text);
    // Negative, zero or positive by the text forms.
    int compareTo(const HlcTimestamp& other) const;
    // The zero-node value of an instant: its milliseconds, counter 0.
    static HlcTimestamp fromTime(std::chrono::sys_time<std::chrono::milliseconds> time);

    bool operator==(const HlcTimestamp&) const = default;
};

// "^\d{13}-[0-9a-f]{4}-[0-9a-f]{32}$"
bool isHlcText(const QString& text);

// The larger of two optional texts; equal texts give the first.
std::optional<QString> maxHlcText(const std::optional<QString>& a, const std::optional<QString>& b);

} // namespace orvanta
