#pragma once
// The content of the import question: how many events the file adds, changes and leaves, and
// the rule that decides which copy of an event wins.
#include "settings/backup/import_plan.h"

#include <QWidget>

namespace orvanta {

class AppLocalizations;
class OvText;

// The summary line of a plan: "3 new · 1 updated · 0 unchanged · nothing leaves your calendar".
QString importSummaryText(const AppLocalizations& texts, int created, int updated, int unchanged);

class ImportPreviewSummary : public QWidget {
    Q_OBJECT
public:
    ImportPreviewSummary(const ImportPlan& plan, QWidget* parent = nullptr);

    // Element key "import-preview-summary".
    OvText* summary() const { return m_summary; }
    OvText* note() const { return m_note; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retext();

    int m_created;
    int m_updated;
    int m_unchanged;
    OvText* m_summary;
    OvText* m_note;
};

} // namespace orvanta
