// The settings sync source over a real preferences file and a real database file: uids, stamping
// of local changes, received values, adoption of an account's settings, the wipe's clearing, and
// the settings state following what was received.
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "settings/preference_keys.h"
#include "settings/preferences_file.h"
#include "settings/preferences_store.h"
#include "settings/settings_controller.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/sources/received_settings.h"
#include "sync/sources/settings_sync_source.h"
#include "sync/sources/sync_source_set.h"
#include "sync/store/sync_store.h"
#include "tests/database/db_test_support.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_support.h"
#include "sync/account/shared_outcome.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvanta;
using orvanta::testing::awaitTask;

namespace {

const QString kTheme = QString::fromLatin1(preference_keys::themeMode);
const QString kMinutes = QString::fromLatin1(preference_keys::defaultReminderMinutes);
const QString kDays = QString::fromLatin1(preference_keys::defaultAllDayReminderDays);
const QString kAllDayTime = QString::fromLatin1(preference_keys::allDayReminderTime);
const QString kWeek = QString::fromLatin1(preference_keys::weekFirstDay);
const QString kLanguage = QString::fromLatin1(preference_keys::appLanguage);
// A stamp from another device, laid out as 13 digits of milliseconds, 4 digits and a 32-character
// device part. Its time is 478800000 ms, about five and a half days, ahead of the fixture's wall
// clock, so a local stamp is older unless the clock has observed this one. The fixed widths let
// plain string comparison order stamps by time.
const QString kRemoteHlc = QStringLiteral("1773478800000-0000-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// The value keeps its JSON type, so payload(kMinutes, 30) and payload(kMinutes, "30") are
// different records.
nlohmann::json payload(const QString& key, nlohmann::json value) {
    return nlohmann::json{{"key", key.toStdString()}, {"value", std::move(value)}};
}

// Wires a real source, preferences file and database together, with hand-driven time. The member
// order matters: the directory comes first so that it outlives the files opened in it, and
// `wallMicros` and `outboxNow` come before the clock and the recorder whose callbacks read them.
class SettingsSyncSourceTest : public ::testing::Test {
protected:
    // The preferences store gets the same source object that the tests inspect, so a write through
    // `prefs` is noticed by `source`.
    SettingsSyncSourceTest() {
        prefs = std::make_shared<PreferencesStore>(vault, backend, source);
    }

    // Gives the source its clock, recorder and store. It is not part of the set-up because several
    // tests look at the time before it, when reads carry the zero stamp and changes wait in
    // pendingKeys().
    void attach() { awaitTask(source->attach(SyncSourceAttachment{&clock, &recorder, &store})); }
    std::optional<QString> meta(const QString& key) { return awaitTask(store.metaGet(key)); }
    std::optional<QString> stored(const QString& key) { return awaitTask(backend->read(key)); }
    // Writes through the backend and so goes around the preferences store: the value is there, but
    // it is neither stamped nor put in the outbox. Tests use it to make a value that the source
    // has not yet seen.
    void storeLocally(const QString& key, const QString& value) { awaitTask(backend->write(key, value)); }
    // The settings rows of the outbox as "uid@enqueued_at".
    QStringList outbox() {
        // Sorting by time and then uid gives a fixed order, so the list can be compared as a whole
        // even when two rows share a time.
        const auto rows = awaitTask(db.select(QStringLiteral(
            "SELECT uid, enqueued_at FROM sync_outbox WHERE entity = 'settings' ORDER BY enqueued_at, uid")));
        QStringList out;
        for (const auto& row : rows) out << std::get<QString>(row[0]) + "@" + QString::number(std::get<std::int64_t>(row[1]));
        return out;
    }
    // The expected outbox entry in the same form as outbox(), so row(kTheme, 1000) is the theme's
    // uid followed by "@1000".
    QString row(const QString& key, std::int64_t at) { return settingsUid(key) + "@" + QString::number(at); }

    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("orvanta.sqlite"))};
    std::shared_ptr<PreferencesFile> file = std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("preferences.ini")));
    std::shared_ptr<IniPreferencesBackend> backend = std::make_shared<IniPreferencesBackend>(file);
    std::shared_ptr<orvanta::testing::MemorySecretStore> vault = std::make_shared<orvanta::testing::MemorySecretStore>();
    std::shared_ptr<SettingsSyncSource> source =
        std::make_shared<SettingsSyncSource>(PreferencesStore::syncedKeys(), backend);
    std::shared_ptr<PreferencesStore> prefs;
    // Microseconds, which the stamps show as milliseconds: this value appears as 1773000000000.
    // Time stands still unless a test moves it.
    std::int64_t wallMicros = 1'773'000'000'000'000;
    HlcClock clock{[this] { return std::chrono::sys_time<std::chrono::microseconds>(std::chrono::microseconds(wallMicros)); },
                   QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")};
    // The enqueue time is kept apart from the stamp clock, so a test can tell a row that was
    // enqueued again from one that was left alone.
    std::int64_t outboxNow = 1000;
    ChangeRecorder recorder{db, [this] { return outboxNow; }};
    SyncStore store{db};
};

} // namespace

