/*
 * Keeps overlays, modal or not, above the content of a top-level window and carries each from
 * opening to deletion. A layer, created on demand as a child of the window, wraps the given
 * content in an entry, places it, fades it in, stacks it and hands it the focus. Closing takes the
 * entry out of the layer at once, gives the focus back and runs the close hooks, while the widget
 * itself goes after its exit transition. The layer's list, in opening order, decides what is
 * topmost and what lies behind a modal entry. An application-wide event filter numbers the mouse
 * presses, which drives both closing on an outside press and the guard against reopening.
 */
#include "design/overlays/qv_overlay_layer.h"

#include "design/overlays/qv_route.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_shadow.h"
#include "design/theme/ov_theme.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

namespace orvanta {

namespace {

// Used for fading in and out, after motionDuration() has had its say; when that yields zero, no
// animation is created and the end state applies at once.
constexpr std::chrono::milliseconds kFadeDuration{150};

// Counts a widget as inside itself, which isAncestorOf() alone would not, and answers false when
// either pointer is null.
bool isInside(const QWidget* widget, const QWidget* ancestor)
{
    return widget && ancestor && (widget == ancestor || ancestor->isAncestorOf(widget));
}

// Plain pointers without ownership: a layer adds itself in its constructor and takes itself out in
// its destructor. The tracker uses the list to get from a native window to its layer.
QList<QvOverlayLayer*>& allLayers()
{
    static QList<QvOverlayLayer*> layers;
    return layers;
}

} // namespace

// The process-wide pointer book-keeping: every press (counted once, however many widgets it is
// offered to), whether a button is down, and where and with which button the last press went.
// A press also closes the entries it lands outside of, before any widget sees it.
class QvOverlayPointerTracker : public QObject {
public:
    // Created on first use, which needs an existing application object. As a filter on qApp it
    // sees an event before the object the event is sent to.
    static QvOverlayPointerTracker& instance()
    {
        static auto* tracker = [] {
            auto* t = new QvOverlayPointerTracker;
            qApp->installEventFilter(t);
            return t;
        }();
        return *tracker;
    }

    // Doubles as the identity of the press going on now: the reopen guard stores this number and
    // is valid while it has not moved on.
    quint64 pressCount = 0;
    bool pointerDown = false;
    QPointF lastDownGlobal;
    Qt::MouseButtons lastDownButtons;

    struct Guard {
        QPointer<const QWidget> anchor;
        quint64 press = 0;
    };
    // Set by QvOverlayEntry::pop() and used up by QvOverlayLayer::takeReopenGuard().
    std::optional<Guard> reopenGuard;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The second press of a double click reaches a widget as MouseButtonDblClick, so that type
        // has to count as a press too.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonRelease) {
            // On a release buttons() holds what is still down: with left and right both pressed,
            // letting go of right leaves this true until left is released as well.
            pointerDown = mouse->buttons() != Qt::NoButton;
            return false;
        }
        // The same press reaches the window and then each widget it is offered to.
        const Seen seen{mouse->timestamp(), mouse->globalPosition(), mouse->button()};
        if (m_lastSeen == seen)
            return false;
        m_lastSeen = seen;
        ++pressCount;
        pointerDown = true;
        lastDownGlobal = mouse->globalPosition();
        lastDownButtons = mouse->buttons();
        // A press is normally offered to the native window first, and that has no widget to ask,
        // so its layer is looked up by window handle. If no window is found, existing() returns
        // null for it and nothing is closed.
        QWidget* window = nullptr;
        if (watched->isWidgetType()) {
            window = static_cast<QWidget*>(watched)->window();
        } else if (watched->isWindowType()) {
            for (QvOverlayLayer* layer : allLayers()) {
                if (layer->window()->windowHandle() == watched)
                    window = layer->window();
            }
        }
        if (QvOverlayLayer* layer = QvOverlayLayer::existing(window))
            layer->outsidePress(window->mapFromGlobal(mouse->globalPosition()).toPoint());
        // The press is observed, not consumed: the control under the pointer still gets it after
        // the outside entries have closed.
        return false;
    }

