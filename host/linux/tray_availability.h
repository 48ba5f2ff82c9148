#pragma once
// Whether the desktop shows tray icons now, and a signal when that changes: a status-notifier
// host on the session bus (most panels, GNOME with its AppIndicator extension) or, on X11, an
// XEmbed tray. A tray that starts after the application is noticed at once.
#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QObject>
#include <memory>

class QDBusServiceWatcher;

namespace orvanta {

class TrayAvailability : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool available() const = 0;

signals:
    void changed();
};

class DesktopTrayAvailability final : public TrayAvailability, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    explicit DesktopTrayAvailability(QDBusConnection sessionBus, QObject* parent = nullptr);
    ~DesktopTrayAvailability() override;

    bool available() const override { return statusNotifierHost_ || xembedTray_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private slots:
    void checkStatusNotifierHost();

private:
    void setState(bool statusNotifierHost, bool xembedTray);

    QDBusConnection bus_;
    std::unique_ptr<QDBusServiceWatcher> serviceWatcher_;
    bool statusNotifierHost_ = false;
    bool xembedTray_ = false;
};

} // namespace orvanta
