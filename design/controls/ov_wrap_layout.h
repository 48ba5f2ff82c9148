#pragma once
// A layout that flows its items left to right (right to left in such a context) and starts a new
// run when the next item does not fit; items and runs aligned to the start, or to the end
// (dialog action rows), or centred.
#include <QLayout>
#include <QList>

namespace orvanta {

class OvWrapLayout : public QLayout {
public:
    explicit OvWrapLayout(QWidget* parent = nullptr, int spacing = 8, int runSpacing = 8);
    ~OvWrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // Each run ends at the end edge (right in left-to-right text) instead of starting at the start.
    void setAlignEnd(bool alignEnd);
    // Each run is centred in the width (an empty state's actions).
    void setRunsCentred(bool centred) { m_centred = centred; }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_runSpacing;
    bool m_alignEnd = false;
    bool m_centred = false;
};

} // namespace orvanta
