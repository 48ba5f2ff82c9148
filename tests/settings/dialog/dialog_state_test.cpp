// The settings dialog's state: which pages load when, the discard question when leaving a page
// or closing with edits (keep and discard, one question at a time), saves followed by a reload
// and a toast (in the language just saved), a failed save that keeps its edits, the notification
// state reloading the events page, and the process-wide count of open dialogs.
#include "settings/dialog/settings_dialog_state.h"

#include "l10n/app_localizations.h"
#include "settings/settings_controller.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitForTask;

// The discard question, answered by the test.
class Question : public QObject {
    Q_OBJECT
public:
    // Grows by one with each question put, so a refused second request leaves it unchanged.
    int asked = 0;
    // Each call counts itself, then suspends until answered is emitted, and the emitted bool
    // becomes the result. An emission that comes before the coroutine waits for the signal is
    // lost, so the tests settle first and answer afterwards.
    QCoro::Task<bool> ask()
    {
        ++asked;
        auto answer = qCoro(this, &Question::answered);
        co_return co_await answer;
    }
signals:
    void answered(bool discard);
};

class FakeNotifications final : public SettingsNotificationSource {
public:
    // Keyed by the id that addStateListener gave out. The map being empty again shows that a
    // dialog took its listener back.
    std::map<int, std::function<void()>> listeners;
    int refreshes = 0;
    QList<bool> switches;
    // Ids start at 1 and are not used twice, so removing an old id cannot take away a newer
    // listener.
    int next = 1;
    int addStateListener(std::function<void()> listener) override
    {
        listeners[next] = std::move(listener);
        return next++;
    }
    void removeStateListener(int id) override { listeners.erase(id); }
    // Counts and finishes without suspending. It does not call the listeners, so a test can tell a
    // refresh from a change of state, which it starts itself with changed().
    QCoro::Task<> refresh() override
    {
        ++refreshes;
        co_return;
    }
    // Only notes the value. No preference is written and no listener runs, so switches holds
    // exactly what the page sent, in order.
    QCoro::Task<> setRemindOnThisDevice(bool on) override
    {
        switches << on;
        co_return;
    }
    void changed()
    {
        // A listener may remove itself or add another while it runs, which would disturb a loop
        // over the map itself. One removed during the round is still called from the copy.
        auto copy = listeners;
        for (auto& [id, listener] : copy)
            listener();
    }
};

struct Toast {
    SettingsToastKind kind;
    QString message;
};

// The hooks made by open() capture this fixture, so a state must not outlive it; the tests hold
// theirs in a local unique_ptr. prefs is declared before settings because the controller is built
// from its store.
class DialogStateTest : public ::testing::Test {
protected:
    DialogStateTest()
    {
        // Reads the settings once and waits for the end, so a dialog never meets a controller that
        // has loaded nothing.
        waitForTask(settings.post(SettingsReloadRequested{}));
    }

    // Returns a state whose pages have loaded: the locale is remembered, which the appearance page
    // waits for, and the events are run before the test gets it. A test that looks at the time
    // before loading has to construct the state itself.
    std::unique_ptr<SettingsDialogState> open(SettingsSectionId section = SettingsSectionId::appearance)
    {
        SettingsDialogHooks hooks;
        hooks.askDiscardChanges = [this] { return question.ask(); };
        hooks.showToast = [this](SettingsToastKind kind, const QString& message) { toasts.push_back({kind, message}); };
        // Fixed to English whatever the settings say, so a German toast can only come from the
        // language that was saved.
        hooks.texts = [] { return std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(Locale(QStringLiteral("en")))); };
        auto state = std::make_unique<SettingsDialogState>(section, &settings, prefs.store, notifications, hooks);
        state->rememberLocale(Locale(QStringLiteral("en")));
        settle();
        return state;
    }
    // Runs a fixed number of passes because one finished coroutine may queue the next step. It
    // does not wait for time to go by.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    testing::PreferencesFixture prefs;
    // The controller's clock stands at 12:00, so no result depends on when the test is run.
    SettingsController settings{prefs.store, [] { return QTime(12, 0); }};
    std::shared_ptr<FakeNotifications> notifications = std::make_shared<FakeNotifications>();
    Question question;
    std::vector<Toast> toasts;
};

