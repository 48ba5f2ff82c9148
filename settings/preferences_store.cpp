/*
 * Turns stored texts into typed settings and back. A typed reader fetches its text through readKey
 * and then parses it, falling back to a default where the text is missing or unusable; a typed
 * writer turns its value into text and hands it to writeKey, which stores first and announces to
 * the sync sink afterwards. The routed operations choose between the vault and the backend by key
 * name, and the AI writers add the announcement on top of them. syncedKeys is the single list that
 * decides which changes are announced. An exception thrown in one of these coroutines reaches the
 * caller at its co_await.
 */
#include "settings/preferences_store.h"

#include "settings/preference_keys.h"
#include "settings/preferences_backend.h"
#include "settings/secret_vault.h"
#include "settings/synced_setting_sink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace orvanta {

namespace keys = preference_keys;

// Every coroutine here copies what it uses before its first wait, so it never reaches back into
// a store its caller has let go; awaited tasks are named locals (GCC 12 mishandles temporaries
// inside a co_await expression).
namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Enumeration texts are read by their part after the last "." ("OvThemeMode.dark" is dark).
QString lastPart(const QString& stored)
{
    // A text without a "." comes back whole, so "dark" and "OvThemeMode.dark" both give "dark".
    return stored.section(QLatin1Char('.'), -1);
}

// The backend pointer is taken by value, so the coroutine frame shares ownership of it and the
// backend stays alive for the whole wait, even if the store that started the read is gone.
QCoro::Task<std::optional<QString>> readKey(std::shared_ptr<PreferencesBackend> backend, QString name)
{
    QCoro::Task<std::optional<QString>> task = backend->read(std::move(name));
    co_return co_await task;
}

// The common path of the typed writers and of PreferencesStore::write: refuse secrets, store, then
// announce. Both pointers are held by value so that they last across the two waits.
QCoro::Task<> writeKey(std::shared_ptr<PreferencesBackend> backend, std::shared_ptr<SyncedSettingSink> sink, QString name,
                       QString value)
{
    // Checked before the backend is touched, so a secret's text never gets as far as the plain
    // preferences through this path. Secrets go through writeRouted instead.
    if (isSecretPreferenceKey(name))
        throw SecretKeyRefused(name);
    // The name is copied here, not moved, because the synced-key test and the notice below still
    // need it.
    QCoro::Task<> task = backend->write(name, std::move(value));
    // A failed write throws out of this wait, which skips the notice: the sync is not told of a
    // value that was not stored.
    co_await task;
    if (sink && PreferencesStore::isSyncedKey(name)) {
        QCoro::Task<> notice = sink->onLocalChange(std::move(name));
        co_await notice;
    }
}

