/*
 * Builds a one-line group heading out of a single elided text in a horizontal layout. The text
 * widget holds the title itself, so the setter and getter go straight to it and no second copy can
 * differ.
 */
#include "design/lists/qv_section_header.h"

#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"

#include <QHBoxLayout>

namespace orvanta {

OvTextStyle sectionHeaderStyle(const QWidget* context)
{
    return textStyle(context, 14, OvThemeTokens::of(context)->textSecondary, 600);
}

const QvSectionHeaderStyle& QvSectionHeader::style()
{
    static const QvSectionHeaderStyle s;
    return s;
}

// The style goes in as a function, not as a finished value, because its colour depends on a
// widget's theme tokens. The title takes the whole width between the side paddings and is elided
// beyond it.
QvSectionHeader::QvSectionHeader(const QString& title, QWidget* parent)
    : QWidget(parent), m_title(new OvText(title, sectionHeaderStyle, OvTextOverflow::ellipsis, this))
{
    m_title->setAccessibleRole(QAccessible::Heading);
    auto* row = new QHBoxLayout(this);
    const int pad = int(style().paddingHorizontal);
    row->setContentsMargins(pad, 0, pad, 0);
    row->addWidget(m_title, 1);
    setFixedHeight(int(style().height));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void QvSectionHeader::setTitle(const QString& title)
{
    m_title->setText(title);
}

QSize QvSectionHeader::sizeHint() const
{
    // The width comes from the inner layout; the height is the fixed one, whatever the font would
    // ask for.
    return QSize(QWidget::sizeHint().width(), int(style().height));
}

QString QvSectionHeader::title() const
{
    return m_title->text();
}

} // namespace orvanta
