#pragma once
// The base of every clickable desktop control. It owns hover, press, keyboard focus, the
// selected and disabled states, keyboard activation (Enter, Space), the context-menu gestures
// (secondary click, Shift+F10, the Menu key), the cursor and the accessibility node; a
// subclass only paints from interactionState() and hears interactionStateChanged().
#include "design/interaction/qv_interaction.h"

#include <QAccessible>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvanta {

class QvInteractive : public QWidget {
    Q_OBJECT
public:
    explicit QvInteractive(QWidget* parent = nullptr);
    ~QvInteractive() override;

    // Activation; without it the control is disabled (it still opens its context menu).
    void setOnPressed(std::function<void()> onPressed);
    bool hasOnPressed() const { return bool(m_onPressed); }
    // Opens the control's context menu at a global position (logical pixels).
    void setOnContextMenu(std::function<void(QPoint)> onContextMenu);
    bool hasOnContextMenu() const { return bool(m_onContextMenu); }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // A pointer activation also moves the keyboard focus to the control.
    void setRequestFocusOnTap(bool request) { m_requestFocusOnTap = request; }
    // Replaces the default cursor (pointing hand when enabled, arrow otherwise).
    void setMouseCursor(std::optional<Qt::CursorShape> cursor);
    // The accessibility label; with excludeChildSemantics the content's own texts are hidden.
    void setSemanticLabel(std::optional<QString> label);
    std::optional<QString> semanticLabel() const { return m_semanticLabel; }
    void setExcludeChildSemantics(bool exclude) { m_excludeChildSemantics = exclude; }
    bool excludeChildSemantics() const { return m_excludeChildSemantics; }
    // The accessibility node has the button role (else the subclass's accessibleRole()).
    void setIsButton(bool isButton) { m_isButton = isButton; }
    bool isButton() const { return m_isButton; }
    void setOnFocusChange(std::function<void(bool)> onFocusChange) { m_onFocusChange = std::move(onFocusChange); }

    // The states as of now: hovered and pressed only while enabled; focused only when the
    // control itself has the keyboard focus during keyboard navigation.
    QvInteractionStates interactionState() const;

    // Runs onPressed as a click or a key would (nothing when disabled).
    void activate();
    // Ends a pointer press without activating (the gesture turned into a drag or a long press).
    void cancelPress();

    // The accessibility texts and role of the control (label, value, role, extra states).
    virtual QString accessibleText() const;
    virtual QString accessibleValueText() const { return {}; }
    virtual QAccessible::Role accessibleRole() const;
    virtual void addAccessibleState(QAccessible::State& state) const;

protected:
    // Told after the state set changed (default: repaint).
    virtual void interactionStateChanged(QvInteractionStates previous);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshState();
    void updateFocusPolicy();
    void updateCursor();
    void setPressedFlag(bool pressed);

    std::function<void()> m_onPressed;
    std::function<void(QPoint)> m_onContextMenu;
    std::function<void(bool)> m_onFocusChange;
    std::optional<Qt::CursorShape> m_cursor;
    std::optional<QString> m_semanticLabel;
    bool m_selected = false;
    bool m_requestFocusOnTap = false;
    bool m_excludeChildSemantics = false;
    bool m_isButton = true;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_focused = false;
    bool m_swallowNextTap = false;
    QvInteractionStates m_state;
};

} // namespace orvanta
