#pragma once
// One tab of a tab bar: its label, a hover fill, and a 2-px underline in the accent colour
// while selected.
#include "design/interaction/qv_interactive.h"

namespace orvanta {

struct QvTabStyle {
    double paddingHorizontal = 10;
    double height = 32;
    double radius = 6;
    double underline = 2;
};

class QvTab : public QvInteractive {
    Q_OBJECT
public:
    explicit QvTab(const QString& label, bool selected = false, std::function<void()> onTap = {},
                   QWidget* parent = nullptr);

    static const QvTabStyle& style();

    void setLabel(const QString& label);
    QString label() const { return m_label; }

    // The hover fill and the underline colour for a state set.
    static QvBoxDecoration surface(const OvThemeTokens& tokens, QvInteractionStates states);

    QSize sizeHint() const override;
    QString accessibleText() const override { return semanticLabel().value_or(m_label); }
    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QvDecorationAnimator* m_decoration;
};

} // namespace orvanta
