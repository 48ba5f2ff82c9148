/*
 * Shows menus as child widgets of a window and runs them until they close. open() builds an
 * outermost surface whose constructor turns the cleaned entries into rows; a row reports back by
 * its index, and the surface then opens a submenu or runs the item's callback. Surfaces form a
 * chain through m_parentMenu and m_submenu, and closing one closes what hangs below it. One
 * QvMenuHost per window watches mouse presses through an application event filter and closes menus
 * pressed outside. A single progress value drives height, colours and row opacity during the
 * reveal.
 */
#include "design/overlays/qv_menu_surface.h"

#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_data.h"
#include "design/theme/ov_typography.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "design/interaction/qv_shortcut_label.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace orvanta {
namespace {

constexpr double kShadowMargin = 8;  // room around the panel for its shadow
constexpr double kRowHeight = 28;
// The line is drawn in the middle of this height, 4.5 below the divider's top.
constexpr double kDividerHeight = 9;
constexpr double kRowPadding = 12;
constexpr double kLeadingSlot = 16;
constexpr double kLeadingGap = 10;
constexpr double kShortcutGap = 24;
constexpr double kSubmenuChevron = 16;

// Builds the theme data anew on each call, from the brightness, font family and tokens in effect
// for the widget.
OvThemeData themeOf(const QWidget* w)
{
    return buildThemeData(OvTheme::of(w).brightness, OvScope::of(w).fontFamily, OvThemeTokens::of(w));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Host

QvMenuHost::QvMenuHost(QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("qv-menu-host"));
    qApp->installEventFilter(this);
}

// The host is found again by the object name its constructor sets, as a direct child of the
// window. Both must stay as they are, or each call would install another event filter.
QvMenuHost* QvMenuHost::of(QWidget* context)
{
    QWidget* window = context->window();
    if (auto* host = window->findChild<QvMenuHost*>(QStringLiteral("qv-menu-host"), Qt::FindDirectChildrenOnly))
        return host;
    return new QvMenuHost(window);
}

QList<QvMenuSurface*> QvMenuHost::openSurfaces() const
{
    QList<QvMenuSurface*> open;
    for (const auto& s : m_surfaces)
        if (s && !s->isClosing())
            open << s;
    return open;
}

// Closing an outermost menu takes its submenus along, so those are skipped. The loop runs over a
// copied list, and surfaces are deleted later, not inside close(), so the pointers hold
// throughout.
void QvMenuHost::closeAll()
{
    for (QvMenuSurface* s : openSurfaces())
        if (!s->parentMenu())
            s->close();
}

// True when the latest press in the window closed the menu of this anchor and the button is up
// again. It lets the anchor tell a click that has just dismissed its menu from one that should
// open it. The next press or a newly added surface ends this state.
bool QvMenuHost::pressClosedMenuOf(const QWidget* anchor) const
{
    return anchor && m_guardAnchor == anchor && m_guardPress == m_pressCount && m_pointerDown == false;
}

// Submenus are children of the window, not of their parent menu, but each is a QvMenuSurface
// itself, so walking up from a row at any depth finds one.
bool QvMenuHost::isInsideMenu(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QvMenuSurface*>(w))
            return true;
    return false;
}

void QvMenuHost::add(QvMenuSurface* surface)
{
    m_surfaces << surface;
    m_guardAnchor = nullptr;
}

void QvMenuHost::remove(QvMenuSurface* surface)
{
    m_surfaces.removeAll(surface);
    m_surfaces.removeAll(nullptr);
}

bool QvMenuHost::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == m_window)
        m_pointerDown = false;
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // Presses in other windows are neither counted nor do they close menus of this window.
    if (widget->window() != m_window)
        return QObject::eventFilter(watched, event);
    // A press reaches the filter once per widget on its way up; count it once.
    auto* mouse = static_cast<QMouseEvent*>(event);
    static const QMouseEvent* lastSeen = nullptr;
    static quint64 lastTimestamp = 0;
    if (lastSeen == mouse && lastTimestamp == mouse->timestamp())
        return QObject::eventFilter(watched, event);
    lastSeen = mouse;
    lastTimestamp = mouse->timestamp();
    // Counted before the guard below is set, because the guard stores this number. If the press is
    // number 8, the guard holds until press 9.
    ++m_pressCount;
    m_pointerDown = true;
    // A press inside any menu leaves the whole chain open; the row under it decides what happens.
    if (isInsideMenu(widget))
        return QObject::eventFilter(watched, event);
    const QList<QvMenuSurface*> open = openSurfaces();
    for (QvMenuSurface* s : open) {
        if (s->parentMenu())
            continue;
        QWidget* anchor = s->anchor();
        // A left press on the anchor still goes on to the anchor after the menu has closed. The
        // guard records it, so the click it completes need not open the menu again.
        if (mouse->button() == Qt::LeftButton && anchor &&
            QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()).contains(mouse->globalPosition().toPoint())) {
            m_guardAnchor = anchor;
            m_guardPress = m_pressCount;
                }
        s->close();
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Rows

