// The account screens' texts from values: the sync status line by state and by the time since
// the last sync (with its boundaries), the names shown for a user, the device list's filter,
// order and subtitles, the deletion match, and the initial of a picture-less avatar.
#include "sync/ui/account_texts.h"

#include "app/host/client_identity.h"
#include "l10n/locale.h"
#include "l10n/veradyne_sync_localizations.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;

// Checks the account screens' text functions on plain values, with no widgets and no server. Most
// tests walk a table of inputs and expected texts; english() supplies the translations for the
// status lines and device subtitles, while user() and device() build the values. The time is
// passed in as an argument and never read from a clock, so boundaries can be hit to the second.
std::unique_ptr<VeradyneSyncLocalizations> english()
{
    return lookupVeradyneSyncLocalizations(Locale(QStringLiteral("en")));
}

// Name and email stay optional because an absent value and an empty one give different results:
// the tables below pass both.
AccountUser user(QString id, std::optional<QString> name, std::optional<QString> email)
{
    return AccountUser{std::move(id), std::move(name), std::move(email)};
}

TEST(SyncStatusText, IdleCountsWholeMinutesHoursAndDaysSinceTheLastSync)
{
    const auto texts = english();
    // No elapsed time stands for a user who never synced. Units are cut off, not rounded: 119 s is
    // 1 min, 7199 s is still 1 h, and 172799 s is 1 day, one second short of 2.
    struct Case {
        std::optional<seconds> elapsed;
        const char* text;
    } const cases[] = {
        {std::nullopt, "Not synced yet"},
        {seconds(0), "Synced just now"},
        {seconds(59), "Synced just now"},
        {seconds(60), "Synced 1 min ago"},
        {seconds(119), "Synced 1 min ago"},
        {seconds(120), "Synced 2 min ago"},
        {minutes(59) + seconds(59), "Synced 59 min ago"},
        {minutes(60), "Synced 1 h ago"},
        {hours(2) - seconds(1), "Synced 1 h ago"},
        {hours(23) + minutes(59), "Synced 23 h ago"},
        {hours(24) - seconds(1), "Synced 23 h ago"},
        {hours(24), "Synced 1 day ago"},
        {hours(48) - seconds(1), "Synced 1 day ago"},
        {hours(48), "Synced 2 days ago"},
        {seconds(-30), "Synced just now"}, // a clock that went back
    };
    // A fixed local time, 09:00 on 14 March 2026. The -30 s case puts the last sync 30 seconds
    // after it.
    const FloatingDateTime now = std::chrono::local_days(std::chrono::year(2026) / 3 / 14) + hours(9);
    for (const Case& c : cases) {
        SyncStatus status;
        status.state = SyncState::idle;
        if (c.elapsed)
            status.lastSyncAt = now - *c.elapsed;
        EXPECT_EQ(syncStatusText(*texts, status, now), QString::fromUtf8(c.text))
            << (c.elapsed ? c.elapsed->count() : -1);
        // The same table is run through the lower function directly, so a wrong text can be
        // placed: if just the check above fails, the fault lies in how the status is turned into
        // an elapsed time.
        EXPECT_EQ(syncedAgoText(*texts, c.elapsed), QString::fromUtf8(c.text));
    }
}

TEST(SyncStatusText, EveryOtherStateHasItsOwnLine)
{
    const auto texts = english();
    // Idle is absent because the test above covers it. Off and signed out share the text "Off".
    struct Case {
        SyncState state;
        const char* text;
    } const cases[] = {
        {SyncState::off, "Off"},
        {SyncState::signedOut, "Off"},
        {SyncState::syncing, "Syncing…"},
        {SyncState::offline, "No connection. We will sync when it is back."},
        {SyncState::needsUpdate, "Update Orvanta to keep syncing."},
        {SyncState::error, "Sync failed. We will try again."},
        {SyncState::accountSwitchPending, "Waiting for confirmation: changes from another account"},
    };
    for (const Case& c : cases) {
        SyncStatus status;
        status.state = c.state;
        const FloatingDateTime now = std::chrono::local_days(std::chrono::year(2026) / 3 / 14) + hours(9);
        // A last sync of this very moment is set on purpose: a state that fell through to the idle
        // branch would read "Synced just now" and fail.
        status.lastSyncAt = now;
        EXPECT_EQ(syncStatusText(*texts, status, now), QString::fromUtf8(c.text))
            << int(c.state);
    }
}

