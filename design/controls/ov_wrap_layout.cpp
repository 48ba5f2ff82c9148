/*
 * Flows items into runs and starts a new run when the next item would pass the available width.
 * arrange() does the work for both heightForWidth(), which only wants the resulting height, and
 * setGeometry(), which also moves the items, so measured and real positions cannot drift apart.
 * Empty items, such as hidden widgets, take neither room nor spacing.
 */
#include "design/controls/ov_wrap_layout.h"

#include <QWidget>
#include <vector>

namespace orvanta {

OvWrapLayout::OvWrapLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and deletes them here; for a widget's item that leaves the widget
// itself alone.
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

// The largest minimum of any one item, since in the narrowest case each item has a run to itself.
QSize OvWrapLayout::minimumSize() const
{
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

void OvWrapLayout::setAlignEnd(bool alignEnd)
{
    m_alignEnd = alignEnd;
    invalidate();
}

int OvWrapLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    // x is measured from the start edge of the run, before alignment and mirroring.
    struct Placed {
        QLayoutItem* item;
        QSize hint;
        int x;
    };
    // Runs first, then their place: an end-aligned run is shifted by the room it leaves.
    std::vector<std::vector<Placed>> runs(1);
    std::vector<int> runWidths(1, 0);
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        int& x = runWidths.back();
        // With 100 px, spacing 8 and widths 40, 40 and 30, the second item ends at 88 and the
        // third would end at 126, so it wraps. The x > 0 test lets an item wider than the area
        // stay on an empty run.
        if (x > 0 && x + m_spacing + hint.width() > area.width()) {
            runs.emplace_back();
            runWidths.push_back(0);
        }
        // Fetched again because push_back() may have moved the storage that x refers to, and a new
        // run starts its own width.
        int& runX = runWidths.back();
        if (runX > 0)
            runX += m_spacing;
        runs.back().push_back({item, hint, runX});
        runX += hint.width();
    }
    int y = area.y();
    int height = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // The first run exists from the start and stays empty when there is nothing to show; the
        // result is then just the margins.
        if (runs[r].empty())
            continue;
        if (height > 0)
            y += m_runSpacing;
        const int room = qMax(0, area.width() - runWidths[r]);
        // End alignment wins when both flags are set. A run of 88 in 100 leaves 12, so it shifts
        // by 12, or by 6 when centred.
        const int shift = m_alignEnd ? room : m_centred ? room / 2 : 0;
        int runHeight = 0;
        for (const Placed& placed : runs[r]) {
            const int x = placed.x + shift;
            if (apply) {
                // QRect::right() is the last pixel inside, hence the + 1. In a 100 px area
                // starting at 0, a first item 40 wide lands at 60 in right-to-left order.
                const int left = rtl ? area.right() + 1 - x - placed.hint.width() : area.x() + x;
                placed.item->setGeometry(QRect(QPoint(left, y), placed.hint));
            }
            runHeight = qMax(runHeight, placed.hint.height());
        }
        y += runHeight;
        height = y - area.y();
    }
    const QMargins m = contentsMargins();
    // y already includes the top margin through area.y(), so only the bottom one is added.
    return y - rect.y() + m.bottom();
}

} // namespace orvanta
