#pragma once
// The theme of a place in the widget tree: its brightness and, optionally, its own token set.
// The application theme covers every widget; a subtree may carry its own (previews in the
// settings draw with another token set). A change repaints the covered widgets and sends them
// an OvTreeChangeEvent, so controls never rebuild by hand.
#include "design/theme/ov_theme_tokens.h"

#include <QEvent>
#include <optional>

class QWidget;

namespace orvanta {

enum class OvBrightness { light, dark };

struct OvThemeAttachment {
    OvBrightness brightness = OvBrightness::light;
    OvThemeTokensPtr tokens; // none: the current set of the brightness

    bool operator==(const OvThemeAttachment&) const = default;
};

// Sent to every widget whose theme or kit scope changed, just before it is repainted.
class OvTreeChangeEvent : public QEvent {
public:
    enum class What { theme, scope };
    explicit OvTreeChangeEvent(What what);
    What what() const { return m_what; }
    static QEvent::Type eventType();

private:
    What m_what;
};

namespace OvTheme {
// Attaches a theme to `widget` and its descendants (replacing an earlier one there).
void install(QWidget* widget, OvThemeAttachment theme);
// Removes the theme attached to `widget` itself; its subtree falls back to the ancestors'.
void uninstall(QWidget* widget);
// The theme attached nearest to `widget` (itself included), else none.
std::optional<OvThemeAttachment> maybeOf(const QWidget* widget);
// The nearest attached theme, else the application theme.
OvThemeAttachment of(const QWidget* widget);

// The theme of the whole application, used where no widget carries its own.
OvThemeAttachment applicationTheme();
// Replaces it and repaints every widget of the application; false when nothing changed.
bool setApplicationTheme(OvThemeAttachment theme);

// Sends OvTreeChangeEvent(what) to `root` and every descendant widget and schedules a repaint.
void notifySubtree(QWidget* root, OvTreeChangeEvent::What what);
// The same for every widget of the application.
void notifyAll(OvTreeChangeEvent::What what);
} // namespace OvTheme

} // namespace orvanta
