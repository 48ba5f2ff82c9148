/*
 * Builds the small widgets the panel's form is put together from. Each lays out its children once
 * in its constructor and later changes only texts, or in the row's case also takes more widgets at
 * the bottom. The children are parented to their widget, so Qt deletes them with it. The error,
 * the note and the banner copy their text into their accessible name whenever it is set, and the
 * two must stay equal.
 */
#include "editor/event_panel_pieces.h"

#include "design/icons/ov_icon.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_typography.h"
#include "design/controls/qv_button.h"
#include "design/icons/qv_token_icon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Handed to OvText as a function rather than a finished style; the colour comes from the theme
// tokens of the widget passed in.
OvTextStyle errorStyle(const QWidget* context)
{
    // Errors are told by the icon and the strong text colour: the tokens have no error role.
    OvTextStyle style = textStyle12(context);
    style.color = OvThemeTokens::of(context)->textPrimary;
    return style;
}

} // namespace

// A null control is allowed and leaves a row with just the label and the gap.
PanelFieldRow::PanelFieldRow(const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent), m_label(new OvText(label, textStyle12Muted, OvTextOverflow::wrap, this)), m_control(control),
      m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_label);
    m_column->addSpacing(2);
    m_label->setAccessibleHidden(true);
    if (control) {
        control->setParent(this);
        // Left alignment keeps the control at its preferred width instead of stretching it over
        // the column. A control that needs the full width has this alignment cleared by the row's
        // owner, as the repeat fields do for their wrapping boxes.
        m_column->addWidget(control, 0, Qt::AlignLeft);
    }
}

void PanelFieldRow::setLabel(const QString& label)
{
    m_label->setText(label);
}

QString PanelFieldRow::label() const
{
    return m_label->text();
}

void PanelFieldRow::addBelow(QWidget* widget)
{
    // The row takes ownership; `widget` must not be null. Several widgets stack in the order of
    // the calls.
    widget->setParent(this);
    m_column->addWidget(widget);
}

PanelFieldError::PanelFieldError(const QString& text, const QString& key, QWidget* parent)
    : QWidget(parent), m_text(new OvText(text, errorStyle, OvTextOverflow::wrap, this))
{
    setObjectName(key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(4);
    auto* icon = new OvIcon(OvIcons::warning, 16, std::nullopt, this);
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    setAccessibleName(text);
}

void PanelFieldError::setText(const QString& text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString PanelFieldError::text() const
{
    return m_text->text();
}

PanelFieldNote::PanelFieldNote(const QString& text, const QString& key, QWidget* parent)
    : QWidget(parent), m_text(new OvText(text, textStyle12Muted, OvTextOverflow::wrap, this))
{
    setObjectName(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->addWidget(m_text);
    setAccessibleName(text);
}

void PanelFieldNote::setText(const QString& text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString PanelFieldNote::text() const
{
    return m_text->text();
}

// The message and the button's label start empty, so setTexts has to be called before the banner
// is shown.
PanelSaveFailedBanner::PanelSaveFailedBanner(std::function<void()> retry, QWidget* parent)
    : QWidget(parent), m_text(new OvText({}, textStyle14, OvTextOverflow::wrap, this)),
      m_retry(new QvButton({}, std::move(retry), QvButtonKind::secondary, this))
{
    setObjectName(QStringLiteral("event-panel-save-failed"));
    m_retry->setObjectName(QStringLiteral("event-panel-retry"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The error colour: the tokens have no error role, so errors use the strong text colour.
    row->addWidget(new QvTokenIcon(OvIcons::warning, 16, [](const OvThemeTokens& t) { return t.textPrimary; }, this),
                   0, Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
}

void PanelSaveFailedBanner::setTexts(const QString& message, const QString& retryLabel)
{
    m_text->setText(message);
    setAccessibleName(message);
    m_retry->setLabel(retryLabel);
}

QString PanelSaveFailedBanner::text() const
{
    return m_text->text();
}

} // namespace orvanta
