#include "design/overlays/qv_menu_bar.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/overlays/qv_overlay_layer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace orvanta {
namespace {

constexpr double kBarHeight = 30;
constexpr double kBarPadding = 4;
constexpr double kButtonPadding = 10;
constexpr double kMenuRowMinimumWidth = 300;

// The text widget whose editing actions a role runs: the editable line or text edit at or
// above `w`.
QWidget* editableTextOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            return isEditableText(w) ? w : nullptr;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            return isEditableText(w) ? spin->findChild<QLineEdit*>() : nullptr;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

QList<QChar> QvMenuBar::mnemonicsFor(const QStringList& labels)
{
    // Each menu takes the first letter of its label that no menu before it took, as desktop
    // toolkits assign access keys where the labels mark none.
    QList<QChar> taken;
    for (const QString& label : labels) {
        QChar chosen;
        for (const QChar c : label) {
            const QChar lower = c.toLower();
            if (c.isLetterOrNumber() && !taken.contains(lower)) {
                chosen = lower;
                break;
            }
        }
        taken << chosen;
    }
    return taken;
}

QvMenuBarButton::QvMenuBarButton(QvMenuBar* bar, int index, const QString& label)
    : QvInteractive(bar->bar()), m_bar(bar), m_index(index), m_label(label)
{
    setIsButton(false);
    setOnPressed([this] { m_bar->toggleMenu(m_index); });
}

void QvMenuBarButton::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    updateGeometry();
    update();
}

QSize QvMenuBarButton::sizeHint() const
{
    const QFontMetricsF metrics(textStyle14(this).font);
    return QSize(qCeil(metrics.horizontalAdvance(m_label) + 2 * kButtonPadding), qCeil(kBarHeight - 2 * kBarPadding));
}

void QvMenuBarButton::enterEvent(QEnterEvent* event)
{
    QvInteractive::enterEvent(event);
    // With a menu open, pointing at another menu's button opens that one instead.
    if (m_bar->m_open && m_bar->m_openIndex != m_index)
        m_bar->openMenuAt(m_index, false);
}

void QvMenuBarButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Down) {
        m_bar->openMenuAt(m_index, true);
    } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int step = (key == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft) ? 1 : -1;
        const int n = int(m_bar->m_buttons.size());
        m_bar->m_buttons[(m_index + step + n) % n]->setFocus(Qt::TabFocusReason);
    } else {
        QvInteractive::keyPressEvent(event);
        return;
    }
    event->accept();
}

void QvMenuBarButton::paintEvent(QPaintEvent*)
{
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    QPainter p(this);
    const QRectF box(rect());
    OvColor overlay = ovcolors::transparent;
    if (states.testFlag(QvInteractionState::pressed) || m_bar->m_openIndex == m_index)
        overlay = pressedOverlayColor(t);
    else if (states.testFlag(QvInteractionState::hovered))
        overlay = hoverOverlayColor(t);
    paintBoxDecoration(p, box, {overlay, ovcolors::transparent, 0}, 6);
    const OvTextStyle text = textStyle14(this);
    p.setFont(text.font);
    p.setPen(t.textPrimary.toQColor());
    p.setClipRect(box);
    // While Alt is held the access key of each menu is underlined.
    QString shown = m_label;
    shown.replace(u'&', QStringLiteral("&&"));
    const QChar key = m_bar->mnemonicOf(m_index);
    if (m_bar->showsMnemonics() && !key.isNull())
        if (const qsizetype at = m_label.indexOf(key, 0, Qt::CaseInsensitive); at >= 0)
            shown.insert(at + m_label.left(at).count(u'&'), u'&');
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, shown);
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, t, 6);
}

QvMenuBar::QvMenuBar(QWidget* parent) : QWidget(parent)
{
    // F10 and Alt with a menu's access key open the menus from the keyboard.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
    followFocus(QApplication::focusWidget());
    rebuild();
}

QvMenuBar::~QvMenuBar()
{
    qApp->removeEventFilter(this);
    // QWidget destroys the buttons after this bar is gone, and a focused one moves the focus:
    // this bar must not follow it (nor rebuild) then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (m_open)
        m_open->close();
}

QvMenuSurface* QvMenuBar::openMenu() const
{
    return m_open.data();
}

bool QvMenuBar::usesPlatformMenus() const
{
    return isApplePlatform(qvTargetPlatform());
}

void QvMenuBar::setSpec(MenuBarSpec spec)
{
    m_spec = std::move(spec);
    rebuild();
}

