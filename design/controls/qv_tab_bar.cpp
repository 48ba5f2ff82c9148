/*
 * Keeps a pool of QvTab widgets in step with a list of names and a selected index. Each change of
 * either goes through rebuild, which relabels the pool, hides surplus tabs and, when the selection
 * differs from the last one revealed, schedules a scroll to it. A press only reports the index
 * through the callback; the selection moves when setSelectedIndex is called. Arrow keys move the
 * focus and leave the selection alone.
 */
#include "design/controls/qv_tab_bar.h"

#include "design/controls/qv_tab.h"
#include "l10n/draskel_localizations.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace orvanta {

QvTabBar::QvTabBar(QStringList tabs, int selectedIndex, std::function<void(int)> onSelected, QWidget* parent)
    : QWidget(parent), m_tabs(std::move(tabs)), m_selected(selectedIndex), m_onSelected(std::move(onSelected)),
      m_scroll(new QScrollArea(this)), m_row(new QWidget)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_row);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns automatic background filling on for the widget it takes.
    m_row->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    rebuild();
}

QvTab* QvTabBar::tab(int index) const
{
    // Checks the names as well as the pool: after going from three tabs to two, the third widget
    // still exists but is hidden, so index 2 gives null.
    return index >= 0 && index < m_tabs.size() && index < m_tabWidgets.size() ? m_tabWidgets[index] : nullptr;
}

void QvTabBar::setTabs(QStringList tabs)
{
    m_tabs = std::move(tabs);
    rebuild();
}

void QvTabBar::setSelectedIndex(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    rebuild();
}

void QvTabBar::rebuild()
{
    while (m_tabWidgets.size() < m_tabs.size()) {
        auto* tab = new QvTab(QString(), false, {}, m_row);
        tab->installEventFilter(this);
        m_tabWidgets.append(tab);
        m_layout->addWidget(tab, 0, Qt::AlignVCenter);
    }
    for (int i = 0; i < m_tabWidgets.size(); ++i) {
        QvTab* tab = m_tabWidgets[i];
        const bool shown = i < m_tabs.size();
        tab->setVisible(shown);
        if (!shown)
            continue;
        tab->setLabel(m_tabs[i]);
        tab->setSelected(i == m_selected);
        // Replaced on each rebuild; the callback is looked up at press time, so setOnSelected
        // needs no rebuild.
        tab->setOnPressed([this, i] {
            if (m_onSelected)
                m_onSelected(i);
        });
        if (i > 0)
            QWidget::setTabOrder(m_tabWidgets[i - 1], tab);
    }
    retext();
    updateGeometry();
    // m_revealed starts empty, so the first rebuild always schedules a reveal. New names with an
    // unchanged selection leave the scroll position to the user.
    if (m_revealed != m_selected) {
        m_revealed = m_selected;
        scheduleReveal();
    }
}

void QvTabBar::retext()
{
    const auto texts = DraskelLocalizations::ofOrEnglish(this);
    for (int i = 0; i < m_tabs.size() && i < m_tabWidgets.size(); ++i)
        m_tabWidgets[i]->setSemanticLabel(texts->tabPosition(m_tabs[i], i + 1, int(m_tabs.size())));
}

void QvTabBar::scheduleReveal()
{
    // After the frame: the tabs have their places by then.
    if (m_revealPending)
        return;
    // Several selection changes before the timer fires share one reveal, which reads the selection
    // current by then.
    m_revealPending = true;
    QTimer::singleShot(0, this, [this] {
        m_revealPending = false;
        reveal();
    });
}

void QvTabBar::reveal()
{
    QvTab* selected = tab(m_selected);
    if (!selected)
        return;
    ++m_revealCount;
    // Settles pending layout work first, since the scroll positions below come from the tab's
    // geometry.
    if (m_row->layout())
        m_row->layout()->activate();
    // At once, first so that its end is in sight, then its start.
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const int viewport = m_scroll->viewport()->width();
    const QRect box = selected->geometry();
    // QRect::right() is the last pixel inside, hence the + 1. With a 200 px viewport at 0, a tab
    // from 180 to 240 scrolls the bar to 40. A tab wider than the viewport ends up with its start
    // in view, as the second step wins.
    if (box.right() + 1 - bar->value() > viewport)
        bar->setValue(box.right() + 1 - viewport);
    if (box.left() < bar->value())
        bar->setValue(box.left());
}

QSize QvTabBar::sizeHint() const
{
    return m_row->sizeHint();
}

QSize QvTabBar::minimumSizeHint() const
{
    // No minimum width, so the bar can shrink below its tabs and scroll.
    return QSize(0, m_row->sizeHint().height());
}

bool QvTabBar::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        retext();
    return QWidget::event(e);
}

bool QvTabBar::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const int from = int(m_tabWidgets.indexOf(static_cast<QvTab*>(watched)));
        // The keypad flag is ignored because some platforms set it for ordinary arrow keys.
        if (from >= 0 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            const bool forward = key->key() == Qt::Key_Right; // the next tab in reading order
            const int to = forward ? from + 1 : from - 1;
            if (QvTab* target = tab(to)) {
                target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                m_scroll->ensureWidgetVisible(target, 0, 0);
            }
            // Consumed at the ends too: Right on the last tab finds no target and the focus stays
            // there.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace orvanta
