/*
 * Gives a widget the behaviour of a clickable control, with a press handler and an optional
 * context-menu handler reached by mouse or keyboard. Event handlers set private flags, then
 * refreshState derives the combined state from them and calls interactionStateChanged when it
 * differs from the stored one. Whether a press handler is set decides if the control counts as
 * enabled. The accessibility object answers from the control on each query, so the setters only
 * have to announce changes.
 */
#include "design/interaction/qv_interactive.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace orvanta {
namespace {

// The press that last opened a context menu anywhere in the process. The same press arriving
// a second time (re-delivered to another handler) must not open a second menu.
struct ContextPress {
    quint64 timestamp = 0;
    QPointF globalPosition;
    bool operator==(const ContextPress&) const = default;
};
std::optional<ContextPress> g_lastContextPress;

class QvInteractiveAccessible : public QAccessibleWidget {
public:
    explicit QvInteractiveAccessible(QvInteractive* control)
        : QAccessibleWidget(control, control->accessibleRole())
    {
    }

    QvInteractive* control() const { return static_cast<QvInteractive*>(widget()); }

    QAccessible::Role role() const override { return control()->accessibleRole(); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return control()->accessibleText();
        case QAccessible::Value:
            return control()->accessibleValueText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Follows the press handler, not the widget's own enabled flag.
        s.disabled = !control()->hasOnPressed();
        s.focusable = control()->focusPolicy() != Qt::NoFocus;
        if (control()->isSelected()) {
            s.selectable = true;
            s.selected = true;
        }
        control()->addAccessibleState(s);
        return s;
    }

    int childCount() const override
    {
        // A label that stands for the whole content hides the children, which would otherwise be
        // read out a second time.
        const QvInteractive* c = control();
        return c->semanticLabel() && c->excludeChildSemantics() ? 0 : QAccessibleWidget::childCount();
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (control()->hasOnPressed())
            names << pressAction();
        return names;
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            control()->activate();
    }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object)
{
    // Returning null for other objects leaves them to other factories.
    if (auto* control = qobject_cast<QvInteractive*>(object))
        return new QvInteractiveAccessible(control);
    return nullptr;
}

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

QvInteractive::QvInteractive(QWidget* parent) : QWidget(parent)
{
    trackInputModality();
    installAccessibleFactory();
    // The focused state depends on the keyboard-navigation flag, so it can change without an event
    // on this control.
    connect(QvInputModality::instance(), &QvInputModality::keyboardNavigationActiveChanged, this,
            [this] { refreshState(); });
    setFocusPolicy(Qt::NoFocus);
    m_state = interactionState();
    updateCursor();
}

QvInteractive::~QvInteractive() = default;

void QvInteractive::setOnPressed(std::function<void()> onPressed)
{
    const bool wasEnabled = hasOnPressed();
    m_onPressed = std::move(onPressed);
    // A press under way ends with its handler; otherwise its release could trigger a handler set
    // in the meantime.
    if (!m_onPressed)
        m_pressed = false;
    updateFocusPolicy();
    updateCursor();
    refreshState();
    if (wasEnabled != hasOnPressed()) {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent e(this, changed);
        QAccessible::updateAccessibility(&e);
    }
}

void QvInteractive::setOnContextMenu(std::function<void(QPoint)> onContextMenu)
{
    m_onContextMenu = std::move(onContextMenu);
    updateFocusPolicy();
}

void QvInteractive::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    refreshState();
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent e(this, changed);
    QAccessible::updateAccessibility(&e);
}

void QvInteractive::setMouseCursor(std::optional<Qt::CursorShape> cursor)
{
    m_cursor = cursor;
    updateCursor();
}

void QvInteractive::setSemanticLabel(std::optional<QString> label)
{
    m_semanticLabel = std::move(label);
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

// Hover and press are masked while the control is disabled, but the hover flag survives: a control
// enabled under the pointer shows as hovered at once. Selection shows in either case, and focus
// only during keyboard navigation.
QvInteractionStates QvInteractive::interactionState() const
{
    QvInteractionStates s;
    const bool enabled = hasOnPressed();
    if (m_hovered && enabled)
        s |= QvInteractionState::hovered;
    if (m_pressed && enabled)
        s |= QvInteractionState::pressed;
    if (m_focused && hasFocus() && keyboardNavigationActive())
        s |= QvInteractionState::focused;
    if (m_selected)
        s |= QvInteractionState::selected;
    if (!enabled)
        s |= QvInteractionState::disabled;
    return s;
}

// Taps, Enter, Space and the accessible action all end here. The handler is called through a local
// copy, because a callback that deletes the control or sets a new handler would otherwise destroy
// the function while it runs.
void QvInteractive::activate()
{
    if (m_onPressed) {
        // The callback may delete this control (a dialog closing): nothing runs after it.
        auto onPressed = m_onPressed;
        onPressed();
    }
}

// A release that follows finds no press and does not count as a tap.
void QvInteractive::cancelPress()
{
    m_swallowNextTap = false;
    setPressedFlag(false);
}

QString QvInteractive::accessibleText() const
{
    if (m_semanticLabel)
        return *m_semanticLabel;
    return accessibleName();
}

QAccessible::Role QvInteractive::accessibleRole() const
{
    return m_isButton ? QAccessible::Button : QAccessible::Client;
}

void QvInteractive::addAccessibleState(QAccessible::State&) const {}

void QvInteractive::interactionStateChanged(QvInteractionStates)
{
    update();
}

// Has to run after a change to any flag that interactionState reads. Equal states are dropped: the
// pointer entering a disabled control sets its hover flag but reports nothing. The stored state is
// already the new one when interactionStateChanged receives the previous.
void QvInteractive::refreshState()
{
    const QvInteractionStates next = interactionState();
    if (next == m_state)
        return;
    const QvInteractionStates previous = m_state;
    m_state = next;
    interactionStateChanged(previous);
}

void QvInteractive::updateFocusPolicy()
{
    // Reachable with Tab when it does something; a click moves focus only when asked to. A
    // control that stops doing something while it holds the focus (a save button while saving)
    // keeps it: dropping it would leave the keys nowhere, and Tab and Escape go on from here.
    const bool focusable = hasOnPressed() || hasOnContextMenu();
    setFocusPolicy(focusable ? Qt::TabFocus : Qt::NoFocus);
}

void QvInteractive::updateCursor()
{
    setCursor(m_cursor.value_or(hasOnPressed() ? Qt::PointingHandCursor : Qt::ArrowCursor));
}

void QvInteractive::setPressedFlag(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    refreshState();
}

void QvInteractive::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    refreshState();
    QWidget::enterEvent(event);
}

