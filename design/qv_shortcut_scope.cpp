/*
 * Ties key combinations to named intents, and intents to actions, for one widget subtree.
 * setBindings and setActions each rebuild the shortcuts from both tables, so they may be called in
 * either order. An application-wide event filter sees ShortcutOverride before a shortcut fires and
 * keeps a combination for the focused text field when that field edits with it.
 */
#include "design/qv_shortcut_scope.h"

#include "design/qv_interaction.h"
#include "design/qv_menu_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace orvanta {

QvShortcutScope::QvShortcutScope(QWidget* root) : QObject(root), m_root(root)
{
    setObjectName(QStringLiteral("qv-shortcut-scope"));
    qApp->installEventFilter(this);
}

QvShortcutScope::~QvShortcutScope() = default;

void QvShortcutScope::setBindings(std::vector<QvShortcutBinding> bindings)
{
    m_bindings = std::move(bindings);
    rebuild();
}

void QvShortcutScope::setActions(QHash<QString, std::function<void()>> actions)
{
    m_actions = std::move(actions);
    rebuild();
}

QHash<QvKeyActivator, QString> QvShortcutScope::activatorMap() const
{
    QHash<QvKeyActivator, QString> map;
    const QvTargetPlatform platform = qvTargetPlatform();
    // Inserting replaces an equal key, so when two bindings share an activator the later one in
    // the list wins.
    for (const QvShortcutBinding& b : m_bindings)
        map.insert(b.pair.activatorFor(platform), b.intent);
    return map;
}

QvShortcutScope* QvShortcutScope::of(const QWidget* widget)
{
    // Climbs from the widget itself, so the nearest scope wins; looking at direct children is
    // enough because the constructor parents the scope to its root.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* scope = w->findChild<QvShortcutScope*>(QStringLiteral("qv-shortcut-scope"), Qt::FindDirectChildrenOnly))
            return scope;
    return nullptr;
}

void QvShortcutScope::rebuild()
{
    // The shortcuts are children of m_root, not of this object, so clearing the list alone would
    // leave the old ones active beside the new.
    for (QShortcut* s : m_shortcuts)
        delete s;
    m_shortcuts.clear();
    const QHash<QvKeyActivator, QString> map = activatorMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        auto* shortcut = new QShortcut(it.key().toKeySequence(), m_root);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        // An intent without an action leaves the key to the parents and the platform.
        shortcut->setEnabled(m_actions.contains(it.value()));
        const QString intent = it.value();
        connect(shortcut, &QShortcut::activated, this, [this, intent] { invoke(intent); });
        // Qt emits this signal instead of activated when several shortcuts match the same key, as
        // with nested scopes; without it the key would do nothing.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, intent] { invoke(intent); });
        m_shortcuts.push_back(shortcut);
    }
}

void QvShortcutScope::invoke(const QString& intent)
{
    const auto it = m_actions.constFind(intent);
    if (it == m_actions.cend())
        return;
    // The copy keeps the callable alive while it runs, even if the action replaces m_actions.
    const std::function<void()> action = it.value();
    action();
}

bool QvShortcutScope::eventFilter(QObject* watched, QEvent* event)
{
    // Text editing goes first: a combination the focused field edits with is claimed for it
    // before any binding of this scope is looked up.
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != QApplication::focusWidget() || !m_root->isAncestorOf(widget) || !isEditableText(widget))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QvTargetPlatform platform = qvTargetPlatform();
    for (const QvShortcutBinding& b : m_bindings) {
        const QvKeyActivator& activator = b.pair.activatorFor(platform);
        if (activator.matches(*key) && claimedByTextEditing(activator, platform)) {
            event->accept(); // the key press goes to the field, not to a shortcut
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvanta
