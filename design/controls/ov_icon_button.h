#pragma once
// The kit's icon button: a rounded square (36 px at `xxs`) filled in the icon-button colours
// with one re-tinted icon, optionally with a transparent margin that catches presses too.
#include "design/interaction/qv_interactive.h"

namespace orvanta {

enum class OvButtonSizeType { xxs };
double ovButtonEdge(OvButtonSizeType size);

struct OvIconButtonStyle {
    double radius = 12;
    double iconSize = 24;      // the drawings' own size
    double hitMargin = 6;      // the enlarged hit area on every side
    double enlargeBelow = 48;  // edges from this size on are large enough already
};

// Fill, icon colour and pressed highlight of a kit icon button.
struct OvIconButtonColors {
    OvColor background;
    OvColor icon;
    OvColor highlight;

    bool operator==(const OvIconButtonColors&) const = default;
};
OvIconButtonColors ovIconButtonColors(const OvThemeTokens& tokens);

class OvIconButton : public QvInteractive {
    Q_OBJECT
public:
    OvIconButton(OvIcons icon, const QString& label, std::function<void()> onPressed = {},
                 OvButtonSizeType size = OvButtonSizeType::xxs, bool enlargedHitArea = false,
                 QWidget* parent = nullptr);

    static const OvIconButtonStyle& style();

    void setIcon(OvIcons icon);
    OvIcons icon() const { return m_icon; }
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    bool enlargedHitArea() const { return m_enlarged; }
    // The visible box inside the widget (the widget is larger by the hit margin when enlarged).
    QRectF box() const;

    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double margin() const;

    OvIcons m_icon;
    QString m_label;
    OvButtonSizeType m_size;
    bool m_enlarged;
    QvDecorationAnimator* m_decoration;
};

} // namespace orvanta