private:
    struct Seen {
        quint64 timestamp = 0;
        QPointF global;
        Qt::MouseButton button = Qt::NoButton;
        bool operator==(const Seen&) const = default;
    };
    std::optional<Seen> m_lastSeen;
};

// What lies under a modal entry: it paints the barrier colour over the window and the shadows
// of the entry's content, and takes every pointer event that would reach the window behind.
class QvOverlayBarrier : public QWidget {
public:
    // Child of the entry, so it lives as long as the entry it points to. The object name matters:
    // barrierAccessibleFactory() recognises the barrier by it.
    explicit QvOverlayBarrier(QvOverlayEntry* entry) : QWidget(entry), m_entry(entry)
    {
        setObjectName(QStringLiteral("qv-overlay-barrier"));
        setAcceptDrops(true);
        setAccessibleName(entry->options().barrierLabel);
    }

    double opacity = 1.0;
    std::vector<OvShadow> shadows;
    double radius = 0;

    QvOverlayEntry* entry() const { return m_entry; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The fade scales the colour's own alpha: a barrier of alpha 0.5 at opacity 0.5 is painted
        // at 0.25.
        if (const auto& colour = m_entry->options().barrierColor)
            p.fillRect(rect(), withAlpha(*colour, colour->a * opacity).toQColor());
        // The content cannot paint outside its own rectangle, so its shadows are drawn here. Its
        // geometry is usable unmapped because place() makes the barrier fill the entry that is the
        // parent of both.
        if (!shadows.empty() && m_entry->content()) {
            p.setOpacity(opacity);
            paintShadows(p, QRectF(m_entry->content()->geometry()), radius, shadows);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepted even when the barrier does not dismiss, since an ignored mouse event would
        // travel on to the parent widgets.
        event->accept();
        if (m_entry->options().barrierDismissible)
            m_entry->maybePop();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
    void dragEnterEvent(QDragEnterEvent* event) override { event->ignore(); }

private:
    QvOverlayEntry* m_entry;
};

namespace {

// Presents the barrier to assistive technology as a button when pressing it dismisses the entry,
// and as a mere pane without actions otherwise. The press action takes the same maybePop() path as
// the mouse, so a refused pop is refused here too.
class QvOverlayBarrierAccessible : public QAccessibleWidget {
public:
    explicit QvOverlayBarrierAccessible(QvOverlayBarrier* barrier) : QAccessibleWidget(barrier, QAccessible::Button) {}

    QvOverlayBarrier* barrier() const { return static_cast<QvOverlayBarrier*>(widget()); }

    QAccessible::Role role() const override
    {
        return barrier()->entry()->options().barrierDismissible ? QAccessible::Button : QAccessible::Pane;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return barrier()->entry()->options().barrierLabel;
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return barrier()->entry()->options().barrierDismissible ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && barrier()->entry()->options().barrierDismissible)
            barrier()->entry()->maybePop();
    }
};

// Qt asks the factory about objects of all kinds; null passes the object on to the next factory.
// The barrier class declares no meta-object of its own, so the object name is what makes the cast
// valid, and no other widget may carry that name.
QAccessibleInterface* barrierAccessibleFactory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->objectName() == QLatin1String("qv-overlay-barrier"))
        return new QvOverlayBarrierAccessible(static_cast<QvOverlayBarrier*>(object));
    return nullptr;
}

} // namespace

// ---- entry ------------------------------------------------------------------------------------

QvOverlayEntry::QvOverlayEntry(QvOverlayLayer* layer, QWidget* content, QvOverlayOptions options)
    : QWidget(layer->window()), m_layer(layer), m_content(content), m_options(std::move(options))
{
    setObjectName(QStringLiteral("qv-overlay-entry"));
    setAttribute(Qt::WA_NoSystemBackground);
    // The factory is installed once per process, with the first modal entry. The barrier is
    // created before the content is reparented, which puts the content above it in the stacking
    // order.
    if (m_options.modal) {
        static const bool installed = [] {
            QAccessible::installFactory(barrierAccessibleFactory);
            return true;
        }();
        Q_UNUSED(installed);
        m_barrier = new QvOverlayBarrier(this);
    }
    // From here the entry owns the content. The filter reports layout requests sent to the
    // content, so that it is placed again when its size needs change.
    m_content->setParent(this);
    m_content->installEventFilter(this);
    // Remembered before the content can take the focus, for returnFocus(). A widget of another
    // window is dropped, as closing this entry should not pull the focus over there.
    if (m_options.takesFocus)
        m_focusBefore = QApplication::focusWidget();
    if (m_focusBefore && m_focusBefore->window() != window())
        m_focusBefore = nullptr;
}

