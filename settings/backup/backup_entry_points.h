#pragma once
// Where a person starts a backup in the main window: the File menu's "Import backup…" and
// "Export backup…" (disabled while one runs) and the drop of a backup file anywhere on the
// window. The main window puts its content inside; the full menu bar and the settings' data
// page call the same controller.
#include "design/qv_menu_model.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace orvanta {

class BackupController;
class QvDropArea;
class QvMenuBar;

class BackupEntryPoints : public QWidget {
    Q_OBJECT
public:
    // The controller is asked for when a backup command is first used, so the start-up builds
    // nothing of it.
    using ControllerProvider = std::function<std::shared_ptr<BackupController>()>;

    BackupEntryPoints(ControllerProvider provider, QWidget* content, QWidget* parent = nullptr);
    ~BackupEntryPoints() override;

    // The backup items of the File menu: import, then export, each without an action (disabled)
    // while a backup runs.
    std::vector<MenuEntry> menuEntries();
    // Entries the File menu ends with after the backup items (a divider and "Settings…").
    void setFileMenuTail(std::function<std::vector<MenuEntry>()> tail);

    QvMenuBar* menuBar() const { return m_menuBar; }
    QvDropArea* dropArea() const { return m_dropArea; }
    QWidget* content() const { return m_content; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildMenus();
    BackupController& controller();

    ControllerProvider m_provider;
    std::shared_ptr<BackupController> m_controller;
    QWidget* m_content;
    QvMenuBar* m_menuBar;
    QvDropArea* m_dropArea;
    std::function<std::vector<MenuEntry>()> m_fileMenuTail;
};

} // namespace orvanta
