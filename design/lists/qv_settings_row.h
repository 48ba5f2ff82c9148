#pragma once
// The rows of a settings page: a labelled setting with its control on the right (under the
// label when the row is narrower than 440 px), and the switch row: a label and a switch, the
// whole row toggling it.
#include "design/interaction/qv_interactive.h"

#include <QPointer>
#include <QWidget>
#include <optional>

namespace orvanta {

class OvSwitch;
class OvText;

struct QvSettingsRowStyle {
    double paddingVertical = 4;
    double minHeight = 36;
    double descriptionGap = 2;
    double controlGap = 16;     // beside the label
    double stackedGap = 8;      // under the label
    double sideBySideFrom = 440; // narrower rows stack
};

class QvSettingsRow : public QWidget {
    Q_OBJECT
public:
    // The row takes the control. With `titleWidth` the label keeps a column of that width and
    // the control follows it; else the label takes what the control (at most half the width)
    // leaves.
    QvSettingsRow(const QString& title, std::optional<QString> description, QWidget* control,
                  QWidget* parent = nullptr, std::optional<double> titleWidth = std::nullopt);

    static const QvSettingsRowStyle& style();

    void setTitle(const QString& title);
    QString title() const;
    void setDescription(std::optional<QString> description);
    std::optional<QString> description() const;
    QWidget* control() const { return m_control; }
    // For a control that holds a text of its own (a status line beside its button): beside the
    // label it may be wider than half the row, the label then keeping the width its longer line
    // needs, so that the control's text wraps in the room the row has rather than in half of it.
    void setControlTakesSpareWidth(bool takes);
    // The label column (title and description, one accessibility node).
    QWidget* label() const { return m_label; }
    bool isStackedAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int arrange(int width, bool apply) const;
    int labelHeight(int width) const;
    int labelNaturalWidth() const;
    QSize controlSize(int maxWidth) const;
    void updateLabelSemantics();

    QWidget* m_label;
    OvText* m_title;
    OvText* m_description;
    QPointer<QWidget> m_control;
    std::optional<double> m_titleWidth;
    bool m_controlTakesSpareWidth = false;
};

struct QvSwitchRowStyle {
    double minHeight = 28;
    double paddingHorizontal = 8;
    double paddingVertical = 2;
    double radius = 6;
    double gap = 12; // between the label and the switch
};

// A label and a switch; a click anywhere on the row (or Enter/Space) reports the negated value,
// the owner sets the new one. Without onChanged it is disabled.
class QvSwitchRow : public QvInteractive {
    Q_OBJECT
public:
    QvSwitchRow(const QString& label, bool value = false, std::function<void(bool)> onChanged = {},
                QWidget* parent = nullptr);

    static const QvSwitchRowStyle& style();

    void setValue(bool value);
    bool value() const { return m_value; }
    void setOnChanged(std::function<void(bool)> onChanged);
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    // Hides the label where something beside the row says it already (a settings row's title);
    // assistive technology still hears it.
    void setLabelVisible(bool visible);
    bool isLabelVisible() const { return m_labelVisible; }
    void toggle();
    OvSwitch* switchControl() const { return m_switch; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QString accessibleText() const override { return m_label; }
    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSwitch();

    QString m_label;
    bool m_value;
    bool m_labelVisible = true;
    std::function<void(bool)> m_onChanged;
    OvSwitch* m_switch;
    QvDecorationAnimator* m_decoration;
};

} // namespace orvanta