// After an ordinary pop() the calls below change nothing: the entry has left the layer's list and
// its hooks have run.
QvOverlayEntry::~QvOverlayEntry()
{
    // Destroyed without a close (its window went away, or deleted directly): it leaves its layer
    // first, so that nothing the destruction sets off (the focus leaving a widget of it) finds
    // it among the layer's entries half destroyed. A layer that is itself going away has
    // forgotten its entries already.
    m_closing = true;
    if (m_layer)
        m_layer->forgetEntry(this);
    // The routes still complete.
    runCloseHooks();
}

// Climbs from the widget itself through its parents, so with nested entries the innermost one is
// returned. The climb does not stop at window borders.
QvOverlayEntry* QvOverlayEntry::enclosing(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* entry = qobject_cast<QvOverlayEntry*>(const_cast<QWidget*>(w)))
            return entry;
    }
    return nullptr;
}

// In window coordinates for both kinds of entry: modal content sits at an offset inside a
// window-sized entry, other content fills its entry from (0, 0).
QRect QvOverlayEntry::contentGeometry() const
{
    return QRect(m_content->mapTo(window(), QPoint(0, 0)), m_content->size());
}

// Entries with the same root count as one area for outside presses: if C names B as its tap group
// and B names A, all three have the root A. The chain must not form a circle, or this loop would
// not end.
QvOverlayEntry* QvOverlayEntry::tapGroupRoot() const
{
    const QvOverlayEntry* root = this;
    while (root->m_options.tapGroup)
        root = root->m_options.tapGroup;
    return const_cast<QvOverlayEntry*>(root);
}

// Closes without asking whether a pop is refused; user gestures go through maybePop(). The closing
// flag goes up first, so that a call coming back in from a focus change or a hook returns at once.
void QvOverlayEntry::pop()
{
    if (m_closing)
        return;
    m_closing = true;
    auto& tracker = QvOverlayPointerTracker::instance();
    // A press on the control that opened the entry is closing it: that press must not open it
    // again when it reaches the control.
    if (QWidget* anchor = m_options.anchor; anchor && tracker.pointerDown &&
        tracker.lastDownButtons == Qt::LeftButton && anchor->isVisible() &&
        QRectF(anchor->mapToGlobal(QPointF(0, 0)), QSizeF(anchor->size())).contains(tracker.lastDownGlobal))
        tracker.reopenGuard = QvOverlayPointerTracker::Guard{anchor, tracker.pressCount};
    // The entry may stay visible during its exit transition; from now on presses pass through it
    // to what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Leaving the layer has to come before returnFocus(): otherwise this entry could still be the
    // top modal, and the widget that should get the focus would count as behind it. Disabling
    // waits until after, because Qt takes the focus off a disabled widget by itself.
    if (m_layer)
        m_layer->removeEntry(this);
    returnFocus();
    setEnabled(false);
    // Runs before the exit transition, so whoever waits for the close need not wait for the
    // animation.
    runCloseHooks();

    // The transition may finish after the entry has been destroyed, hence the guarded pointer.
    // Deletion is deferred because pop() can be running inside an event handler of this entry or
    // of its barrier.
    QPointer<QvOverlayEntry> self(this);
    auto done = [self] {
        if (self) {
            self->hide();
            self->deleteLater();
        }
    };
    // A custom transition replaces the fade and must call `done` in the end; without that call the
    // entry is neither hidden nor deleted.
    if (m_exitTransition) {
        m_exitTransition(done);
    } else if (m_options.transition == QvOverlayTransition::fade && motionDuration(this, kFadeDuration).count() > 0) {
        auto* fade = new QVariantAnimation(this);
        fade->setDuration(int(motionDuration(this, kFadeDuration).count()));
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFade(v.toDouble()); });
        connect(fade, &QVariantAnimation::finished, this, done);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        done();
    }
}

