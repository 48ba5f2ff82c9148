#pragma once
// A row of mutually exclusive choices drawn as one rounded control (the views day, week and
// month): the selected segment is a raised pill; Left and Right move the choice while a segment
// has the keyboard focus. The control is an accessible group of radio buttons.
#include "design/interaction/qv_interactive.h"

namespace orvanta {

struct QvSegmentedControlStyle {
    double height = 30;
    double radius = 8;
    double inset = 2;
    double segmentPadding = 12;
    double segmentRadius = 6;
};

class QvSegment;

class QvSegmentedControl : public QWidget {
    Q_OBJECT
public:
    // `onChanged` receives the chosen index; without it the control is disabled.
    QvSegmentedControl(const QStringList& labels, int selectedIndex, std::function<void(int)> onChanged = {},
                       QWidget* parent = nullptr);

    static const QvSegmentedControlStyle& style();
    // The fill of the selected segment in a token set.
    static OvColor selectedPillColor(const OvThemeTokens& tokens);

    void setLabels(const QStringList& labels);
    QStringList labels() const { return m_labels; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    void setOnChanged(std::function<void(int)> onChanged);
    // The control's element key; each segment's is the key + "-" + its index.
    void setElementKey(const QString& key);
    // The segment widgets, in label order (element keys: the control's key + "-" + index).
    QList<QvSegment*> segments() const { return m_segments; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class QvSegment;
    void rebuild();
    void layoutSegments();
    void updateTabStop();
    void choose(int index);

    QStringList m_labels;
    int m_selected;
    std::function<void(int)> m_onChanged;
    QList<QvSegment*> m_segments;
};

class QvSegment : public QvInteractive {
    Q_OBJECT
public:
    QvSegment(QvSegmentedControl* control, int index);

    int index() const { return m_index; }
    QString label() const;
    QSize sizeHint() const override;
    QString accessibleText() const override { return label(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QvSegmentedControl* m_control;
    int m_index;
    QvDecorationAnimator* m_decoration;
};

} // namespace orvanta