// ---- records ----

TEST_F(SettingsSyncSourceTest, TheUidOfAKeyIsTheStartOfItsSha256AndNeverHoldsTheKey) {
    // The two literals pin the derivation itself. The loop below would also pass with another
    // 32-character digest, but devices that derive different uids for one key could not match each
    // other's records.
    EXPECT_EQ(settingsUid(kTheme), QStringLiteral("dac62bf4410148ecc9977c19510334cd"));
    EXPECT_EQ(settingsUid(kMinutes), QStringLiteral("b6e120f65f8d0c0b26705bc40d78f414"));
    for (const QString& key : PreferencesStore::syncedKeys()) {
        EXPECT_EQ(settingsUid(key).size(), 32);
        EXPECT_FALSE(settingsUid(key).contains(key));
        EXPECT_EQ(source->keyForUid(settingsUid(key)), std::optional<QString>(key));
    }
    // settingsUid() hashes whatever key it is given, but the way back exists only for synced keys,
    // so a device-only setting cannot be reached by its uid.
    EXPECT_EQ(source->keyForUid(settingsUid(QStringLiteral("remind_on_this_device"))), std::nullopt);
    EXPECT_EQ(source->accountKeys(), (QStringList{kMinutes, kDays, kAllDayTime}));
    EXPECT_TRUE(source->familyKeys().isEmpty());
    EXPECT_EQ(source->entityName(), QStringLiteral("settings"));
    EXPECT_EQ(zeroHlcText(), QStringLiteral("0000000000000-0000-00000000000000000000000000000000"));
}

