#pragma once
// The menus the application last gave the native menu bar, as the native bar receives them:
// kept by the window's menu bar, read from it here.
#include "design/overlays/qv_menu_model.h"

#include <QPointer>
#include <QStringList>
#include <vector>

class QWidget;

namespace orvanta {

class QvMenuBar;

class RecordingMenuDelegate {
public:
    // The top-level entries of the window's menu bar (empty before the window has one).
    std::vector<QvNativeMenuItem> menus() const;

private:
    QvMenuBar* bar() const;
    mutable QPointer<QvMenuBar> bar_;
};

// The entries in order, each group replaced by its members (groups inside groups too).
std::vector<const QvNativeMenuItem*> flattenMenuGroups(const std::vector<QvNativeMenuItem>& entries);

// The entry a "/"-separated label path leads to ("+" stands for a blank), null when none.
const QvNativeMenuItem* menuItemAtPath(const std::vector<QvNativeMenuItem>& menus, const QString& path);

} // namespace orvanta
