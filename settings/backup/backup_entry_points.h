#pragma once
// Where a person starts a backup in the main window: the File menu's "Import backup…" and
// "Export backup…" (disabled while one runs) and the drop of a backup file anywhere on the
// window. The main window puts its content inside; the full menu bar and the settings' data
// page call the same controller.
#include "design/qv_menu_model.h"

#include <QWidget>
#include <memory>

namespace orvanta {

class BackupController;
class QvDropArea;
class QvMenuBar;

// The backup items of the File menu: import, then export, each absent (disabled) while busy.
std::vector<MenuEntry> backupMenuEntries(BackupController& controller, QWidget* context);

class BackupEntryPoints : public QWidget {
    Q_OBJECT
public:
    BackupEntryPoints(std::shared_ptr<BackupController> controller, QWidget* content, QWidget* parent = nullptr);
    ~BackupEntryPoints() override;

    QvMenuBar* menuBar() const { return m_menuBar; }
    QvDropArea* dropArea() const { return m_dropArea; }
    QWidget* content() const { return m_content; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildMenus();

    std::shared_ptr<BackupController> m_controller;
    QWidget* m_content;
    QvMenuBar* m_menuBar;
    QvDropArea* m_dropArea;
};

} // namespace orvanta
