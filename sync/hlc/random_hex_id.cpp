/*
 * Draws 16 values from 0 to 255 and appends each as two hex digits, high half first, so 175 gives
 * "af".
 */
#include "sync/hlc/random_hex_id.h"

#include <QRandomGenerator>

namespace orvanta {

QString randomHexId() {
    static constexpr char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(32);
    auto* source = QRandomGenerator::system();
    for (int i = 0; i < 16; ++i) {
        const auto byte = source->bounded(256u);
        out.append(QLatin1Char(digits[byte >> 4]));
        out.append(QLatin1Char(digits[byte & 0xf]));
    }
    return out;
}

} // namespace orvanta
