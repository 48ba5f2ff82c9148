#pragma once
// Rows of loading placeholders while a list loads (a settings section, the devices list): each
// row a 16-px square and a bar whose width is a share of the rest (72 %, 50 %, 86 %, 60 %,
// 40 %, 78 %, repeating), all under one sweep and heard as "Loading".
#include <QWidget>

namespace orvanta {

class OvSkeleton;
class OvSkeletonArea;

struct QvSkeletonListStyle {
    double rowHeight = 28;
    double paddingHorizontal = 8;
    double square = 16;
    double gap = 8;
    double barHeight = 10;
};

// The share of the space beside the square that row `index` (from 0) fills.
double qvSkeletonBarFraction(int index);

class QvSkeletonList : public QWidget {
    Q_OBJECT
public:
    explicit QvSkeletonList(int rows, QWidget* parent = nullptr, double rowHeight = 28);

    static const QvSkeletonListStyle& style();

    int rowCount() const { return m_rows; }
    OvSkeletonArea* area() const { return m_area; }
    // The bar of row `index`.
    OvSkeleton* bar(int index) const;
    OvSkeleton* square(int index) const;

    QSize sizeHint() const override;

private:
    int m_rows;
    double m_rowHeight;
    OvSkeletonArea* m_area;
};

} // namespace orvanta
