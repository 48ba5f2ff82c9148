/*
 * Shows a tray icon while there is both an icon to show and a tray to hold it, and passes the
 * user's clicks to the host lifecycle. Icon changes and availability changes both lead to refresh,
 * which creates, updates or removes the system tray object. The menu and its actions live as long
 * as this object, so their texts and connections survive each removal.
 */
#include "host/linux/tray_icon.h"

#include "host/host_lifecycle.h"
#include "host/linux/tray_availability.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace orvanta {

TrayIcon::TrayIcon(HostLifecycle& lifecycle, TrayAvailability& availability, QObject* parent)
    : QObject(parent), lifecycle_(lifecycle), availability_(availability), menu_(std::make_unique<QMenu>())
{
    show_ = menu_->addAction(QStringLiteral("Show Orvanta"));
    show_->setObjectName(QStringLiteral("tray-show"));
    quit_ = menu_->addAction(QStringLiteral("Quit Orvanta"));
    quit_->setObjectName(QStringLiteral("tray-quit"));
    connect(show_, &QAction::triggered, this, [this] { lifecycle_.reopen(); });
    // The same road as every other quit: the application's close guard decides.
    connect(quit_, &QAction::triggered, this, [this] { lifecycle_.requestExit(); });
    connect(&availability_, &TrayAvailability::changed, this, &TrayIcon::refresh);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setIcon(const QIcon& icon)
{
    icon_ = icon;
    refresh();
}

void TrayIcon::setMenuTexts(const QString& show, const QString& quit)
{
    show_->setText(show);
    quit_->setText(quit);
}

bool TrayIcon::isShown() const
{
    // Asks the availability too, since the tray object may still count as visible after its tray
    // has gone.
    return tray_ && tray_->isVisible() && availability_.available();
}

void TrayIcon::refresh()
{
    if (icon_.isNull() || !availability_.available()) {
        // Only the icon goes; icon_ stays, so a tray that appears later gets it back.
        tray_.reset();
        return;
    }
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        tray_->setToolTip(QStringLiteral("Orvanta"));
        // The tray object does not take ownership of the menu, so menu_ must outlive it; the
        // member order ensures that on destruction.
        tray_->setContextMenu(menu_.get());
        connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons, such as the context-menu request or a middle click, do not reopen the
            // window.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                lifecycle_.reopen();
        });
    }
    tray_->setIcon(icon_);
    tray_->show();
}

} // namespace orvanta
