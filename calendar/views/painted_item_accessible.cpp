/*
 * Makes items that a widget paints itself, rather than holding them as child widgets, visible to
 * assistive technology as its accessible children. Once the factory is installed, a widget that
 * also implements PaintedItemHost gets a HostAccessible, which creates an ItemAccessible when a
 * painted item is asked for. Items are tied to their OccurrenceKey rather than their position, and
 * a shared registry remembers the interface id for each widget and key. When the painted items
 * change, announceItemsChanged drops the interfaces whose keys are gone and then reports the new
 * order.
 */
#include "calendar/views/painted_item_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <map>

namespace orvanta {

namespace {

// The registered children of each live host widget, by item key.
std::map<const QWidget*, std::map<OccurrenceKey, QAccessible::Id>>& registry()
{
    // The outer key is a bare address, so a widget's entries have to be released before it dies;
    // otherwise a later widget at the same address would find them.
    static std::map<const QWidget*, std::map<OccurrenceKey, QAccessible::Id>> map;
    return map;
}

PaintedItemHost* hostOf(QWidget* widget)
{
    // A cross-cast from QWidget to the interface. It gives null for other widgets, and also once
    // destruction has reached the QWidget base.
    return widget ? dynamic_cast<PaintedItemHost*>(widget) : nullptr;
}

class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(QWidget* widget, OccurrenceKey key) : m_widget(widget), m_key(key) {}

    PaintedItemHost* host() const { return hostOf(m_widget.data()); }
    // Looked up again on each call, so an item that moves from position 2 to 0 keeps its interface
    // and now reports 0. A vanished key or widget gives -1, which makes the interface invalid.
    int index() const { return host() ? host()->itemIndex(m_key) : -1; }
    bool isValid() const override { return index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return m_widget && m_widget->window() ? m_widget->window()->windowHandle() : nullptr;
    }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_widget.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? host()->itemLabel(index()) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? host()->itemGlobalRect(index()) : QRect(); }
    QAccessible::Role role() const override { return host() ? host()->itemRole() : QAccessible::Button; }
    QAccessible::State state() const override
    {
        if (!isValid()) {
            QAccessible::State s;
            s.invalid = true;
            return s;
        }
        return host()->itemState(index());
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is the second base, so its address differs from
        // `this`, and a void* can't correct that later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction(), showMenuAction()}; }
    void doAction(const QString& name) override
    {
        if (const int i = index(); i >= 0)
            host()->itemAction(i, name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QWidget> m_widget;
    OccurrenceKey m_key;
};

QAccessibleInterface* itemInterface(QWidget* widget, int index)
{
    PaintedItemHost* host = hostOf(widget);
    if (!host || index < 0 || index >= host->itemCount())
        return nullptr;
    const OccurrenceKey key = host->itemKey(index);
    auto& ids = registry()[widget];
    // An id may outlive its interface, so it is reused only if Qt still resolves it; otherwise a
    // new interface replaces it under the same key.
    if (auto found = ids.find(key); found != ids.end())
        if (QAccessibleInterface* iface = QAccessible::accessibleInterface(found->second))
            return iface;
    auto* iface = new ItemAccessible(widget, key);
    // Registering hands the interface to Qt's accessibility cache, which is why it is later freed
    // by id and not with delete.
    ids[key] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

class HostAccessible : public QAccessibleWidget {
public:
    // Needs a widget that is a host, as the cast is not checked here; hostFactory makes sure of
    // it.
    explicit HostAccessible(QWidget* widget) : QAccessibleWidget(widget, hostOf(widget)->hostRole()) {}
    PaintedItemHost* host() const { return hostOf(widget()); }
    int itemCount() const { return host() ? host()->itemCount() : 0; } // none while the widget goes

    // Painted items come first, then the real child widgets. With 3 items and 2 child widgets
    // there are 5 children, and child(3) is the base class's child 0.
    int childCount() const override { return itemCount() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0)
            return nullptr;
        if (index < itemCount())
            return itemInterface(widget(), index);
        return QAccessibleWidget::child(index - itemCount());
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // An item of another host must not get an index here, so its parent is compared first.
        if (const auto* item = dynamic_cast<const ItemAccessible*>(child))
            return item->parent() == this ? item->index() : -1;
        const int i = QAccessibleWidget::indexOfChild(child);
        return i < 0 ? -1 : i + itemCount();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (const int i = host() ? host()->itemAt(widget()->mapFromGlobal(QPoint(x, y))) : -1; i >= 0)
            return itemInterface(widget(), i);
        return QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface* focusChild() const override
    {
        if (host() && widget()->hasFocus() && host()->focusedItem())
            return itemInterface(widget(), *host()->focusedItem());
        return QAccessibleWidget::focusChild();
    }
};

QAccessibleInterface* hostFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Null leaves other widgets to Qt's remaining factories.
    return hostOf(widget) ? new HostAccessible(widget) : nullptr;
}

} // namespace

int paintedItemWithKey(const QWidget* widget, const QString& key)
{
    const auto* host = widget ? dynamic_cast<const PaintedItemHost*>(widget) : nullptr;
    if (!host || key.isEmpty())
        return -1;
    for (int i = 0; i < host->itemCount(); ++i)
        if (host->itemElementKey(i) == key)
            return i;
    return -1;
}

void installPaintedItemAccessibility()
{
    // The static initializer runs once, so repeated calls don't install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(hostFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// `kept` must be sorted, because it is searched by bisection. An empty `kept` releases everything
// the host has registered.
void releaseItemAccessibles(const QWidget* host, const std::vector<OccurrenceKey>& kept)
{
    auto found = registry().find(host);
    if (found == registry().end())
        return;
    auto& ids = found->second;
    for (auto it = ids.begin(); it != ids.end();) {
        if (!std::binary_search(kept.begin(), kept.end(), it->first)) {
            QAccessible::deleteAccessibleInterface(it->second);
            it = ids.erase(it);
        } else {
            ++it;
        }
    }
    if (ids.empty())
        registry().erase(found);
}

void announceItemsChanged(QWidget* host, const PaintedItemHost& items, std::vector<OccurrenceKey>& shown)
{
    std::vector<OccurrenceKey> keys;
    keys.reserve(size_t(items.itemCount()));
    for (int i = 0; i < items.itemCount(); ++i)
        keys.push_back(items.itemKey(i));
    // Compared in item order, so a mere swap from A, B to B, A is announced too, though it
    // releases nothing.
    if (keys == shown)
        return;
    // The caller's list keeps the item order for the next comparison; only the local copy is
    // sorted for the release.
    shown = keys;
    std::sort(keys.begin(), keys.end());
    releaseItemAccessibles(host, keys);
    QAccessibleEvent reorder(host, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void notifyItemFocus(QWidget* host, int index)
{
    // Without an active accessibility client no interface is created just for a focus change.
    if (!QAccessible::isActive() || !host->hasFocus())
        return;
    if (QAccessibleInterface* iface = itemInterface(host, index)) {
        QAccessibleEvent focus(iface, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace orvanta