TEST_F(DialogStateTest, OpeningLoadsThePagesAndRefreshesTheNotificationState)
{
    // The count is shared by the process, so a state left over from an earlier test would show
    // here.
    EXPECT_EQ(SettingsDialogState::openDialogCount(), 0);
    {
        SettingsDialogHooks hooks;
        // Built directly and not by open(), which would remember a locale and so hide that the
        // appearance page has not loaded yet.
        SettingsDialogState state(SettingsSectionId::data, &settings, prefs.store, notifications, hooks);
        EXPECT_EQ(SettingsDialogState::openDialogCount(), 1);
        settle();
        EXPECT_EQ(state.selectedSection(), SettingsSectionId::data);
        EXPECT_TRUE(state.formatsPage().hasValue());
        EXPECT_TRUE(state.eventsPage().hasValue());
        EXPECT_FALSE(state.appearancePage().hasValue()) << "appearance waits for the locale";
        // One refresh for the whole dialog, not one for each page.
        EXPECT_EQ(notifications->refreshes, 1);
        state.rememberLocale(Locale(QStringLiteral("de")));
        settle();
        EXPECT_TRUE(state.appearancePage().hasValue());
        // The notifications section has no page state to edit or save, so callers of pageFor must
        // expect null.
        EXPECT_EQ(state.pageFor(SettingsSectionId::notifications), nullptr);
        EXPECT_EQ(state.pageFor(SettingsSectionId::formats), &state.formatsPage());
    }
    EXPECT_EQ(SettingsDialogState::openDialogCount(), 0);
    EXPECT_TRUE(notifications->listeners.empty()) << "the listener goes with the dialog";
}

TEST_F(DialogStateTest, TheLocaleGivesTheFallbackLanguage)
{
    SettingsDialogHooks hooks;
    // The settings controller and the notification source are both null here; the state has to
    // work without either.
    SettingsDialogState state(SettingsSectionId::appearance, nullptr, prefs.store, nullptr, hooks);
    EXPECT_EQ(state.fallbackLanguage(), AppLanguages::english) << "en while no locale is remembered";
    state.rememberLocale(Locale(QStringLiteral("pt"), QStringLiteral("BR")));
    EXPECT_EQ(state.fallbackLanguage(), AppLanguages::brazillianPortuguese);
    // A language that is not offered falls back to English, not to the Portuguese found just
    // before.
    state.rememberLocale(Locale(QStringLiteral("zh")));
    EXPECT_EQ(state.fallbackLanguage(), AppLanguages::english);
    settle();
    // No language in the settings: the page takes the locale's.
    state.rememberLocale(Locale(QStringLiteral("ja")));
    // The page has already loaded under an earlier locale, so it is loaded again to pick up the
    // new fallback.
    state.reloadAllPages();
    settle();
    EXPECT_EQ(state.appearancePage().state().value->language, AppLanguages::japanese);
}

TEST_F(DialogStateTest, LeavingAnEditedPageAsksAndKeepOrDiscardDecides)
{
    auto state = open();
    // Attached after opening, so only changes made by the test are counted.
    QSignalSpy selected(state.get(), &SettingsDialogState::selectedSectionChanged);
    state->appearancePage().edit([](AppearanceSettings v) {
        v.themeMode = OvThemeMode::dark;
        return v;
    });
    ASSERT_TRUE(state->anyPageModified());

    // Keep: the section and the edit stay.
    auto leaving = state->selectSection(QStringLiteral("formats"));
    // Lets selectSection get as far as waiting for the answer; the task cannot end before the
    // signal comes.
    settle();
    EXPECT_EQ(question.asked, 1);
    emit question.answered(false);
    waitForTask(std::move(leaving));
    EXPECT_EQ(state->selectedSection(), SettingsSectionId::appearance);
    EXPECT_EQ(state->appearancePage().state().value->themeMode, OvThemeMode::dark);
    // A refused change must not even announce itself, or the view would switch pages.
    EXPECT_EQ(selected.count(), 0);

    // Discard: the loaded value comes back and formats is selected.
    leaving = state->selectSection(QStringLiteral("formats"));
    settle();
    EXPECT_EQ(question.asked, 2);
    emit question.answered(true);
    waitForTask(std::move(leaving));
    EXPECT_EQ(state->selectedSection(), SettingsSectionId::formats);
    EXPECT_FALSE(state->appearancePage().isModified());
    // With no theme mode stored, the loaded value is system, and that is what discarding restores.
    EXPECT_EQ(state->appearancePage().state().value->themeMode, OvThemeMode::system);
    EXPECT_EQ(state->appearancePage().status(), SettingsSaveStatus::ready);
    // Two attempts but one signal: only the discarded one changed the section.
    EXPECT_EQ(selected.count(), 1);

    // Without edits nothing is asked; an unknown name or the same section does nothing.
    waitForTask(state->selectSection(QStringLiteral("events")));
    EXPECT_EQ(state->selectedSection(), SettingsSectionId::events);
    waitForTask(state->selectSection(QStringLiteral("Events")));
    // "Events" before it is refused because names are matched with their case, and this one is
    // already selected. The count therefore goes from 1 to 2 for the first call and stays there.
    waitForTask(state->selectSection(QStringLiteral("events")));
    EXPECT_EQ(question.asked, 2);
    EXPECT_EQ(selected.count(), 2);
}

