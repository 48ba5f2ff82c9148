/*
 * Builds the bar's entries from the reminder state, the session and the sync status, and redraws
 * them on every change. The free function statusBarItems makes the choices from plain values,
 * while MainStatusBar gathers those values in render and passes the result to the footer bar. User
 * changes, the status controller, the first-sync signal, the notification listener and a language
 * change all lead to render, which rebuilds both groups from scratch.
 */
#include "sync/ui/main_status_bar.h"

#include "events/clock.h"
#include "l10n/app_localizations.h"
#include "l10n/veradyne_sync_localizations.h"
#include "sync/coordinator/home_sync_status_controller.h"
#include "sync/ui/account_actions.h"
#include "sync/ui/account_sync_port.h"
#include "sync/ui/account_texts.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

StatusBarItems statusBarItems(const AppLocalizations& app, const VeradyneSyncLocalizations& sync,
                              const NotificationState& notifications, bool signedIn, bool initialSync,
                              const std::optional<SyncStatus>& shown, FloatingDateTime now,
                              std::function<void()> turnOnReminders, std::function<void()> openAccount)
{
    StatusBarItems items;
    // At most one notice appears: reminders switched off here take precedence over the Linux hint,
    // and nothing shows until the state is ready.
    if (notifications.ready && !notifications.remindHere) {
        const QString text = app.remindersOffOnThisComputer() + u' ' + app.turnOn();
        items.notices.append(QvStatusEntry{text, OvIcons::notifications, std::move(turnOnReminders), text, true,
                                           QStringLiteral("status-reminders-off")});
    } else if (notifications.ready && notifications.system == DesktopReminderSystem::linux) {
        const QString text = app.linuxRemindersWhileOpen();
        items.notices.append(QvStatusEntry{text, OvIcons::notifications, {}, text, false,
                                           QStringLiteral("status-linux-reminders")});
    }
    // Signed out comes first, so neither a first sync nor an old status can show without a
    // session. This entry has no click action.
    if (!signedIn) {
        items.syncItems.append(QvStatusEntry{app.onlyOnThisComputer(), std::nullopt, {}, std::nullopt, false,
                                             QStringLiteral("status-sync")});
    } else if (!initialSync) {
        // Without a status to show, the sync group stays empty for a signed-in account.
        if (shown) {
            const QString text = syncStatusText(sync, *shown, now);
            items.syncItems.append(QvStatusEntry{text, std::nullopt, std::move(openAccount), text, true,
                                                 QStringLiteral("status-sync")});
        }
    } else {
        items.syncItems.append(QvStatusEntry{app.importingAccountEvents(), OvIcons::reload, std::move(openAccount),
                                             std::nullopt, true, QStringLiteral("status-sync")});
    }
    return items;
}

MainStatusBar::MainStatusBar(MainStatusBarServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("main-status-bar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QvFooterBar({}, {}, this);
    layout->addWidget(m_bar);

    AccountService& account = m_services.actions->account();
    // The session is read once for the first drawing; afterwards userChanges keeps the flag
    // current.
    m_signedIn = account.currentSession().has_value();
    connect(&account, &AccountService::userChanges, this, [this](const std::optional<AccountUser>& user) {
        m_signedIn = user.has_value();
        render();
    });
    const std::shared_ptr<AccountSyncPort>& port = m_services.actions->sync();
    // A port may give no feed. m_home then stays null and render passes no status.
    if (const std::shared_ptr<SyncStatusFeed> feed = port->statusFeed()) {
        m_home = new HomeSyncStatusController(feed, m_services.timers, this);
        connect(m_home, &HomeSyncStatusController::changed, this, &MainStatusBar::render);
    }
    connect(port.get(), &AccountSyncPort::initialSyncChanged, this, &MainStatusBar::render);
    if (m_services.notifications) {
        // The listener is held by the notification controller, outside Qt's connections, so the
        // QPointer guards a call that comes when the bar is gone.
        const QPointer<MainStatusBar> self = this;
        m_notificationListener = m_services.notifications->listen([self] {
            if (self)
                self->render();
        });
    }
    render();
}

MainStatusBar::~MainStatusBar()
{
    // The listener has to be taken off by its id, since destroying a widget disconnects only Qt
    // signals.
    if (m_services.notifications)
        m_services.notifications->unlisten(m_notificationListener);
    if (m_home)
        m_home->dispose();
}

QSize MainStatusBar::sizeHint() const
{
    return m_bar->sizeHint();
}

void MainStatusBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The entries hold finished strings, so a new language needs them built again.
    if (event->type() == QEvent::LanguageChange)
        render();
}

void MainStatusBar::render()
{
    const auto app = AppLocalizations::of(this);
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(this);
    const NotificationState notifications =
        m_services.notifications ? m_services.notifications->state() : NotificationState{};
    // The click action captures the controller and not the bar, so it stays valid on its own once
    // handed to an entry.
    const std::shared_ptr<NotificationStateController> controller = m_services.notifications;
    std::function<void()> turnOn = [controller] {
        if (controller)
            controller->setRemindOnThisDevice(true); // runs on by itself
    };
    const std::optional<SyncStatus> shown = m_home ? m_home->value().shown : std::nullopt;
    const FloatingDateTime now = m_services.now ? m_services.now() : SystemClock().now();
    // The first-sync flag is read from the port at each drawing and not stored, which is why
    // initialSyncChanged only has to trigger render.
    const StatusBarItems items =
        statusBarItems(*app, *sync, notifications, m_signedIn, m_services.actions->sync()->initialSyncBusy(), shown, now,
                       std::move(turnOn), m_services.onOpenAccount);
    m_bar->setLeading(items.notices);
    m_bar->setTrailing(items.syncItems);
}

} // namespace orvanta
