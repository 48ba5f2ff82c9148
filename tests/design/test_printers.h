#pragma once
// Readable gtest output for the Qt and design types the design tests compare.
#include "design/ov_color.h"

#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace orvanta {
inline void PrintTo(const OvColor& c, std::ostream* os)
{
    *os << c.toHex().toStdString() << " (" << c.a << ", " << c.r << ", " << c.g << ", " << c.b << ")";
}
} // namespace orvanta
