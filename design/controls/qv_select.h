#pragma once
// A drop-down choice among labelled options: the button shows the chosen option's label and an
// up-down chevron; its menu lists the options with a check on the chosen one. A value that
// matches no option shows an empty label.
#include "design/interaction/qv_interactive.h"

#include <QPointer>
#include <QVariant>

namespace orvanta {

class QvMenuSurface;

struct QvSelectOption {
    QVariant value;
    QString label;
};

struct QvSelectStyle {
    double height = 32;
    double paddingLeft = 10;
    double paddingRight = 8;
    double radius = 6;
    double gap = 8;
    double iconSize = 16;
    double menuOffset = 2;
};

class QvSelect : public QvInteractive {
    Q_OBJECT
public:
    QvSelect(QVariant value, QList<QvSelectOption> options, std::function<void(QVariant)> onChanged = {},
             QWidget* parent = nullptr);

    static const QvSelectStyle& style();
    // The button's fill and border for a state set.
    static QvBoxDecoration surface(const OvThemeTokens& tokens, QvInteractionStates states);

    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }
    void setOptions(QList<QvSelectOption> options);
    const QList<QvSelectOption>& options() const { return m_options; }
    void setOnChanged(std::function<void(QVariant)> onChanged);
    // What choosing an option does (empty while the select takes no choice).
    const std::function<void(QVariant)>& onChanged() const { return m_onChanged; }
    // A fixed width: the label takes the remaining space (none: as narrow as the content).
    void setFixedContentWidth(std::optional<double> width);
    // The menu's width (none: as wide as the button's fixed width, else its content).
    void setMenuWidth(std::optional<double> width) { m_menuWidth = width; }
    void setLabel(const QString& label) { setSemanticLabel(label); }

    // The chosen option's label (empty when no option has the value).
    QString selectedLabel() const;
    // Opens a closed menu (focusing the chosen option, else the first) or closes an open one.
    void toggleMenu();
    QvMenuSurface* menu() const { return m_menu; }

    QSize sizeHint() const override;
    QString accessibleValueText() const override { return selectedLabel(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::ComboBox; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int selectedIndex() const;

    QVariant m_value;
    QList<QvSelectOption> m_options;
    std::function<void(QVariant)> m_onChanged;
    std::optional<double> m_width;
    std::optional<double> m_menuWidth;
    QPointer<QvMenuSurface> m_menu;
    QvDecorationAnimator* m_decoration;
};

} // namespace orvanta
