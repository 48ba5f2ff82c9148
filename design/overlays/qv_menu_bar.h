#pragma once
// The menu bar renderer: the window's menus, described once as a MenuBarSpec, become the
// native menu bar on Apple platforms (here only as data) and a bar of menu buttons drawn at the
// top of the window elsewhere. While a text field is being edited the Edit items act on that
// field (also after the menu took the focus) and shortcuts the field needs are dropped.
#include "design/interaction/qv_interactive.h"
#include "design/overlays/qv_menu_model.h"

#include <QPointer>

namespace orvanta {

class QvMenuSurface;
class QvMenuBar;

class QvMenuBarButton : public QvInteractive {
    Q_OBJECT
public:
    QvMenuBarButton(QvMenuBar* bar, int index, const QString& label);

    int index() const { return m_index; }
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QSize sizeHint() const override;
    QString accessibleText() const override { return m_label; }
    QAccessible::Role accessibleRole() const override { return QAccessible::MenuItem; }
    void addAccessibleState(QAccessible::State& state) const override { state.hasPopup = true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QvMenuBar* m_bar;
    int m_index;
    QString m_label;
};

class QvMenuBar : public QWidget {
    Q_OBJECT
public:
    explicit QvMenuBar(QWidget* parent = nullptr);
    ~QvMenuBar() override;

    void setSpec(MenuBarSpec spec);
    const MenuBarSpec& spec() const { return m_spec; }
    // The window content below the bar (owned by the bar).
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    bool usesPlatformMenus() const;
    bool textEditingFocused() const { return m_textEditingFocused; }
    QWidget* lastTextWidget() const { return m_lastText; }
    int generation() const { return m_generation; }
    // The menus as shown now (edit roles and shortcuts prepared for the focus).
    std::vector<MenuSpec> preparedMenus() const;
    // The native menu bar these menus become on Apple platforms, with the shortcuts this
    // platform binds (what the developer harness reports).
    std::vector<struct QvNativeMenuItem> nativeMenus() const;

    // Runs the text action of `role` on the text field being edited (or the one edited last);
    // false when there is none.
    bool performTextEditingRole(QvTextEditingRole role);

    // The in-window bar (none with platform menus) and its buttons.
    QWidget* bar() const { return m_bar; }
    QList<QvMenuBarButton*> buttons() const { return m_buttons; }
    QvMenuSurface* openMenu() const;
    int openIndex() const { return m_openIndex; }
    void openMenuAt(int index, bool focusFirst);
    void closeMenu();

    // The access key of each menu (Alt plus it opens the menu; F10 opens the first): the first
    // letter of its label not taken by a menu before it, in lower case; none when all are taken.
    static QList<QChar> mnemonicsFor(const QStringList& labels);
    QChar mnemonicOf(int index) const;
    bool showsMnemonics() const { return m_showMnemonics; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class QvMenuBarButton;
    void rebuild();
    void layoutContent();
    void followFocus(QWidget* now);
    void toggleMenu(int index);
    bool handleMenuKey(QWidget* receiver, QKeyEvent* key);

    MenuBarSpec m_spec;
    QPointer<QWidget> m_child;
    QWidget* m_bar = nullptr;
    QList<QvMenuBarButton*> m_buttons;
    QPointer<QvMenuSurface> m_open;
    int m_openIndex = -1;
    bool m_textEditingFocused = false;
    QPointer<QWidget> m_lastText;
    int m_generation = 0;
    QList<QChar> m_mnemonics;
    bool m_showMnemonics = false;
};

} // namespace orvanta