TEST(AccountNames, LabelNameLineAndEmailLine)
{
    // The id is cut to its first 8 characters when it has to stand in, so "u1234567890" becomes
    // "u1234567", and a shorter id such as "u12" is used whole.
    struct Case {
        AccountUser user;
        QString label;
        QString name;
        std::optional<QString> email;
    } const cases[] = {
        {user("u1234567890", QStringLiteral(" Ana "), QStringLiteral("ana@example.org")), QStringLiteral("ana@example.org"),
         QStringLiteral("Ana"), QStringLiteral("ana@example.org")},
        {user("u1234567890", QStringLiteral(""), QStringLiteral("ana@example.org")), QStringLiteral("ana@example.org"),
         QStringLiteral("ana@example.org"), std::nullopt},
        {user("u1234567890", QStringLiteral("   "), QStringLiteral("ana@example.org")), QStringLiteral("ana@example.org"),
         QStringLiteral("ana@example.org"), std::nullopt},
        {user("u1234567890", QStringLiteral("Ana"), std::nullopt), QStringLiteral("Ana"), QStringLiteral("Ana"), std::nullopt},
        {user("u1234567890", QStringLiteral("Ana"), QStringLiteral("")), QStringLiteral(""), QStringLiteral("Ana"), std::nullopt},
        {user("u1234567890", std::nullopt, std::nullopt), QStringLiteral("u1234567"), QStringLiteral("u1234567"), std::nullopt},
        {user("u12", std::nullopt, std::nullopt), QStringLiteral("u12"), QStringLiteral("u12"), std::nullopt},
        {user("u1234567890", QStringLiteral("  "), std::nullopt), QStringLiteral("  "), QStringLiteral("  "), std::nullopt},
    };
    for (const Case& c : cases) {
        // Takes the email if there is one, even an empty one, then the name as it stands, then the
        // short id. That is why a name of "Ana" with an empty email gives an empty label.
        EXPECT_EQ(displayLabel(c.user), c.label) << c.user.id.toStdString();
        // Takes the trimmed name unless it is blank, otherwise the label. With a name of two
        // spaces and no email the label is those same spaces, and so is this line.
        EXPECT_EQ(accountNameLine(c.user), c.name) << c.user.id.toStdString();
        // Present only next to a real name and only if not empty. When the email already serves as
        // the name line, a second line would repeat it.
        EXPECT_EQ(accountEmailLine(c.user), c.email) << c.user.id.toStdString();
    }
}

TEST(AccountDeletion, TheTypedTextMatchesTrimmedAndInAnyCase)
{
    // Two values are kept apart: the text the user is asked to type and the value that identifies
    // the account. With an email they are the same, in its original spelling.
    const AccountUser withEmail = user("u1234567890", QStringLiteral("Ana"), QStringLiteral("Ana@Example.org"));
    EXPECT_EQ(deleteConfirmationExpected(withEmail), QStringLiteral("Ana@Example.org"));
    EXPECT_EQ(deleteConfirmationValue(withEmail), QStringLiteral("Ana@Example.org"));
    // Without an email they differ: the user is asked for the short "u1234567", while the value is
    // the full id.
    const AccountUser withoutEmail = user("u1234567890", std::nullopt, std::nullopt);
    EXPECT_EQ(deleteConfirmationExpected(withoutEmail), QStringLiteral("u1234567"));
    EXPECT_EQ(deleteConfirmationValue(withoutEmail), QStringLiteral("u1234567890"));
    // A name changes what has to be typed but not the value, which is still the full id.
    const AccountUser named = user("u1234567890", QStringLiteral("Ana Lima"), std::nullopt);
    EXPECT_EQ(deleteConfirmationExpected(named), QStringLiteral("Ana Lima"));
    EXPECT_EQ(deleteConfirmationValue(named), QStringLiteral("u1234567890"));

    const QString expected = QStringLiteral("ana@example.org");
    EXPECT_TRUE(deleteConfirmationMatches(QStringLiteral("ANA@Example.ORG  "), expected));
    EXPECT_TRUE(deleteConfirmationMatches(QStringLiteral("\tana@example.org"), expected));
    // The whole text has to match: one letter short or one letter different is refused, and so is
    // an empty field.
    EXPECT_FALSE(deleteConfirmationMatches(QStringLiteral("ana@example.or"), expected));
    EXPECT_FALSE(deleteConfirmationMatches(QStringLiteral("ana@exemple.org"), expected));
    EXPECT_FALSE(deleteConfirmationMatches(QString(), expected));
}

