#pragma once
// Assistive technology's view of a widget that paints many items (a day column's blocks, a month
// cell's chips): the widget is one node, and each item is a virtual accessible child with its
// role, name and states, whose actions reach the item.
#include "events/week_layout.h"

#include <QAccessible>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace orvanta {

// What a painting widget tells about its items. Items are numbered in the widget's order and
// known by a key that stays the same across reloads.
class PaintedItemHost {
public:
    virtual ~PaintedItemHost() = default;
    virtual int itemCount() const = 0;
    virtual int itemIndex(const OccurrenceKey& key) const = 0; // -1 when not shown
    virtual OccurrenceKey itemKey(int index) const = 0;
    virtual QString itemLabel(int index) const = 0;
    virtual QRect itemGlobalRect(int index) const = 0;
    virtual QAccessible::State itemState(int index) const = 0;
    virtual int itemAt(QPoint local) const = 0;
    virtual std::optional<int> focusedItem() const = 0;
    // Runs an accessible action (press, set focus, show menu) on an item.
    virtual void itemAction(int index, const QString& action) = 0;
    // The element key through which automation finds an item; empty for none.
    virtual QString itemElementKey(int) const { return {}; }
    // What the items and the widget are to assistive technology: buttons on a client area, or
    // the items of a list.
    virtual QAccessible::Role itemRole() const { return QAccessible::Button; }
    virtual QAccessible::Role hostRole() const { return QAccessible::Client; }
};

// The key of a "+N" item, which stands for the hidden items of a day or an hour (`at`): no event
// has a negative id.
inline OccurrenceKey moreItemKey(FloatingDateTime at)
{
    return OccurrenceKey{-1, at};
}

// The item of a painting widget whose element key is `key`; -1 for none.
int paintedItemWithKey(const QWidget* widget, const QString& key);

// Installs the accessibility factory of painting widgets (once per process); a widget class
// that implements PaintedItemHost gets its items as children.
void installPaintedItemAccessibility();
// Forgets the accessible children of items no longer shown (`kept` sorted; all of them for an
// empty list when the widget goes).
void releaseItemAccessibles(const QWidget* host, const std::vector<OccurrenceKey>& kept);
// After a host's items changed: when their keys differ from `shown` (the keys last announced, in
// item order), forgets the accessible children of items no longer shown and tells assistive
// technology that the children changed; `shown` then holds the new keys.
void announceItemsChanged(QWidget* host, const PaintedItemHost& items, std::vector<OccurrenceKey>& shown);
// Tells assistive technology that the keyboard focus moved to an item.
void notifyItemFocus(QWidget* host, int index);

} // namespace orvanta
