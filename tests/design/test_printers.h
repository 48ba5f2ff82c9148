#pragma once
// Readable gtest output for the Qt and design types the design tests compare.
#include "design/theme/ov_color.h"
#include "tests/support/qt_printers.h"

#include <QRect>
#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
QT_END_NAMESPACE

namespace orvanta {
inline void PrintTo(const OvColor& c, std::ostream* os)
{
    *os << c.toHex().toStdString() << " (" << c.a << ", " << c.r << ", " << c.g << ", " << c.b << ")";
}
} // namespace orvanta
