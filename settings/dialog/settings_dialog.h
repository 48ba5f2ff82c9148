#pragma once
// The settings dialog: the settings layout over the dialog's state, the page of the selected
// section, the footer with the update button, and openSettings, which shows it in the settings
// frame over the window unless one is open already.
#include "design/interaction/qv_shortcut_scope.h"
#include "settings/dialog/settings_dialog_state.h"
#include "settings/dialog/settings_pages.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace orvanta {

class BackupController;
class NotificationStateController;
class QvButton;
class ServiceRegistry;
class QvSettingsDialog;
class QvSettingsLayout;
class SettingsDialog;

struct SettingsPageContext;
// Builds the page of a section (see SettingsPageContext).
using SettingsPageFactory = std::function<QWidget*(const SettingsPageContext&)>;

// What a dialog needs besides the window's settings state.
struct SettingsDialogServices {
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<NotificationStateController> notifications; // may be null
    std::shared_ptr<BackupController> backups;                   // null: the data page is not available
    // Where the data and more pages find the launcher, the folders, the toasts and the release
    // notes (the process registry when null).
    ServiceRegistry* registry = nullptr;
    SettingsDialogHooks hooks; // unset hooks: the kit's discard dialog and the toast centre
    // The pages that areas after the settings supply (the AI section); they replace the table's.
    std::map<SettingsSectionId, SettingsPageFactory> pages;
    // Keys of the window that keep working over the dialog (Quit), with what they run.
    std::vector<std::pair<QvShortcutBinding, std::function<void()>>> windowKeys;
    // Told once the dialog is built and shown (the application holds its quit until the dialog
    // agrees to go).
    std::function<void(SettingsDialog&)> opened;
};

// What a section's page is built from. The page is built each time its section is shown and
// deleted when another one is; the dialog's state keeps the edits of the pages that save later.
// A factory gives the page `&dialog` as its parent (the dialog then places it).
struct SettingsPageContext {
    SettingsDialog& dialog;
    SettingsDialogState& state;
    const SettingsDialogServices& services;
    SettingsController* settings; // may be null
};

// The page of each section: one factory per section (settings_page_table.cpp).
SettingsPageFactory settingsPageFactory(SettingsSectionId section);

class SettingsDialog : public QWidget {
    Q_OBJECT
public:
    SettingsDialog(SettingsSectionId initialSection, SettingsController* settings, SettingsDialogServices services,
                   QWidget* parent = nullptr);
    ~SettingsDialog() override;

    SettingsDialogState& state() const { return *m_state; }
    QvSettingsLayout* layout() const { return m_layout; }
    // The update button of the selected page (null on the pages that act at once).
    QvButton* updateButton() const;
    QWidget* page() const;
    // Hooks the frame's close guard and Escape to the dialog.
    void attachFrame(QvSettingsDialog* frame);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showSection();
    void refreshFooter();
    void retext();

    std::unique_ptr<SettingsDialogState> m_state;
    SettingsDialogServices m_services;
    QPointer<SettingsController> m_settings;
    QvSettingsLayout* m_layout;
    QPointer<QWidget> m_page;
    QPointer<QvButton> m_update;
    QPointer<QvSettingsDialog> m_frame;
};

// Opens the settings dialog at `section` over `context`'s window unless one is open; completes
// when the dialog has closed (at once when none was opened).
QCoro::Task<> openSettings(QWidget* context, SettingsController* settings, SettingsDialogServices services,
                           SettingsSectionId section = SettingsSectionId::appearance);

} // namespace orvanta
