/*
 * Builds the texts and columns that editors place around their fields, and a notice row that
 * switches between information and warning. AiNotice keeps its flag and icon in step; its text is
 * empty until setText is called.
 */
#include "ai/ui/ai_editor_parts.h"

#include "design/icons/ov_icon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace ai_parts {

OvText* label(const QString& text, QWidget* parent)
{
    return new OvText(text, textStyle13Medium, OvTextOverflow::wrap, parent);
}

OvText* helper(const QString& text, QWidget* parent)
{
    return new OvText(text, textStyle12Muted, OvTextOverflow::wrap, parent);
}

QVBoxLayout* column(QWidget* widget, int spacing)
{
    // Installs itself on the widget, which must not have a layout yet.
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace ai_parts

AiNotice::AiNotice(bool warning, QWidget* parent) : QWidget(parent), m_warning(warning)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    m_icon = new OvIcon(warning ? OvIcons::warning : OvIcons::info, 16, std::nullopt, this);
    // Aligned to the top so the icon stays beside the first line when the text wraps.
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new OvText({}, textStyle14, OvTextOverflow::wrap, this);
    row->addWidget(m_text, 1);
}

void AiNotice::setText(const QString& text)
{
    m_text->setText(text);
    // Gives assistive tools the same words as the screen.
    setAccessibleName(text);
}

void AiNotice::setWarning(bool warning)
{
    if (warning == m_warning)
        return;
    m_warning = warning;
    m_icon->setIcon(warning ? OvIcons::warning : OvIcons::info);
}

} // namespace orvanta
