/*
 * The widget takes the plan's three counts when built and keeps no reference to the plan. Both
 * labels start empty, and retext() fills them at the end of the constructor and again after a
 * language or locale change, so the wording is set in one place.
 */
#include "settings/backup/import_preview_summary.h"

#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QVBoxLayout>

namespace orvanta {

QString importSummaryText(const AppLocalizations& texts, int created, int updated, int unchanged)
{
    return texts.importSummary(texts.importNewCount(created), texts.importUpdatedCount(updated),
                               texts.importUnchangedCount(unchanged));
}

ImportPreviewSummary::ImportPreviewSummary(const ImportPlan& plan, QWidget* parent)
    : QWidget(parent), m_created(int(plan.toCreate.size())), m_updated(int(plan.toUpdate.size())),
      m_unchanged(int(plan.unchanged.size()))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_summary = new OvText({}, &textStyle14, OvTextOverflow::wrap, this);
    m_summary->setObjectName(QStringLiteral("import-preview-summary"));
    m_note = new OvText(
        {},
        [](const QWidget* context) {
            // The colour is looked up from the widget passed in at each call, so no theme value is
            // stored here.
            OvTextStyle style = textStyle14(context);
            style.color = OvThemeTokens::of(context)->textSecondary;
            return style;
        },
        OvTextOverflow::wrap, this);
    column->addWidget(m_summary);
    column->addWidget(m_note);
    // Comes last because it writes to both labels, which have to exist by then.
    retext();
}

void ImportPreviewSummary::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        retext();
    QWidget::changeEvent(event);
}

void ImportPreviewSummary::retext()
{
    // Holding the shared pointer keeps the texts alive while both labels are set.
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::of(this);
    m_summary->setText(importSummaryText(*texts, m_created, m_updated, m_unchanged));
    m_note->setText(texts->importMergeRule());
}

} // namespace orvanta