void QvInteractive::leaveEvent(QEvent* event)
{
    m_hovered = false;
    refreshState();
    QWidget::leaveEvent(event);
}

void QvInteractive::mousePressEvent(QMouseEvent* event)
{
    m_swallowNextTap = false;
    if (m_onContextMenu && isContextClick(*event, qvTargetPlatform())) {
        event->accept();
        const ContextPress press{event->timestamp(), event->globalPosition()};
        if (g_lastContextPress == press)
            return;
        // Recorded before the callback, so a copy of the press delivered while the menu is open is
        // recognised.
        g_lastContextPress = press;
        // A Control-click opens the menu and is not also a click.
        if (!event->buttons().testFlag(Qt::RightButton))
            m_swallowNextTap = true;
        // Shows the Control-click as pressed; its release is then a tap, which the swallow flag
        // uses up without activating.
        if (event->button() == Qt::LeftButton && hasOnPressed())
            setPressedFlag(true);
        // Comes last: the control is not touched again once the callback has run.
        m_onContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore(); // a parent may have the context menu
        return;
    }
    event->accept(); // a disabled control still takes its own clicks
    if (hasOnPressed())
        setPressedFlag(true);
}

// Moving back in does not restore the press, so a later release there is no tap.
void QvInteractive::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging off the control cancels the click.
    if (m_pressed && !rect().contains(event->position().toPoint()))
        setPressedFlag(false);
    event->accept();
}

void QvInteractive::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Read before the next line clears the flag.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    setPressedFlag(false);
    if (!tap)
        return;
    // A release outside leaves this flag set; the next press clears it.
    if (m_swallowNextTap) {
        m_swallowNextTap = false;
        return;
    }
    if (m_requestFocusOnTap)
        setFocus(Qt::MouseFocusReason);
    activate();
}

void QvInteractive::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

void QvInteractive::contextMenuEvent(QContextMenuEvent* event)
{
    // Mouse context clicks were handled at the press; the Menu key at the key press.
    if (m_onContextMenu)
        event->accept();
    else
        event->ignore();
}

void QvInteractive::keyPressEvent(QKeyEvent* event)
{
    // Enter on the numeric pad carries the keypad modifier and must count as plain Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && mods == Qt::NoModifier) {
        // Ignoring the key passes it on to the parent widget.
        if (!hasOnPressed()) {
            event->ignore();
            return;
        }
        event->accept();
        if (!event->isAutoRepeat())
            activate();
        return;
    }
    if ((key == Qt::Key_F10 && mods == Qt::ShiftModifier) || (key == Qt::Key_Menu && mods == Qt::NoModifier)) {
        if (!m_onContextMenu) {
            event->ignore();
            return;
        }
        event->accept();
        // The menu opens at the centre, (50, 20) in a control of 100 by 40; a hidden or empty
        // control takes the key without opening one.
        if (isVisible() && width() > 0 && height() > 0)
            m_onContextMenu(mapToGlobal(QRectF(rect()).center()).toPoint());
        return;
    }
    QWidget::keyPressEvent(event);
}

void QvInteractive::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_focused)
        return;
    // State first, then the callback, which so sees the new state; the check above keeps a
    // repeated event from calling it twice.
    m_focused = true;
    refreshState();
    if (m_onFocusChange)
        m_onFocusChange(true);
}

void QvInteractive::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (!m_focused)
        return;
    m_focused = false;
    refreshState();
    if (m_onFocusChange)
        m_onFocusChange(false);
}

// A control hidden under the pointer must not come back hovered or pressed. Both flags drop before
// the single refresh, so one change at most is reported.
void QvInteractive::hideEvent(QHideEvent* event)
{
    m_hovered = false;
    m_pressed = false;
    refreshState();
    QWidget::hideEvent(event);
}

} // namespace orvanta