void QvMenuBar::setChild(QWidget* child)
{
    if (m_child && m_child != child)
        m_child->deleteLater();
    m_child = child;
    if (child) {
        child->setParent(this);
        child->show();
    }
    layoutContent();
}

std::vector<MenuSpec> QvMenuBar::preparedMenus() const
{
    std::vector<MenuSpec> menus;
    auto* self = const_cast<QvMenuBar*>(this);
    for (const MenuSpec& menu : m_spec.menus)
        menus.push_back(MenuSpec{menu.label, prepareMenuEntries(menu.items, m_textEditingFocused, qvTargetPlatform(),
                                                                [self](QvTextEditingRole role) {
                                                                    self->performTextEditingRole(role);
                                                                })});
    return menus;
}

std::vector<QvNativeMenuItem> QvMenuBar::nativeMenus() const
{
    std::vector<QvNativeMenuItem> menus;
    for (const MenuSpec& menu : preparedMenus())
        menus.push_back(nativeMenu(menu, qvTargetPlatform()));
    return menus;
}

bool QvMenuBar::performTextEditingRole(QvTextEditingRole role)
{
    QWidget* target = m_lastText && editableTextOf(m_lastText) ? m_lastText.data() : QApplication::focusWidget();
    QWidget* text = target ? editableTextOf(target) : nullptr;
    if (!text || !text->isVisible())
        return false;
    if (QApplication::focusWidget() != text)
        text->setFocus(Qt::OtherFocusReason);
    return QMetaObject::invokeMethod(text, enumName(role).toLatin1().constData());
}

void QvMenuBar::followFocus(QWidget* now)
{
    // The menus themselves and the bar take the focus without changing what Edit acts on.
    if (QvMenuHost::isInsideMenu(now) || (m_bar && now && m_bar->isAncestorOf(now)))
        return;
    const bool inText = editableTextOf(now) != nullptr;
    // In-window: a plain control taking the focus from a text field that still exists keeps the
    // Edit menu on that field. A focus scope ends it: a window, no focus at all, or a widget
    // around the field that holds the keys when no control does (a click on empty calendar space
    // gives the window's content the focus), for then the field has lost the focus to its area.
    if (!usesPlatformMenus() && m_textEditingFocused && !inText && now && !now->isWindow() && m_lastText &&
        m_lastText->window() == now->window() && !now->isAncestorOf(m_lastText))
        return;
    if (inText)
        m_lastText = now;
    if (inText != m_textEditingFocused) {
        m_textEditingFocused = inText;
        rebuild();
    }
}

QChar QvMenuBar::mnemonicOf(int index) const
{
    return index >= 0 && index < m_mnemonics.size() ? m_mnemonics[index] : QChar();
}

bool QvMenuBar::handleMenuKey(QWidget* receiver, QKeyEvent* key)
{
    if (!m_bar || !m_bar->isVisible() || m_buttons.isEmpty() || receiver->window() != window() ||
        QvOverlayLayer::isBehindModal(this))
        return false;
    if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
        if (m_open)
            closeMenu();
        else if (!key->isAutoRepeat())
            openMenuAt(0, true);
        return true;
    }
    if (key->modifiers() != Qt::AltModifier || key->isAutoRepeat())
        return false;
    const QChar typed = key->key() > 0 && key->key() <= 0xffff ? QChar(key->key()).toLower() : QChar();
    const QChar text = key->text().size() == 1 ? key->text().front().toLower() : QChar();
    for (int i = 0; i < m_mnemonics.size(); ++i) {
        if (m_mnemonics[i].isNull() || (m_mnemonics[i] != typed && m_mnemonics[i] != text))
            continue;
        openMenuAt(i, true);
        return true;
    }
    return false;
}

bool QvMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The access keys show while Alt alone is held down.
        const bool show = type == QEvent::KeyPress && key->key() == Qt::Key_Alt;
        if (show != m_showMnemonics) {
            m_showMnemonics = show;
            for (QvMenuBarButton* b : std::as_const(m_buttons))
                b->update();
        }
        // Only the press's first receiver (the focus) decides; its parents see it after.
        if (type == QEvent::KeyPress && QApplication::focusWidget() &&
            watched != QApplication::focusWidget())
            return false;
        if (type == QEvent::KeyPress && handleMenuKey(static_cast<QWidget*>(watched), key)) {
            key->accept();
            return true;
        }
        return false;
    }
    if (watched == m_bar && event->type() == QEvent::Paint) {
        const OvThemeTokens& t = *OvThemeTokens::of(m_bar);
        QPainter p(m_bar);
        p.fillRect(m_bar->rect(), t.background.toQColor());
        p.fillRect(QRectF(0, m_bar->height() - 1, m_bar->width(), 1), (t.highContrast ? t.dividerStrong : t.divider).toQColor());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool QvMenuBar::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationFontChange) {
        ++m_generation;
        rebuild();
    }
    return QWidget::event(event);
}

