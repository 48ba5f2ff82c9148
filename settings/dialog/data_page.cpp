/*
 * The page builds its rows once, mostly with empty texts, and fills them in retext(), which ends
 * in refresh() for the parts that follow the controller: the two backup buttons and the
 * last-export line. Controller signals go straight to refresh(), language changes to retext().
 * What a press does comes from DataPageActions, so the page itself knows nothing of exporting or
 * opening folders; defaultDataPageActions() supplies actions bound to the controller and the
 * registry.
 */
#include "settings/dialog/data_page.h"

#include "app/startup/app_folders.h"
#include "app/host/launcher.h"
#include "app/startup/service_registry.h"
#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/lists/qv_list_rows.h"
#include "design/lists/qv_settings_row.h"
#include "design/overlays/toast_center.h"
#include "engine/type_names.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/localization_scope.h"
#include "settings/backup/backup_controller.h"
#include "settings/dialog/settings_page_parts.h"
#include "settings/settings_log.h"

#include <QEvent>

namespace orvanta {

using namespace page_parts;

QString lastExportDateText(const QDateTime& moment, const QString& localeName)
{
    // One locale serves both halves: without date data for localeName, date and time both fall
    // back to English.
    const QString locale = hasDateLocaleData(localeName) ? localeName : QStringLiteral("en");
    // The moment is shown in the machine's time zone: 22:30 UTC reads 00:30 on the next day at
    // UTC+2.
    const QDateTime local = moment.toLocalTime();
    return DateFormat::fromSkeleton(QStringLiteral("yMMMd"), locale).format(local) + u' '
           + DateFormat::fromPattern(QStringLiteral("HH:mm"), locale).format(local);
}

void showDataFolder(QWidget* context, ServiceRegistry& registry)
{
    const QPointer<QWidget> place = context;
    // Fetched up front, while the context is known to exist, so the toast needs no text lookup
    // later.
    const QString failure = AppLocalizations::of(context)->dataFolderOpenFailed();
    bool opened = false;
    try {
        auto launcher = registry.get<Launcher>();
        const QString folder = registry.get<AppFolders>()->applicationSupport();
        opened = launcher->openFolder(folder);
    } catch (...) {
        // A service that is not registered ends here too. opened stays false, so an exception and
        // a false result from the launcher lead to the same toast.
        qCWarning(lcSettings).noquote() << "configurações: falha ao mostrar a pasta de dados: "
                                               + errorTypeName(std::current_exception());
    }
    if (opened || !place)
        return;
    try {
        // Without a toast centre the failure is not shown on screen, and that exception stops
        // here; other types pass on to the caller.
        registry.get<ToastCenter>()->show(place, failure, QvToastKind::error);
    } catch (const ServiceNotRegistered&) {
    }
}

DataPageActions defaultDataPageActions(BackupController& backups, ServiceRegistry& registry)
{
    // The callbacks can outlive the controller and then do nothing. The registry is captured by
    // reference, so it has to live as long as the returned actions.
    QPointer<BackupController> controller = &backups;
    return DataPageActions{
        [controller](QWidget* context) {
            if (controller)
                controller->exportBackup(QPointer<QWidget>(context));
        },
        [controller](QWidget* context) {
            if (controller)
                controller->importFromFile(QPointer<QWidget>(context));
        },
        [&registry](QWidget* context) { showDataFolder(context, registry); },
    };
}

DataPage::DataPage(BackupController& backups, DataPageActions actions, QWidget* parent)
    : QWidget(parent)
    , m_backups(&backups)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("settings-page-data"));
    auto* layout = column(this);

    m_intro = mutedText(this);
    layout->addWidget(m_intro);
    layout->addWidget(gap(16, this));

    m_export = new QvButton();
    m_export->setObjectName(QStringLiteral("settings-data-export"));
    m_export->setIcon(OvIcons::exportData);
    m_exportRow = new QvSettingsRow({}, std::nullopt, m_export, this);
    layout->addWidget(m_exportRow);
    layout->addWidget(gap(4, this));
    m_lastExport = mutedText(this);
    m_lastExport->setObjectName(QStringLiteral("settings-data-last-export"));
    layout->addWidget(m_lastExport);

    layout->addWidget(new DividerBand(24, this));

    m_import = new QvButton();
    m_import->setObjectName(QStringLiteral("settings-data-import"));
    m_import->setIcon(OvIcons::importData);
    m_importRow = new QvSettingsRow({}, std::nullopt, m_import, this);
    layout->addWidget(m_importRow);

    layout->addWidget(new DividerBand(24, this));

    m_folder = new SettingsRowButton(OvIcons::folder, {}, std::nullopt, [this] {
        // Checked at the press, so without an action the row stays in place and ignores it. A
        // running backup does not block this row.
        if (m_actions.showDataFolder)
            m_actions.showDataFolder(this);
    });
    m_folder->setObjectName(QStringLiteral("settings-data-folder"));
    layout->addWidget(m_folder);
    m_hint = mutedText(this);
    auto* hintRow = new QWidget(this);
    auto* hintLayout = new QHBoxLayout(hintRow);
    hintLayout->setContentsMargins(32, 0, 8, 0);
    hintLayout->addWidget(m_hint);
    layout->addWidget(hintRow);
    layout->addStretch(1);

    // Passing this as the context object drops both connections when the page is destroyed.
    connect(&backups, &BackupController::busyChanged, this, [this] { refresh(); });
    connect(&backups, &BackupController::lastExportAtChanged, this, [this] { refresh(); });
    // Has to follow the creation of the widgets above, since it writes to them without null
    // checks.
    retext();
}

QString DataPage::lastExportText() const
{
    return m_lastExport->text();
}

void DataPage::retext()
{
    const auto texts = AppLocalizations::of(this);
    m_intro->setText(texts->dataIntro());
    m_exportRow->setTitle(texts->exportTitle());
    m_exportRow->setDescription(texts->exportDescription());
    m_export->setLabel(texts->menuExportBackup());
    m_importRow->setTitle(texts->importTitle());
    m_importRow->setDescription(texts->importDescription());
    m_import->setLabel(texts->menuImportBackup());
    m_folder->setTitle(texts->dataFolderLabel());
    m_hint->setText(texts->dataFolderDescription());
    // Needed because the last-export line is worded in the current language but set in refresh().
    refresh();
}

void DataPage::refresh()
{
    // A button without an action is drawn and heard as disabled.
    const bool busy = m_backups && m_backups->busy();
    // An empty action is caught here, since calling an empty std::function would throw. The lambda
    // reads m_actions at the press and passes the page as the context.
    m_export->setOnPressed(busy || !m_actions.exportBackup ? std::function<void()>()
                                                           : [this] { m_actions.exportBackup(this); });
    m_import->setOnPressed(busy || !m_actions.importBackup ? std::function<void()>()
                                                           : [this] { m_actions.importBackup(this); });
    const auto texts = AppLocalizations::of(this);
    const std::optional<QDateTime> last = m_backups ? m_backups->lastExportAt() : std::nullopt;
    m_lastExport->setText(
        last ? texts->lastBackup(lastExportDateText(*last, LocalizationScope::nearest(this).locale().toString()))
             : texts->noBackupYet());
}

void DataPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retext();
}

} // namespace orvanta
