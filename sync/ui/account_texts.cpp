/*
 * Turns account, device and sync values into the strings and row order the account screens draw.
 * The functions keep no shared state: each works from its arguments and may be called in any
 * order. Sync status goes through syncStatusText, which hands the idle state to syncedAgoText.
 * Device rows are filtered and sorted by orderedAppDevices, and their platform text is resolved
 * through devicePlatformFromName. The avatar initial passes through ICU, so that a whole grapheme
 * is taken and capitalised by language.
 */
#include "sync/ui/account_texts.h"

#include "app/host/client_identity.h"
#include "l10n/date_formatting.h"
#include "l10n/veradyne_sync_localizations.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QRegularExpression>
#include <algorithm>
#include <memory>

namespace orvanta {

QString syncedAgoText(const VeradyneSyncLocalizations& texts, std::optional<std::chrono::seconds> elapsed)
{
    using namespace std::chrono;
    if (!elapsed)
        return texts.notSyncedYet();
    // A last sync later than now, as after the clock was set back, gives a negative span; it is
    // raised to 0 and reads as just now.
    const qint64 s = std::max<qint64>(0, elapsed->count());
    if (s < 60)
        return texts.syncedJustNow();
    // Whole units are cut, not rounded: 3599 s gives 59 minutes.
    if (s < 3600)
        return texts.syncedMinutesAgo(int(s / 60));
    // Days are tested before hours because the hours text is the fall-through: 90000 s gives 1
    // day, 7199 s gives 1 hour.
    if (s >= 86400)
        return texts.syncedDaysAgo(int(s / 86400));
    return texts.syncedHoursAgo(int(s / 3600));
}

QString syncStatusText(const VeradyneSyncLocalizations& texts, const SyncStatus& status, FloatingDateTime now)
{
    // There is no default label, so a compiler can warn when a new state is left out; the return
    // after the switch covers values outside the enumerators.
    switch (status.state) {
    case SyncState::off:
    case SyncState::signedOut:
        return texts.syncOff();
    case SyncState::idle:
        if (!status.lastSyncAt)
            return syncedAgoText(texts, std::nullopt);
        // Rounding down keeps 59.9 s at 59, still under the one-minute limit.
        return syncedAgoText(texts, std::chrono::floor<std::chrono::seconds>(now - *status.lastSyncAt));
    case SyncState::syncing:
        return texts.syncing();
    case SyncState::offline:
        return texts.syncOffline();
    case SyncState::needsUpdate:
        return texts.syncNeedsUpdate(QStringLiteral("Orvanta"));
    case SyncState::error:
        return texts.syncFailed();
    case SyncState::accountSwitchPending:
        return texts.syncAccountSwitchPending();
    }
    return texts.syncOff();
}

QString displayLabel(const AccountUser& user)
{
    if (user.email)
        return *user.email;
    if (user.displayName)
        return *user.displayName;
    return user.id.left(8);
}

QString accountNameLine(const AccountUser& user)
{
    const QString name = user.displayName.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    if (user.email && !user.email->isEmpty())
        return *user.email;
    return displayLabel(user);
}

std::optional<QString> accountEmailLine(const AccountUser& user)
{
    if (user.displayName && !user.displayName->trimmed().isEmpty() && user.email && !user.email->isEmpty())
        return *user.email;
    return std::nullopt;
}

QString deleteConfirmationExpected(const AccountUser& user)
{
    // Without an e-mail the user types the short label, while deleteConfirmationValue still yields
    // the full id. The two differ on purpose, so don't send the typed text in its place.
    return user.email ? *user.email : displayLabel(user);
}

QString deleteConfirmationValue(const AccountUser& user)
{
    return user.email ? *user.email : user.id;
}

bool deleteConfirmationMatches(const QString& typed, const QString& expected)
{
    return typed.trimmed().toLower() == expected.trimmed().toLower();
}

std::optional<DevicePlatform> devicePlatformFromName(const QString& name)
{
    for (DevicePlatform platform : {DevicePlatform::android, DevicePlatform::ios, DevicePlatform::macos,
                                    DevicePlatform::windows, DevicePlatform::linux}) {
        // The comparison is case-sensitive, so a name in other capitals gives no platform.
        if (enumName(platform) == name)
            return platform;
    }
    return std::nullopt;
}

bool isDesktopPlatformName(const QString& name)
{
    const auto platform = devicePlatformFromName(name);
    // An empty optional equals none of the three values, so an unknown name counts as not desktop.
    return platform == DevicePlatform::macos || platform == DevicePlatform::windows || platform == DevicePlatform::linux;
}

std::vector<AccountDevice> orderedAppDevices(std::vector<AccountDevice> devices)
{
    std::erase_if(devices, [](const AccountDevice& d) { return d.appId != QLatin1String("orvanta"); });
    // The stable sort keeps the incoming order of devices with the same lastSeenAt, so equal rows
    // do not swap places.
    std::stable_sort(devices.begin(), devices.end(), [](const AccountDevice& a, const AccountDevice& b) {
        // The current device wins whatever its time; lastSeenAt decides only between two rows with
        // the same flag.
        if (a.current != b.current)
            return a.current;
        return a.lastSeenAt > b.lastSeenAt;
    });
    return devices;
}

QString deviceSubtitle(const VeradyneSyncLocalizations& texts, const AccountDevice& device)
{
    using namespace std::chrono;
    const qint64 ms = duration_cast<milliseconds>(device.lastSeenAt.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    // A locale without date data falls back to English patterns, while the surrounding text stays
    // in the user's language.
    const QString locale = hasDateLocaleData(texts.localeName()) ? texts.localeName() : QStringLiteral("en");
    const QString when = DateFormat::fromSkeleton(QStringLiteral("yMd"), locale).format(local) + u' '
        + DateFormat::fromPattern(QStringLiteral("HH:mm"), locale).format(local);
    const QString seen = texts.seenOn(when);
    const auto platform = devicePlatformFromName(device.platform);
    // An unknown platform is treated like android, whose case adds no platform name, so the row
    // shows the seen text alone.
    switch (platform.value_or(DevicePlatform::android)) {
    case DevicePlatform::macos:
        return texts.deviceDetail(texts.platformMac(), seen);
    case DevicePlatform::windows:
        return texts.deviceDetail(texts.platformWindows(), seen);
    case DevicePlatform::linux:
        return texts.deviceDetail(texts.platformLinux(), seen);
    case DevicePlatform::android:
    case DevicePlatform::ios:
        break;
    }
    return seen;
}

QString currentLanguageCode(const QString& localeName)
{
    // Cuts at the first underscore or hyphen: "pt-BR" gives "pt", and "iw_IL" gives "iw", which is
    // mapped below.
    QString language = localeName.section(QRegularExpression(QStringLiteral("[_-]")), 0, 0).toLower();
    // Codes that ISO 639 replaced.
    if (language == QLatin1String("iw"))
        return QStringLiteral("he");
    if (language == QLatin1String("in"))
        return QStringLiteral("id");
    if (language == QLatin1String("ji"))
        return QStringLiteral("yi");
    if (language == QLatin1String("jw"))
        return QStringLiteral("jv");
    if (language == QLatin1String("mo"))
        return QStringLiteral("ro");
    return language;
}

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    // The length is passed because ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QString accountInitial(const AccountUser& user, const QString& languageCode)
{
    QString source = user.displayName.value_or(QString()).trimmed();
    if (source.isEmpty())
        source = user.email.value_or(QString()).trimmed();
    if (source.isEmpty())
        return {};
    const icu::UnicodeString text = toIcu(source);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> graphemes(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The whole text is the fallback when ICU yields no iterator or no boundary.
    int32_t end = text.length();
    if (U_SUCCESS(status) && graphemes) {
        graphemes->setText(text);
        graphemes->first();
        // The first boundary after the start ends the first grapheme: an "e" followed by a
        // combining accent gives 2, so the accent stays with its letter.
        const int32_t next = graphemes->next();
        if (next != icu::BreakIterator::DONE)
            end = next;
    }
    icu::UnicodeString initial(text, 0, end);
    const QString language = currentLanguageCode(languageCode);
    // The dotted i is replaced before capitalising, so "ilker" gives "İ" and not "I" in these two
    // languages.
    if (language == QLatin1String("tr") || language == QLatin1String("az"))
        initial.findAndReplace(icu::UnicodeString(u'i'), icu::UnicodeString(u'\u0130'));
    // Capitals may be longer than their source: "ß" becomes "SS".
    initial.toUpper(icu::Locale(language.toLatin1().constData()));
    return fromIcu(initial);
}

} // namespace orvanta
