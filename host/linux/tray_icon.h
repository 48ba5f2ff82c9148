#pragma once
// The Linux stand-in for the Dock tile: a tray icon showing today's date icon; activating it
// brings the main window back. Where the desktop has no tray, nothing is shown.
#include <QIcon>
#include <QObject>
#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace orvanta {

class HostLifecycle;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // `available` tells whether the desktop has a tray; the default asks QSystemTrayIcon.
    explicit TrayIcon(HostLifecycle& lifecycle, std::function<bool()> available = {}, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows `icon` in the tray when there is one (checked again at every call, since a tray may
    // appear after the application started). A null icon hides it.
    void show(const QIcon& icon);
    bool isShown() const;
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }

private:
    HostLifecycle& lifecycle_;
    std::function<bool()> available_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

} // namespace orvanta