TEST_F(SettingsSyncSourceTest, AccountKeysReadAsIntegersAndOtherKeysAsTexts) {
    struct Case {
        QString key;
        QString text;
        nlohmann::json value;
    };
    // Only an account key whose whole text is an integer becomes a number. "3.5" and " 1" (with
    // its leading blank) stay texts, and so does "1" under the week key, which is not an account
    // key.
    const Case cases[] = {
        {kMinutes, "30", 30},       {kMinutes, "-5", -5},          {kMinutes, "none", "none"}, {kMinutes, "3.5", "3.5"},
        {kAllDayTime, "480", 480},  {kDays, " 1", " 1"},           {kWeek, "1", "1"},          {kTheme, "dark", "dark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.key + "=" + c.text).toStdString());
        storeLocally(c.key, c.text);
        EXPECT_EQ(awaitTask(source->readValue(c.key)), std::optional<nlohmann::json>(c.value));
    }
    // The language was not written above, and a key without a value reads as nothing rather than
    // as an empty text or a default.
    EXPECT_EQ(awaitTask(source->readValue(kLanguage)), std::nullopt);
}

TEST_F(SettingsSyncSourceTest, ReadingAKeyWithoutAClockValueStampsItWithoutRecordingIt) {
    storeLocally(kTheme, QStringLiteral("dark"));
    // Before the engine started: the zero value, nothing stored.
    auto record = awaitTask(source->read(settingsUid(kTheme)));
    ASSERT_TRUE(record.has_value());
    // Without a clock the record can only carry the zero stamp, which sorts below a real one, so
    // this value would lose to a stamped record.
    EXPECT_EQ(*record, (LocalSyncRecord{zeroHlcText(), false, payload(kTheme, "dark")}));
    EXPECT_EQ(meta(QStringLiteral("settings_hlc:theme_mode")), std::nullopt);

    attach();
    record = awaitTask(source->read(settingsUid(kTheme)));
    ASSERT_TRUE(record.has_value());
    // The first part is the fixture's 1773000000000000 microseconds in milliseconds, and the last
    // part is the id given to the fixture's clock.
    EXPECT_EQ(record->hlc, QStringLiteral("1773000000000-0000-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    EXPECT_EQ(meta(QStringLiteral("settings_hlc:theme_mode")), std::optional<QString>(record->hlc));
    // The seen value is kept as JSON text, hence the inner quotes. It is what later writes are
    // compared with to decide whether something changed.
    EXPECT_EQ(meta(QStringLiteral("settings_seen:theme_mode")), std::optional<QString>("\"dark\""));
    // Giving an old value its first stamp is not a user's change, so the read must not queue
    // anything to be sent.
    EXPECT_TRUE(outbox().isEmpty());
    // Read again: the same stamp.
    EXPECT_EQ(awaitTask(source->read(settingsUid(kTheme))), record);

    // A stamped key whose value went away is a deleted record; an unstamped key without value is nothing.
    awaitTask(backend->remove(kTheme));
    // The deletion reported here keeps the earlier stamp and has no payload, since reading alone
    // does not make a newer one.
    EXPECT_EQ(awaitTask(source->read(settingsUid(kTheme))), (LocalSyncRecord{record->hlc, true, std::nullopt}));
    EXPECT_EQ(awaitTask(source->read(settingsUid(kLanguage))), std::nullopt);
    EXPECT_EQ(awaitTask(source->read(QStringLiteral("0123456789abcdef0123456789abcdef"))), std::nullopt);
}

TEST_F(SettingsSyncSourceTest, AllUidsListsTheKeysWithAValueInKeyOrder) {
    storeLocally(kMinutes, QStringLiteral("30"));
    storeLocally(kTheme, QStringLiteral("light"));
    storeLocally(QStringLiteral("remind_on_this_device"), QStringLiteral("false"));
    // The minutes were stored first but come second, so the order does not follow the writes. The
    // device-only key has a value and is still left out.
    EXPECT_EQ(awaitTask(source->allUids()), (QStringList{settingsUid(kTheme), settingsUid(kMinutes)}));
}

// ---- local changes ----

TEST_F(SettingsSyncSourceTest, WritingTheSameValueTwiceStampsAndEnqueuesOnce) {
    attach();
    // localChange is the notice that something waits to be pushed, so its count shows how often a
    // sync would be asked for.
    QSignalSpy pushes(&recorder, &ChangeRecorder::localChange);
    awaitTask(prefs->writeThemeMode(OvThemeMode::dark));
    const auto firstHlc = meta(QStringLiteral("settings_hlc:theme_mode"));
    ASSERT_TRUE(firstHlc.has_value());
    EXPECT_EQ(outbox(), QStringList{row(kTheme, 1000)});
    EXPECT_EQ(pushes.count(), 1);

    outboxNow = 2000;
    // Five seconds later, so a wrongly repeated stamp or enqueue would show up as a new stamp or
    // as a row at 2000.
    wallMicros += 5'000'000;
    awaitTask(prefs->writeThemeMode(OvThemeMode::dark));
    EXPECT_EQ(meta(QStringLiteral("settings_hlc:theme_mode")), firstHlc);
    EXPECT_EQ(outbox(), QStringList{row(kTheme, 1000)});
    EXPECT_EQ(pushes.count(), 1);

    awaitTask(prefs->writeThemeMode(OvThemeMode::light));
    const auto secondHlc = meta(QStringLiteral("settings_hlc:theme_mode"));
    ASSERT_TRUE(secondHlc.has_value());
    // Comparing the texts is enough, because the parts of a stamp have fixed widths and the time
    // comes first.
    EXPECT_GT(*secondHlc, *firstHlc);
    EXPECT_EQ(meta(QStringLiteral("settings_seen:theme_mode")), std::optional<QString>("\"light\""));
    // The outbox holds one row per uid: the second change moves the row from 1000 to 2000 and does
    // not add another.
    EXPECT_EQ(outbox(), QStringList{row(kTheme, 2000)});
    EXPECT_EQ(pushes.count(), 2);

    // A key that does not sync is never stamped.
    awaitTask(prefs->writeRemindOnThisDevice(false));
    EXPECT_EQ(outbox().size(), 1);
}

TEST_F(SettingsSyncSourceTest, ChangesBeforeTheEngineStartedAreStampedAtAttachUnlessAlreadySeen) {
    // Makes it look as if an earlier run had already handled "monday", in the quoted JSON form in
    // which seen values are kept.
    awaitTask(store.metaSet(QStringLiteral("settings_seen:week_first_day"), QStringLiteral("\"monday\"")));
    awaitTask(prefs->writeThemeMode(OvThemeMode::dark));
    awaitTask(prefs->writeWeekFirstDay(OvWeekFirstDay::monday));
    awaitTask(prefs->writeRemindOnThisDevice(false));
    // Before attach the source only notes which synced keys were written. The week key is listed
    // too, because the seen values lie in the store that the source does not have yet.
    EXPECT_EQ(source->pendingKeys(), (QStringList{kTheme, kWeek}));
    EXPECT_TRUE(outbox().isEmpty());

    attach();
    EXPECT_TRUE(source->pendingKeys().isEmpty());
    EXPECT_EQ(outbox(), QStringList{row(kTheme, 1000)});
    EXPECT_TRUE(meta(QStringLiteral("settings_hlc:theme_mode")).has_value());
    // The pending week value equals its seen value, so attach stamps nothing for it. Otherwise a
    // write that changed nothing would get a fresh stamp and could beat a real change from another
    // device.
    EXPECT_FALSE(meta(QStringLiteral("settings_hlc:week_first_day")).has_value());
}

TEST_F(SettingsSyncSourceTest, ARemovedValueIsStampedAsADeletedRecord) {
    attach();
    storeLocally(kMinutes, QStringLiteral("30"));
    // The value went in through the backend, which tells nobody, so the change has to be reported
    // by hand. True means that a stamp was made.
    EXPECT_TRUE(awaitTask(source->stampLocalChange(kMinutes)));
    awaitTask(backend->remove(kMinutes));
    outboxNow = 3000;
    EXPECT_TRUE(awaitTask(source->stampLocalChange(kMinutes, false, true)));
    // The JSON text null records that the removal has been seen, which differs from having no seen
    // entry at all.
    EXPECT_EQ(meta(QStringLiteral("settings_seen:default_reminder_minutes")), std::optional<QString>("null"));
    const auto record = awaitTask(source->read(settingsUid(kMinutes)));
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->deleted);
    // The deletion reuses the key's row, now at 3000, so the value 30 is not sent separately
    // before it.
    EXPECT_EQ(outbox(), QStringList{row(kMinutes, 3000)});
}

// ---- received values ----

TEST_F(SettingsSyncSourceTest, ReceivedValuesAreStoredAsTextsAndAnnouncedWithoutASyncNotice) {
    attach();
    QSignalSpy announced(source.get(), &SettingsSyncSource::changedKey);
    QSignalSpy pushes(&recorder, &ChangeRecorder::localChange);
    struct Case {
        QString key;
        nlohmann::json value;
        QString text;
        std::string seen;
    };
    // The stored text and the seen text may differ. A received 30.0 is stored as "30", as an
    // integer setting needs, while its seen value keeps the JSON form "30.0".
    const Case cases[] = {
        {kMinutes, 30, "30", "30"},
        {kMinutes, 30.0, "30", "30.0"},
        {kAllDayTime, 450, "450", "450"},
        {kMinutes, "none", "none", "\"none\""},
        {kTheme, "dark", "dark", "\"dark\""},
        {kWeek, 2.5, "2.5", "2.5"},
        {kLanguage, true, "true", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.key + " " + QString::fromStdString(c.value.dump())).toStdString());
        awaitTask(source->applyRemote(settingsUid(c.key), false, kRemoteHlc, payload(c.key, c.value)));
        EXPECT_EQ(stored(c.key), std::optional<QString>(c.text));
        EXPECT_EQ(meta("settings_hlc:" + c.key), std::optional<QString>(kRemoteHlc));
        EXPECT_EQ(meta("settings_seen:" + c.key), std::optional<QString>(QString::fromStdString(c.seen)));
        ASSERT_FALSE(announced.isEmpty());
        // Taking the entry out empties the spy again, so each case must bring its own announcement
        // and the count of 1 further down belongs to the tombstone alone.
        EXPECT_EQ(announced.takeLast().at(0).toString(), c.key);
    }
    // A received tombstone removes the key, so the setting returns to its default.
    awaitTask(source->applyRemote(settingsUid(kMinutes), true, kRemoteHlc, std::nullopt));
    EXPECT_EQ(stored(kMinutes), std::nullopt);
    EXPECT_EQ(meta(QStringLiteral("settings_seen:default_reminder_minutes")), std::optional<QString>("null"));
    // A uid this build does not know is ignored.
    awaitTask(source->applyRemote(QStringLiteral("0123456789abcdef0123456789abcdef"), false, kRemoteHlc, payload("x", 1)));
    EXPECT_EQ(announced.count(), 1);
    // Received values must leave no outbox row and no push notice, or a device would send back
    // what it has just been given.
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(pushes.count(), 0);
    source->close();
    // Closing the source silences its announcements but does not stop the storing, so a page still
    // being applied loses no value.
    awaitTask(source->applyRemote(settingsUid(kTheme), false, kRemoteHlc, payload(kTheme, "light")));
    EXPECT_EQ(stored(kTheme), std::optional<QString>("light"));
    EXPECT_EQ(announced.count(), 1);
}

TEST_F(SettingsSyncSourceTest, ReceivedSettingsInsideAPagesTransactionKeepItsStatementsInIt) {
    attach();
    struct Case {
        const char* name;
        bool pageFails;
    };
    // The same page runs twice, once to its commit and once to a rollback, because the write from
    // outside must keep its place in both.
    for (const Case c : {Case{"committed", false}, Case{"rolled back", true}}) {
        SCOPED_TRACE(c.name);
        awaitTask(store.metaSet(QStringLiteral("cursor"), QStringLiteral("1")));
        // Holds the outside write beyond the page's own coroutine, so that it can be awaited once
        // the transaction is over.
        std::optional<QCoro::Task<void>> outside;
        std::function<QCoro::Task<void>()> work = [&]() -> QCoro::Task<void> {
            // The inner lambda captures nothing and takes what it needs as parameters. A
            // coroutine's captures live in the lambda object, which is gone after this statement,
            // while its parameters stay in the coroutine's frame.
            return [](SettingsSyncSource& s, SyncStore& st, std::optional<QCoro::Task<void>>& outside,
                      bool fails) -> QCoro::Task<void> {
                QCoro::Task<void> theme = s.applyRemote(settingsUid(kTheme), false, kRemoteHlc, payload(kTheme, "dark"));
                co_await theme;
                {
                    // An empty context makes the next write an outsider to the transaction,
                    // although it starts in the middle of the page. The scope ends before the next
                    // received value, which must join the page again.
                    DbContextScope detached{DbContext{}};
                    // Started but not awaited here: it has to wait for the transaction to end, so
                    // awaiting it inside the page would block both for good.
                    outside.emplace(st.metaSet(QStringLiteral("cursor"), QStringLiteral("outside")));
                }
                QCoro::Task<void> minutes = s.applyRemote(settingsUid(kMinutes), false, kRemoteHlc, payload(kMinutes, 15));
                co_await minutes;
                QCoro::Task<void> cursor = st.metaSet(QStringLiteral("cursor"), QStringLiteral("2"));
                co_await cursor;
                // Thrown after the last write, so the rollback has the settings' metadata as well
                // as the cursor to undo.
                if (fails) throw std::runtime_error("page fails");
            }(*source, store, outside, c.pageFails);
        };
        if (c.pageFails)
            EXPECT_THROW(awaitTask(db.transaction<void>(work)), std::runtime_error);
        else
            awaitTask(db.transaction<void>(work));
        ASSERT_TRUE(outside.has_value());
        awaitTask(std::move(*outside));
        // The outside write came after the page, whatever the page's end.
        EXPECT_EQ(meta(QStringLiteral("cursor")), std::optional<QString>("outside"));
        // The stamp shares the fate of the page. Had applyRemote written it outside the
        // transaction, it would survive the rollback.
        EXPECT_EQ(meta(QStringLiteral("settings_hlc:default_reminder_minutes")).has_value(), !c.pageFails);
        // The preferences file is not part of the database transaction.
        EXPECT_EQ(stored(kMinutes), std::optional<QString>("15"));
        // The committed case leaves a stamp for the minutes key. Without this clearing, the rolled
        // back case would find it and fail its check that no stamp exists.
        awaitTask(store.metaDeleteExcept({}));
    }
}

TEST_F(SettingsSyncSourceTest, AWriteWhileAReceivedPageOfTheSameKeyIsAppliedKeepsTheUsersValueAndStampsIt) {
    attach();
    // Gives the key an older value, stamp and outbox row, so that the user's next choice is a
    // change to a key already known.
    awaitTask(prefs->writeThemeMode(OvThemeMode::dark));
    // A received page is being applied: its transaction holds the database while the user picks
    // "system"; then it writes the account's "light" over the key, as the applier does.
    SharedOutcome<bool> gate;
    bool pageStarted = false;
    std::function<QCoro::Task<void>()> page = [&]() -> QCoro::Task<void> {
        return [](SettingsSyncSource& s, HlcClock& clock, SharedOutcome<bool> gate, bool& started) -> QCoro::Task<void> {
            started = true;
            // The page stops here with its transaction open until the test resolves the gate,
            // which makes the overlap with the user's write certain instead of a matter of timing.
            QCoro::Task<bool> held = keepingDbContext([](SharedOutcome<bool> g) -> QCoro::Task<bool> {
                co_return co_await g;
            }(gate));
            co_await held;
            // Observing the received stamp moves the local clock past it. The fixture's wall time
            // is days behind, so without this the user's later stamp would sort below the
            // account's and lose.
            clock.observe(kRemoteHlc);
            QCoro::Task<void> theme = s.applyRemote(settingsUid(kTheme), false, kRemoteHlc, payload(kTheme, "light"));
            co_await theme;
        }(*source, clock, gate, pageStarted);
    };
    QCoro::Task<void> applying = db.transaction<void>(page);
    // The user's write may start only once the page holds the database; otherwise it could finish
    // first and there would be no overlap.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return pageStarted; }));
    QSignalSpy announced(source.get(), &SettingsSyncSource::changedKey);
    QCoro::Task<> writing = prefs->writeThemeMode(OvThemeMode::system);
    // The preferences file is not covered by the database transaction, so "system" reaches it
    // while the page is still held. The stamp needs the database and comes later.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return stored(kTheme) == std::optional<QString>("system"); }));
    // Leaves the write some time to go on from the file towards its stamp before the page resumes.
    orvanta::testing::waitPastTimers(std::chrono::milliseconds(10));
    gate.resolve(true);
    // The page is awaited first because the user's stamp can be made only after its transaction
    // has released the database.
    awaitTask(std::move(applying));
    awaitTask(std::move(writing));

    // The user's value is the newer one: it stays on the device and is what the stamp sends.
    EXPECT_EQ(stored(kTheme), std::optional<QString>("system"));
    EXPECT_EQ(meta(QStringLiteral("settings_seen:theme_mode")), std::optional<QString>("\"system\""));
    const std::optional<QString> hlc = meta(QStringLiteral("settings_hlc:theme_mode"));
    ASSERT_TRUE(hlc.has_value());
    // This ordering lets the user's choice win on the other devices too, not just on this one.
    EXPECT_GT(*hlc, kRemoteHlc);
    const std::optional<LocalSyncRecord> record = awaitTask(source->read(settingsUid(kTheme)));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->hlc, *hlc);
    ASSERT_TRUE(record->payload.has_value());
    EXPECT_EQ((*record->payload)["value"], "system");
    // The earlier "dark" and the new "system" share one uid and therefore one row, and the
    // received "light" added none.
    EXPECT_EQ(outbox().size(), 1);
    ASSERT_FALSE(announced.isEmpty());
    EXPECT_EQ(announced.last().at(0).toString(), kTheme) << "the settings screens reload the user's value";
}