// The notice half of writeKey on its own, for callers that have stored or removed the value by
// another route. With no sink, or for a key outside syncedKeys, it completes without doing
// anything.
QCoro::Task<> announce(std::shared_ptr<SyncedSettingSink> sink, QString name)
{
    if (!sink || !PreferencesStore::isSyncedKey(name))
        co_return;
    QCoro::Task<> notice = sink->onLocalChange(std::move(name));
    co_await notice;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A missing text is parsed as an empty one, which toInt rejects, so missing, non-numeric ("abc")
// and overflowing ("99999999999") texts all end as nullopt and the callers need a single fallback
// branch.
std::optional<int> parseInt(const std::optional<QString>& stored)
{
    bool ok = false;
    const int value = stored.value_or(QString()).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A flag that defaults to on is off only for "false"; one that defaults to off is on only for "true".
QCoro::Task<bool> readFlag(std::shared_ptr<PreferencesBackend> backend, QString name, bool defaultValue)
{
    QCoro::Task<std::optional<QString>> task = readKey(std::move(backend), std::move(name));
    const std::optional<QString> stored = co_await task;
    // The comparison is exact and case-sensitive, and an unrecognised text falls on the side of
    // the default: "False" reads as on when the default is on, and "True" reads as off when the
    // default is off.
    if (defaultValue)
        co_return !(stored && *stored == QLatin1String("false"));
    co_return stored && *stored == QLatin1String("true");
}

// "none" is no reminder; an allowed whole number is itself; anything else the fallback.
QCoro::Task<std::optional<int>> readReminderChoice(std::shared_ptr<PreferencesBackend> backend, QString name,
                                                   int fallback, QList<int> allowed)
{
    QCoro::Task<std::optional<QString>> task = readKey(std::move(backend), std::move(name));
    const std::optional<QString> stored = co_await task;
    // Tested before parsing, because "none" would fail as a number and turn into the fallback. An
    // empty result therefore means that no reminder was chosen, while a missing text gives the
    // fallback.
    if (stored && *stored == QLatin1String("none"))
        co_return std::nullopt;
    const std::optional<int> value = parseInt(stored);
    // With the fallback 10 and the minutes list of readDefaultReminderMinutes, "30" gives 30,
    // while "45" parses but is not in the list and gives 10.
    co_return value && allowed.contains(*value) ? *value : fallback;
}

} // namespace

ToolbarLayout editorBarDefaultLayout()
{
    return {};
}

// Used by readToolbarLayout when no action list is stored for the account bar; a stored empty list
// overrides it.
ToolbarLayout accountBarDefaultLayout()
{
    ToolbarLayout layout;
    layout.actions = {QStringLiteral("sync")};
    return layout;
}

QStringList decodeStringList(const std::optional<QString>& text)
{
    if (!text)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Valid JSON of another shape, such as an object, is treated like broken JSON and gives the
    // empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList list;
    const QJsonArray array = document.array();
    for (const QJsonValue& item : array) {
        // One wrong item rejects the whole list: ["a", 5] throws and the "a" already collected is
        // dropped. The typed list readers do not catch this, so it reaches their callers.
        if (!item.isString())
            throw PreferenceListError("a stored list holds an item that is not a text");
        list.append(item.toString());
    }
    return list;
}

// The inverse of decodeStringList. An empty list becomes "[]", which is a stored text and not an
// absent one; readToolbarLayout relies on that difference to tell a bar emptied on purpose from
// one that was never set.
QString encodeStringList(const QStringList& list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

QStringList cleanColorList(const std::optional<QString>& text)
{
    // Static, so the pattern is built once and reused by later calls.
    static const QRegularExpression colour(QStringLiteral("^#[0-9A-F]{6}$"));
    QStringList kept;
    QSet<QString> seen;
    for (const QString& item : decodeStringList(text)) {
        // The set answers whether a colour was already kept, while the list preserves the order of
        // first appearance. For example ["#FF0000", "#ff0000", "#FF0000", "#00FF00"] gives
        // ["#FF0000", "#00FF00"]: the second entry fails the pattern and the third is a repeat.
        if (colour.match(item).hasMatch() && !seen.contains(item)) {
            seen.insert(item);
            kept.append(item);
        }
    }
    return kept;
}

PreferencesStore::PreferencesStore(std::shared_ptr<SecretStore> vault, std::shared_ptr<PreferencesBackend> backend,
                                   std::shared_ptr<SyncedSettingSink> changeSink)
    : vault_(std::move(vault)), backend_(std::move(backend)), changeSink_(std::move(changeSink))
{
}

PreferencesStore::~PreferencesStore() = default;

// Built once, on first use, and returned by reference to a static, so the reference stays valid
// and the order is the same for all callers. A key missing here is still stored but never
// announced; remindOnThisDevice, notificationsAsked and lastExportAt are left out and so stay
// local.
const QStringList& PreferencesStore::syncedKeys()
{
    static const QStringList synced = [] {
        QStringList list{key(keys::themeMode),
                         key(keys::lightThemeVariant),
                         key(keys::darkThemeVariant),
                         key(keys::fontFamily),
                         key(keys::appLanguage),
                         key(keys::scrollingHideFloatingButtons),
                         key(keys::scrollingHideAppBar),
                         key(keys::timeFormat),
                         key(keys::weekFirstDay),
                         key(keys::defaultReminderMinutes),
                         key(keys::defaultAllDayReminderDays),
                         key(keys::allDayReminderTime),
                         key(keys::aiFeaturesEnabled)};
        // Two keys per feature, its switch and its prompt. The list holds 13 keys above and 10
        // below, so its total grows by two with each name added to aiFeatureNames, and the count
        // given in the header has to follow.
        for (const char* feature : keys::aiFeatureNames) {
            list.append(key(keys::aiFeatureEnabledPrefix) + QLatin1String(feature));
            list.append(key(keys::aiFeaturePromptPrefix) + QLatin1String(feature));
        }
        for (const char* name : {keys::editorBarActions, keys::editorBarHidden, keys::editorBarKeepInMenu,
                                 keys::editorBarMenuOrder, keys::accountBarActions, keys::accountBarHidden,
                                 keys::accountBarKeepInMenu, keys::accountBarMenuOrder, keys::recentColors,
                                 keys::savedColors})
            list.append(key(name));
        return list;
    }();
    return synced;
}

bool PreferencesStore::isSyncedKey(const QString& name)
{
    // A hashed copy of the list, since this test runs on each write that has a sink. Both
    // iterators belong to the same list because syncedKeys returns the same static object each
    // time. The match is on the exact name.
    static const QSet<QString> synced(syncedKeys().cbegin(), syncedKeys().cend());
    return synced.contains(name);
}

// --- General operations ---------------------------------------------------------------------

QCoro::Task<> PreferencesStore::write(QString name, QString value)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, std::move(name), std::move(value));
    co_await task;
}