void QvMenuBar::rebuild()
{
    // Updated in place: a render may run inside a button's own input event (a click that moves
    // the focus out of a text field changes the menus), so a button is never deleted while
    // events may still reach it, and the focus and hover stay where they are.
    const int reopen = m_open && !m_open->isClosing() ? m_openIndex : -1;
    if (usesPlatformMenus()) {
        closeMenu();
        for (QvMenuBarButton* b : std::as_const(m_buttons)) {
            b->hide();
            b->deleteLater();
        }
        m_buttons.clear();
        if (m_bar) {
            m_bar->hide();
            m_bar->deleteLater();
            m_bar = nullptr;
        }
        layoutContent();
        return;
    }
    if (!m_bar) {
        m_bar = new QWidget(this);
        m_bar->setObjectName(QStringLiteral("qv-menu-bar"));
        m_bar->installEventFilter(this);
        m_bar->show();
    }
    const int count = int(m_spec.menus.size());
    QStringList labels;
    for (const MenuSpec& menu : m_spec.menus)
        labels << menu.label;
    m_mnemonics = mnemonicsFor(labels);
    while (m_buttons.size() > count) {
        QvMenuBarButton* gone = m_buttons.takeLast();
        if (m_openIndex == gone->index())
            closeMenu();
        gone->hide();
        gone->deleteLater();
    }
    for (int i = 0; i < count; ++i) {
        const QString& label = m_spec.menus[size_t(i)].label;
        if (i < m_buttons.size()) {
            m_buttons[i]->setLabel(label);
            continue;
        }
        auto* button = new QvMenuBarButton(this, i, label);
        button->setObjectName(QStringLiteral("qv-menu-bar-") + QString::number(i));
        button->show();
        m_buttons << button;
    }
    layoutContent();
    // An open menu shows the new items.
    if (reopen >= 0 && reopen < m_buttons.size()) {
        const bool focused = m_open && m_open->isAncestorOf(QApplication::focusWidget());
        openMenuAt(reopen, focused);
    }
}

void QvMenuBar::layoutContent()
{
    int top = 0;
    if (m_bar) {
        m_bar->setGeometry(0, 0, width(), int(kBarHeight));
        int x = int(kBarPadding);
        for (QvMenuBarButton* b : m_buttons) {
            const QSize hint = b->sizeHint();
            b->setGeometry(x, int(kBarPadding), hint.width(), hint.height());
            x += hint.width();
        }
        top = int(kBarHeight);
        m_bar->update();
    }
    if (m_child)
        m_child->setGeometry(0, top, width(), qMax(0, height() - top));
}

void QvMenuBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void QvMenuBar::toggleMenu(int index)
{
    if (m_open && m_openIndex == index) {
        closeMenu();
        return;
    }
    // The press that just closed this button's menu must not open it again.
    if (index < m_buttons.size() && QvMenuHost::of(this)->pressClosedMenuOf(m_buttons[index]))
        return;
    openMenuAt(index, false);
}

void QvMenuBar::openMenuAt(int index, bool focusFirst)
{
    if (index < 0 || index >= m_buttons.size() || usesPlatformMenus())
        return;
    closeMenu();
    const std::vector<MenuSpec> menus = preparedMenus();
    QvMenuBarButton* button = m_buttons[index];
    QvMenuOptions options;
    options.rowMinimumWidth = kMenuRowMinimumWidth;
    options.anchor = button;
    if (focusFirst)
        options.focusRow = 0;
    options.onNavigateSideways = [this, index](int step) {
        const int n = int(m_buttons.size());
        openMenuAt((index + step + n) % n, true);
    };
    m_openIndex = index;
    m_open = QvMenuSurface::open(button, menus[size_t(index)].items, button->mapToGlobal(QPoint(0, button->height())),
                                 options);
    connect(m_open, &QvMenuSurface::closed, this, [this, surface = m_open.data()] {
            if (m_open == surface || !m_open) {
            m_open = nullptr;
            m_openIndex = -1;
            for (QvMenuBarButton* b : m_buttons)
                b->update();
        }
    });
    for (QvMenuBarButton* b : m_buttons)
        b->update();
}

void QvMenuBar::closeMenu()
{
    if (m_open)
        m_open->close();
    m_open = nullptr;
    m_openIndex = -1;
}

} // namespace orvanta
