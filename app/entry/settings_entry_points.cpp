#include "app/entry/settings_entry_points.h"

#include "app/service_registry.h"
#include "design/toast_center.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "reminders/reminder_environment.h"
#include "reminders/reminder_planner.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/preferences_store.h"
#include "settings/settings_controller.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTimeZone>
#include <map>

namespace orvanta {

namespace {

// The notification state as the dialog sees it, read from the preferences and the planner's last
// report until the reminders' own notification state takes its place.
class PlannerNotificationSource final : public SettingsNotificationSource,
                                        public std::enable_shared_from_this<PlannerNotificationSource> {
public:
    explicit PlannerNotificationSource(ServiceRegistry& registry) : m_registry(registry) {}

    SettingsNotificationView view() const { return m_view; }

    int addStateListener(std::function<void()> listener) override
    {
        m_listeners[m_next] = std::move(listener);
        return m_next++;
    }
    void removeStateListener(int id) override { m_listeners.erase(id); }

    QCoro::Task<> refresh() override
    {
        const auto self = shared_from_this();
        SettingsNotificationView next = m_view;
        try {
            QCoro::Task<bool> reading = m_registry.get<PreferencesStore>()->readRemindOnThisDevice();
            next.remindHere = co_await reading;
        } catch (...) {
        }
        if (m_registry.isRegistered<ReminderEnvironment>()) {
            const auto environment = m_registry.get<ReminderEnvironment>();
            next.onLinux = environment->system() == DesktopReminderSystem::linux;
            if (const auto& outcome = environment->outcome()) {
                next.lastRunFailed = outcome->failed;
                next.planned = outcome->planned;
                next.notScheduled = outcome->notScheduled;
                next.truncated = outcome->truncated;
            }
        }
        next.timeZoneName = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        if (next == m_view)
            co_return;
        m_view = next;
        auto listeners = m_listeners;
        for (auto& [id, listener] : listeners)
            listener();
    }

    QCoro::Task<> setRemindOnThisDevice(bool on) override
    {
        const auto self = shared_from_this();
        QCoro::Task<> writing = m_registry.get<PreferencesStore>()->writeRemindOnThisDevice(on);
        co_await writing;
        QCoro::Task<> replanning = replan();
        co_await replanning;
        QCoro::Task<> refreshing = refresh();
        co_await refreshing;
    }

    QCoro::Task<> replan()
    {
        if (!m_registry.isRegistered<ReminderReplanTrigger>())
            co_return;
        QCoro::Task<> request = m_registry.get<ReminderReplanTrigger>()->request();
        co_await request;
    }

    void sendTest()
    {
        if (m_registry.isRegistered<ReminderPlanner>())
            m_registry.get<ReminderPlanner>()->showTest(); // runs on; its failure is logged
    }

private:
    ServiceRegistry& m_registry;
    SettingsNotificationView m_view;
    std::map<int, std::function<void()>> m_listeners;
    int m_next = 1;
};

} // namespace

void openSettingsFrom(QWidget* context, ServiceRegistry& registry, SettingsController* settings,
                      SettingsSectionId section)
{
    if (!context || SettingsDialogState::openDialogCount() >= 1)
        return;
    auto notifications = std::make_shared<PlannerNotificationSource>(registry);
    SettingsDialogServices services;
    services.preferences = registry.get<PreferencesStore>();
    services.notifications = notifications;
    const std::weak_ptr<PlannerNotificationSource> weak = notifications;
    services.notificationActions.view = [weak] {
        const auto source = weak.lock();
        return source ? source->view() : SettingsNotificationView{};
    };
    services.notificationActions.sendTest = [weak] {
        if (const auto source = weak.lock())
            source->sendTest();
    };
    services.notificationActions.turnOnHere = [weak] {
        if (const auto source = weak.lock())
            source->setRemindOnThisDevice(true);
    };
    services.notificationActions.retry = [weak] {
        if (const auto source = weak.lock())
            [](std::shared_ptr<PlannerNotificationSource> s) -> QCoro::Task<> {
                QCoro::Task<> replanning = s->replan();
                co_await replanning;
                QCoro::Task<> refreshing = s->refresh();
                co_await refreshing;
            }(source);
    };
    if (registry.isRegistered<ToastCenter>()) {
        const auto toasts = registry.get<ToastCenter>();
        QPointer<QWidget> window = context->window();
        services.hooks.showToast = [toasts, window](SettingsToastKind kind, const QString& message) {
            if (window)
                toasts->show(window, message, kind == SettingsToastKind::success ? QvToastKind::success
                                                                                 : QvToastKind::error);
        };
    }
    openSettings(context, settings, std::move(services), section); // runs until the dialog closes
}

void installSettingsShortcut(QWidget* window, std::function<void()> open)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [open = std::move(open)] { open(); });
}

} // namespace orvanta