TEST_F(SettingsSyncSourceTest, AReceivedThemeReachesTheSettingsStateWithoutASyncNotice) {
    attach();
    SettingsController settings(prefs);
    // Loads the state first, so that the values compared next are the real starting ones.
    awaitTask(settings.post(SettingsReloadRequested{}));
    // Both settings must start out different from what is about to be received, or the wait below
    // would succeed without anything having arrived.
    ASSERT_NE(settings.state().themeMode, OvThemeMode::dark);
    ASSERT_NE(settings.state().weekFirstDay, OvWeekFirstDay::monday);
    // Connects the source's announcements to the controller. It is done after the first reload, so
    // later changes of the state come from received values.
    followReceivedSettings(*source, settings);
    QSignalSpy pushes(&recorder, &ChangeRecorder::localChange);

    awaitTask(source->applyRemote(settingsUid(kTheme), false, kRemoteHlc, payload(kTheme, "dark")));
    awaitTask(source->applyRemote(settingsUid(kWeek), false, kRemoteHlc, payload(kWeek, "monday")));
    // The state follows the announcement asynchronously, so it is polled rather than read right
    // after applyRemote returns.
    EXPECT_TRUE(orvanta::testing::waitUntil([&] {
        return settings.state().themeMode == OvThemeMode::dark && settings.state().weekFirstDay == OvWeekFirstDay::monday;
    }));
    EXPECT_EQ(pushes.count(), 0);
    EXPECT_TRUE(outbox().isEmpty());
}

