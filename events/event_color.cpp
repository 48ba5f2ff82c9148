/*
 * Turns text keys into colours with four roles, and colours into keys. The lookup tries the
 * six-digit hex form first, then the names in one shared palette list, and falls back to that
 * list's first entry. Equality and hashing use the key alone, so a custom colour must always get
 * the same spelling of its key.
 */
#include "events/event_color.h"


namespace orvanta {

namespace {

EventColor paletteEntry(const char* key, std::uint32_t fill, std::uint32_t text, std::uint32_t accent,
                        std::uint32_t darkAccent)
{
    // fromRgb sets alpha to FF, so 0xFFF3A6 is kept as 0xFFFFF3A6.
    return EventColor(QString::fromLatin1(key), ColorArgb::fromRgb(fill), ColorArgb::fromRgb(text),
                      ColorArgb::fromRgb(accent), ColorArgb::fromRgb(darkAccent));
}

// "#" followed by exactly six hexadecimal digits (nothing before or after, not even a line break).
bool isHexKey(const QString& key)
{
    // The size test comes first, so front() is never called on an empty key.
    if (key.size() != 7 || key.front() != QLatin1Char('#'))
        return false;
    for (int i = 1; i < 7; ++i) {
        const QChar c = key.at(i);
        // Only ASCII digits count, so a sign, a space or another script's digit is refused before
        // toUInt sees it.
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return false;
    }
    return true;
}

} // namespace

EventColor::EventColor() : key_(QStringLiteral("none")) {}

EventColor::EventColor(QString key, std::optional<ColorArgb> fill, std::optional<ColorArgb> text,
                       std::optional<ColorArgb> accent, std::optional<ColorArgb> darkAccent)
    : key_(std::move(key)), fill_(fill), text_(text), accent_(accent), darkAccent_(darkAccent)
{
}

const QList<EventColor>& eventColorPalette()
{
    // Built on the first call and then shared. "none" must stay first, because fromKey returns
    // front() as its fallback.
    static const QList<EventColor> palette{
        EventColor(),
        paletteEntry("yellow", 0xFFF3A6, 0x5A5120, 0x9D890D, 0xD3B911),
        paletteEntry("orange", 0xFFD9A8, 0x5E3F1C, 0xC67710, 0xEC8E14),
        paletteEntry("pink", 0xFFD0DF, 0x5C2A3B, 0xE25A86, 0xEA86A6),
        paletteEntry("lilac", 0xE2D2FF, 0x3F2E63, 0x9B76DD, 0xB297E5),
        paletteEntry("blue", 0xCDE3FF, 0x223E5F, 0x4A8BDF, 0x74A7E7),
        paletteEntry("green", 0xD4F5C6, 0x2F5125, 0x4E9B2D, 0x5DB936),
        paletteEntry("gray", 0xE6E6E6, 0x3C3F43, 0x898989, 0xA4A4A4),
    };
    return palette;
}

EventColor EventColor::fromKey(const std::optional<QString>& key)
{
    const QList<EventColor>& palette = eventColorPalette();
    if (!key)
        return palette.front();
    if (isHexKey(*key)) {
        bool ok = false;
        const uint rgb = key->mid(1).toUInt(&ok, 16);
        if (ok)
            return custom(ColorArgb::fromRgb(rgb));
    }
    // Names match exactly, case included: "Yellow" ends as "none".
    for (const EventColor& entry : palette) {
        if (entry.key() == *key)
            return entry;
    }
    return palette.front();
}

EventColor EventColor::custom(ColorArgb color)
{
    const ColorArgb opaque = ColorArgb::fromRgb(color.rgb());
    // The padding keeps leading zeros: 0x00FF00 prints as "ff00", becomes "00ff00" and then
    // "#00FF00". Upper case makes "#00ff00" and "#00FF00" equal colours.
    const QString key = QLatin1Char('#') + QString::number(opaque.rgb(), 16).rightJustified(6, QLatin1Char('0')).toUpper();
    return EventColor(key, opaque, opaque, opaque, opaque);
}

QString EventColor::toString() const
{
    return QStringLiteral("EventColor(") + key_ + QLatin1Char(')');
}

} // namespace orvanta
