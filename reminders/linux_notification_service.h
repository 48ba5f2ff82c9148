#pragma once
// Shows reminders through the desktop's notification server (org.freedesktop.Notifications on
// the session bus). The server only shows: scheduling is the timed service's. It offers the
// "snooze" action, and "default" for a click on the notification, only when the server says it
// supports actions; it answers responses only for notifications it showed itself, and only
// when they come from the server.
#include "reminders/notification_presenter.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>

namespace orvanta {

// The texts the server shows besides the notification's own: the application's name and the
// label of a click on the notification, in the application's language.
struct LinuxNotificationTexts {
    QString appName;
    QString openLabel;
};

class LinuxNotificationService final : public QObject, public NotificationPresenter {
    Q_OBJECT
public:
    using TextsProvider = std::function<QCoro::Task<LinuxNotificationTexts>()>;

    static inline const QString kServerName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kServerPath = QStringLiteral("/org/freedesktop/Notifications");
    // The icon is named by the application id, as the installed icon theme files and the
    // desktop entry are, so the desktop finds it.
    static inline const QString kDesktopEntry = QStringLiteral("org.orvanta.Orvanta");
    static inline const QString kIconName = QStringLiteral("org.orvanta.Orvanta");

    LinuxNotificationService(QDBusConnection bus, TextsProvider texts, QObject* parent = nullptr);
    ~LinuxNotificationService() override;

    QCoro::Task<> start() override;
    QCoro::Task<> show(NotificationRequest request) override;
    QCoro::Task<> remove(NotificationId id) override;
    QList<DeliveredNotification> delivered() const override;
    NotificationResponseStream& responses() override { return responses_; }
    bool showsButtons() const override { return actions_; }
    std::optional<NotificationRequest> shownWithPayload(const QString& payload) const override;

    // What the server said it supports (empty before the start, or when it did not answer).
    const QStringList& capabilities() const { return capabilities_; }

private slots:
    void onActivationToken(uint serverId, const QString& token);
    void onActionInvoked(uint serverId, const QString& action);
    void onNotificationClosed(uint serverId, uint reason);

private:
    struct Shown {
        uint serverId = 0;
        QString payload;
    };
    void forgetServerId(uint serverId);

    QDBusConnection bus_;
    TextsProvider texts_;
    LinuxNotificationTexts loadedTexts_;
    QStringList capabilities_;
    bool started_ = false;
    bool actions_ = false;
    bool markup_ = false;
    QHash<NotificationId, Shown> shown_;
    QHash<uint, NotificationId> byServerId_;
    // The last request shown under each id, also after the server closed it.
    QHash<NotificationId, NotificationRequest> lastShown_;
    NotificationResponseStream responses_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