// The way out for Escape, the barrier and outside presses. Returns whether the entry was really
// popped, which is false for one already closing or refusing.
bool QvOverlayEntry::maybePop()
{
    if (m_closing || m_popRefused)
        return false;
    pop();
    return true;
}

// Works out the content rectangle in window coordinates and lays out the entry around it. It runs
// on opening, on window resizes and on layout requests, so a placement callback must expect
// repeated calls.
void QvOverlayEntry::place()
{
    QWidget* win = window();
    const QSize size = win->size();
    QRect target;
    if (m_options.place) {
        target = m_options.place(size, m_content);
    } else {
        // Centred by default: a 300x200 hint in an 800x600 window lands at (250, 200). A hint
        // larger than the window is cut to the window's size.
        const QSize hint = qvPreferredSize(m_content).boundedTo(size);
        target = QRect(QPoint((size.width() - hint.width()) / 2, (size.height() - hint.height()) / 2), hint);
    }
    // A modal entry covers the window so that its barrier can, and window coordinates are then
    // also its own. Any other entry is just as large as its content and leaves the rest of the
    // window usable.
    if (m_options.modal) {
        setGeometry(win->rect());
        m_barrier->setGeometry(rect());
        m_content->setGeometry(target);
        m_barrier->update();
    } else {
        setGeometry(target);
        m_content->setGeometry(QRect(QPoint(0, 0), target.size()));
    }
    // The content rectangle is kept out of the holes in the barrier, so a moved content needs new
    // masks.
    if (m_layer)
        m_layer->updateBarrierMasks();
}

// The barrier is what paints the shadows, so for an entry that is not modal the call has no
// effect.
void QvOverlayEntry::setContentShadows(std::vector<OvShadow> shadows, double radius)
{
    if (!m_barrier)
        return;
    m_barrier->shadows = std::move(shadows);
    m_barrier->radius = radius;
    m_barrier->update();
}

void QvOverlayEntry::setExitTransition(std::function<void(std::function<void()>)> transition)
{
    m_exitTransition = std::move(transition);
}

// A hook added after the close runs immediately, so that a late caller does not wait for something
// that has already happened.
void QvOverlayEntry::addCloseHook(std::function<void()> hook)
{
    if (m_hooksRun) {
        hook();
        return;
    }
    m_closeHooks.push_back(std::move(hook));
}

void QvOverlayEntry::runCloseHooks()
{
    if (m_hooksRun)
        return;
    // The flag is set and the list moved away before any hook runs: a hook that adds another one
    // gets it run on the spot and does not alter the list being walked.
    m_hooksRun = true;
    const auto hooks = std::move(m_closeHooks);
    m_closeHooks.clear();
    for (const auto& hook : hooks)
        hook();
    emit closed();
}

// Gives the focus to the entry unless something inside has it already, so repeated calls do no
// harm. It needs a visible entry, which is why open() calls it after show().
void QvOverlayEntry::handOverFocus()
{
    if (m_closing || !m_options.takesFocus || !isVisible())
        return;
    const QWidget* focus = QApplication::focusWidget();
    if (isInside(focus, this))
        return; // a field of the content took it already
    // focusWidget() names the child that last asked for the focus, even if it asked before it
    // could get it. If that child is missing or hidden, the content itself takes the focus.
    QWidget* target = m_content->focusWidget();
    if (!isInside(target, m_content) || !target->isVisibleTo(m_content))
        target = m_content;
    target->setFocus(Qt::PopupFocusReason);
}

// Tries the widget focused before opening, then the top remaining modal entry, then the window.
// The window is used only if the focus would otherwise stay inside the closing entry.
void QvOverlayEntry::returnFocus()
{
    if (!m_options.takesFocus)
        return;
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == window() && !isInside(focus, this))
        return; // the focus moved on by itself meanwhile
    QWidget* target = m_focusBefore.data();
    // While the entry was open the old widget may have been hidden, disabled or covered by another
    // modal entry; focusing it then would fail or be redirected.
    if (target && (!target->isVisible() || !target->isEnabled() || QvOverlayLayer::isBehindModal(target)))
        target = nullptr;
    if (!target && m_layer) {
        if (QvOverlayEntry* modal = m_layer->topModal()) {
            modal->handOverFocus();
            return;
        }
    }
    if (target)
        target->setFocus(Qt::PopupFocusReason);
    else if (isInside(focus, this))
        window()->setFocus(Qt::PopupFocusReason);
}

