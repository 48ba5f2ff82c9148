#pragma once
// The kit's text button: a rounded label button, filled black in high contrast, in the accent
// colour when primary, in the control colour otherwise; optionally with a leading icon, in which
// case it takes the whole width it is given. The label wraps.
#include "design/interaction/qv_interactive.h"

namespace orvanta {

struct OvLabelButtonStyle {
    double radius = 10;
    double padding = 16.5;     // without an icon
    double iconPadding = 16;   // with an icon
    double iconGap = 12;
    double iconSize = 24;
    double fontSize = 16;
};

// Fill, ink and weight of a label button (before hover and press).
struct OvLabelButtonLook {
    OvColor background;
    OvColor foreground;
    int weight;
    bool operator==(const OvLabelButtonLook&) const = default;
};
OvLabelButtonLook ovLabelButtonLook(const OvThemeTokens& tokens, bool primary);

class OvLabelButton : public QvInteractive {
    Q_OBJECT
public:
    OvLabelButton(const QString& label, std::function<void()> onPressed, bool primary = false,
                  std::optional<OvIcons> icon = std::nullopt, QWidget* parent = nullptr);

    static const OvLabelButtonStyle& style();

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    bool isPrimary() const { return m_primary; }
    std::optional<OvIcons> icon() const { return m_icon; }

    QString accessibleText() const override { return semanticLabel().value_or(m_label); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    double padding() const;
    double labelWidthFor(double width) const;

    QString m_label;
    bool m_primary;
    std::optional<OvIcons> m_icon;
    QvDecorationAnimator* m_decoration;
};

} // namespace orvanta
