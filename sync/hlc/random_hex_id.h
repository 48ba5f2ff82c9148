#pragma once
#include <QString>

namespace orvanta {

// 16 bytes from the system's secure random source as 32 lower-case hex digits.
QString randomHexId();

} // namespace orvanta