AccountDevice device(QString id, QString appId, QString platform, qint64 seenMs, bool current = false)
{
    AccountDevice d;
    d.id = std::move(id);
    d.appId = std::move(appId);
    d.platform = std::move(platform);
    // Built from d.id because the parameter was moved from above and no longer holds the id.
    d.name = d.id + QStringLiteral(" name");
    d.lastSeenAt = AccountSession::Instant(milliseconds(seenMs));
    d.current = current;
    return d;
}

TEST(AccountDevices, OnlyThisAppsDevicesCurrentFirstThenLatestSeen)
{
    // The "caps" and "spaced" entries were seen later than "new", so a comparison that ignored
    // case or trimmed the app id would put them near the top. "me" was seen earliest and can lead
    // only by the current-first rule.
    const std::vector<AccountDevice> devices = {
        device("old", "orvanta", "linux", 1000),
        device("other-app", "veradyne-notes", "ios", 9000),
        device("me", "orvanta", "linux", 500, true),
        device("new", "orvanta", "android", 5000),
        device("caps", "Orvanta", "linux", 7000),
        device("spaced", "orvanta ", "linux", 7000),
    };
    QStringList order;
    for (const AccountDevice& d : orderedAppDevices(devices))
        order << d.id;
    // Three of the six remain: "me" at 500 goes first as the current one, then "new" at 5000, then
    // "old" at 1000.
    EXPECT_EQ(order, (QStringList{"me", "new", "old"}));
    EXPECT_TRUE(orderedAppDevices({device("x", "notes", "linux", 1)}).empty());
}

TEST(AccountDevices, PlatformsByExactName)
{
    EXPECT_EQ(devicePlatformFromName(QStringLiteral("linux")), DevicePlatform::linux);
    EXPECT_EQ(devicePlatformFromName(QStringLiteral("macos")), DevicePlatform::macos);
    EXPECT_EQ(devicePlatformFromName(QStringLiteral("android")), DevicePlatform::android);
    // Names are taken literally: a capital letter, a leading space or an empty name gives no
    // platform rather than a guess.
    EXPECT_EQ(devicePlatformFromName(QStringLiteral("Linux")), std::nullopt);
    EXPECT_EQ(devicePlatformFromName(QStringLiteral(" ios")), std::nullopt);
    EXPECT_EQ(devicePlatformFromName(QStringLiteral("")), std::nullopt);
    for (const char* desktop : {"macos", "windows", "linux"})
        EXPECT_TRUE(isDesktopPlatformName(QString::fromLatin1(desktop))) << desktop;
    for (const char* other : {"android", "ios", "web", "LINUX"})
        EXPECT_FALSE(isDesktopPlatformName(QString::fromLatin1(other))) << other;
}