// Chooses the destination by name, where write() would refuse a secret. It sends no notice, so a
// synced key written this way has to be announced separately, as writeAiSetting does.
QCoro::Task<> PreferencesStore::writeRouted(QString name, QString value)
{
    if (isSecretPreferenceKey(name)) {
        // The local copy keeps the vault alive until the wait ends, even if the store is destroyed
        // meanwhile.
        const auto vault = vault_;
        QCoro::Task<> task = vault->write(std::move(name), std::move(value));
        co_await task;
    } else {
        const auto backend = backend_;
        QCoro::Task<> task = backend->write(std::move(name), std::move(value));
        co_await task;
    }
}

// Uses the same name test as writeRouted, so a value is removed from the place it was written to.
QCoro::Task<> PreferencesStore::removeRouted(QString name)
{
    if (isSecretPreferenceKey(name)) {
        const auto vault = vault_;
        QCoro::Task<> task = vault->remove(std::move(name));
        co_await task;
    } else {
        const auto backend = backend_;
        QCoro::Task<> task = backend->remove(std::move(name));
        co_await task;
    }
}

// Follows the routing of writeRouted and removeRouted. The three tests must stay alike, or a value
// would be looked for where it was never stored.
QCoro::Task<std::optional<QString>> PreferencesStore::readRouted(QString name)
{
    if (isSecretPreferenceKey(name)) {
        const auto vault = vault_;
        QCoro::Task<std::optional<QString>> task = vault->read(std::move(name));
        co_return co_await task;
    }
    QCoro::Task<std::optional<QString>> task = readKey(backend_, std::move(name));
    co_return co_await task;
}

// Stores through the routing, so secret keys are accepted here, and announces once the value is
// stored. A failure in writeRouted ends the coroutine before the notice.
QCoro::Task<> PreferencesStore::writeAiSetting(QString name, QString value)
{
    // Taken before the first wait, because the sink is needed after it and the member should not
    // be read then.
    const auto sink = changeSink_;
    QCoro::Task<> task = writeRouted(name, std::move(value));
    co_await task;
    QCoro::Task<> notice = announce(sink, std::move(name));
    co_await notice;
}

// The counterpart of writeAiSetting: removing a synced key is also a local change, so it is
// announced once the removal has succeeded.
QCoro::Task<> PreferencesStore::removeAiSetting(QString name)
{
    const auto sink = changeSink_;
    QCoro::Task<> task = removeRouted(name);
    co_await task;
    QCoro::Task<> notice = announce(sink, std::move(name));
    co_await notice;
}

QCoro::Task<> PreferencesStore::overrideAiBaseUrls(std::optional<QString> baseUrl)
{
    if (!baseUrl)
        co_return;
    // The providers are handled one after another, each waiting for the one before. An exception
    // ends the loop, leaving the providers already passed with their new state and the rest as
    // they were.
    for (const char* provider : {"openai", "openrouter", "groq", "mistral", "anthropic"}) {
        const QString key = QLatin1String(keys::aiApiBaseUrlPrefix) + QLatin1String(provider);
        if (baseUrl->isEmpty()) {
            QCoro::Task<> removing = removeAiSetting(key);
            co_await removing;
        } else {
            QCoro::Task<> writing = writeAiSetting(key, *baseUrl);
            co_await writing;
        }
    }
}

// Sends the notice without writing anything, for a value that is already stored. The filter in
// announce still applies, so a key that does not sync is ignored.
QCoro::Task<> PreferencesStore::notifySyncedChange(QString name)
{
    QCoro::Task<> notice = announce(changeSink_, std::move(name));
    co_await notice;
}

// --- Typed readers --------------------------------------------------------------------------

QCoro::Task<std::optional<OvThemeMode>> PreferencesStore::readThemeMode()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::themeMode));
    const std::optional<QString> stored = co_await task;
    // Absent is reported as none and not as system, so a caller can tell a mode that was never
    // chosen from a stored one. A stored name that matches nothing becomes system below.
    if (!stored)
        co_return std::nullopt;
    co_return themeModeByName(lastPart(*stored)).value_or(OvThemeMode::system);
}

