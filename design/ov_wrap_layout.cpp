/*
 * Places items in reading order and starts a new run when the next one does not fit, mirrored for
 * right-to-left parents. One function, arrange, both measures the height for a width and sets the
 * geometry, so the two agree. Empty items, such as hidden widgets, take neither room nor spacing.
 */
#include "design/ov_wrap_layout.h"

#include <QWidget>

namespace orvanta {

OvWrapLayout::OvWrapLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// A QLayout subclass has to delete its own items. The loop ends when takeAt returns null for the
// emptied list.
OvWrapLayout::~OvWrapLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void OvWrapLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* OvWrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int OvWrapLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize OvWrapLayout::sizeHint() const
{
    // One run as wide as all items together.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? m_spacing : 0) + hint.width();
        height = qMax(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize OvWrapLayout::minimumSize() const
{
    // Items can each have a run of their own, so the widest one sets the minimum width.
    QSize size;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void OvWrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int OvWrapLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = area.y();
    int runHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // With 100 px, spacing 8 and three 40 px items, two fill 88 and the third would need 136,
        // so it wraps. The test for x > 0 keeps an item wider than the area from leaving an empty
        // run before it.
        if (x > 0 && x + m_spacing + hint.width() > area.width()) {
            // The next run.
            x = 0;
            y += runHeight + m_runSpacing;
            runHeight = 0;
        }
        if (x > 0)
            x += m_spacing;
        if (apply) {
            // QRect::right() is x + width - 1, hence the + 1 when measuring from the right edge.
            const int left = rtl ? area.right() + 1 - x - hint.width() : area.x() + x;
            item->setGeometry(QRect(QPoint(left, y), hint));
        }
        x += hint.width();
        runHeight = qMax(runHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // y began below the top margin, so subtracting rect.y() leaves that margin in the height, and
    // the bottom one is added.
    return y + runHeight - rect.y() + m.bottom();
}

} // namespace orvanta