void QvOverlayEntry::setFade(double opacity)
{
    if (m_barrier) {
        m_barrier->opacity = opacity;
        m_barrier->update();
    }
    // At full opacity the effect is removed, so the content paints directly again instead of
    // through an offscreen image. The content owns the effect, and setting null deletes it.
    if (opacity >= 1.0) {
        m_content->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_content);
        m_content->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

bool QvOverlayEntry::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Behind a modal entry no shortcut of the window fires: the key goes to the focused
        // widget of the entry instead.
        if (m_options.modal) {
            // Accepting this event tells Qt that the key is wanted as ordinary input, and the
            // shortcut lookup is skipped.
            event->accept();
            return true;
        }
        break;
    // Sent here when the size hint of a child changes; the event filter covers requests that go to
    // the content itself.
    case QEvent::LayoutRequest:
        if (!m_closing)
            place();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool QvOverlayEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest && !m_closing)
        place();
    return QWidget::eventFilter(watched, event);
}

// Sees the keys that the focused widget inside left unhandled, so a field that uses Escape itself
// keeps the entry open. A refused Escape is still accepted and does not travel on to the window.
void QvOverlayEntry::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_options.escapeCloses) {
        event->accept();
        maybePop();
        return;
    }
    event->ignore();
}

// By default a widget passes this request up to its parent, which brings a Tab pressed anywhere in
// the content here.
bool QvOverlayEntry::focusNextPrevChild(bool next)
{
    if (!m_options.takesFocus)
        return QWidget::focusNextPrevChild(next);
    // Tab and Shift+Tab go round the widgets of the entry and never leave it.
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled())
            chain.append(w);
    }
    // Returning true with nothing to focus uses up the Tab, so the focus cannot slip out to the
    // window.
    if (chain.isEmpty())
        return true;
    // -1 when the focus is on something Tab does not stop at, such as the content itself; then Tab
    // starts at the first widget and Shift+Tab at the last. Otherwise the index wraps: with three
    // widgets, going back from 0 gives (0 + 2) % 3 = 2.
    const int current = int(chain.indexOf(QApplication::focusWidget()));
    int index;
    if (current < 0)
        index = next ? 0 : int(chain.size()) - 1;
    else
        index = int((current + (next ? 1 : chain.size() - 1)) % chain.size());
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// ---- layer ------------------------------------------------------------------------------------

QvOverlayLayer::QvOverlayLayer(QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("qv-overlay-layer"));
    allLayers().append(this);
    // Makes sure that presses are being tracked before the first entry opens.
    QvOverlayPointerTracker::instance();
    window->installEventFilter(this);
    // Catches the children that exist already; later ones are reported by ChildAdded.
    for (QObject* child : window->children())
        watchChild(child);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });
}

QvOverlayLayer::~QvOverlayLayer()
{
    allLayers().removeAll(this);
    // Entries that outlive the layer (its window deletes its children one by one) leave it alone.
    disconnect(qApp, nullptr, this, nullptr);
    for (const auto& entry : std::as_const(m_entries)) {
        if (entry)
            entry->m_layer = nullptr;
    }
    m_entries.clear();
}

// One layer per window, created when first asked for and deleted with the window.
QvOverlayLayer* QvOverlayLayer::of(QWidget* context)
{
    if (!context)
        return nullptr;
    if (QvOverlayLayer* layer = existing(context))
        return layer;
    return new QvOverlayLayer(context->window());
}

QvOverlayLayer* QvOverlayLayer::existing(const QWidget* context)
{
    if (!context)
        return nullptr;
    // Direct children only: a dialog is also a child of its parent window, and a recursive search
    // could return the dialog's layer instead of this window's.
    return context->window()->findChild<QvOverlayLayer*>(QString(), Qt::FindDirectChildrenOnly);
}

