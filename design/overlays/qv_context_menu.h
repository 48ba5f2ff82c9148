#pragma once
// The context menu of the whole application: a menu of items at a point of the screen in the
// window of `context`, completing when it closes. A press on the very control that opened a menu
// closes it; when that control answers the same press by asking for its menu again, nothing
// opens (the next press opens it).
#include "design/overlays/qv_menu_model.h"

#include <QCoro/QCoroTask>
#include <QPoint>
#include <vector>

class QWidget;

namespace orvanta {

class QvMenuSurface;

class QvContextMenu {
public:
    static QCoro::Task<> show(QWidget* context, std::vector<MenuEntry> items, QPoint globalPosition);
    // The same without waiting: the surface opened, or null when nothing opened (no items, or the
    // press that closed this control's menu).
    static QvMenuSurface* open(QWidget* context, const std::vector<MenuEntry>& items, QPoint globalPosition);
};

} // namespace orvanta