QCoro::Task<OvThemeVariant> PreferencesStore::readLightThemeVariant()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::lightThemeVariant));
    const std::optional<QString> stored = co_await task;
    // Unlike readThemeMode, an absent text and an unknown name give the same result here, so a
    // caller cannot tell them apart.
    co_return stored ? themeVariantByName(lastPart(*stored)).value_or(OvThemeVariant::standard)
                     : OvThemeVariant::standard;
}

QCoro::Task<OvThemeVariant> PreferencesStore::readDarkThemeVariant()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::darkThemeVariant));
    const std::optional<QString> stored = co_await task;
    co_return stored ? themeVariantByName(lastPart(*stored)).value_or(OvThemeVariant::standard)
                     : OvThemeVariant::standard;
}

QCoro::Task<OvFontFamily> PreferencesStore::readFontFamily()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::fontFamily));
    const std::optional<QString> stored = co_await task;
    co_return stored ? fontFamilyByName(lastPart(*stored)).value_or(OvFontFamily::notoSans) : OvFontFamily::notoSans;
}

QCoro::Task<std::optional<AppLanguages>> PreferencesStore::readStoredAppLanguage()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::appLanguage));
    const std::optional<QString> stored = co_await task;
    if (!stored)
        co_return std::nullopt;
    // appLanguageByName reports an unknown name by throwing, where the other lookups return an
    // empty optional. The wait on the backend stands outside the try, so a failing read is not
    // mistaken for an unset language.
    try {
        co_return appLanguageByName(*stored);
    } catch (const std::invalid_argument&) {
        co_return std::nullopt; // a name that matches no language counts as not set
    }
}

// A stored language wins; the locales matter only when none is stored or its name is unknown,
// since readStoredAppLanguage reports both cases as none.
QCoro::Task<AppLanguages> PreferencesStore::readAppLanguage(QList<Locale> preferredLocales, QString localeName)
{
    QCoro::Task<std::optional<AppLanguages>> task = readStoredAppLanguage();
    const std::optional<AppLanguages> stored = co_await task;
    co_return stored ? *stored : defaultAppLanguage(preferredLocales, localeName);
}

QCoro::Task<AppLanguages> PreferencesStore::readAppLanguage()
{
    // The system's locales are fetched before the stored language is known, so they are looked up
    // even when the stored one wins.
    QCoro::Task<AppLanguages> task = readAppLanguage(systemPreferredLocales(), systemLocaleName());
    co_return co_await task;
}

QCoro::Task<TimeFormat> PreferencesStore::readTimeFormat()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::timeFormat));
    const std::optional<QString> stored = co_await task;
    // The optional is passed on whole, so the fallback for a missing text is chosen in the same
    // place as the one for an unusable text.
    co_return timeFormatFromStoredOrDefault(stored);
}

QCoro::Task<OvWeekFirstDay> PreferencesStore::readWeekFirstDay()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::weekFirstDay));
    const std::optional<QString> stored = co_await task;
    // lastPart is not applied here, so a text with a dotted prefix is looked up with that prefix,
    // unlike the theme and font settings.
    co_return stored ? weekFirstDayByName(*stored).value_or(OvWeekFirstDay::sunday) : OvWeekFirstDay::sunday;
}

QCoro::Task<std::optional<int>> PreferencesStore::readDefaultReminderMinutes()
{
    // The list is the set of choices in minutes, from 0 up to 1440, a full day. Adding a choice
    // means adding it here too, otherwise it is stored but read back as the fallback.
    QCoro::Task<std::optional<int>> task =
        readReminderChoice(backend_, key(keys::defaultReminderMinutes), defaultReminderMinutesFallback, {0, 5, 10, 15, 30, 60, 120, 1440});
    co_return co_await task;
}

QCoro::Task<std::optional<int>> PreferencesStore::readDefaultAllDayReminderDays()
{
    QCoro::Task<std::optional<int>> task =
        readReminderChoice(backend_, key(keys::defaultAllDayReminderDays), defaultAllDayReminderDaysFallback, {0, 1, 2});
    co_return co_await task;
}