// ---- adoption ----

TEST_F(SettingsSyncSourceTest, WhileAdoptingUnstampedValuesAreHiddenAndReceivedOnesApplied) {
    attach();
    storeLocally(kTheme, QStringLiteral("light"));
    storeLocally(kWeek, QStringLiteral("monday"));
    // The flag lies in the sync store and not in memory, so an adoption is recognised from stored
    // data alone.
    awaitTask(store.metaSet(QStringLiteral("settings_adopt"), QStringLiteral("1")));
    EXPECT_TRUE(awaitTask(source->isAdopting()));
    // A value from before the adoption must not be offered as the account's own while it is still
    // unknown whether the account has settings of its own.
    EXPECT_EQ(awaitTask(source->read(settingsUid(kTheme))), std::nullopt);
    // Outside an adoption the same read would have stamped the key. Here that would turn the
    // device's old value into a fresh change.
    EXPECT_FALSE(meta(QStringLiteral("settings_hlc:theme_mode")).has_value());

    awaitTask(source->applyRemote(settingsUid(kTheme), false, kRemoteHlc, payload(kTheme, "dark")));
    EXPECT_EQ(stored(kTheme), std::optional<QString>("dark"));
    // Remembers that the account did have settings. finishAdoption() uses this to decide what
    // becomes of the values that are still unstamped.
    EXPECT_EQ(meta(QStringLiteral("settings_adopt_received")), std::optional<QString>("1"));
    const auto record = awaitTask(source->read(settingsUid(kTheme)));
    // The theme now has a stamp, the received one, so it is no longer hidden. The week value would
    // be, as it still has none.
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->hlc, kRemoteHlc);
}

