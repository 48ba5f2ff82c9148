#include "settings/backup/backup_entry_points.h"

#include "app/qv_window_caption.h"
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

BackupEntryPoints::BackupEntryPoints(ControllerProvider provider, QWidget* content, QWidget* parent)
    : QWidget(parent), m_provider(std::move(provider)), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    // The window's caption strip lies over the top: the menu bar starts under it.
    layout->setContentsMargins(0, QvWindowCaption::stripHeight, 0, 0);
    m_menuBar = new QvMenuBar(this);
    layout->addWidget(m_menuBar);
    m_dropArea = new QvDropArea(content, AppLocalizations::of(this)->dropBackupHint(),
                                [this](const std::vector<QvDroppedFile>& files, QPointF) {
                                    controller().importDroppedFiles(QPointer<QWidget>(this), files);
                                });
    m_dropArea->setObjectName(QStringLiteral("main-window-drop-area"));
    m_menuBar->setChild(m_dropArea);
    rebuildMenus();
}

BackupEntryPoints::~BackupEntryPoints() = default;

BackupController& BackupEntryPoints::controller()
{
    if (!m_controller) {
        m_controller = m_provider();
        connect(m_controller.get(), &BackupController::busyChanged, this, [this] { rebuildMenus(); });
    }
    return *m_controller;
}

std::vector<MenuEntry> BackupEntryPoints::menuEntries()
{
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::of(this);
    MenuItemSpec importItem{texts->menuImportBackup()};
    MenuItemSpec exportItem{texts->menuExportBackup()};
    if (!m_controller || !m_controller->busy()) {
        // The operations run on their own; each reports its outcome on screen.
        importItem.onSelected = [this] { controller().importFromFile(QPointer<QWidget>(this)); };
        exportItem.onSelected = [this] { controller().exportBackup(QPointer<QWidget>(this)); };
    }
    return {MenuEntry(std::move(importItem)), MenuEntry(std::move(exportItem))};
}

void BackupEntryPoints::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        m_dropArea->setLabel(AppLocalizations::of(this)->dropBackupHint());
        rebuildMenus();
    }
    QWidget::changeEvent(event);
}

void BackupEntryPoints::setFileMenuTail(std::function<std::vector<MenuEntry>()> tail)
{
    m_fileMenuTail = std::move(tail);
    rebuildMenus();
}

void BackupEntryPoints::rebuildMenus()
{
    MenuSpec file{QuorvelLocalizations::ofOrEnglish(this)->menuFile(), menuEntries()};
    if (m_fileMenuTail)
        for (MenuEntry& entry : m_fileMenuTail())
            file.items.push_back(std::move(entry));
    MenuBarSpec spec;
    spec.menus.push_back(std::move(file));
    m_menuBar->setSpec(std::move(spec));
}

} // namespace orvanta
