#pragma once
// Small pieces the data and more pages and the credits share: texts in the page styles, fixed
// gaps and the divider band.
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace orvanta::page_parts {

inline QVBoxLayout* column(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

inline QWidget* gap(int height, QWidget* parent)
{
    auto* spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    return spacer;
}

inline OvText* mutedText(QWidget* parent)
{
    return new OvText({}, textStyle12Muted, OvTextOverflow::wrap, parent);
}

// 14 px semibold, heard as a heading.
inline OvText* heading(QWidget* parent)
{
    auto* text = new OvText({}, textStyle14Semibold, OvTextOverflow::wrap, parent);
    text->setAccessibleRole(QAccessible::Heading);
    return text;
}

// A thin rule in the theme's divider colour across the page, centred in a band of `height`.
class DividerBand : public QWidget {
public:
    DividerBand(int height, QWidget* parent) : QWidget(parent) { setFixedHeight(height); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvThemeTokens& t = *OvThemeTokens::of(this);
        QPainter p(this);
        p.fillRect(QRect(0, height() / 2, width(), 1), (t.highContrast ? t.dividerStrong : t.divider).toQColor());
    }
};

} // namespace orvanta::page_parts
