#pragma once
// The main window's frame as it is saved and restored, and the test that decides whether a
// saved frame can still be used on the screens that are connected now.
#include <QString>
#include <optional>
#include <vector>

namespace orvanta {

// A rectangle in global screen coordinates, in logical pixels, y growing downward.
struct WindowRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static WindowRect fromXywh(double x, double y, double width, double height)
    {
        return {x, y, x + width, y + height};
    }
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool isEmpty() const { return left >= right || top >= bottom; }
    double area() const { return isEmpty() ? 0.0 : width() * height(); }
    WindowRect intersected(const WindowRect& other) const;
    QString toText() const;

    bool operator==(const WindowRect&) const = default;
};

struct QvWindowBounds {
    WindowRect frame;
    bool maximized = false;

    // Compact JSON: {"x":..,"y":..,"width":..,"height":..,"maximized":..}, numbers as doubles ("120.0").
    QString toJson() const;
    QString toText() const;

    bool operator==(const QvWindowBounds&) const = default;
};

// Height of the strip at the top of the window that must stay on a screen, so the user can grab it.
inline constexpr double windowTopStripHeight = 28.0;

// A saved frame is usable when some screen shows at least a quarter of it and some screen
// shows part of its top strip.
bool isUsableWindowBounds(const WindowRect& frame, const std::vector<WindowRect>& screens);

// Reads the saved JSON text; anything unusable (no text, bad JSON, wrong types, empty size) gives none.
std::optional<QvWindowBounds> parseWindowBounds(const std::optional<QString>& text);

// The shortest text that reads back as the same double, with ".0" on whole numbers ("260.0").
QString doubleText(double value);

} // namespace orvanta
