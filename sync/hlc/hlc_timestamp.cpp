/*
 * Turns clock values into 51-character texts and back, checking the form before reading any
 * number. Zero padding to fixed widths makes plain comparison of well-formed texts agree with
 * comparing millis, then counter, then node, which the ordering functions here rely on.
 */
#include "sync/hlc/hlc_timestamp.h"

namespace orvanta {

namespace {

// ASCII digits only, unlike QChar::isDigit, which also accepts digits of other scripts.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isLowerHex(QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f'); }

} // namespace

HlcFormatError::HlcFormatError() : std::runtime_error("carimbo HLC fora da forma") {}

QString zeroHlcNode() { return QString(32, u'0'); }

QString HlcTimestamp::toString() const {
    // A millis value of 10^13 or more yields a longer, not well-formed text on purpose:
    // it must never be silently cut to look like a valid value.
    return QStringLiteral("%1-%2-%3")
        .arg(millis, 13, 10, QLatin1Char('0'))
        .arg(counter, 4, 16, QLatin1Char('0'))
        .arg(node);
}

HlcTimestamp HlcTimestamp::parse(const QString& text) {
    if (!isHlcText(text)) throw HlcFormatError();
    HlcTimestamp value;
    value.millis = text.left(13).toLongLong();
    value.counter = text.mid(14, 4).toInt(nullptr, 16);
    value.node = text.mid(19);
    return value;
}

int HlcTimestamp::compareTo(const HlcTimestamp& other) const {
    return toString().compare(other.toString());
}

HlcTimestamp HlcTimestamp::fromTime(std::chrono::sys_time<std::chrono::milliseconds> time) {
    return HlcTimestamp{time.time_since_epoch().count(), 0, zeroHlcNode()};
}

bool isHlcText(const QString& text) {
    // Positions are fixed: millis at 0 to 12, hyphens at 13 and 18, counter at 14 to 17, node at
    // 19 to 50. The size is checked first so that no index below runs past the end.
    if (text.size() != 13 + 1 + 4 + 1 + 32) return false;
    for (int i = 0; i < 13; ++i)
        if (!isDigit(text[i])) return false;
    if (text[13] != u'-' || text[18] != u'-') return false;
    for (int i = 14; i < 18; ++i)
        if (!isLowerHex(text[i])) return false;
    for (int i = 19; i < text.size(); ++i)
        if (!isLowerHex(text[i])) return false;
    return true;
}

std::optional<QString> maxHlcText(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a) return b;
    if (!b) return a;
    return a->compare(*b) < 0 ? b : a;
}

} // namespace orvanta
