#pragma once
// The icon control: an icon in a square of `size` logical pixels, tinted with `color` or, when
// none is given, the `icon` role of the token set of its place in the tree.
#include "design/icons/ov_icons.h"

#include <QWidget>

namespace orvanta {

class OvIcon : public QWidget {
    Q_OBJECT
public:
    explicit OvIcon(OvIcons icon, double size = 16, std::optional<OvColor> color = std::nullopt,
                    QWidget* parent = nullptr);

    OvIcons icon() const { return m_icon; }
    void setIcon(OvIcons icon);
    double iconSize() const { return m_size; }
    void setIconSize(double size);
    std::optional<OvColor> color() const { return m_color; }
    void setColor(std::optional<OvColor> color);

    // The picture this control draws now (drawing chosen by the scope, colour resolved).
    OvIconPicture picture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OvIcons m_icon;
    double m_size;
    std::optional<OvColor> m_color;
};

} // namespace orvanta
