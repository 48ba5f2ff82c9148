/*
 * Builds a column of placeholder rows inside one shared skeleton area, which carries the localized
 * loading text. The constructor adds the rows in index order, and bar and square later find a row
 * by its position in that layout. Each row places its own square and bar on resize, with the bar's
 * share of the width chosen by the row's index.
 */
#include "design/lists/qv_skeleton_list.h"

#include "design/controls/ov_skeleton.h"
#include "l10n/quorvel_localizations.h"

#include <QEvent>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace orvanta {

namespace {

class SkeletonRow : public QWidget {
public:
    SkeletonRow(int index, double height, QWidget* parent)
        : QWidget(parent), m_index(index),
          m_square(new OvSkeleton(QvSkeletonList::style().square, QvSkeletonList::style().square, this)),
          m_bar(new OvSkeleton(0.0, QvSkeletonList::style().barHeight, this))
    {
        setFixedHeight(int(std::round(height)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    OvSkeleton* square() const { return m_square; }
    OvSkeleton* bar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const QvSkeletonListStyle& s = QvSkeletonList::style();
        const double left = s.paddingHorizontal;
        m_square->setGeometry(QRectF(left, (height() - s.square) / 2, s.square, s.square).toRect());
        // At 240 px the rest is 240 - 16 - 16 - 8 = 200, so row 0 with its share of 0.72 gets a
        // 144 px bar. A row too narrow for the square and paddings gets 0, not a negative width.
        const double rest = qMax(0.0, width() - 2 * s.paddingHorizontal - s.square - s.gap);
        const double barWidth = rest * qvSkeletonBarFraction(m_index);
        // The bar is created with width 0, so its box width has to be set along with its geometry.
        m_bar->setBoxWidth(barWidth);
        m_bar->setGeometry(
            QRectF(left + s.square + s.gap, (height() - s.barHeight) / 2, barWidth, s.barHeight).toRect());
    }

private:
    int m_index;
    OvSkeleton* m_square;
    OvSkeleton* m_bar;
};

} // namespace

double qvSkeletonBarFraction(int index)
{
    static constexpr std::array<double, 6> fractions = {0.72, 0.5, 0.86, 0.6, 0.4, 0.78};
    // The shares repeat after six rows, so index 6 gives 0.72 again; a negative index counts as 0,
    // which keeps the unsigned conversion in range.
    return fractions[std::size_t(qMax(0, index)) % fractions.size()];
}

const QvSkeletonListStyle& QvSkeletonList::style()
{
    static const QvSkeletonListStyle s;
    return s;
}

QvSkeletonList::QvSkeletonList(int rows, QWidget* parent, double rowHeight)
    : QWidget(parent), m_rows(qMax(0, rows)), m_rowHeight(rowHeight),
      m_area(new OvSkeletonArea(QuorvelLocalizations::ofOrEnglish(parent)->loading(), this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_area);
    auto* column = new QVBoxLayout(m_area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This layout must hold nothing but SkeletonRow widgets: bar and square cast its items without
    // a check.
    for (int i = 0; i < m_rows; ++i)
        column->addWidget(new SkeletonRow(i, m_rowHeight, m_area));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

OvSkeleton* QvSkeletonList::bar(int index) const
{
    // The index must lie between 0 and rowCount() - 1, as itemAt returns null beyond that.
    auto* row = static_cast<SkeletonRow*>(m_area->layout()->itemAt(index)->widget());
    return row->bar();
}

OvSkeleton* QvSkeletonList::square(int index) const
{
    auto* row = static_cast<SkeletonRow*>(m_area->layout()->itemAt(index)->widget());
    return row->square();
}

QSize QvSkeletonList::sizeHint() const
{
    return QSize(240, int(std::round(m_rowHeight * m_rows)));
}

} // namespace orvanta
