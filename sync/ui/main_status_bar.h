#pragma once
// The thin bar under the calendar: on the left the reminder notices of this computer (reminders
// switched off here, with a way to turn them on; that Linux reminders ring only while the app is
// open), on the right the account's sync state or that the calendar is not signed in. Clicking
// the sync text opens the account section of the settings.
#include "design/window/qv_footer_bar.h"
#include "events/floating_time.h"
#include "reminders/notification_state.h"
#include "sync/account/account_service.h"
#include "sync/engine/sync_status.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AccountActions;
class HomeSyncStatusController;
class TimerFactory;
class VeradyneSyncLocalizations;
class AppLocalizations;

// What the status bar shows: its notices and its sync items.
struct StatusBarItems {
    QList<QvStatusEntry> notices;
    QList<QvStatusEntry> syncItems;
};

// The items for a notification state, who is signed in, whether the first sync runs and the
// status the sync view shows (none: nothing shown).
StatusBarItems statusBarItems(const AppLocalizations& app, const VeradyneSyncLocalizations& sync,
                              const NotificationState& notifications, bool signedIn, bool initialSync,
                              const std::optional<SyncStatus>& shown, FloatingDateTime now,
                              std::function<void()> turnOnReminders, std::function<void()> openAccount);

struct MainStatusBarServices {
    std::shared_ptr<AccountActions> actions;
    std::shared_ptr<NotificationStateController> notifications; // none: no notices
    std::function<void()> onOpenAccount;
    std::function<FloatingDateTime()> now; // none: the system clock
    std::shared_ptr<TimerFactory> timers;  // of the status view; none: the event loop's
};

class MainStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit MainStatusBar(MainStatusBarServices services, QWidget* parent = nullptr);
    ~MainStatusBar() override;

    QvFooterBar* bar() const { return m_bar; }
    HomeSyncStatusController* homeStatus() const { return m_home; }
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    MainStatusBarServices m_services;
    QvFooterBar* m_bar;
    HomeSyncStatusController* m_home = nullptr;
    int m_notificationListener = 0;
    bool m_signedIn = false;
};

} // namespace orvanta
