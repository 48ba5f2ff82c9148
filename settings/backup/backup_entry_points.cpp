#include "settings/backup/backup_entry_points.h"

#include "design/qv_drop_area.h"
#include "design/qv_menu_bar.h"
#include "design/qv_menu_surface.h"
#include "l10n/app_localizations.h"
#include "l10n/quorvel_localizations.h"
#include "settings/backup/backup_controller.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

std::vector<MenuEntry> backupMenuEntries(BackupController& controller, QWidget* context)
{
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::of(context);
    MenuItemSpec importItem{texts->menuImportBackup()};
    MenuItemSpec exportItem{texts->menuExportBackup()};
    if (!controller.busy()) {
        QPointer<QWidget> screen = context;
        // The operations run on their own; each reports its outcome on screen.
        importItem.onSelected = [&controller, screen] { controller.importFromFile(screen); };
        exportItem.onSelected = [&controller, screen] { controller.exportBackup(screen); };
    }
    return {MenuEntry(std::move(importItem)), MenuEntry(std::move(exportItem))};
}

BackupEntryPoints::BackupEntryPoints(std::shared_ptr<BackupController> controller, QWidget* content, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menuBar = new QvMenuBar(this);
    layout->addWidget(m_menuBar);
    m_dropArea = new QvDropArea(content, AppLocalizations::of(this)->dropBackupHint(),
                                [this](const std::vector<QvDroppedFile>& files, QPointF) {
                                    m_controller->importDroppedFiles(QPointer<QWidget>(this), files);
                                });
    m_dropArea->setObjectName(QStringLiteral("main-window-drop-area"));
    m_menuBar->setChild(m_dropArea);
    connect(m_controller.get(), &BackupController::busyChanged, this, [this] { rebuildMenus(); });
    rebuildMenus();
}

BackupEntryPoints::~BackupEntryPoints() = default;

void BackupEntryPoints::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        m_dropArea->setLabel(AppLocalizations::of(this)->dropBackupHint());
        rebuildMenus();
    }
    QWidget::changeEvent(event);
}

void BackupEntryPoints::rebuildMenus()
{
    MenuSpec file{QuorvelLocalizations::ofOrEnglish(this)->menuFile(), backupMenuEntries(*m_controller, this)};
    MenuBarSpec spec;
    spec.menus.push_back(std::move(file));
    m_menuBar->setSpec(std::move(spec));
}

} // namespace orvanta
