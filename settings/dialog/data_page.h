#pragma once
// The settings' "data" section: export and import through the one BackupController (both
// buttons disabled while either runs), when the last export from this computer was made, and
// a button that opens the app's data folder in the file manager.
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvanta {

class BackupController;
class OvText;
class QvButton;
class ServiceRegistry;
class SettingsRowButton;

// The last-export line's date: the moment in local time as "yMMMd" followed by "Hm", in
// `localeName` when the date formatter has data for it, else in English.
QString lastExportDateText(const QDateTime& moment, const QString& localeName);

// Opens the application's data folder (created when missing) with the registry's Launcher;
// when the system answers false or fails, shows the folder-failure toast over `context` (if it
// is still there). A failure is logged.
void showDataFolder(QWidget* context, ServiceRegistry& registry);

// What the page's buttons run, each with the page as its context.
struct DataPageActions {
    std::function<void(QWidget*)> exportBackup;
    std::function<void(QWidget*)> importBackup;
    std::function<void(QWidget*)> showDataFolder;
};
// The running app's actions: the controller's export and import, and showDataFolder above.
DataPageActions defaultDataPageActions(BackupController& backups, ServiceRegistry& registry);

class DataPage : public QWidget {
    Q_OBJECT
public:
    // Drawn again whenever the controller's busy flag or last-export moment changes.
    DataPage(BackupController& backups, DataPageActions actions, QWidget* parent = nullptr);

    QvButton* exportButton() const { return m_export; }
    QvButton* importButton() const { return m_import; }
    SettingsRowButton* folderButton() const { return m_folder; }
    QString lastExportText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retext();
    void refresh();

    QPointer<BackupController> m_backups;
    DataPageActions m_actions;
    OvText* m_intro;
    class QvSettingsRow* m_exportRow;
    QvButton* m_export;
    OvText* m_lastExport;
    class QvSettingsRow* m_importRow;
    QvButton* m_import;
    SettingsRowButton* m_folder;
    OvText* m_hint;
};

} // namespace orvanta