TEST_F(DialogStateTest, OnlyThePageBeingLeftIsAsked)
{
    auto state = open(SettingsSectionId::formats);
    // An edit on another page (only possible by code: the user can edit the shown page alone).
    state->eventsPage().edit([](EventDefaults v) {
        v.allDayReminderMinute = 600;
        return v;
    });
    // No answer is emitted here. Had the events edit led to a question, this task would have been
    // left waiting.
    waitForTask(state->selectSection(QStringLiteral("notifications")));
    EXPECT_EQ(question.asked, 0);
    EXPECT_EQ(state->selectedSection(), SettingsSectionId::notifications);
    EXPECT_TRUE(state->eventsPage().isModified()) << "other pages are not touched";
}

TEST_F(DialogStateTest, ClosingWithEditsAsksOnceAndDiscardCloses)
{
    auto state = open(SettingsSectionId::formats);
    QSignalSpy closing(state.get(), &SettingsDialogState::closeRequested);
    state->formatsPage().edit([](FormatSettings v) {
        v.weekFirstDay = OvWeekFirstDay::monday;
        return v;
    });
    // Kept as a running task, since close() ends only after the question is answered.
    auto first = state->close();
    settle();
    // A second request while the question is up answers no at once and opens nothing.
    EXPECT_FALSE(waitForTask(state->confirmDiscardChanges({&state->formatsPage()})));
    // The refused request must not reset the flag of the question that is still up.
    EXPECT_TRUE(state->isDiscardQuestionOpen());
    EXPECT_EQ(question.asked, 1);
    emit question.answered(true);
    waitForTask(std::move(first));
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(state->formatsPage().isModified());
    // Sunday is the loaded first day, so Monday was really taken back and not merely marked as
    // saved.
    EXPECT_EQ(state->formatsPage().state().value->weekFirstDay, OvWeekFirstDay::sunday);

    // Keep: no close.
    state->formatsPage().edit([](FormatSettings v) {
        v.timeFormat = TimeFormat::half;
        return v;
    });
    // closeRequested only asks the owner to close, and nobody acts on it here. The same state
    // therefore takes another edit and can ask again.
    auto second = state->close();
    settle();
    emit question.answered(false);
    waitForTask(std::move(second));
    EXPECT_EQ(closing.count(), 1);
    EXPECT_TRUE(state->formatsPage().isModified());
}

TEST_F(DialogStateTest, SavingReloadsTheSettingsAndToastsInTheSavedLanguage)
{
    auto state = open();
    state->appearancePage().edit([](AppearanceSettings v) {
        v.language = AppLanguages::deutsch;
        return v;
    });
    waitForTask(state->appearancePage().save());
    // The reload and the toast follow the save, so they need further passes after its task has
    // ended.
    settle();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, SettingsToastKind::success);
    EXPECT_EQ(toasts[0].message, lookupAppLocalizations(Locale(QStringLiteral("de")))->settingsUpdated());
    // Makes sure the two texts differ; otherwise the check above would also pass with an English
    // toast.
    EXPECT_NE(toasts[0].message, lookupAppLocalizations(Locale(QStringLiteral("en")))->settingsUpdated());
    // The settings were read again and the page follows them.
    EXPECT_EQ(settings.state().language, AppLanguages::deutsch);
    // stored is the value last read and value is the one shown. After the reload both are German,
    // so nothing counts as modified.
    EXPECT_EQ(state->appearancePage().state().stored->language, AppLanguages::deutsch);
    EXPECT_FALSE(state->appearancePage().isModified());

    // Formats: the toast speaks the surroundings' language.
    state->formatsPage().edit([](FormatSettings v) {
        v.weekFirstDay = OvWeekFirstDay::monday;
        return v;
    });
    waitForTask(state->formatsPage().save());
    settle();
    ASSERT_EQ(toasts.size(), 2u);
    // Saving formats changes no language, so the text comes from the hook, which is English here
    // although the app language is German by now.
    EXPECT_EQ(toasts[1].message, lookupAppLocalizations(Locale(QStringLiteral("en")))->settingsUpdated());
    EXPECT_EQ(settings.state().weekFirstDay, OvWeekFirstDay::monday);
}

