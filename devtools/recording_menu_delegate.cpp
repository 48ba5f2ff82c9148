/*
 * Reads back the menus held by the window's menu bar and finds entries in them by label path. The
 * delegate looks the bar up on demand and asks it for its menus, while the free functions work on
 * whatever entry list they are given. Flattening and path lookup return pointers into that list,
 * so the caller must keep the vector alive and unchanged while it uses them.
 */
#include "devtools/recording_menu_delegate.h"

#include "design/overlays/qv_menu_bar.h"
#include "devtools/dev_harness.h"

namespace orvanta {

QvMenuBar* RecordingMenuDelegate::bar() const
{
    // The QPointer turns null when the bar is destroyed, so the next call searches again instead
    // of using a dead pointer.
    if (!bar_) {
        const QList<QWidget*> bars =
            collectDevElements([](QWidget* widget) { return qobject_cast<QvMenuBar*>(widget) != nullptr; });
        if (!bars.isEmpty())
            bar_ = qobject_cast<QvMenuBar*>(bars.first());
    }
    return bar_.data();
}

std::vector<QvNativeMenuItem> RecordingMenuDelegate::menus() const
{
    QvMenuBar* menuBar = bar();
    return menuBar ? menuBar->nativeMenus() : std::vector<QvNativeMenuItem>{};
}

namespace {

void flattenInto(const std::vector<QvNativeMenuItem>& entries, std::vector<const QvNativeMenuItem*>& out)
{
    for (const QvNativeMenuItem& entry : entries) {
        if (entry.kind == QvNativeMenuItem::Kind::group)
            flattenInto(entry.members, out);
        else
            out.push_back(&entry);
    }
}

} // namespace

std::vector<const QvNativeMenuItem*> flattenMenuGroups(const std::vector<QvNativeMenuItem>& entries)
{
    std::vector<const QvNativeMenuItem*> out;
    flattenInto(entries, out);
    return out;
}

const QvNativeMenuItem* menuItemAtPath(const std::vector<QvNativeMenuItem>& menus, const QString& path)
{
    QString spaced = path;
    spaced.replace(QLatin1Char('+'), QLatin1Char(' '));
    std::vector<const QvNativeMenuItem*> candidates = flattenMenuGroups(menus);
    const QvNativeMenuItem* found = nullptr;
    for (const QString& segment : spaced.split(QLatin1Char('/'))) {
        found = nullptr;
        for (const QvNativeMenuItem* entry : candidates) {
            if (entry->kind != QvNativeMenuItem::Kind::provided && entry->label == segment) {
                found = entry;
                break;
            }
        }
        if (!found)
            return nullptr;
        // Only a submenu offers entries to the next segment. After a plain item the list is empty,
        // so a path that goes on past it ends in null.
        candidates = found->kind == QvNativeMenuItem::Kind::submenu ? flattenMenuGroups(found->members)
                                                                    : std::vector<const QvNativeMenuItem*>{};
    }
    return found;
}

} // namespace orvanta