QvMenuRow::QvMenuRow(QvMenuSurface* surface, const MenuEntry& entry, int index, bool leadingSlot, double minimumWidth)
    : QvInteractive(surface), m_surface(surface), m_entry(entry), m_index(index), m_leadingSlot(leadingSlot),
      m_minimumWidth(minimumWidth)
{
    setIsButton(false);
    if (isSubmenu()) {
        // A press moves the focus into the submenu, unlike hovering, which opens it and leaves the
        // focus on this row.
        setOnPressed([this] { m_surface->openSubmenu(m_index, true); });
    } else if (const MenuItemSpec* item = m_entry.item()) {
        if (item->onSelected) {
            setOnPressed([this] { m_surface->choose(m_index); });
            setFocusPolicy(Qt::TabFocus);
        } else {
            // A disabled item is passed over by the arrows, as in every desktop menu; its reason
            // shows under the pointer and is its accessible description.
            if (item->disabledReason)
                m_reasonHint = new QvShortcutHint(this, *item->disabledReason);
            setFocusPolicy(Qt::NoFocus);
        }
    }
}

QString QvMenuRow::accessibleText() const
{
    if (const MenuSpec* menu = m_entry.menu())
        return menu->label;
    return m_entry.item() ? m_entry.item()->label : QString();
}

void QvMenuRow::addAccessibleState(QAccessible::State& state) const
{
    if (const MenuItemSpec* item = m_entry.item(); item && item->checked) {
        state.checkable = true;
        state.checked = *item->checked;
    }
    if (isSubmenu())
        state.hasPopup = true;
}

// Adds up the parts that paintEvent draws, with the same constants, so a change to one must be
// made in the other. A label 60 wide with a leading slot and a shortcut 40 wide needs 24 + 60 + 26
// + 24 + 40 = 174.
QSize QvMenuRow::sizeHint() const
{
    const QFontMetricsF metrics(textStyle14(this).font);
    double w = 2 * kRowPadding + metrics.horizontalAdvance(accessibleText());
    if (m_leadingSlot)
        w += kLeadingSlot + kLeadingGap;
    if (const MenuItemSpec* item = m_entry.item(); item && item->shortcut) {
        const QFontMetricsF small(shortcutLabelStyle(this).font);
        w += kShortcutGap + small.horizontalAdvance(shortcutLabel(*item->shortcut, qvTargetPlatform()));
    }
    if (isSubmenu())
        w += kShortcutGap + kSubmenuChevron;
    return QSize(qCeil(qMax(m_minimumWidth, w)), qCeil(kRowHeight));
}

void QvMenuRow::enterEvent(QEnterEvent* event)
{
    QvInteractive::enterEvent(event);
    // The pointer leads: the row under it takes the focus and its submenu opens.
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    // Moving onto a row without a submenu closes the one that a sibling left open.
    if (isSubmenu())
        m_surface->openSubmenu(m_index, false);
    else if (m_surface->submenu())
        m_surface->closeSubmenu();
}

