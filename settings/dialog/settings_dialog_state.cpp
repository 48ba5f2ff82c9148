/*
 * Keeps three page controllers in step with the settings, the notification state and the locale,
 * and decides when their edits may be dropped. Changes from outside end in load() on the pages; a
 * finished save attempt comes back through watchPage() to onPageSaved(), which posts a settings
 * reload and shows a toast. Section changes and closing both pass through confirmDiscardChanges().
 * Its coroutines copy alive_ before they wait and test the copy before touching a member again,
 * because the state can be destroyed meanwhile. dispose() ends the subscriptions and closes the
 * pages; the destructor runs it too.
 */
#include "settings/dialog/settings_dialog_state.h"

#include "l10n/app_localizations.h"
#include "settings/app_settings.h"
#include "settings/settings_controller.h"

namespace orvanta {

namespace {
// Raised by the constructor and lowered once by dispose(), so a disposed state that still exists
// no longer counts. It is a plain int: create and dispose states on one thread.
int openDialogs = 0;
} // namespace

SettingsDialogState::SettingsDialogState(SettingsSectionId initialSection, SettingsController* settings,
                                         std::shared_ptr<PreferencesStore> preferences,
                                         std::shared_ptr<SettingsNotificationSource> notifications,
                                         SettingsDialogHooks hooks, QObject* parent)
    : QObject(parent),
      selected_(initialSection),
      settings_(settings),
      preferences_(std::move(preferences)),
      notifications_(std::move(notifications)),
      hooks_(std::move(hooks))
{
    ++openDialogs;
    // settings_ is a QPointer, so a controller destroyed while the dialog lives reads as empty
    // settings instead of a dangling pointer.
    const AppSettingsReader reader = [this] { return settings_ ? settings_->state() : AppSettings{}; };
    // The fallback is asked for at each read, so it follows the locale remembered by then. This
    // page is not loaded here, since no locale is known yet; the first rememberLocale() does it.
    appearance_ = std::make_unique<AppearancePageController>(preferences_, reader, [this] { return fallbackLanguage(); });
    formats_ = std::make_unique<FormatsPageController>(preferences_, reader);
    RemindOnThisDeviceSetter remindHere;
    // The page holds the source only weakly. Once locked, the copy in the coroutine's frame keeps
    // it alive until the change has completed.
    if (notifications_) {
        const std::weak_ptr<SettingsNotificationSource> source = notifications_;
        remindHere = [source](bool on) -> QCoro::Task<> {
            if (const auto notifications = source.lock()) {
                QCoro::Task<> change = notifications->setRemindOnThisDevice(on);
                co_await change;
            }
        };
    }
    events_ = std::make_unique<EventDefaultsPageController>(preferences_, remindHere);

    // The last export time of the data page is loaded here once the data page exists.
    watchPage(appearance_.get(), SettingsSectionId::appearance);
    watchPage(formats_.get(), SettingsSectionId::formats);
    watchPage(events_.get(), SettingsSectionId::events);
    // Loads start after watchPage() so that their first state is reported. The returned tasks can
    // be dropped: a QCoro task starts at once and runs on without its handle.
    formats_->load();
    events_->load();
    if (settings_)
        settingsSubscription_ = connect(settings_, &SettingsController::changed, this, [this] { reloadAllPages(); });
    if (notifications_) {
        // The listener captures this, so dispose() must remove it before the state goes. It is
        // added before refresh() so that the refreshed state is not missed.
        notificationListener_ = notifications_->addStateListener([this] {
            if (!disposed_)
                events_->load();
        });
        notifications_->refresh(); // runs on; its state reloads the events page
    }
}

SettingsDialogState::~SettingsDialogState()
{
    // Must run while the page controllers still exist, because it closes them. Clearing the flag
    // afterwards tells coroutines still waiting that their members are gone.
    dispose();
    *alive_ = false;
}

int SettingsDialogState::openDialogCount()
{
    return openDialogs;
}

std::array<SettingsPageNotifier*, 3> SettingsDialogState::pageNotifiers() const
{
    return {appearance_.get(), formats_.get(), events_.get()};
}

SettingsPageNotifier* SettingsDialogState::pageFor(SettingsSectionId section) const
{
    switch (section) {
    case SettingsSectionId::appearance:
        return appearance_.get();
    case SettingsSectionId::formats:
        return formats_.get();
    case SettingsSectionId::events:
        return events_.get();
    // Null makes selectSection() leave such a section without a question.
    default:
        return nullptr;
    }
}

bool SettingsDialogState::anyPageModified() const
{
    for (SettingsPageNotifier* page : pageNotifiers())
        if (page->isModified())
            return true;
    return false;
}

void SettingsDialogState::rememberLocale(const Locale& locale)
{
    // Only the first locale triggers a load. A later one just replaces the value, and the
    // appearance page picks it up at its next load.
    const bool first = !locale_.has_value();
    locale_ = locale;
    if (first && !disposed_)
        appearance_->load();
}

AppLanguages SettingsDialogState::fallbackLanguage() const
{
    const QString tag = locale_ ? locale_->toLanguageTag() : QStringLiteral("en");
    return appLanguageFromTag(tag).value_or(AppLanguages::english);
}

void SettingsDialogState::watchPage(SettingsPageNotifier* page, SettingsSectionId section)
{
    // The lambda needs a count that survives between calls. An edit or the start of a save leaves
    // the count alone and only reports pageChanged; the end of an attempt takes it from 0 to 1,
    // and onPageSaved() runs once for it. The new count is kept before that call, so a state
    // change it causes is not taken for another save.
    auto lastSaveCount = std::make_shared<int>(page->saveCount());
    pageSubscriptions_ << connect(page, &SettingsPageNotifier::stateChanged, this, [this, page, section, lastSaveCount] {
        emit pageChanged(section);
        if (page->saveCount() != *lastSaveCount) {
            *lastSaveCount = page->saveCount();
            onPageSaved(page);
        }
    });
}

QCoro::Task<> SettingsDialogState::selectSection(QString name)
{
    const std::optional<SettingsSectionId> target = settingsSectionByName(name);
    if (!target || *target == selected_ || disposed_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    if (SettingsPageNotifier* leaving = pageFor(selected_)) {
        QCoro::Task<bool> asking = confirmDiscardChanges({leaving});
        const bool agreed = co_await asking;
        if (!*alive || !agreed)
            co_return;
    }
    // Checked again because the dialog may have been disposed, or the section changed, while the
    // question was shown.
    if (disposed_ || *target == selected_)
        co_return;
    selected_ = *target;
    emit selectedSectionChanged(selected_);
}

QCoro::Task<> SettingsDialogState::close()
{
    QCoro::Task<bool> leaving = leave();
    co_await leaving;
}

QCoro::Task<bool> SettingsDialogState::leave()
{
    if (disposed_)
        co_return true;
    const std::shared_ptr<bool> alive = alive_;
    const auto pages = pageNotifiers();
    // Asks for all three pages, not just the selected one: a page left while it was saving keeps
    // its edits, and they remain if that save fails.
    QCoro::Task<bool> asking = confirmDiscardChanges({pages[0], pages[1], pages[2]});
    const bool agreed = co_await asking;
    if (!*alive || !agreed)
        co_return false;
    // If the dialog was disposed during the question, the answer is still true but no second close
    // is requested.
    if (!disposed_)
        emit closeRequested();
    co_return true;
}

QCoro::Task<bool> SettingsDialogState::confirmDiscardChanges(QList<SettingsPageNotifier*> pages)
{
    // Only pages modified now are asked about and later dropped. With none, the answer is yes
    // without a question; with edits but no hook to ask, it is no.
    QList<SettingsPageNotifier*> collected;
    for (SettingsPageNotifier* page : pages)
        if (page->isModified())
            collected << page;
    if (collected.isEmpty())
        co_return true;
    // One question at a time: a second request while one is shown is a no.
    if (questionOpen_ || !hooks_.askDiscardChanges)
        co_return false;
    const std::shared_ptr<bool> alive = alive_;
    questionOpen_ = true;
    bool answer = false;
    // A question that throws counts as a no. Catching it here also lets questionOpen_ be cleared;
    // left set, it would refuse every later question.
    try {
        QCoro::Task<bool> asking = hooks_.askDiscardChanges();
        answer = co_await asking;
    } catch (...) {
        answer = false;
    }
    if (!*alive)
        co_return false;
    questionOpen_ = false;
    if (!answer)
        co_return false;
    // A page that is saving keeps its edits.
    for (SettingsPageNotifier* page : collected)
        if (page->hasStored() && page->status() != SettingsSaveStatus::saving)
            page->dropChanges();
    co_return true;
}

void SettingsDialogState::onPageSaved(SettingsPageNotifier* page)
{
    const SettingsSaveStatus status = page->status();
    if (status != SettingsSaveStatus::saved && status != SettingsSaveStatus::failed)
        return;
    std::shared_ptr<const AppLocalizations> texts;
    if (status == SettingsSaveStatus::saved && page == appearance_.get() && appearance_->state().stored) {
        // The app's own locale changes only after the reload; the toast already speaks the
        // language just saved.
        texts = lookupAppLocalizations(appLanguageLocale(appearance_->state().stored->language));
    } else if (hooks_.texts) {
        texts = hooks_.texts();
    }
    // Posted after a failed attempt too, since fields written before the failure are already
    // stored.
    if (settings_)
        settings_->post(SettingsReloadRequested{}); // runs on; its new settings reload the pages
    // English stands in when the texts hook is unset or returns null.
    if (!texts)
        texts = lookupAppLocalizations(Locale(QStringLiteral("en")));
    if (hooks_.showToast) {
        if (status == SettingsSaveStatus::saved)
            hooks_.showToast(SettingsToastKind::success, texts->settingsUpdated());
        else
            hooks_.showToast(SettingsToastKind::error, texts->settingsSaveFailed());
    }
}

void SettingsDialogState::reloadAllPages()
{
    if (disposed_)
        return;
    for (SettingsPageNotifier* page : pageNotifiers())
        page->load();
}

void SettingsDialogState::dispose()
{
    if (disposed_)
        return;
    // Set before anything is released, so callbacks arriving from here on do nothing. The early
    // return above makes a second call, such as the destructor's, harmless to the counter.
    disposed_ = true;
    --openDialogs;
    if (notifications_ && notificationListener_)
        notifications_->removeStateListener(*notificationListener_);
    notificationListener_.reset();
    disconnect(settingsSubscription_);
    for (const QMetaObject::Connection& connection : std::as_const(pageSubscriptions_))
        disconnect(connection);
    pageSubscriptions_.clear();
    // The controllers stay allocated, so the page accessors remain valid. A write under way still
    // reaches the store, but its end no longer changes the page or shows a toast.
    for (SettingsPageNotifier* page : pageNotifiers())
        page->close();
}

} // namespace orvanta
