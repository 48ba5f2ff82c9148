#pragma once
// The persisted layout of the main window: its frame and the two side panels.
#include "app/window/window_bounds.h"

#include <optional>

namespace orvanta {

struct QvWindowLayout {
    std::optional<QvWindowBounds> bounds; // none when nothing usable was saved
    double sidebarWidth = 260;
    bool sidebarVisible = true;
    double inspectorWidth = 320;
    bool inspectorVisible = true;

    // A copy with the given fields replaced; the inspector fields always carry over.
    QvWindowLayout copyWith(std::optional<QvWindowBounds> newBounds = std::nullopt,
                            std::optional<double> newSidebarWidth = std::nullopt,
                            std::optional<bool> newSidebarVisible = std::nullopt) const;
    QString toText() const;

    bool operator==(const QvWindowLayout&) const = default;
};

} // namespace orvanta
