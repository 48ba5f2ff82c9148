#include "design/interaction/qv_shortcut_scope.h"

#include "design/interaction/qv_interaction.h"
#include "design/overlays/qv_menu_model.h"
#include "design/overlays/qv_overlay_layer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace orvanta {
namespace {

// Set while a scope asks the focused control about a key, so no scope answers for it meanwhile.
bool asking = false;

} // namespace

bool QvShortcutScope::claimedByFocus(const QKeyEvent& key, QWidget* focus) const
{
    // The control with the focus (or a part of it up to this scope's root) answers the
    // shortcut-override step first: a time field's segment, a text field, a menu, a select or a
    // picker that uses the key keeps it, whatever the window binds it to. Asked directly, so
    // the question runs no filter and no key goes anywhere.
    QKeyEvent question(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.nativeScanCode(),
                       key.nativeVirtualKey(), key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count(),
                       key.device());
    asking = true;
    bool claimed = false;
    for (QWidget* w = focus; w && w != m_root && !claimed; w = w->isWindow() ? nullptr : w->parentWidget()) {
        question.ignore();
        static_cast<QObject*>(w)->event(&question);
        claimed = question.isAccepted();
    }
    asking = false;
    return claimed;
}

QvShortcutScope::QvShortcutScope(QWidget* root) : QObject(root), m_root(root)
{
    setObjectName(QStringLiteral("qv-shortcut-scope"));
    qApp->installEventFilter(this);
}

QvShortcutScope::~QvShortcutScope()
{
    qApp->removeEventFilter(this);
}

void QvShortcutScope::setBindings(std::vector<QvShortcutBinding> bindings)
{
    m_bindings = std::move(bindings);
}

void QvShortcutScope::setActions(QHash<QString, std::function<void()>> actions)
{
    m_actions = std::move(actions);
}

QHash<QvKeyActivator, QString> QvShortcutScope::activatorMap() const
{
    QHash<QvKeyActivator, QString> map;
    const QvTargetPlatform platform = qvTargetPlatform();
    for (const QvShortcutBinding& b : m_bindings)
        map.insert(b.pair.activatorFor(platform), b.intent);
    return map;
}

QvShortcutScope* QvShortcutScope::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* scope = w->findChild<QvShortcutScope*>(QStringLiteral("qv-shortcut-scope"), Qt::FindDirectChildrenOnly))
            return scope;
    return nullptr;
}

bool QvShortcutScope::covers(const QWidget* widget) const
{
    if (!widget || !m_root->isVisible())
        return false;
    // A window whose focus fell to nothing hands its keys to the window itself.
    const bool inside = widget == m_root || m_root->isAncestorOf(widget) ||
        (widget == m_root->window() && !widget->focusWidget());
    return inside && !QvOverlayLayer::isBehindModal(m_root);
}

QString QvShortcutScope::intentFor(const QKeyEvent& key, const QWidget* focus) const
{
    const QvTargetPlatform platform = qvTargetPlatform();
    // Text editing goes first: a combination the focused field edits with stays with the field,
    // whatever this scope binds it to.
    if (isEditableText(focus)) {
        for (const QvShortcutBinding& b : m_bindings) {
            const QvKeyActivator& activator = b.pair.activatorFor(platform);
            if (activator.matches(key) && claimedByTextEditing(activator, platform))
                return {};
        }
    }
    for (const QvShortcutBinding& b : m_bindings)
        if (b.pair.activatorFor(platform).matches(key) && m_actions.contains(b.intent))
            return b.intent;
    return {};
}

bool QvShortcutScope::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress) {
        if (m_swallow && m_swallow->key == key->key() && m_swallow->modifiers == key->modifiers()) {
            m_swallow.reset();
            return true;
        }
        m_swallow.reset();
        return QObject::eventFilter(watched, event);
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (asking || !covers(widget))
        return QObject::eventFilter(watched, event);
    const QString intent = intentFor(*key, widget);
    if (intent.isEmpty() || claimedByFocus(*key, widget))
        return QObject::eventFilter(watched, event); // the key goes on to the widgets
    // Claimed here: no other shortcut sees it, and the press it announces is dropped.
    event->accept();
    m_swallow = Swallow{key->key(), key->modifiers()};
    const std::function<void()> action = m_actions.value(intent);
    action();
    return true;
}

} // namespace orvanta
