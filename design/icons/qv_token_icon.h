#pragma once
// An icon tinted with a colour role of the token set at its place in the tree, so that a theme
// change recolours it (OvIcon takes a fixed colour).
#include "design/theme/ov_color.h"
#include "design/icons/ov_icons.h"

#include <QWidget>
#include <functional>

namespace orvanta {

class OvThemeTokens;

using QvColorRole = std::function<OvColor(const OvThemeTokens&)>;

class QvTokenIcon : public QWidget {
    Q_OBJECT
public:
    QvTokenIcon(OvIcons icon, double size, QvColorRole role, QWidget* parent = nullptr);

    OvIcons icon() const { return m_icon; }
    void setIcon(OvIcons icon);
    double iconSize() const { return m_size; }
    // The colour it draws with now.
    OvColor color() const;
    // Padding above the icon (lines it up with the first line of a text beside it).
    void setTopPadding(double padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OvIcons m_icon;
    double m_size;
    QvColorRole m_role;
    double m_top = 0;
};

} // namespace orvanta