QvOverlayEntry* QvOverlayLayer::open(QWidget* context, QWidget* content, QvOverlayOptions options)
{
    auto* entry = new QvOverlayEntry(this, content, std::move(options));
    // The content looks as it would where it was asked for.
    if (context && context->window() == m_window) {
        // The entry is a child of the window, not of `context`, so a theme or scope set somewhere
        // between the two would be lost. It is installed on the entry only where it differs from
        // the window's.
        if (const auto theme = OvTheme::maybeOf(context); theme && theme != OvTheme::maybeOf(m_window))
            OvTheme::install(entry, *theme);
        if (const auto scope = OvScope::maybeOf(context); scope && scope != OvScope::maybeOf(m_window))
            OvScope::install(entry, *scope);
    }
    // Listed before it is placed, because place() recomputes the barrier masks from this list.
    m_entries.append(entry);
    entry->place();
    if (entry->options().transition == QvOverlayTransition::fade &&
        motionDuration(entry, kFadeDuration).count() > 0) {
        // Made transparent before show(), so the content does not flash at full strength in the
        // first frame.
        entry->setFade(0.0);
        auto* fade = new QVariantAnimation(entry);
        fade->setDuration(int(motionDuration(entry, kFadeDuration).count()));
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        // A pop can come while this animation still runs; without the check it would work against
        // the fade-out.
        connect(fade, &QVariantAnimation::valueChanged, entry, [entry](const QVariant& v) {
            if (!entry->isClosing())
                entry->setFade(v.toDouble());
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    entry->show();
    restack();
    entry->handOverFocus();
    // Once more after the first frame: the content may still be settling its own focus.
    QTimer::singleShot(0, entry, [entry] { entry->handOverFocus(); });
    emit entriesChanged();
    return entry;
}

// A snapshot in opening order, the newest last. Callers can pop while walking it, although each
// pop changes the layer's own list.
QList<QvOverlayEntry*> QvOverlayLayer::entries() const
{
    QList<QvOverlayEntry*> open;
    for (const auto& entry : m_entries) {
        if (entry && !entry->isClosing())
            open.append(entry);
    }
    return open;
}

QvOverlayEntry* QvOverlayLayer::topModal() const
{
    const QList<QvOverlayEntry*> open = entries();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if ((*it)->isModal())
            return *it;
    }
    return nullptr;
}

// Entries opened after the top modal count as in front of it: with A, modal M and B opened in that
// order, widgets in M and B are reachable and those in A are behind. Widgets marked as
// pass-through or above, or lying inside one so marked, are exempt.
bool QvOverlayLayer::isBehindModal(const QWidget* widget)
{
    const QvOverlayLayer* layer = existing(widget);
    if (!layer)
        return false;
    const QList<QvOverlayEntry*> open = layer->entries();
    const QvOverlayEntry* modal = layer->topModal();
    if (!modal)
        return false;
    for (qsizetype i = open.indexOf(const_cast<QvOverlayEntry*>(modal)); i < open.size(); ++i) {
        if (isInside(widget, open[i]))
            return false;
    }
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(passThroughProperty).toBool() || w->property(aboveProperty).toBool())
            return false;
    }
    return true;
}

void QvOverlayLayer::popAll()
{
    // Newest first, so an entry goes before the one it was opened over. Refusals do not count
    // here, since pop() does not ask.
    const QList<QvOverlayEntry*> open = entries();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        (*it)->pop();
}

// If delivering the first dialog's result opens a second, round one closes the first, round two
// the second, and round three finds nothing open and returns.
void QvOverlayLayer::closeAllForQuit()
{
    // What a resumed caller opens in turn is closed and delivered in the next round; a few rounds
    // at most, so that a caller that keeps opening cannot hold the quit up.
    for (int round = 0; round < 8; ++round) {
        bool closedAny = false;
        // Walks a copy and checks each layer against the live list, because closing entries can
        // run code that destroys a window and its layer.
        for (QvOverlayLayer* layer : QList<QvOverlayLayer*>(allLayers())) {
            if (!allLayers().contains(layer) || layer->entries().isEmpty())
                continue;
            closedAny = true;
            layer->popAll();
        }
        detail::deliverRouteCompletions();
        if (!closedAny)
            return;
    }
}