void QvMenuRow::paintEvent(QPaintEvent*)
{
    const OvThemeData theme = themeOf(this);
    const OvThemeTokens& t = *theme.tokens;
    const QvInteractionStates states = interactionState();
    const bool disabled = states.testFlag(QvInteractionState::disabled);
    QPainter p(this);
    p.setOpacity(revealItemOpacity(m_index, int(m_surface->rows().size()), m_surface->revealProgress()));
    const QRectF box(rect());
    // Keeps the row that opened the submenu highlighted while the pointer and focus are inside it.
    // The qvRow property is the row index that openSubmenu stores on the submenu.
    const bool open = m_surface->submenu() && m_surface->submenu()->parentMenu() == m_surface &&
        m_surface->submenu()->property("qvRow").toInt() == m_index;
    OvColor overlay = ovcolors::transparent;
    if (states.testFlag(QvInteractionState::pressed))
        overlay = pressedOverlayColor(t);
    else if (states.testFlag(QvInteractionState::hovered) || hasFocus() || open)
        overlay = hoverOverlayColor(t); // a menu shows the focused row like the hovered one
    paintBoxDecoration(p, box, {overlay, ovcolors::transparent, 0}, theme.menuItem.radius);

    // A submenu row is never drawn in the disabled colours, even if its interaction state says
    // disabled.
    const OvColor text = disabled && !isSubmenu() ? theme.menuItem.disabledTextColor : theme.menuItem.textColor;
    const OvColor iconColor = disabled && !isSubmenu() ? theme.menuItem.disabledIconColor : theme.menuItem.iconColor;
    double x = kRowPadding;
    if (m_leadingSlot) {
        const QRectF slot(x, (box.height() - kLeadingSlot) / 2, kLeadingSlot, kLeadingSlot);
        if (const MenuItemSpec* item = m_entry.item()) {
            // The check value takes precedence over the icon: an unchecked check item leaves the
            // slot blank even if it also has an icon.
            if (item->checked) {
                if (*item->checked)
                    paintCheckGlyph(p, slot, iconColor);
            } else if (item->icon) {
                paintControlIcon(p, this, *item->icon, slot, iconColor, kLeadingSlot);
            }
        }
        x += kLeadingSlot + kLeadingGap;
    }
    // x and right close in on the label from both sides. The chevron or shortcut takes its share
    // first, and the label is elided to what is left.
    double right = box.width() - kRowPadding;
    if (isSubmenu()) {
        paintControlIcon(p, this, OvIcons::chevronRight,
                         QRectF(right - kSubmenuChevron, (box.height() - kSubmenuChevron) / 2, kSubmenuChevron,
                                kSubmenuChevron),
                         iconColor, kSubmenuChevron);
        right -= kSubmenuChevron + kShortcutGap;
    } else if (const MenuItemSpec* item = m_entry.item(); item && item->shortcut) {
        const OvTextStyle small = shortcutLabelStyle(this);
        const QString label = shortcutLabel(*item->shortcut, qvTargetPlatform());
        const double w = QFontMetricsF(small.font).horizontalAdvance(label);
        p.setFont(small.font);
        p.setPen((disabled ? text : t.textSecondary).toQColor());
        p.drawText(QRectF(right - w, 0, w + 1, box.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   label);
        right -= w + kShortcutGap;
    }
    const OvTextStyle style = textStyle14(this);
    p.setFont(style.font);
    p.setPen(text.toQColor());
    const QRectF labelBox(x, 0, qMax(0.0, right - x), box.height());
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(style.font).elidedText(accessibleText(), Qt::ElideRight, labelBox.width()));
}

// ---------------------------------------------------------------------------------------------
// Surface

QvMenuSurface::QvMenuSurface(QWidget* window, QvMenuSurface* parentMenu, const std::vector<MenuEntry>& entries,
                             QvMenuOptions options)
    : QWidget(window), m_parentMenu(parentMenu), m_options(std::move(options)), m_anchor(m_options.anchor),
      m_reveal(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("qv-menu"));
    // A menu opened from a dialog lies over the dialog and takes the pointer and focus there.
    setProperty(QvOverlayLayer::aboveProperty, true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("QvContextMenu"));
    // Read before the surface takes the focus, so that close() can give it back.
    m_previousFocus = QApplication::focusWidget();

    const QvMenuStyle style = menuStyleAt(this, 1.0, m_options.styleOverride);
    // The fallback of 4 is repeated in openSubmenu and paintEvent and must be the same there, or
    // submenus and divider lines would no longer line up with the rows.
    const double padding = style.padding.value_or(4);
    const std::vector<MenuEntry> cleaned = cleanMenuEntries(entries);
    const bool slot = reservesLeadingSlot(cleaned);
    // The style's minimum width is for the whole panel, so the padding on both sides comes off it:
    // 200 with padding 4 leaves 192 for a row.
    const double minimumRow = qMax(m_options.rowMinimumWidth,
                                   (style.minimumSize ? style.minimumSize->width() : 0.0) - 2 * padding);
    double width = minimumRow;
    // The first pass creates the rows and finds the widest; the second places them all at that
    // width. Row indices leave dividers out, and that numbering is what openSubmenu, choose and
    // qvRow work with.
    for (const MenuEntry& entry : cleaned) {
        if (entry.isDivider())
            continue;
        auto* row = new QvMenuRow(this, entry, int(m_rows.size()), slot, minimumRow);
        m_rows << row;
        width = qMax(width, double(row->sizeHint().width()));
    }
    // With padding 4 the first two rows start at 12 and 40, a divider after them begins at 68 with
    // its line at 72.5, and the next row starts at 77. If that is the last one, the full height is
    // 105 + 4 + 8 = 117.
    double y = kShadowMargin + padding;
    int rowIndex = 0;
    QList<double> dividers;
    for (const MenuEntry& entry : cleaned) {
        if (entry.isDivider()) {
            dividers << y + kDividerHeight / 2;
            y += kDividerHeight;
            continue;
        }
        m_rows[rowIndex++]->setGeometry(QRect(QPoint(int(kShadowMargin + padding), int(y)),
                                             QSize(int(width), int(kRowHeight))));
        y += kRowHeight;
    }
    // Stored in surface coordinates for paintEvent, which draws the lines itself because dividers
    // have no widget.
    setProperty("qvDividers", QVariant::fromValue(dividers));
    m_fullSize = QSize(qCeil(width + 2 * (padding + kShadowMargin)), qCeil(y + padding + kShadowMargin));
    resize(m_fullSize);

    connect(m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toDouble()); });
    QvMenuHost::of(window)->add(this);
}

