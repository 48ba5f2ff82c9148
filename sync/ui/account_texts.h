#pragma once
// The account screens' texts worked out from values: the one-line sync status, the names shown
// for a user, the device rows' order and subtitles, and the initial drawn in place of a picture.
#include "sync/account/account_api.h"
#include "sync/account/account_service.h"
#include "events/floating_time.h"
#include "sync/engine/sync_status.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

namespace orvanta {

class VeradyneSyncLocalizations;
enum class DevicePlatform;

// The one-line sync state of the account card, the status bar and the account section.
QString syncStatusText(const VeradyneSyncLocalizations& texts, const SyncStatus& status, FloatingDateTime now);
// The idle form from the time since the last sync (none: never synced).
QString syncedAgoText(const VeradyneSyncLocalizations& texts, std::optional<std::chrono::seconds> elapsed);

// E-mail when present, else the display name when present, else the first 8 characters of the id.
QString displayLabel(const AccountUser& user);
// The trimmed display name when not blank, else the e-mail, else displayLabel.
QString accountNameLine(const AccountUser& user);
// The e-mail under the name: only with a non-blank display name and an e-mail.
std::optional<QString> accountEmailLine(const AccountUser& user);
// What the user types to delete the account: the e-mail, else displayLabel.
QString deleteConfirmationExpected(const AccountUser& user);
// What the deletion request carries: the e-mail, else the user id.
QString deleteConfirmationValue(const AccountUser& user);
// Typed text against the expected one: trimmed, case-insensitive.
bool deleteConfirmationMatches(const QString& typed, const QString& expected);

// The platform whose name is exactly the text.
std::optional<DevicePlatform> devicePlatformFromName(const QString& name);
// macOS, Windows or Linux.
bool isDesktopPlatformName(const QString& name);
// This app's devices only, the current one first, then the latest seen first.
std::vector<AccountDevice> orderedAppDevices(std::vector<AccountDevice> devices);
// "Linux · Seen on 3/14/2026 09:00" for a desktop, else the seen text alone.
QString deviceSubtitle(const VeradyneSyncLocalizations& texts, const AccountDevice& device);

// The initial of a picture-less avatar: the first grapheme of the trimmed display name, else of
// the trimmed e-mail, in capitals of `languageCode` (Turkish and Azeri write a dotted capital I);
// empty with neither.
QString accountInitial(const AccountUser& user, const QString& languageCode);
// The language part of a locale name, old codes mapped to current ones ("iw_IL" -> "he").
QString currentLanguageCode(const QString& localeName);

} // namespace orvanta