quint64 QvOverlayLayer::pressCount()
{
    return QvOverlayPointerTracker::instance().pressCount;
}

bool QvOverlayLayer::isPointerDown()
{
    return QvOverlayPointerTracker::instance().pointerDown;
}

// Answers once: the guard is cleared whatever the result. If press 7 on a button closed its entry,
// asking during press 7 gives true and the button should not open it again; at press 8 the answer
// is false.
bool QvOverlayLayer::takeReopenGuard(const QWidget* anchor)
{
    auto& tracker = QvOverlayPointerTracker::instance();
    const auto guard = tracker.reopenGuard;
    tracker.reopenGuard.reset();
    return guard && guard->anchor && guard->anchor == anchor && guard->press == tracker.pressCount;
}

bool QvOverlayLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            for (const auto& entry : m_entries) {
                if (entry)
                    entry->place();
            }
            break;
        case QEvent::ChildAdded:
            // ChildAdded can arrive while the child is still being constructed, so its properties
            // and final type may not be there yet. Restacking is therefore put off to the next
            // turn of the event loop.
            watchChild(static_cast<QChildEvent*>(event)->child());
            scheduleRestack();
            break;
        default:
            break;
        }
        return false;
    }
    auto* child = qobject_cast<QWidget*>(watched);
    // Skips children that have moved to another parent but still carry the filter. Entries are
    // tested for again here, as one may have been watched before its type was recognisable.
    if (!child || child->parentWidget() != m_window || qobject_cast<QvOverlayEntry*>(child))
        return false;
    switch (event->type()) {
    // The restack raises widgets too, but only entries and the two exempt kinds, so it does not
    // trigger itself over and over.
    case QEvent::ZOrderChange:
        // Something raised itself over the entries (the window's caption does): the entries go
        // back on top; menus and pointer-transparent decorations such as tool tips stay above them.
        if (!child->testAttribute(Qt::WA_TransparentForMouseEvents) && !child->property(aboveProperty).toBool())
            scheduleRestack();
        break;
    // A pass-through widget that moves, resizes, appears or disappears takes its hole in the
    // barriers with it.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (child->property(passThroughProperty).toBool())
            updateBarrierMasks();
        break;
    default:
        break;
    }
    return false;
}

void QvOverlayLayer::watchChild(QObject* child)
{
    if (child->isWidgetType() && !qobject_cast<QvOverlayEntry*>(child))
        child->installEventFilter(this);
}

// Several requests within one turn of the event loop lead to a single restack.
void QvOverlayLayer::scheduleRestack()
{
    if (m_restackPending)
        return;
    m_restackPending = true;
    QTimer::singleShot(0, this, [this] {
        m_restackPending = false;
        restack();
    });
}

void QvOverlayLayer::restack()
{
    for (const auto& entry : m_entries) {
        if (entry)
            entry->raise();
    }
    // Menus first (in their own order, submenus over their parents), then the decorations.
    QList<QWidget*> above;
    QList<QWidget*> decorations;
    for (QObject* object : m_window->children()) {
        auto* w = qobject_cast<QWidget*>(object);
        if (!w || qobject_cast<QvOverlayEntry*>(w) || !w->isVisible())
            continue;
        if (w->property(aboveProperty).toBool())
            above << w;
        else if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
            decorations << w;
    }
    for (QWidget* w : std::as_const(above))
        w->raise();
    for (QWidget* w : std::as_const(decorations))
        w->raise();
    updateBarrierMasks();
}

void QvOverlayLayer::forgetEntry(QvOverlayEntry* entry)
{
    if (!m_entries.contains(entry))
        return; // closed before: it left then
    removeEntry(entry);
}

// Also drops slots whose entry no longer exists. The signal comes last, when the list and the
// masks are up to date again.
void QvOverlayLayer::removeEntry(QvOverlayEntry* entry)
{
    m_entries.removeAll(entry);
    m_entries.removeAll(nullptr);
    updateBarrierMasks();
    emit entriesChanged();
}

