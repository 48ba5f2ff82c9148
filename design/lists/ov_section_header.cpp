/*
 * Puts a section's title and an optional trailing control in one row, with the title stretching so
 * that the control ends up at the right.
 */
#include "design/lists/ov_section_header.h"

#include <QHBoxLayout>

namespace orvanta {

OvSectionTitle::OvSectionTitle(const QString& text, OvTextOverflow overflow, QWidget* parent)
    : OvText(text, textStyle16Semibold, overflow, parent)
{
}

OvSectionHeader::OvSectionHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_title(new OvSectionTitle(title, OvTextOverflow::visible, this)), m_trailing(trailing)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 24, 4);
    row->setSpacing(0);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    // Without a trailing control the gap is left out too, so the title reaches the right padding.
    if (trailing) {
        row->addSpacing(8);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

} // namespace orvanta
