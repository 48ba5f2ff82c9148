#pragma once
// One command's key binding: an activator for Apple platforms (Command as the primary modifier)
// and one for every other platform (Control). The menus, the keyboard shortcuts, the tooltips
// and the shortcuts dialog all read the same pairs.
#include "design/theme/qv_target_platform.h"

#include <QHashFunctions>
#include <QKeySequence>
#include <Qt>

class QKeyEvent;

namespace orvanta {

// A trigger key with the flags Control, Shift, Alt and Meta (Command on Apple platforms, the
// Super/Windows key elsewhere). Equal when key and flags are equal.
struct QvKeyActivator {
    Qt::Key key = Qt::Key_unknown;
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    bool operator==(const QvKeyActivator&) const = default;

    Qt::KeyboardModifiers modifiers() const;
    QKeySequence toKeySequence() const;
    // The key is `key` (a shifted symbol of a US layout also counts for its base key) and
    // exactly the flagged modifiers are held; the keypad flag is ignored (the keypad's Enter is
    // Return), repeats match.
    bool matches(const QKeyEvent& event) const;
};

struct ShortcutPair {
    QvKeyActivator macActivator;
    QvKeyActivator otherActivator;

    bool operator==(const ShortcutPair&) const = default;

    // The Apple activator on macOS and iOS, the other one elsewhere.
    const QvKeyActivator& activatorFor(QvTargetPlatform platform) const;
};

// Command + key on Apple platforms, Control + key elsewhere; with `shift` both require Shift.
ShortcutPair shortcutPair(Qt::Key key, bool shift = false);

size_t qHash(const QvKeyActivator& activator, size_t seed = 0) noexcept;
size_t qHash(const ShortcutPair& pair, size_t seed = 0) noexcept;

} // namespace orvanta