QvMenuSurface::~QvMenuSurface()
{
    if (auto* host = parentWidget() ? QvMenuHost::of(parentWidget()) : nullptr)
        host->remove(this);
}

QvMenuSurface* QvMenuSurface::open(QWidget* context, const std::vector<MenuEntry>& entries, QPoint globalTopLeft,
                                   QvMenuOptions options)
{
    QWidget* window = context->window();
    auto* surface = new QvMenuSurface(window, nullptr, entries, std::move(options));
    // The surface is a child of the window, not of the context, so the theme and scope in effect
    // at the context are handed over explicitly, before it is shown.
    OvTheme::install(surface, OvTheme::of(context));
    if (auto scope = OvScope::maybeOf(context))
        OvScope::install(surface, *scope);
    surface->placeAt(window->mapFromGlobal(globalTopLeft));
    surface->show();
    surface->raise();
    const int ms = int(motionDuration(surface, ovmotion::menuReveal).count());
    // With a duration of zero the menu keeps the full size set by the constructor and no animation
    // runs.
    if (ms > 0) {
        surface->setProgress(0.0);
        surface->m_reveal->setStartValue(0.0);
        surface->m_reveal->setEndValue(1.0);
        surface->m_reveal->setDuration(ms);
        surface->m_reveal->start();
    }
    if (surface->m_options.focusRow)
        surface->focusRow(*surface->m_options.focusRow);
    else
        surface->setFocus(Qt::PopupFocusReason);
    return surface;
}

void QvMenuSurface::placeAt(QPoint topLeft, std::optional<int> alternativeLeft)
{
    // The panel's corner goes to the point; the shadow margin lies around it.
    QWidget* window = parentWidget();
    const int margin = int(kShadowMargin);
    int x = topLeft.x() - margin;
    int y = topLeft.y() - margin;
    // Flips the panel to the other side, with its right edge at alternativeLeft, when it would run
    // past the right of the window.
    if (x + m_fullSize.width() > window->width() && alternativeLeft)
        x = *alternativeLeft - m_fullSize.width() + margin;
    // The shadow may hang over the window's edge, but the panel may not: a panel 200 wide in a
    // window of 800 starts at 600 at most. The inner qMax keeps the upper bound from falling below
    // the lower one when the menu is larger than the window; its top left corner then stays in
    // view.
    x = qBound(-margin, x, qMax(-margin, window->width() - m_fullSize.width() + margin));
    y = qBound(-margin, y, qMax(-margin, window->height() - m_fullSize.height() + margin));
    move(x, y);
}

void QvMenuSurface::setProgress(double t)
{
    m_progress = t;
    const int padded = int(kShadowMargin);
    const int panel = m_fullSize.height() - 2 * padded;
    resize(m_fullSize.width(), qMax(1, int(std::ceil(panel * revealHeightFactor(t)))) + 2 * padded);
    update();
    for (QvMenuRow* row : m_rows)
        row->update();
}

QvMenuSurface* QvMenuSurface::outermost()
{
    QvMenuSurface* s = this;
    while (s->m_parentMenu)
        s = s->m_parentMenu;
    return s;
}