// Cuts the visible pass-through widgets out of the modal entries, so that they are seen and
// clicked through the barrier. The content wins where they overlap: with a strip 800x40 at the top
// and content 300 wide starting at y = 20, the 300x20 overlap stays with the content.
void QvOverlayLayer::updateBarrierMasks()
{
    QRegion passThrough;
    for (QObject* object : m_window->children()) {
        auto* w = qobject_cast<QWidget*>(object);
        if (w && w->isVisible() && w->property(passThroughProperty).toBool())
            passThrough += w->geometry();
    }
    for (const auto& entry : m_entries) {
        if (!entry || !entry->isModal())
            continue;
        const QRegion holes = passThrough - entry->contentGeometry();
        if (holes.isEmpty())
            entry->clearMask();
        else
            entry->setMask(QRegion(entry->rect()) - holes);
    }
}

void QvOverlayLayer::onFocusChanged(QWidget* now)
{
    if (!now) {
        // The focused control went away (deleted, cleared) while a modal entry is up: the keys
        // would reach nothing, not even the entry's Escape. Once this turn is over and nobody
        // took the focus meanwhile, the top modal entry takes it back.
        if (topModal())
            QTimer::singleShot(0, this, [this] {
                // The focus is also null when the application is in the background, so the window
                // must be the active one before the focus is taken back.
                if (QApplication::focusWidget() || QApplication::activeWindow() != m_window)
                    return;
                if (QvOverlayEntry* modal = topModal())
                    modal->handOverFocus();
            });
        return;
    }
    if (m_redirectingFocus || now->window() != m_window || !isBehindModal(now))
        return;
    // Keyboard users never land behind the barrier.
    if (QvOverlayEntry* modal = topModal()) {
        // Setting the focus reports another focus change while this one is still being handled;
        // the flag stops that call from redirecting again.
        m_redirectingFocus = true;
        modal->handOverFocus();
        m_redirectingFocus = false;
    }
}

// Modal entries are left out, since their barrier handles presses itself. A press inside one entry
// of a tap group spares the whole group: clicking in a parent menu keeps its submenu open,
// clicking outside both closes both, newest first.
void QvOverlayLayer::outsidePress(QPoint windowPosition)
{
    const QList<QvOverlayEntry*> open = entries();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        QvOverlayEntry* entry = *it;
        if (entry->isClosing() || entry->isModal() || !entry->options().dismissOnOutsidePress)
            continue;
        const QvOverlayEntry* root = entry->tapGroupRoot();
        bool inside = false;
        for (QvOverlayEntry* other : open) {
            if (!other->isClosing() && other->tapGroupRoot() == root && other->geometry().contains(windowPosition))
                inside = true;
        }
        if (!inside)
            entry->maybePop();
    }
}

// ---- placements -------------------------------------------------------------------------------

QRect qvClampIntoWindow(QRect rect, QSize window, int margin)
{
    // With a margin of 8, a 300 wide rectangle at x = 600 in an 800 wide window moves to 492. At
    // 790 wide the limit would be 2, below the margin; max() lifts it to 8, as clamp() needs
    // ordered bounds, and the rectangle runs over the right edge. The size is not changed.
    const int maxX = std::max(margin, window.width() - rect.width() - margin);
    const int maxY = std::max(margin, window.height() - rect.height() - margin);
    rect.moveTo(std::clamp(rect.x(), margin, maxX), std::clamp(rect.y(), margin, maxY));
    return rect;
}

// A plain widget without a layout has no valid hint and keeps its current size. Content whose
// height depends on its width, such as wrapped text, is measured at its hinted width.
QSize qvPreferredSize(const QWidget* content)
{
    const QSize hint = content->sizeHint();
    if (!hint.isValid())
        return content->size();
    if (content->hasHeightForWidth())
        return {hint.width(), content->heightForWidth(hint.width())};
    return hint;
}

// The wanted corner is captured by value and clamped afresh at each placement, so an entry pushed
// in by a small window returns to its corner when the window grows.
QvOverlayPlacement qvPlaceAt(QPoint topLeft, int margin)
{
    return [topLeft, margin](QSize window, QWidget* content) {
        return qvClampIntoWindow(QRect(topLeft, qvPreferredSize(content)), window, margin);
    };
}

} // namespace orvanta
