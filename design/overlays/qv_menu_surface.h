#pragma once
// Drop-down menu surfaces: the rows of a menu (items with their leading check or icon slot,
// shortcut label and disabled reason, submenus, dividers) on a surface that unrolls with the
// kit's menu reveal, keyboard navigation among the rows, and closing on a choice, on Escape or
// on a press outside. Surfaces live in the window's menu host.
#include "design/interaction/qv_interactive.h"
#include "design/overlays/qv_menu_model.h"
#include "design/overlays/qv_menu_style.h"

#include <QPointer>

class QVariantAnimation;

namespace orvanta {

class QvMenuSurface;
class QvShortcutHint;

// Where the menus of one top-level window live: their surfaces are children of the window,
// raised above its content, and a press outside every open surface closes them. Until the
// window's overlay layer exists this is the in-window host every menu goes through.
class QvMenuHost : public QObject {
    Q_OBJECT
public:
    static QvMenuHost* of(QWidget* context);

    QWidget* window() const { return m_window; }
    // The open menus of this window, outermost first.
    QList<QvMenuSurface*> openSurfaces() const;
    void closeAll();
    // Whether the press going on now closed a menu that `anchor` had opened (a press on the
    // control that opened a menu closes it and must not open it again).
    bool pressClosedMenuOf(const QWidget* anchor) const;
    // Whether `widget` lies inside an open menu surface of any window.
    static bool isInsideMenu(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class QvMenuSurface;
    explicit QvMenuHost(QWidget* window);
    void add(QvMenuSurface* surface);
    void remove(QvMenuSurface* surface);

    QWidget* m_window;
    QList<QPointer<QvMenuSurface>> m_surfaces;
    QPointer<QWidget> m_guardAnchor;
    quint64 m_guardPress = 0;
    quint64 m_pressCount = 0;
    bool m_pointerDown = false;
};

struct QvMenuOptions {
    // Merged into the theme's menu style (the select sets its width as minimum size).
    std::optional<QvMenuStyle> styleOverride;
    double rowMinimumWidth = 0; // the menu bar's menus: 300
    // The row to focus once the menu is open (none: the surface itself takes the focus).
    std::optional<int> focusRow;
    // The control that opened the menu (for the reopen guard).
    QWidget* anchor = nullptr;
    // Left and Right at the outermost menu (the menu bar moves to its neighbours).
    std::function<void(int)> onNavigateSideways;
};

class QvMenuRow : public QvInteractive {
    Q_OBJECT
public:
    QvMenuRow(QvMenuSurface* surface, const MenuEntry& entry, int index, bool leadingSlot, double minimumWidth);

    const MenuEntry& entry() const { return m_entry; }
    int index() const { return m_index; }
    bool isSubmenu() const { return m_entry.menu() != nullptr; }
    bool isSelectable() const { return hasOnPressed(); }
    QvShortcutHint* reasonHint() const { return m_reasonHint; }
    QSize sizeHint() const override;
    QString accessibleText() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::MenuItem; }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    QvMenuSurface* m_surface;
    MenuEntry m_entry;
    int m_index;
    bool m_leadingSlot;
    double m_minimumWidth;
    QvShortcutHint* m_reasonHint = nullptr;
};

class QvMenuSurface : public QWidget {
    Q_OBJECT
public:
    // Opens a menu of `entries` (cleaned as in-window menus are) with its top-left corner at
    // `globalTopLeft`, kept inside the window of `context`.
    static QvMenuSurface* open(QWidget* context, const std::vector<MenuEntry>& entries, QPoint globalTopLeft,
                               QvMenuOptions options = {});
    ~QvMenuSurface() override;

    // Closes this menu and the submenus it opened; the outermost one gives the focus back.
    void close();
    bool isClosing() const { return m_closing; }
    QList<QvMenuRow*> rows() const { return m_rows; }
    QvMenuSurface* parentMenu() const { return m_parentMenu; }
    QvMenuSurface* submenu() const { return m_submenu; }
    QvMenuSurface* outermost();
    double revealProgress() const { return m_progress; }
    // The style the surface draws with now.
    QvMenuStyle currentStyle() const;
    // The control that opened the menu, or null once it has gone.
    QWidget* anchor() const { return m_anchor.data(); }

    // Opens the submenu of row `index` (focusing its first row when asked).
    void openSubmenu(int index, bool focusFirst);
    void closeSubmenu();
    // Runs the item of row `index`: all menus close first, then its callback runs.
    void choose(int index);
    void focusRow(int index);

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QvMenuSurface(QWidget* window, QvMenuSurface* parentMenu, const std::vector<MenuEntry>& entries,
                  QvMenuOptions options);
    void placeAt(QPoint windowTopLeft, std::optional<int> alternativeLeft = std::nullopt);
    void setProgress(double t);
    int focusedRowIndex() const;
    void moveFocus(int from, int step);

    QvMenuSurface* m_parentMenu;
    QPointer<QvMenuSurface> m_submenu;
    QvMenuOptions m_options;
    // The options hold a plain pointer; the opener may be deleted while its menu is open.
    QPointer<QWidget> m_anchor;
    QList<QvMenuRow*> m_rows;
    QPointer<QWidget> m_previousFocus;
    QVariantAnimation* m_reveal;
    double m_progress = 1.0;
    QSize m_fullSize;
    bool m_closing = false;
};

} // namespace orvanta
