/*
 * Wraps the main window's content in a drop area and turns drops and menu commands into calls on a
 * single backup controller. The controller is fetched at the first of these and then kept, and its
 * busy signal is passed on as this widget's own. The tasks are started and not awaited here, so
 * their results are not read in this class.
 */
#include "settings/backup/backup_entry_points.h"

#include "app/window/qv_window_caption.h"
#include "design/window/qv_drop_area.h"
#include "l10n/app_localizations.h"
#include "settings/backup/backup_controller.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

BackupEntryPoints::BackupEntryPoints(ControllerProvider provider, QWidget* content, QWidget* parent)
    : QWidget(parent), m_provider(std::move(provider)), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    // The window's caption strip lies over the top: the content starts under it.
    layout->setContentsMargins(0, QvWindowCaption::stripHeight, 0, 0);
    m_dropArea = new QvDropArea(content, AppLocalizations::of(this)->dropBackupHint(),
                                [this](const std::vector<QvDroppedFile>& files, QPointF) {
                                    // Unlike the two commands, a drop is not held back by busy();
                                    // the controller decides what becomes of it.
                                    controller().importDroppedFiles(QPointer<QWidget>(this), files);
                                });
    m_dropArea->setObjectName(QStringLiteral("main-window-drop-area"));
    layout->addWidget(m_dropArea);
}

BackupEntryPoints::~BackupEntryPoints() = default;

BackupController& BackupEntryPoints::controller()
{
    // Connecting in the same branch as the fetch keeps it to one connection, so busyChanged is not
    // emitted twice per change.
    if (!m_controller) {
        m_controller = m_provider();
        connect(m_controller.get(), &BackupController::busyChanged, this, &BackupEntryPoints::busyChanged);
    }
    return *m_controller;
}

bool BackupEntryPoints::busy() const
{
    // Asking does not create the controller: before first use the answer is simply false.
    return m_controller && m_controller->busy();
}

void BackupEntryPoints::importBackup()
{
    if (!busy())
        controller().importFromFile(QPointer<QWidget>(this));
}

void BackupEntryPoints::exportBackup()
{
    if (!busy())
        controller().exportBackup(QPointer<QWidget>(this));
}

void BackupEntryPoints::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        m_dropArea->setLabel(AppLocalizations::of(this)->dropBackupHint());
    QWidget::changeEvent(event);
}

} // namespace orvanta