QCoro::Task<int> PreferencesStore::readAllDayReminderTime()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::allDayReminderTime));
    const std::optional<QString> stored = co_await task;
    const std::optional<int> value = parseInt(stored);
    // A day has 1440 minutes, so the last valid value is 1439, or 23:59. A stored "1440" or "-1"
    // gives 480, which is 08:00, and so does "none", because this setting has no empty state.
    co_return value && *value >= 0 && *value < 1440 ? *value : allDayReminderTimeFallback;
}

QCoro::Task<bool> PreferencesStore::readRemindOnThisDevice()
{
    QCoro::Task<bool> task = readFlag(backend_, key(keys::remindOnThisDevice), true);
    co_return co_await task;
}

QCoro::Task<bool> PreferencesStore::readNotificationsAsked()
{
    QCoro::Task<bool> task = readFlag(backend_, key(keys::notificationsAsked), false);
    co_return co_await task;
}

QCoro::Task<ScrollingOptions> PreferencesStore::readScrollingOptions()
{
    // The second read starts after a wait, so it uses this copy and not the member of a store that
    // may be gone by then.
    const auto backend = backend_;
    ScrollingOptions options;
    QCoro::Task<bool> floating = readFlag(backend, key(keys::scrollingHideFloatingButtons), false);
    options.hideFloatingButtons = co_await floating;
    QCoro::Task<bool> appBar = readFlag(backend, key(keys::scrollingHideAppBar), false);
    options.hideAppBar = co_await appBar;
    co_return options;
}

// Reads four keys in turn and fills one layout. Of the default layout only the actions are used:
// an absent hidden list or menu order gives an empty list, and an absent keep-in-menu text gives
// false. A non-text item in one of the three lists throws, and then no layout is returned at all.
QCoro::Task<ToolbarLayout> PreferencesStore::readToolbarLayout(QString actionsKey, ToolbarLayout defaultLayout,
                                                               QString hiddenKey, QString keepInMenuKey,
                                                               QString menuOrderKey)
{
    const auto backend = backend_;
    ToolbarLayout layout;
    QCoro::Task<std::optional<QString>> actionsRead = readKey(backend, std::move(actionsKey));
    const std::optional<QString> actions = co_await actionsRead;
    // An unreadable stored list gives no actions; only an absent one gives the default's.
    layout.actions = actions ? decodeStringList(actions) : defaultLayout.actions;
    QCoro::Task<std::optional<QString>> hiddenRead = readKey(backend, std::move(hiddenKey));
    const std::optional<QString> hidden = co_await hiddenRead;
    layout.hidden = decodeStringList(hidden);
    QCoro::Task<std::optional<QString>> keepRead = readKey(backend, std::move(keepInMenuKey));
    const std::optional<QString> keep = co_await keepRead;
    layout.keepInMenu = keep && *keep == QLatin1String("true");
    QCoro::Task<std::optional<QString>> orderRead = readKey(backend, std::move(menuOrderKey));
    const std::optional<QString> order = co_await orderRead;
    layout.menuOrder = decodeStringList(order);
    co_return layout;
}

QCoro::Task<ToolbarLayout> PreferencesStore::readEditorBarLayout()
{
    QCoro::Task<ToolbarLayout> task = readToolbarLayout(key(keys::editorBarActions), editorBarDefaultLayout(),
                                                        key(keys::editorBarHidden), key(keys::editorBarKeepInMenu),
                                                        key(keys::editorBarMenuOrder));
    co_return co_await task;
}

QCoro::Task<ToolbarLayout> PreferencesStore::readAccountBarLayout()
{
    QCoro::Task<ToolbarLayout> task = readToolbarLayout(key(keys::accountBarActions), accountBarDefaultLayout(),
                                                        key(keys::accountBarHidden), key(keys::accountBarKeepInMenu),
                                                        key(keys::accountBarMenuOrder));
    co_return co_await task;
}

QCoro::Task<QStringList> PreferencesStore::readRecentColors()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::recentColors));
    const std::optional<QString> stored = co_await task;
    // Cleaning happens on reading because writeRecentColors stores its list unfiltered; malformed
    // or repeated entries are dropped here without changing what is stored.
    co_return cleanColorList(stored);
}

QCoro::Task<QStringList> PreferencesStore::readSavedColors()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::savedColors));
    const std::optional<QString> stored = co_await task;
    co_return cleanColorList(stored);
}

QCoro::Task<std::optional<QDateTime>> PreferencesStore::readLastExportAt()
{
    QCoro::Task<std::optional<QString>> task = readKey(backend_, key(keys::lastExportAt));
    const std::optional<QString> stored = co_await task;
    if (!stored)
        co_return std::nullopt;
    // An offset in the text is honoured and the result converted below:
    // "2026-03-14T10:00:00.000+01:00" is returned as 09:00 UTC. A text that does not parse counts
    // as no export.
    const QDateTime moment = QDateTime::fromString(*stored, Qt::ISODateWithMs);
    if (!moment.isValid())
        co_return std::nullopt;
    co_return moment.toUTC();
}