TEST_F(DialogStateTest, AFailedSaveKeepsItsEditsAndStillReloads)
{
    auto state = open();
    // Only this key fails. The theme mode has a key of its own and can still be written, which
    // makes the save fail halfway.
    prefs.backend->failingWrites.insert(QStringLiteral("app_language"));
    state->appearancePage().edit([](AppearanceSettings v) {
        v.language = AppLanguages::deutsch;
        v.themeMode = OvThemeMode::dark;
        return v;
    });
    QSignalSpy reloaded(&settings, &SettingsController::changed);
    waitForTask(state->appearancePage().save());
    settle();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, SettingsToastKind::error);
    EXPECT_EQ(toasts[0].message, lookupAppLocalizations(Locale(QStringLiteral("en")))->settingsSaveFailed())
        << "the error speaks the language shown before";
    EXPECT_GE(reloaded.count(), 1) << "the theme mode written before the failure was read back";
    // The language still differs from what is stored, so the page stays modified and can be saved
    // again.
    EXPECT_TRUE(state->appearancePage().isModified());
    EXPECT_EQ(state->appearancePage().state().value->language, AppLanguages::deutsch) << "the reload kept the edit";
}

TEST_F(DialogStateTest, TheNotificationStateReloadsTheEventsPageUnlessEdited)
{
    auto state = open(SettingsSectionId::events);
    EXPECT_TRUE(state->eventsPage().state().value->remindOnThisDevice);
    // Put into the backend behind the page's back. The page learns of it only when the
    // notification state reports a change.
    prefs.backend->values.insert(QStringLiteral("remind_on_this_device"), QStringLiteral("false"));
    notifications->changed();
    settle();
    EXPECT_FALSE(state->eventsPage().state().value->remindOnThisDevice);

    state->eventsPage().edit([](EventDefaults v) {
        v.allDayReminderMinute = 60;
        return v;
    });
    prefs.backend->values.insert(QStringLiteral("remind_on_this_device"), QStringLiteral("true"));
    notifications->changed();
    // The edit was to the reminder time, yet the switch is not reloaded either: one edited field
    // guards the whole page.
    settle();
    EXPECT_FALSE(state->eventsPage().state().value->remindOnThisDevice) << "edits are not overwritten";

    // The switch goes through the notification state when saved.
    state->eventsPage().edit([](EventDefaults v) {
        v.remindOnThisDevice = true;
        return v;
    });
    waitForTask(state->eventsPage().save());
    // Exactly one entry: the page showed false, was edited to true and passed that on once.
    EXPECT_EQ(notifications->switches, QList<bool>{true});
}

TEST_F(DialogStateTest, ADisposedDialogIgnoresLateAnswers)
{
    auto state = open();
    QSignalSpy closing(state.get(), &SettingsDialogState::closeRequested);
    state->appearancePage().edit([](AppearanceSettings v) {
        v.font = OvFontFamily::manrope;
        return v;
    });
    auto asking = state->close();
    settle();
    // Happens while the question is still waiting. The count drops here and not only when the
    // object is destroyed.
    state->dispose();
    EXPECT_EQ(SettingsDialogState::openDialogCount(), 0);
    // Discard would normally lead to closeRequested, so this is the answer that can show a late
    // reaction.
    emit question.answered(true);
    // The waiting coroutine must still run to its end, and the state object stays alive until it
    // has.
    waitForTask(std::move(asking));
    EXPECT_EQ(closing.count(), 0);
}

} // namespace
} // namespace orvanta

#include "dialog_state_test.moc"
