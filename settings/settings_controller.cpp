/*
 * Loads the user's settings from the preferences store, holds them as one state value and
 * announces changes to it through a signal. A start or reload request builds a set of fallbacks
 * and hands it to a shared load, which reads the preferences one after another and publishes them
 * together at the end. A colour-list change takes the opposite path: the state is updated first
 * and the store written afterwards. Counters for loads and colour changes settle overlaps between
 * these coroutines, and a shared flag tells a suspended load that the controller is gone.
 */
#include "settings/settings_controller.h"

#include "engine/type_names.h"
#include "settings/preferences_store.h"
#include "settings/settings_log.h"

namespace orvanta {

// Any status other than loaded is reported as "initial".
QString enumName(AppStateStatus status)
{
    return status == AppStateStatus::loaded ? QStringLiteral("loaded") : QStringLiteral("initial");
}

namespace {

// The failure as its type and message ("PreferencesError: the preferences file cannot be read").
QString failureText(const std::exception& error)
{
    return errorTypeName(error) + QStringLiteral(": ") + QString::fromUtf8(error.what());
}

void logFailure(const char* what, const QString& failure)
{
    qCWarning(lcSettings).noquote() << QStringLiteral("configurações: ") + QString::fromUtf8(what) + failure;
}

// One guarded read: its value, or the fallback after one log line when it fails.
template <typename T> QCoro::Task<T> guarded(QCoro::Task<T> read, T fallback)
{
    try {
        co_return co_await read;
    } catch (const std::exception& error) {
        logFailure("falha ao ler uma preferência: ", failureText(error));
    } catch (...) {
        logFailure("falha ao ler uma preferência: ", QStringLiteral("unknown"));
    }
    co_return fallback;
}

// The optional is tested, not the number: a stored 0 gives MinutesBeforeReminder{0}, while no
// value gives NoReminder. A failing read is a different case; its exception passes through to
// guarded(), which keeps the reminder currently in the state.
QCoro::Task<EventReminder> readTimedReminder(std::shared_ptr<PreferencesStore> store)
{
    QCoro::Task<std::optional<int>> read = store->readDefaultReminderMinutes();
    const std::optional<int> minutes = co_await read;
    co_return minutes ? EventReminder(MinutesBeforeReminder{*minutes}) : EventReminder(NoReminder{});
}

QCoro::Task<EventReminder> readAllDayReminder(std::shared_ptr<PreferencesStore> store)
{
    QCoro::Task<std::optional<int>> read = store->readDefaultAllDayReminderDays();
    const std::optional<int> days = co_await read;
    co_return days ? EventReminder(DaysBeforeReminder{*days}) : EventReminder(NoReminder{});
}

// Covers the mode that was never stored. A read that throws skips value_or, which is why the
// caller passes the same fallback to guarded() as well.
QCoro::Task<OvThemeMode> readThemeModeOr(std::shared_ptr<PreferencesStore> store, OvThemeMode notSet)
{
    QCoro::Task<std::optional<OvThemeMode>> read = store->readThemeMode();
    const std::optional<OvThemeMode> mode = co_await read;
    co_return mode.value_or(notSet);
}

QCoro::Task<AppLanguages> readLanguageOr(std::shared_ptr<PreferencesStore> store, AppLanguages notSet)
{
    QCoro::Task<std::optional<AppLanguages>> read = store->readStoredAppLanguage();
    const std::optional<AppLanguages> language = co_await read;
    co_return language.value_or(notSet);
}

} // namespace

// An empty clock is replaced by the system time, because calling an empty std::function throws and
// loadAll() calls now_ without checking it.
SettingsController::SettingsController(std::shared_ptr<PreferencesStore> preferences, std::function<QTime()> now,
                                       QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      now_(now ? std::move(now) : std::function<QTime()>([] { return QTime::currentTime(); })),
      alive_(std::make_shared<bool>(true))
{
}

// A suspended loadAll() holds its own copy of this pointer, so the flag can still be read after
// the controller's members are gone.
SettingsController::~SettingsController()
{
    *alive_ = false;
}

// The state is assigned before the signal, so a slot that queries the controller sees the new
// values. Publishing an equal state emits nothing.
void SettingsController::emitState(const AppSettings& next)
{
    if (next == state_)
        return;
    state_ = next;
    emit changed(state_);
}

QCoro::Task<> SettingsController::post(SettingsStarted input)
{
    AppSettings next = state_;
    next.timeFormat = input.timeFormat;
    next.weekFirstDay = input.weekFirstDay;
    // Time format and week start are published before the first read, so listeners have them while
    // the load is still running.
    emitState(next);
    SettingsFallbacks fallbacks;
    fallbacks.darkVariant = input.darkVariant;
    fallbacks.fontFamily = input.fontFamily;
    fallbacks.language = input.language;
    fallbacks.lightVariant = input.lightVariant;
    fallbacks.themeMode = input.themeMode;
    fallbacks.timeFormat = input.timeFormat;
    fallbacks.weekFirstDay = input.weekFirstDay;
    QCoro::Task<> load = loadAll(fallbacks);
    co_await load;
}

// The values now in the state become the fallbacks, so a failed read keeps what is shown. The
// constants apply just to fields that have no value yet. For theme mode and language, the fallback
// also stands in when the store has nothing.
QCoro::Task<> SettingsController::post(SettingsReloadRequested)
{
    SettingsFallbacks fallbacks;
    fallbacks.darkVariant = state_.darkVariant.value_or(OvThemeVariant::standard);
    fallbacks.fontFamily = state_.fontFamily.value_or(OvFontFamily::notoSans);
    fallbacks.language = state_.language.value_or(AppLanguages::english);
    fallbacks.lightVariant = state_.lightVariant.value_or(OvThemeVariant::standard);
    fallbacks.themeMode = state_.themeMode.value_or(OvThemeMode::system);
    fallbacks.timeFormat = state_.timeFormat.value_or(TimeFormat::full);
    fallbacks.weekFirstDay = state_.weekFirstDay;
    QCoro::Task<> load = loadAll(fallbacks);
    co_await load;
}

QCoro::Task<> SettingsController::loadAll(SettingsFallbacks fallbacks)
{
    // Only the newest read publishes: one that a later read overtook ends quietly.
    const quint64 request = ++latestLoad_;
    // Taken before the first wait, so a colour change made at any later point of the load shows up
    // as a different number.
    const quint64 recentRevision = recentColorsRevision_;
    const quint64 savedRevision = savedColorsRevision_;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<PreferencesStore> store = preferences_;
    AppSettings next;

    QCoro::Task<OvThemeMode> themeMode = guarded(readThemeModeOr(store, fallbacks.themeMode), fallbacks.themeMode);
    const OvThemeMode mode = co_await themeMode;
    QCoro::Task<OvThemeVariant> light = guarded(store->readLightThemeVariant(), fallbacks.lightVariant);
    next.lightVariant = co_await light;
    QCoro::Task<OvThemeVariant> dark = guarded(store->readDarkThemeVariant(), fallbacks.darkVariant);
    next.darkVariant = co_await dark;
    QCoro::Task<AppLanguages> language = guarded(readLanguageOr(store, fallbacks.language), fallbacks.language);
    next.language = co_await language;
    QCoro::Task<OvFontFamily> font = guarded(store->readFontFamily(), fallbacks.fontFamily);
    next.fontFamily = co_await font;
    QCoro::Task<TimeFormat> timeFormat = guarded(store->readTimeFormat(), fallbacks.timeFormat);
    next.timeFormat = co_await timeFormat;
    QCoro::Task<OvWeekFirstDay> weekFirstDay = guarded(store->readWeekFirstDay(), fallbacks.weekFirstDay);
    next.weekFirstDay = co_await weekFirstDay;
    // The fallbacks of the remaining reads are the values as they stand when each read starts.
    if (!*alive)
        co_return;
    // The fallback argument reads state_, a member, hence the alive check before it. The reads
    // above use local copies alone and need none. The same pattern repeats below, since the
    // controller may be destroyed during any wait.
    QCoro::Task<EventReminder> timed = guarded(readTimedReminder(store), state_.timedReminder);
    next.timedReminder = co_await timed;
    if (!*alive)
        co_return;
    QCoro::Task<EventReminder> allDay = guarded(readAllDayReminder(store), state_.allDayReminder);
    next.allDayReminder = co_await allDay;
    if (!*alive)
        co_return;
    QCoro::Task<int> minute = guarded(store->readAllDayReminderTime(), state_.allDayReminderMinute);
    next.allDayReminderMinute = co_await minute;
    if (!*alive)
        co_return;
    QCoro::Task<ScrollingOptions> scrolling = guarded(store->readScrollingOptions(), state_.scrolling);
    next.scrolling = co_await scrolling;
    if (!*alive)
        co_return;
    QCoro::Task<ToolbarLayout> editorBar = guarded(store->readEditorBarLayout(), state_.editorBar);
    next.editorBar = co_await editorBar;
    if (!*alive)
        co_return;
    QCoro::Task<ToolbarLayout> accountBar = guarded(store->readAccountBarLayout(), state_.accountBar);
    next.accountBar = co_await accountBar;
    if (!*alive)
        co_return;
    QCoro::Task<QStringList> recent = guarded(store->readRecentColors(), state_.recentColors);
    next.recentColors = co_await recent;
    if (!*alive)
        co_return;
    QCoro::Task<QStringList> saved = guarded(store->readSavedColors(), state_.savedColors);
    next.savedColors = co_await saved;
    // With loads 1 and 2 overlapping, load 1 finds latestLoad_ at 2 and drops its whole result. No
    // wait follows this check, so it still holds when the state is published.
    if (!*alive || request != latestLoad_)
        co_return;

    next.themeMode = mode;
    // The clock is asked at publication, not when the load began.
    next.platformThemeMode = themeModeBrightness(mode, now_());
    next.status = AppStateStatus::loaded;
    // A colour list the user changed while this read ran is newer than what it read.
    if (recentRevision != recentColorsRevision_)
        next.recentColors = state_.recentColors;
    if (savedRevision != savedColorsRevision_)
        next.savedColors = state_.savedColors;
    emitState(next);
}

QCoro::Task<> SettingsController::post(RecentColorsChanged input)
{
    QCoro::Task<> task = storeColors(true, std::move(input.colors));
    co_await task;
}

QCoro::Task<> SettingsController::post(SavedColorsChanged input)
{
    QCoro::Task<> task = storeColors(false, std::move(input.colors));
    co_await task;
}

// Publishes the list, then stores it. A failed write is logged and the new list stays in the
// state. After the wait no member is touched, so the write may outlast the controller.
QCoro::Task<> SettingsController::storeColors(bool recent, QStringList colors)
{
    AppSettings next = state_;
    (recent ? next.recentColors : next.savedColors) = colors;
    // Raised even when the list is unchanged, so a load already running will keep the state's
    // list.
    ++(recent ? recentColorsRevision_ : savedColorsRevision_);
    emitState(next);
    const std::shared_ptr<PreferencesStore> store = preferences_;
    try {
        QCoro::Task<> write = recent ? store->writeRecentColors(colors) : store->writeSavedColors(colors);
        co_await write;
    } catch (const std::exception& error) {
        logFailure("falha ao gravar uma preferência: ", failureText(error));
    } catch (...) {
        logFailure("falha ao gravar uma preferência: ", QStringLiteral("unknown"));
    }
}

} // namespace orvanta
