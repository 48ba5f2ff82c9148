#pragma once
// What the settings dialog holds while it is shown: the selected section, the three page
// controllers (appearance, formats, events, always in that order), the subscriptions that reload
// them, the discard question around leaving a page or closing with unsaved changes, and the
// toast and settings reload after every save. It draws nothing; SettingsDialog draws from it.
#include "l10n/locale.h"
#include "settings/dialog/settings_page_controller.h"
#include "settings/dialog/settings_section.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppLocalizations;
class PreferencesStore;
class SettingsController;

// What the dialog needs of the reminders' notification state.
class SettingsNotificationSource {
public:
    virtual ~SettingsNotificationSource() = default;
    // Told after every change of the notification state.
    virtual int addStateListener(std::function<void()> listener) = 0;
    virtual void removeStateListener(int id) = 0;
    // Reads the state again.
    virtual QCoro::Task<> refresh() = 0;
    // Stores the switch, re-plans the reminders and refreshes the state.
    virtual QCoro::Task<> setRemindOnThisDevice(bool on) = 0;
};

enum class SettingsToastKind { success, error };

// What the dialog asks of its surroundings.
struct SettingsDialogHooks {
    // Shows the discard question above the dialog: true to drop the changes; a dismissal is false.
    std::function<QCoro::Task<bool>()> askDiscardChanges;
    std::function<void(SettingsToastKind kind, const QString& message)> showToast;
    // The app catalogue of the dialog's surroundings.
    std::function<std::shared_ptr<const AppLocalizations>()> texts;
};

class SettingsDialogState : public QObject {
    Q_OBJECT
public:
    // `settings` may be null (the pages then read empty settings); `notifications` may be null
    // (the events page then stores its switch itself).
    SettingsDialogState(SettingsSectionId initialSection, SettingsController* settings,
                        std::shared_ptr<PreferencesStore> preferences,
                        std::shared_ptr<SettingsNotificationSource> notifications, SettingsDialogHooks hooks,
                        QObject* parent = nullptr);
    ~SettingsDialogState() override;

    // Dialog states alive in the process (a second settings dialog never opens while one is).
    static int openDialogCount();

    SettingsSectionId selectedSection() const { return selected_; }
    AppearancePageController& appearancePage() const { return *appearance_; }
    FormatsPageController& formatsPage() const { return *formats_; }
    EventDefaultsPageController& eventsPage() const { return *events_; }
    // appearance, formats, events.
    std::array<SettingsPageNotifier*, 3> pageNotifiers() const;
    // The page controller of a section (none for the sections that act at once).
    SettingsPageNotifier* pageFor(SettingsSectionId section) const;
    bool anyPageModified() const;
    bool isShown() const { return !disposed_; }
    bool isDiscardQuestionOpen() const { return questionOpen_; }

    // The locale of the dialog's surroundings, remembered whenever they change; the first time
    // it also loads the appearance page, whose fallback language depends on it.
    void rememberLocale(const Locale& locale);
    std::optional<Locale> locale() const { return locale_; }
    // The remembered locale's language ("en" while none), english when it names none.
    AppLanguages fallbackLanguage() const;

    // The section list reported `name`: leaving a page with edits asks first.
    QCoro::Task<> selectSection(QString name);
    // A close request that was refused because a page holds edits: asks, then closes on yes.
    QCoro::Task<> close();
    // The same question before something else takes the dialog away (the application quitting):
    // true when the dialog may go (no edits, or the user dropped them; the dialog then closes),
    // false when the user keeps editing.
    QCoro::Task<bool> leave();
    // Whether the changes of `pages` may be dropped; drops them when the user agrees.
    QCoro::Task<bool> confirmDiscardChanges(QList<SettingsPageNotifier*> pages);
    // After a finished save attempt of `page`: the settings reload and the toast.
    void onPageSaved(SettingsPageNotifier* page);
    void reloadAllPages();
    // The dialog closed: the counter, the listeners and the pages are released.
    void dispose();

signals:
    void selectedSectionChanged(orvanta::SettingsSectionId section);
    // A page controller published a new state.
    void pageChanged(orvanta::SettingsSectionId section);
    // The dialog should close now (the user agreed to drop the edits).
    void closeRequested();

private:
    void watchPage(SettingsPageNotifier* page, SettingsSectionId section);

    SettingsSectionId selected_;
    QPointer<SettingsController> settings_;
    std::shared_ptr<PreferencesStore> preferences_;
    std::shared_ptr<SettingsNotificationSource> notifications_;
    SettingsDialogHooks hooks_;
    std::unique_ptr<AppearancePageController> appearance_;
    std::unique_ptr<FormatsPageController> formats_;
    std::unique_ptr<EventDefaultsPageController> events_;
    std::optional<Locale> locale_;
    QMetaObject::Connection settingsSubscription_;
    QList<QMetaObject::Connection> pageSubscriptions_;
    std::optional<int> notificationListener_;
    bool questionOpen_ = false;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