TEST_F(SettingsSyncSourceTest, TheEndOfAnAdoptionKeepsOrStampsTheUnstampedValues) {
    struct Case {
        const char* name;
        bool received;
        bool leftByOwner;
        bool stampedAsThisDevices;
    };
    // The device's values count as its own only if nothing was received and no previous owner left
    // them. In the other two rows the value stays on the device but gets the zero stamp and is not
    // sent.
    const Case cases[] = {
        {"first device of the account", false, false, true},
        {"something was received", true, false, false},
        {"left by the previous owner", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own database and preferences, because the flags and stamps of one
        // adoption would change the outcome of the next.
        QTemporaryDir caseDir;
        AppDatabase caseDb(caseDir.filePath(QStringLiteral("orvanta.sqlite")));
        SyncStore caseStore(caseDb);
        ChangeRecorder caseRecorder(caseDb, [] { return std::int64_t(77); });
        auto caseFile = std::make_shared<PreferencesFile>(caseDir.filePath(QStringLiteral("preferences.ini")));
        auto caseBackend = std::make_shared<IniPreferencesBackend>(caseFile);
        SettingsSyncSource caseSource(PreferencesStore::syncedKeys(), caseBackend);
        awaitTask(caseSource.attach(SyncSourceAttachment{&clock, &caseRecorder, &caseStore}));
        awaitTask(caseBackend->write(kWeek, QStringLiteral("monday")));
        awaitTask(caseStore.metaSet(QStringLiteral("settings_adopt"), QStringLiteral("1")));
        if (c.leftByOwner) awaitTask(caseStore.metaSet(QStringLiteral("settings_left_by_owner"), QStringLiteral("1")));
        // The received key is the theme while the checks look at the week, so they see what
        // happens to a value the account did not send.
        if (c.received)
            awaitTask(caseSource.applyRemote(settingsUid(kTheme), false, kRemoteHlc, payload(kTheme, "dark")));

        awaitTask(caseSource.finishAdoption());
        EXPECT_EQ(awaitTask(caseBackend->read(kWeek)), std::optional<QString>("monday"));
        const auto hlc = awaitTask(caseStore.metaGet(QStringLiteral("settings_hlc:week_first_day")));
        ASSERT_TRUE(hlc.has_value());
        // With the zero stamp, a value that the account sends later for this key is newer and
        // wins.
        EXPECT_EQ(*hlc == zeroHlcText(), !c.stampedAsThisDevices);
        // The value is marked as seen whichever way it was stamped, so writing "monday" again is
        // not taken for a change.
        EXPECT_EQ(awaitTask(caseStore.metaGet(QStringLiteral("settings_seen:week_first_day"))),
                  std::optional<QString>("\"monday\""));
        const QSet<QString> expectedOutbox =
            c.stampedAsThisDevices ? QSet<QString>{settingsUid(kWeek)} : QSet<QString>{};
        EXPECT_EQ(awaitTask(caseStore.outboxUids(QStringLiteral("settings"))), expectedOutbox);
        // All three flags must go together, since one left behind would steer the next adoption.
        for (const char* key : {"settings_adopt", "settings_adopt_received", "settings_left_by_owner"})
            EXPECT_EQ(awaitTask(caseStore.metaGet(QString::fromLatin1(key))), std::nullopt) << key;
        EXPECT_FALSE(awaitTask(caseSource.isAdopting()));
        // Not adopting any more: finishing again changes nothing.
        awaitTask(caseSource.finishAdoption());
        // A second call must not replace the stamp: a zero stamp would become a real one, or a
        // real one would become newer without a change.
        EXPECT_EQ(awaitTask(caseStore.metaGet(QStringLiteral("settings_hlc:week_first_day"))), hlc);
    }
}

// ---- the wipe's clearing ----

TEST_F(SettingsSyncSourceTest, ClearSyncedRemovesOnlyTheThreeReminderDefaults) {
    attach();
    // Three settings that belong to the device stand beside two reminder defaults. The third
    // default, the all-day days, is left without a value on purpose.
    for (const auto& [key, value] : std::vector<std::pair<QString, QString>>{
             {kTheme, "dark"}, {kMinutes, "30"}, {kAllDayTime, "450"}, {kWeek, "monday"}, {kLanguage, "french"}}) {
        storeLocally(key, value);
        EXPECT_TRUE(awaitTask(source->stampLocalChange(key)));
    }
    QSignalSpy announced(source.get(), &SettingsSyncSource::changedKey);
    // The result names only the keys that had a value to remove, so the all-day days are missing
    // from it.
    EXPECT_EQ(awaitTask(source->clearSynced()), (QStringList{kMinutes, kAllDayTime}));
    EXPECT_EQ(stored(kMinutes), std::nullopt);
    EXPECT_EQ(stored(kAllDayTime), std::nullopt);
    EXPECT_EQ(stored(kTheme), std::optional<QString>("dark"));
    EXPECT_EQ(stored(kWeek), std::optional<QString>("monday"));
    EXPECT_EQ(stored(kLanguage), std::optional<QString>("french"));
    // The seen entry is gone altogether instead of holding null. Null would record a removal by
    // the user, while a wipe should leave the key as if it had not been seen.
    EXPECT_EQ(meta(QStringLiteral("settings_seen:default_reminder_minutes")), std::nullopt);
    EXPECT_EQ(meta(QStringLiteral("settings_seen:all_day_reminder_time")), std::nullopt);
    EXPECT_EQ(meta(QStringLiteral("settings_seen:theme_mode")), std::optional<QString>("\"dark\""));
    // Only the keys really removed are announced, in the order of the returned list, so the
    // settings screens reload no others.
    ASSERT_EQ(announced.count(), 2);
    EXPECT_EQ(announced.at(0).at(0).toString(), kMinutes);
    EXPECT_EQ(announced.at(1).at(0).toString(), kAllDayTime);
}

TEST_F(SettingsSyncSourceTest, TheSourceSetFindsSourcesByEntity) {
    // The null entry must be dropped and not kept as an empty place, which is why the set counts
    // one source and a lookup can go through its entries without meeting null.
    SyncSourceSet set{nullptr, source};
    EXPECT_EQ(set.byEntity(QStringLiteral("settings")), source.get());
    EXPECT_EQ(set.byEntity(QStringLiteral("event")), nullptr);
    EXPECT_EQ(set.all().size(), 1u);
}