TEST(AccountDevices, SubtitleNamesDesktopPlatformsBeforeTheLocalTimeSeen)
{
    const auto texts = english();
    // Built from local time and turned into milliseconds since the epoch, so the expected 09:05
    // holds in whatever time zone the test runs.
    const QDateTime seen(QDate(2026, 3, 14), QTime(9, 5)); // local time
    const qint64 ms = seen.toMSecsSinceEpoch();
    EXPECT_EQ(deviceSubtitle(*texts, device("a", "orvanta", "linux", ms)), QStringLiteral("Linux · Seen on 3/14/2026 09:05"));
    EXPECT_EQ(deviceSubtitle(*texts, device("a", "orvanta", "macos", ms)), QStringLiteral("Mac · Seen on 3/14/2026 09:05"));
    EXPECT_EQ(deviceSubtitle(*texts, device("a", "orvanta", "windows", ms)),
              QStringLiteral("Windows · Seen on 3/14/2026 09:05"));
    EXPECT_EQ(deviceSubtitle(*texts, device("a", "orvanta", "android", ms)), QStringLiteral("Seen on 3/14/2026 09:05"));
    EXPECT_EQ(deviceSubtitle(*texts, device("a", "orvanta", "ios", ms)), QStringLiteral("Seen on 3/14/2026 09:05"));
    // An unknown platform is treated like a phone: no name in front, just the time.
    EXPECT_EQ(deviceSubtitle(*texts, device("a", "orvanta", "tv", ms)), QStringLiteral("Seen on 3/14/2026 09:05"));
}

TEST(AccountInitial, FirstGraphemeInTheLanguagesCapitals)
{
    // The name is trimmed and used first, then the trimmed email if the name is blank, and with
    // neither the result is empty. The initial is one grapheme, not one character: a flag or a
    // joined emoji stays whole.
    struct Case {
        std::optional<QString> name;
        std::optional<QString> email;
        const char* language;
        QString initial;
    } const cases[] = {
        {QStringLiteral("  élan"), std::nullopt, "en", QStringLiteral("É")},
        {QStringLiteral("e\u0301lan"), std::nullopt, "en", QStringLiteral("E\u0301")}, // combining mark stays
        {QStringLiteral("ilkay"), std::nullopt, "tr", QStringLiteral("İ")},
        {QStringLiteral("ilkay"), std::nullopt, "az", QStringLiteral("İ")},
        {QStringLiteral("ilkay"), std::nullopt, "tr_TR", QStringLiteral("İ")},
        {QStringLiteral("ilkay"), std::nullopt, "en", QStringLiteral("I")},
        {QStringLiteral("ilkay"), std::nullopt, "de", QStringLiteral("I")},
        {QStringLiteral("ılgaz"), std::nullopt, "tr", QStringLiteral("I")},
        {QStringLiteral("👩‍💻 Dev"), std::nullopt, "en", QStringLiteral("👩‍💻")},
        {QStringLiteral("🇧🇷 Ana"), std::nullopt, "en", QStringLiteral("🇧🇷")},
        {QStringLiteral("   "), QStringLiteral(" bia@example.org"), "en", QStringLiteral("B")},
        {std::nullopt, QStringLiteral("ßeta@example.org"), "en", QStringLiteral("SS")},
        {std::nullopt, std::nullopt, "en", QString()},
        {QStringLiteral(""), QStringLiteral("  "), "en", QString()},
    };
    // Capitals follow the language: "i" becomes "İ" in Turkish and Azerbaijani but "I" in English
    // and German, and "tr_TR" counts as Turkish. One letter may also grow, as "ß" becomes "SS", so
    // an avatar must cope with more than one character.
    for (const Case& c : cases) {
        EXPECT_EQ(accountInitial(user("u1", c.name, c.email), QString::fromLatin1(c.language)), c.initial)
            << c.name.value_or(QStringLiteral("-")).toStdString() << " " << c.language;
    }
}

TEST(AccountInitial, LanguageCodesOfLocaleNames)
{
    // What follows "_" or "-" is dropped and the rest is put in lower case, so "AZ-Latn" gives
    // "az". The old codes "iw" and "in" become today's "he" and "id".
    EXPECT_EQ(currentLanguageCode(QStringLiteral("tr")), QStringLiteral("tr"));
    EXPECT_EQ(currentLanguageCode(QStringLiteral("pt_BR")), QStringLiteral("pt"));
    EXPECT_EQ(currentLanguageCode(QStringLiteral("AZ-Latn")), QStringLiteral("az"));
    EXPECT_EQ(currentLanguageCode(QStringLiteral("iw_IL")), QStringLiteral("he"));
    EXPECT_EQ(currentLanguageCode(QStringLiteral("in")), QStringLiteral("id"));
}

} // namespace
} // namespace orvanta
