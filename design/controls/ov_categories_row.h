#pragma once
// A horizontally scrolling row of tags of which one is chosen (the colour picker's format tabs).
// When the choice moves from one tag to another, the tags sweep towards the new one and the row
// brings it into view.
#include "design/controls/ov_tag.h"

#include <QScrollArea>
#include <QSet>

class QVariantAnimation;

namespace orvanta {

enum class OvCategoriesRowLayout { scroll };
enum class OvCategoriesRowSize { small };

class OvCategoriesRow : public QScrollArea {
    Q_OBJECT
public:
    OvCategoriesRow(QStringList labels, std::function<bool(int)> isSelected, std::function<void(int)> onSelected,
                    double endPadding = 0, OvCategoriesRowLayout layout = OvCategoriesRowLayout::scroll,
                    OvCategoriesRowSize size = OvCategoriesRowSize::small, QWidget* parent = nullptr);

    static constexpr double kTagHeight = 36;
    static constexpr std::chrono::milliseconds kScrollDuration{360};

    // Builds the row again from the labels and the selection callback (after the owner's state changed).
    void setLabels(const QStringList& labels);
    void rebuild();

    OvTagSweep sweep() const { return m_sweep; }
    QList<OvTag*> tags() const { return m_tags; }
    // The horizontal scroll position, and where a running scroll is heading.
    int scrollOffset() const;
    std::optional<int> scrollTarget() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void scrollIntoView(int index, bool animated);

    QStringList m_labels;
    std::function<bool(int)> m_isSelected;
    std::function<void(int)> m_onSelected;
    double m_endPadding;
    std::optional<QStringList> m_lastLabels;
    QSet<int> m_lastSelected;
    OvTagSweep m_sweep = OvTagSweep::toRight;
    QList<OvTag*> m_tags;
    QWidget* m_content;
    QVariantAnimation* m_scroll;
};

} // namespace orvanta
