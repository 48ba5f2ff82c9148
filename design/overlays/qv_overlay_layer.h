#pragma once
// The overlay layer of a top-level window: every dialog, popover, menu and toast of the window
// is an entry of it. Entries are widgets of the window stacked above all its content (and above
// each other in the order they opened); a modal entry lays a barrier over the whole window that
// keeps the pointer, the keyboard focus and the window's shortcuts away from what lies behind
// it. The layer hands the focus to an entry when it opens and back to where it was when it
// closes, keeps Tab inside the entry, closes an entry on Escape or on a press outside when the
// entry asks for it, and places each entry again when the window or the entry's content
// changes size. Nothing here opens a separate window or runs a nested event loop.
#include "design/theme/ov_color.h"
#include "design/theme/ov_theme_data.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

class QvOverlayBarrier;
class QvOverlayEntry;
class QvOverlayLayer;

// Where an entry's content goes: its rectangle in window coordinates, for the window's size.
using QvOverlayPlacement = std::function<QRect(QSize window, QWidget* content)>;

enum class QvOverlayTransition {
    none,
    fade, // the entry and its barrier fade in and out (dialogs), 150 ms unless motion is reduced
};

struct QvOverlayOptions {
    // A barrier covers the whole window under the entry: nothing behind it takes the pointer,
    // the keyboard focus or a shortcut while the entry is open.
    bool modal = false;
    std::optional<OvColor> barrierColor; // painted over the window behind (none: clear)
    bool barrierDismissible = false;     // a press on the barrier asks the entry to close
    QString barrierLabel;                // the barrier's name for assistive technology
    // Non-modal entries: a press anywhere outside the entry (and outside the entries of its tap
    // group) closes it and still reaches whatever lies under the pointer.
    bool dismissOnOutsidePress = false;
    // The entry whose tap group this one joins (a submenu joins its menu's group).
    QvOverlayEntry* tapGroup = nullptr;
    // The focus moves into the entry when it opens, stays inside it on Tab, and goes back to
    // the widget that had it when the entry closes.
    bool takesFocus = true;
    // An Escape that nothing inside the entry handled asks the entry to close.
    bool escapeCloses = true;
    // The control that opened the entry: a press on it that closes the entry does not open it
    // again (see QvOverlayLayer::takeReopenGuard).
    QPointer<QWidget> anchor;
    QvOverlayPlacement place;
    QvOverlayTransition transition = QvOverlayTransition::none;
};

class QvOverlayEntry : public QWidget {
    Q_OBJECT
public:
    ~QvOverlayEntry() override;

    // The entry that holds `widget` (the widget itself included), or null.
    static QvOverlayEntry* enclosing(const QWidget* widget);

    QWidget* content() const { return m_content; }
    QvOverlayLayer* layer() const { return m_layer.data(); }
    const QvOverlayOptions& options() const { return m_options; }
    bool isModal() const { return m_options.modal; }
    // Closed (or closing): it no longer takes input and is about to go away.
    bool isClosing() const { return m_closing; }
    // The content's rectangle in window coordinates.
    QRect contentGeometry() const;
    // The entry that leads its tap group (itself when it joined none).
    QvOverlayEntry* tapGroupRoot() const;

    // Closes the entry now, whatever it says about popping: the routes it shows complete (empty
    // unless they were popped with a value), the focus goes back, the widget goes away after
    // its exit transition.
    void pop();
    // Closes the entry unless it refuses to be popped (a running progress dialog); true when
    // it closed.
    bool maybePop();
    void setPopRefused(bool refused) { m_popRefused = refused; }
    bool isPopRefused() const { return m_popRefused; }

    // Places the content again (the window or the content's size changed).
    void place();
    // Shadows the barrier paints under the content's rounded box (modal entries only).
    void setContentShadows(std::vector<OvShadow> shadows, double radius);
    // Plays instead of the options' transition when the entry closes; the widget is removed when
    // `done` is called.
    void setExitTransition(std::function<void(std::function<void()> done)> transition);
    // Runs once when the entry closes or is destroyed, whichever comes first.
    void addCloseHook(std::function<void()> hook);

signals:
    void closed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class QvOverlayLayer;
    QvOverlayEntry(QvOverlayLayer* layer, QWidget* content, QvOverlayOptions options);
    void runCloseHooks();
    void handOverFocus();
    void returnFocus();
    void setFade(double opacity);

