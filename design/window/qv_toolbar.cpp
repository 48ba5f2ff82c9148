/*
 * Lays out a fixed-height bar as one row inside a QvTitleBar, so that the space between the
 * controls drags the window. The constructor and the setters store the widgets in guarded pointers
 * and end in rebuildRow(), which lays out the whole row anew. The background and the line are
 * painted on the bar itself, beneath the title bar and the row.
 */
#include "design/window/qv_toolbar.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/window/qv_title_bar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvanta {

QvToolbar::QvToolbar(QvWindowHandle* window, QWidget* title, QList<QWidget*> leading, QList<QWidget*> trailing,
                     QWidget* parent, TimerFactory* timers)
    : QWidget(parent), m_row(new QWidget)
{
    const QvToolbarStyle& s = style();
    setFixedHeight(int(s.height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(int(s.paddingHorizontal), 0, int(s.paddingHorizontal), 1); // 1: the line below
    m_layout->setSpacing(0);
    // The title bar becomes the parent of m_row, which was created without one.
    m_titleBar = new QvTitleBar(window, m_row, this, timers);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_titleBar);
    m_title = title;
    for (QWidget* w : leading)
        m_leading.append(w);
    for (QWidget* w : trailing)
        m_trailing.append(w);
    rebuildRow();
}

const QvToolbarStyle& QvToolbar::style()
{
    static const QvToolbarStyle s;
    return s;
}

void QvToolbar::setTitle(QWidget* title)
{
    if (m_title != title)
        delete m_title;
    m_title = title;
    rebuildRow();
}

void QvToolbar::setLeading(QList<QWidget*> leading)
{
    // A widget in both the old and the new list is kept; one left out is deleted at once, so the
    // caller can't use it elsewhere afterwards.
    for (const auto& w : m_leading)
        if (w && !leading.contains(w))
            delete w;
    m_leading.clear();
    for (QWidget* w : leading)
        m_leading.append(w);
    rebuildRow();
}

void QvToolbar::setTrailing(QList<QWidget*> trailing)
{
    for (const auto& w : m_trailing)
        if (w && !trailing.contains(w))
            delete w;
    m_trailing.clear();
    for (QWidget* w : trailing)
        m_trailing.append(w);
    rebuildRow();
}

void QvToolbar::rebuildRow()
{
    const QvToolbarStyle& s = style();
    // Deleting a layout item frees only the item, not its widget, so the same controls can be
    // added again below.
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    // The gaps are explicit (the layout's own spacing would also surround the title's gap).
    bool first = true;
    // Two leading controls, a title and one trailing control give: control, 2, control, 4, title,
    // 2, control. Without a title a stretch takes its place and the first trailing control gets no
    // gap before it.
    auto add = [&](QWidget* w, int stretch) {
        if (!first)
            m_layout->addSpacing(int(s.spacing));
        first = false;
        m_layout->addWidget(w, stretch, Qt::AlignVCenter);
    };
    for (const auto& w : m_leading)
        if (w)
            add(w, 0);
    if (!first) {
        m_layout->addSpacing(int(s.titleGap));
        first = true;
    }
    if (m_title) {
        add(m_title, 1);
    } else {
        m_layout->addStretch(1);
        first = true;
    }
    for (const auto& w : m_trailing)
        if (w)
            add(w, 0);
}

void QvToolbar::paintEvent(QPaintEvent*)
{
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    QPainter p(this);
    p.fillRect(rect(), t.background.toQColor());
    p.fillRect(QRect(0, height() - 1, width(), 1), (t.highContrast ? t.dividerStrong : t.divider).toQColor());
}

} // namespace orvanta
