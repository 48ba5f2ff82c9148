/*
 * Derives changed copies of the layout and its one-line text.
 */
#include "app/window/window_layout.h"

namespace orvanta {

// An absent argument means keep, so this can replace the bounds but not clear them.
QvWindowLayout QvWindowLayout::copyWith(std::optional<QvWindowBounds> newBounds, std::optional<double> newSidebarWidth,
                                        std::optional<bool> newSidebarVisible) const
{
    QvWindowLayout copy = *this;
    if (newBounds)
        copy.bounds = newBounds;
    if (newSidebarWidth)
        copy.sidebarWidth = *newSidebarWidth;
    if (newSidebarVisible)
        copy.sidebarVisible = *newSidebarVisible;
    return copy;
}

QString QvWindowLayout::toText() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // The default layout reads "QvWindowLayout(null, sidebar: 260.0/true, inspector: 320.0/true)".
    return QStringLiteral("QvWindowLayout(%1, sidebar: %2/%3, inspector: %4/%5)")
        .arg(bounds ? bounds->toText() : QStringLiteral("null"), doubleText(sidebarWidth), flag(sidebarVisible),
             doubleText(inspectorWidth), flag(inspectorVisible));
}

} // namespace orvanta
