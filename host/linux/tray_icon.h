#pragma once
// The Linux stand-in for the Dock tile: a tray icon showing today's date icon, with a menu to show
// the window or quit. Activating it brings the main window back. It is shown whenever the desktop
// has a tray, also one that starts later, with the icon the application set last.
#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace orvanta {

class HostLifecycle;
class TrayAvailability;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(HostLifecycle& lifecycle, TrayAvailability& availability, QObject* parent = nullptr);
    ~TrayIcon() override;

    // The icon to show; a null icon takes the tray icon away.
    void setIcon(const QIcon& icon);
    // The menu's texts, in the application's language ("Show Orvanta", "Quit Orvanta" until set).
    void setMenuTexts(const QString& show, const QString& quit);

    // A tray icon is on the desktop now: a hidden main window can be brought back from it.
    bool isShown() const;
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }
    QMenu* menu() const { return menu_.get(); }

private:
    void refresh();

    HostLifecycle& lifecycle_;
    TrayAvailability& availability_;
    QIcon icon_;
    std::unique_ptr<QMenu> menu_;
    QAction* show_ = nullptr;
    QAction* quit_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

} // namespace orvanta
