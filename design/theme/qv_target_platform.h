#pragma once
// The platform whose conventions the desktop controls follow: shortcut activators, key labels,
// context clicks and the native or in-window menu bar. This build runs on Linux; tests switch
// the value to check the Apple behaviour.
#include <optional>

#if defined(Q_MOC_RUN) && defined(linux)
#undef linux // moc predefines it; the compiler in C++20 mode does not
#endif

namespace orvanta {

enum class QvTargetPlatform { android, fuchsia, iOS, linux, macOS, windows };

// The platform the controls follow now (linux unless a test overrides it).
QvTargetPlatform qvTargetPlatform();
// Replaces the platform for the whole process; none restores linux.
void setQvTargetPlatform(std::optional<QvTargetPlatform> platform);

// macOS and iOS: Command is the primary modifier, glyph labels, native menus.
constexpr bool isApplePlatform(QvTargetPlatform platform)
{
    return platform == QvTargetPlatform::macOS || platform == QvTargetPlatform::iOS;
}

} // namespace orvanta
