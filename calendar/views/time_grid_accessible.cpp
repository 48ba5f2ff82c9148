/*
 * Gives the painted blocks of a day column nodes of their own in the accessibility tree, since no
 * widget stands behind them. The factory makes a column interface that lists blocks first and
 * ordinary child widgets after them, and builds a block's interface when it is first asked for. A
 * process-wide registry keeps the ids of those interfaces by column and occurrence, so a repeated
 * query gets the same object. The registry is keyed by the column's address, so
 * releaseBlockAccessibles must empty a column's entry before the column is destroyed.
 */
#include "calendar/views/time_grid_accessible.h"

#include "calendar/views/time_grid_column.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>

namespace orvanta {

namespace {

class BlockAccessible;

// The registered children of each live column, by occurrence.
std::map<const TimeGridDayColumn*, std::map<OccurrenceKey, QAccessible::Id>>& registry()
{
    static std::map<const TimeGridDayColumn*, std::map<OccurrenceKey, QAccessible::Id>> map;
    return map;
}

class BlockAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    BlockAccessible(TimeGridDayColumn* column, OccurrenceKey key) : m_column(column), m_key(key) {}

    // Looked up anew on each call, because a reload can move the block to another index. A
    // destroyed column and a key no longer shown both give -1, and isValid() then turns false.
    int index() const { return m_column ? m_column->indexOf(m_key) : -1; }
    bool isValid() const override { return index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return m_column && m_column->window() ? m_column->window()->windowHandle() : nullptr;
    }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_column.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? m_column->blockLabel(index()) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return m_column->globalRect(index()); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int i = index();
        if (i < 0) {
            s.invalid = true;
            return s;
        }
        const TimeGridBlock& block = m_column->blocks()[size_t(i)];
        s.focusable = !block.hidden;
        s.focused = m_column->hasFocus() && m_column->focusedBlock() == i;
        s.selectable = true;
        s.selected = block.content.selected;
        s.hotTracked = m_column->hoveredBlock() == i;
        // A hidden block stays in the child list, so that child indexes keep matching block
        // indexes; these states tell that it is not on screen.
        if (block.hidden) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The action part is a second base class at its own address, so the cast has to adjust the
        // pointer before it leaves as void.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction(), showMenuAction()}; }
    void doAction(const QString& name) override
    {
        const int i = index();
        if (i < 0)
            return;
        if (name == pressAction()) {
            m_column->focusBlock(i);
            m_column->openBlock(i);
        } else if (name == setFocusAction()) {
            m_column->focusBlock(i);
        } else if (name == showMenuAction()) {
            // The column opens the menu for whichever block is focused when the key arrives, so
            // the focus moves before the event is sent.
            QKeyEvent menu(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
            m_column->focusBlock(i);
            QCoreApplication::sendEvent(m_column.data(), &menu);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TimeGridDayColumn> m_column;
    OccurrenceKey m_key;
};

QAccessibleInterface* blockInterface(TimeGridDayColumn* column, int index)
{
    if (index < 0 || size_t(index) >= column->blocks().size())
        return nullptr;
    const OccurrenceKey key = column->blocks()[size_t(index)].key;
    auto& ids = registry()[column];
    // Qt may have dropped the interface behind a stored id; the lookup then gives null and a new
    // one takes over the entry.
    if (auto found = ids.find(key); found != ids.end())
        if (QAccessibleInterface* iface = QAccessible::accessibleInterface(found->second))
            return iface;
    auto* iface = new BlockAccessible(column, key);
    // Registering hands the object to Qt's cache, which deletes it in deleteAccessibleInterface.
    ids[key] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

// With 3 blocks, child(2) is the last block and child(3) the first child of QAccessibleWidget;
// indexOfChild adds the same 3 back.
class ColumnAccessible : public QAccessibleWidget {
public:
    explicit ColumnAccessible(TimeGridDayColumn* column) : QAccessibleWidget(column, QAccessible::Client) {}
    TimeGridDayColumn* column() const { return static_cast<TimeGridDayColumn*>(widget()); }
    int blockCount() const { return int(column()->blocks().size()); }

    int childCount() const override { return blockCount() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0)
            return nullptr;
        if (index < blockCount())
            return blockInterface(column(), index);
        return QAccessibleWidget::child(index - blockCount());
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // A block of another column gives -1: its parent has to be this object or the interface Qt
        // has cached for the widget.
        if (const auto* block = dynamic_cast<const BlockAccessible*>(child))
            return block->parent() == this || block->parent() == QAccessible::queryAccessibleInterface(widget())
                ? block->index()
                : -1;
        const int i = QAccessibleWidget::indexOfChild(child);
        return i < 0 ? -1 : i + blockCount();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = column()->mapFromGlobal(QPoint(x, y));
        if (const int i = column()->blockAt(local); i >= 0)
            return blockInterface(column(), i);
        return QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface* focusChild() const override
    {
        if (column()->hasFocus() && column()->focusedBlock())
            return blockInterface(column(), *column()->focusedBlock());
        return QAccessibleWidget::focusChild();
    }
};

QAccessibleInterface* columnFactory(const QString& className, QObject* object)
{
    // Qt passes the meta-object's class name, so the namespace belongs in the string. Null leaves
    // the object to other factories.
    if (className == QLatin1String("orvanta::TimeGridDayColumn") && object && object->isWidgetType())
        return new ColumnAccessible(static_cast<TimeGridDayColumn*>(object));
    return nullptr;
}

} // namespace

void installTimeGridColumnAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(columnFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// `kept` must be in the order of OccurrenceKey's operator<, or the binary search misses keys and
// their interfaces are deleted. With an empty list nothing is found and all entries go.
void releaseBlockAccessibles(const TimeGridDayColumn* column, const std::vector<OccurrenceKey>& kept)
{
    auto found = registry().find(column);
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

void notifyBlockFocus(TimeGridDayColumn* column, int index)
{
    // Without an active assistive technology no interface is created just to announce focus.
    if (!QAccessible::isActive() || !column->hasFocus())
        return;
    if (QAccessibleInterface* iface = blockInterface(column, index)) {
        QAccessibleEvent focus(iface, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace orvanta