QvMenuStyle QvMenuSurface::currentStyle() const
{
    return menuStyleAt(this, m_progress, m_options.styleOverride);
}

void QvMenuSurface::close()
{
    if (m_closing)
        return;
    // Set before anything else, because closing the submenu and moving the focus can run code that
    // calls close() again.
    m_closing = true;
    closeSubmenu();
    // The focus goes back before the surface hides, so it never passes through another widget.
    if (!m_parentMenu && m_previousFocus && m_previousFocus->isVisible())
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    hide();
    // Forgetting the submenu here lets the parent's row lose its open highlight. Focus is not
    // returned to the parent at this point; the key handler does that after closing a submenu.
    if (m_parentMenu) {
        if (m_parentMenu->m_submenu == this)
            m_parentMenu->m_submenu = nullptr;
        m_parentMenu->update();
    }
    emit closed();
    // Deletion waits for the event loop because close() is often called from a key or press
    // handler of this very surface or one of its rows.
    deleteLater();
}

void QvMenuSurface::openSubmenu(int index, bool focusFirst)
{
    // An index out of range gives a null row, and the call then does nothing.
    QvMenuRow* row = m_rows.value(index);
    if (!row || !row->isSubmenu())
        return;
    // Already open for this row, for instance by hovering: it is kept, and at most the focus moves
    // in.
    if (m_submenu && m_submenu->property("qvRow").toInt() == index) {
        if (focusFirst)
            m_submenu->focusRow(0);
        return;
    }
    closeSubmenu();
    // Of the options only the row width is passed on. The sideways callback stays with the
    // outermost menu, where keyPressEvent looks it up.
    QvMenuOptions options;
    options.rowMinimumWidth = m_options.rowMinimumWidth;
    auto* sub = new QvMenuSurface(parentWidget(), this, row->entry().menu()->items, options);
    sub->setProperty("qvRow", index);
    OvTheme::install(sub, OvTheme::of(this));
    if (auto scope = OvScope::maybeOf(this))
        OvScope::install(sub, *scope);
    // Puts the submenu's panel against the edge of this one with its first row level with the
    // opening row. For a row ending at x = 300 with its top at 100 and padding 4, the panel's
    // corner is (304, 96) and its first row is at 100. If there is no room, the panel ends at this
    // menu's left edge instead.
    const QPoint rowTopRight = row->mapTo(parentWidget(), QPoint(row->width(), 0));
    const QPoint rowTopLeft = row->mapTo(parentWidget(), QPoint(0, 0));
    const int padding = int(sub->currentStyle().padding.value_or(4));
    sub->placeAt(QPoint(rowTopRight.x() + padding, rowTopRight.y() - padding), rowTopLeft.x() - padding);
    m_submenu = sub;
    sub->show();
    sub->raise();
    const int ms = int(motionDuration(sub, ovmotion::menuReveal).count());
    if (ms > 0) {
        sub->setProgress(0.0);
        sub->m_reveal->setStartValue(0.0);
        sub->m_reveal->setEndValue(1.0);
        sub->m_reveal->setDuration(ms);
        sub->m_reveal->start();
    }
    if (focusFirst)
        sub->focusRow(0);
    update();
}

void QvMenuSurface::closeSubmenu()
{
    if (m_submenu)
        m_submenu->close();
    m_submenu = nullptr;
}

void QvMenuSurface::choose(int index)
{
    QvMenuRow* row = m_rows.value(index);
    if (!row || !row->entry().item() || !row->entry().item()->onSelected)
        return;
    // Copied, because the row that holds it belongs to a surface about to be closed and deleted.
    // Nothing of this surface is used after the callback.
    const std::function<void()> callback = row->entry().item()->onSelected;
    outermost()->close(); // the focus is back where it was before the callback runs
    callback();
}