// --- Typed writers --------------------------------------------------------------------------

QCoro::Task<> PreferencesStore::writeThemeMode(OvThemeMode mode)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::themeMode), enumName(mode));
    co_await task;
}

QCoro::Task<> PreferencesStore::writeLightThemeVariant(OvThemeVariant variant)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::lightThemeVariant), enumName(variant));
    co_await task;
}

QCoro::Task<> PreferencesStore::writeDarkThemeVariant(OvThemeVariant variant)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::darkThemeVariant), enumName(variant));
    co_await task;
}

QCoro::Task<> PreferencesStore::writeFontFamily(OvFontFamily family)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::fontFamily), enumName(family));
    co_await task;
}

QCoro::Task<> PreferencesStore::writeAppLanguage(AppLanguages language)
{
    // The name has to be one that appLanguageByName accepts, otherwise the next read treats the
    // language as not set.
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::appLanguage), appLanguageName(language));
    co_await task;
}

QCoro::Task<> PreferencesStore::writeTimeFormat(TimeFormat format)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::timeFormat), timeFormatName(format));
    co_await task;
}

QCoro::Task<> PreferencesStore::writeWeekFirstDay(OvWeekFirstDay day)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::weekFirstDay), enumName(day));
    co_await task;
}

// An empty optional needs a text of its own, because a missing key reads as the fallback: 15 is
// stored as "15" and no value as "none". The number is not compared with the allowed choices here;
// readReminderChoice does that when reading.
QCoro::Task<> PreferencesStore::writeOptionalInt(QString name, std::optional<int> value)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, std::move(name),
                                  value ? QString::number(*value) : QStringLiteral("none"));
    co_await task;
}

QCoro::Task<> PreferencesStore::writeDefaultReminderMinutes(std::optional<int> minutes)
{
    QCoro::Task<> task = writeOptionalInt(key(keys::defaultReminderMinutes), minutes);
    co_await task;
}

QCoro::Task<> PreferencesStore::writeDefaultAllDayReminderDays(std::optional<int> days)
{
    QCoro::Task<> task = writeOptionalInt(key(keys::defaultAllDayReminderDays), days);
    co_await task;
}

QCoro::Task<> PreferencesStore::writeAllDayReminderTime(int minuteOfDay)
{
    // The bounds match those of readAllDayReminderTime, so an accepted value reads back unchanged.
    // The throw comes before the write starts, so a refused value leaves the stored one as it was
    // and sends no notice.
    if (minuteOfDay < 0 || minuteOfDay >= 1440)
        throw std::invalid_argument("the all-day reminder time is a minute of the day, 0 to 1439");
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::allDayReminderTime), QString::number(minuteOfDay));
    co_await task;
}

// Passes the sink like the other writers, but the key is not in syncedKeys, so the choice is
// stored without a notice.
QCoro::Task<> PreferencesStore::writeRemindOnThisDevice(bool on)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::remindOnThisDevice), flagText(on));
    co_await task;
}

// Takes no value because this class offers only the step to true. flagText gives exactly the text
// that readNotificationsAsked looks for.
QCoro::Task<> PreferencesStore::markNotificationsAsked()
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::notificationsAsked), flagText(true));
    co_await task;
}

QCoro::Task<> PreferencesStore::writeLastExportAt(QDateTime moment)
{
    // Converted to UTC before formatting, so the text does not depend on the time zone of the
    // moment passed in, and written in the same format readLastExportAt parses, keeping the
    // milliseconds.
    QCoro::Task<> task =
        writeKey(backend_, changeSink_, key(keys::lastExportAt), moment.toUTC().toString(Qt::ISODateWithMs));
    co_await task;
}

// Replaces the whole stored list, so the caller passes the complete list and not just the new
// colour. An empty list is stored as "[]" and reads back as empty.
QCoro::Task<> PreferencesStore::writeRecentColors(QStringList colors)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::recentColors), encodeStringList(colors));
    co_await task;
}

QCoro::Task<> PreferencesStore::writeSavedColors(QStringList colors)
{
    QCoro::Task<> task = writeKey(backend_, changeSink_, key(keys::savedColors), encodeStringList(colors));
    co_await task;
}

} // namespace orvanta
