#pragma once
// The colour of an event: a palette name or a custom "#RRGGBB" key with its colour roles.
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace orvanta {

// One colour as 0xAARRGGBB (sRGB); the views turn it into their own colour type.
struct ColorArgb {
    std::uint32_t argb = 0xFF000000u;

    static constexpr ColorArgb fromRgb(std::uint32_t rgb) { return ColorArgb{0xFF000000u | (rgb & 0xFFFFFFu)}; }
    constexpr int alpha() const { return int((argb >> 24) & 0xFF); }
    constexpr int red() const { return int((argb >> 16) & 0xFF); }
    constexpr int green() const { return int((argb >> 8) & 0xFF); }
    constexpr int blue() const { return int(argb & 0xFF); }
    constexpr std::uint32_t rgb() const { return argb & 0xFFFFFFu; }
    bool operator==(const ColorArgb&) const = default;
};

class EventColor {
public:
    EventColor(); // the palette entry "none"
    EventColor(QString key, std::optional<ColorArgb> fill, std::optional<ColorArgb> text,
               std::optional<ColorArgb> accent, std::optional<ColorArgb> darkAccent);

    // Absent key, unknown names and malformed hex give "none"; "#rrggbb" gives a custom colour.
    static EventColor fromKey(const std::optional<QString>& key);
    // The colour made opaque in all four roles; the key is "#" + six upper-case hex digits.
    static EventColor custom(ColorArgb color);

    const QString& key() const { return key_; }
    const std::optional<ColorArgb>& fill() const { return fill_; }
    const std::optional<ColorArgb>& text() const { return text_; }
    // Drawn under light themes.
    const std::optional<ColorArgb>& accent() const { return accent_; }
    // Drawn under dark themes.
    const std::optional<ColorArgb>& darkAccent() const { return darkAccent_; }
    bool isNone() const { return key_ == QLatin1String("none"); }

    // "EventColor(<key>)"
    QString toString() const;

    // Two colours are the same colour exactly when their keys are equal.
    bool operator==(const EventColor& other) const { return key_ == other.key_; }

private:
    QString key_;
    std::optional<ColorArgb> fill_;
    std::optional<ColorArgb> text_;
    std::optional<ColorArgb> accent_;
    std::optional<ColorArgb> darkAccent_;
};

// The eight palette entries in order: none, yellow, orange, pink, lilac, blue, green, gray.
const QList<EventColor>& eventColorPalette();

inline size_t qHash(const EventColor& c, size_t seed = 0) { return ::qHash(c.key(), seed); }

} // namespace orvanta