    QPointer<QvOverlayLayer> m_layer;
    QWidget* m_content;
    QvOverlayOptions m_options;
    QvOverlayBarrier* m_barrier = nullptr;
    QPointer<QWidget> m_focusBefore;
    std::vector<std::function<void()>> m_closeHooks;
    std::function<void(std::function<void()>)> m_exitTransition;
    bool m_closing = false;
    bool m_popRefused = false;
    bool m_hooksRun = false;
};

class QvOverlayLayer : public QObject {
    Q_OBJECT
public:
    // The layer of `context`'s top-level window, created on first use (null without a context).
    static QvOverlayLayer* of(QWidget* context);
    // The layer of `context`'s window if it has one.
    static QvOverlayLayer* existing(const QWidget* context);

    QWidget* window() const { return m_window; }

    // Shows `content` (the layer takes it) as a new entry above every other one. The content
    // takes the theme and kit scope of `context` where they differ from the window's.
    QvOverlayEntry* open(QWidget* context, QWidget* content, QvOverlayOptions options);

    // The open entries, bottom to top (closing ones left out).
    QList<QvOverlayEntry*> entries() const;
    // The topmost open modal entry, or null.
    QvOverlayEntry* topModal() const;
    // Whether `widget` lies behind the barrier of an open modal entry of its window: it takes
    // no pointer, focus or shortcut now.
    static bool isBehindModal(const QWidget* widget);
    // Closes every entry of the layer (topmost first).
    void popAll();
    // The program is quitting: every entry of every window closes while everything it reports to
    // still exists, and whoever awaits one goes on now, as no later turn of the event loop comes.
    static void closeAllForQuit();

    // Widgets of the window with the dynamic property "qvOverlayPassThrough" set (the window's
    // own caption) keep taking the pointer through modal barriers, except where an entry's
    // content lies over them.
    static constexpr const char* passThroughProperty = "qvOverlayPassThrough";
    // Widgets of the window with the dynamic property "qvOverlayAbove" set (open menus, also
    // those opened from inside an entry) stay over every entry and are not behind its barrier:
    // they take the pointer and the focus.
    static constexpr const char* aboveProperty = "qvOverlayAbove";

    // Pointer book-keeping of the whole process: presses seen so far, whether a button is down.
    static quint64 pressCount();
    static bool isPointerDown();
    // True when the press going on now closed an entry that `anchor` had opened, so that the
    // control must not open it again on this press. Always forgets the guard (it only ever
    // answers the next opening).
    static bool takeReopenGuard(const QWidget* anchor);

signals:
    void entriesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class QvOverlayEntry;
    friend class QvOverlayPointerTracker;
    explicit QvOverlayLayer(QWidget* window);
    ~QvOverlayLayer() override;
    void watchChild(QObject* child);
    void scheduleRestack();
    void restack();
    void removeEntry(QvOverlayEntry* entry);
    // An entry being destroyed without a close leaves the layer.
    void forgetEntry(QvOverlayEntry* entry);
    void updateBarrierMasks();
    void onFocusChanged(QWidget* now);
    void outsidePress(QPoint windowPosition);

    QWidget* m_window;
    QList<QPointer<QvOverlayEntry>> m_entries;
    bool m_restackPending = false;
    bool m_redirectingFocus = false;
};

// Placements: top-left corner at `topLeft` (window coordinates), moved back inside the window
// with `margin` to spare where it fits.
QvOverlayPlacement qvPlaceAt(QPoint topLeft, int margin = 8);
// What `content` would like to be: its size hint (height for that width where it has one), else
// its current size.
QSize qvPreferredSize(const QWidget* content);
// `rect` shifted (never resized) so that it keeps `margin` from every window edge where it fits.
QRect qvClampIntoWindow(QRect rect, QSize window, int margin = 8);

} // namespace orvanta