// The search wraps around: with rows 0 to 3 and row 3 disabled, asking for 3 focuses row 0.
void QvMenuSurface::focusRow(int index)
{
    // The row asked for, else the next one that takes the focus (a disabled one does not).
    const int n = int(m_rows.size());
    for (int i = 0; i < n; ++i) {
        QvMenuRow* row = m_rows[(index + i) % n];
        if (index >= 0 && row->focusPolicy() != Qt::NoFocus) {
            row->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    setFocus(Qt::PopupFocusReason); // nothing to choose: the menu keeps the keys (Escape)
}

int QvMenuSurface::focusedRowIndex() const
{
    for (QvMenuRow* row : m_rows)
        if (row->hasFocus())
            return row->index();
    return -1;
}

// A negative `from` means no row is focused: moving down then begins at the first row and moving
// up at the last. Disabled rows are stepped over, and adding n keeps the index from going
// negative: from row 0 of 5, a step of -1 gives 4. After n tries without a match the focus stays
// where it is.
void QvMenuSurface::moveFocus(int from, int step)
{
    const int n = int(m_rows.size());
    if (n == 0)
        return;
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        i = from < 0 && step > 0 && tries == 0 ? 0 : from < 0 && step < 0 && tries == 0 ? n - 1 : (i + step + n) % n;
        if (m_rows[i]->focusPolicy() != Qt::NoFocus) {
            focusRow(i);
            return;
        }
    }
}

void QvMenuSurface::keyPressEvent(QKeyEvent* event)
{
    const int current = focusedRowIndex();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int key = event->key();
    // In right-to-left layouts the two arrows swap roles here, so the cases below are written for
    // left-to-right only.
    if (rtl && (key == Qt::Key_Left || key == Qt::Key_Right))
        key = key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
    switch (key) {
    case Qt::Key_Down:
        moveFocus(current, 1);
        break;
    case Qt::Key_Up:
        moveFocus(current, -1);
        break;
    case Qt::Key_Home:
        // Passing -1 instead of the current row makes moveFocus start at the edge, so Home and End
        // also skip disabled rows.
        moveFocus(-1, 1);
        break;
    case Qt::Key_End:
        moveFocus(-1, -1);
        break;
    case Qt::Key_Escape:
        if (m_parentMenu) {
            // The parent and the row index are read before close(), and focus then returns to the
            // row that opened this submenu. Left does the same.
            QvMenuSurface* parent = m_parentMenu;
            const int row = property("qvRow").toInt();
            close();
            parent->focusRow(row);
        } else {
            close();
        }
        break;
    case Qt::Key_Right:
        if (current >= 0 && m_rows[current]->isSubmenu())
            openSubmenu(current, true);
        else if (QvMenuSurface* top = outermost(); top->m_options.onNavigateSideways)
            top->m_options.onNavigateSideways(1);
        break;
    case Qt::Key_Left:
        if (m_parentMenu) {
            QvMenuSurface* parent = m_parentMenu;
            const int row = property("qvRow").toInt();
            close();
            parent->focusRow(row);
        } else if (m_options.onNavigateSideways) {
            m_options.onNavigateSideways(-1);
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        break; // the focus stays in the menu
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void QvMenuSurface::paintEvent(QPaintEvent*)
{
    const QvMenuStyle style = currentStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double m = kShadowMargin;
    const QRectF panel = QRectF(rect()).adjusted(m, m, -m, -m);
    const double radius = style.radius.value_or(8);
    // A soft shadow: a few widening outlines, fading out.
    if (style.shadowColor && style.shadowColor->a > 0) {
        const double elevation = style.elevation.value_or(8);
        // Six rounded shapes lie on top of each other, so the shadow is densest next to the panel.
        // At elevation 8 they spread by 1 to 6 pixels, and their alpha falls from 5% of the shadow
        // colour's to a sixth of that. Shifted down by 1, they reach 7 pixels and fit the margin
        // of 8; an elevation above about 9.3 would be cut off.
        for (int i = 1; i <= 6; ++i) {
            const double spread = i * elevation / 8.0;
            OvColor c = withAlpha(*style.shadowColor, style.shadowColor->a * 0.05 * (7 - i) / 6.0);
            p.setPen(Qt::NoPen);
            p.setBrush(c.toQColor());
            p.drawRoundedRect(panel.adjusted(-spread, -spread + 1, spread, spread + 1), radius + spread, radius + spread);
        }
    }
    paintBoxDecoration(p, panel,
                       {style.background.value_or(ovcolors::transparent), style.borderColor.value_or(ovcolors::transparent),
                        style.borderWidth.value_or(0)},
                       radius);
    const OvThemeData theme = themeOf(this);
    p.setPen(QPen(theme.divider.color.toQColor(), theme.divider.thickness));
    // The positions belong to the full-size menu, so during the reveal a line below the current
    // height falls outside the widget and does not show.
    for (const QVariant& y : property("qvDividers").toList())
        p.drawLine(QPointF(panel.left() + style.padding.value_or(4), y.toDouble()),
                   QPointF(panel.right() - style.padding.value_or(4), y.toDouble()));
}

} // namespace orvanta
