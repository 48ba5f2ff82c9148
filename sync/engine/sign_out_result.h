#pragma once
// What the account actions learn from the engine: a switch of accounts that waits for the user,
// and the outcome of a sign-out.
#include <QString>

namespace orvanta {

// Another account signed in while the local data of the previous owner had unsent changes.
struct PendingAccountSwitch {
    // The previous owner's outbox rows when the switch was detected.
    int unsent = 0;

    bool operator==(const PendingAccountSwitch&) const = default;
    // "PendingAccountSwitch(unsent=3)"
    QString toString() const { return QStringLiteral("PendingAccountSwitch(unsent=%1)").arg(unsent); }
};

enum class SignOutStatus { notSignedIn, signedOut, unsentChanges };

// "notSignedIn", "signedOut", "unsentChanges".
inline QString enumName(SignOutStatus status)
{
    switch (status) {
    case SignOutStatus::notSignedIn:
        return QStringLiteral("notSignedIn");
    case SignOutStatus::signedOut:
        return QStringLiteral("signedOut");
    case SignOutStatus::unsentChanges:
        return QStringLiteral("unsentChanges");
    }
    return {};
}

struct SignOutResult {
    SignOutStatus status = SignOutStatus::notSignedIn;
    // Outbox rows, counted last.
    int unsent = 0;
    // The attempt to send them ended offline.
    bool offline = false;
    // The local data was wiped.
    bool cleared = false;

    bool operator==(const SignOutResult&) const = default;
    // "SignOutResult(SignOutStatus.signedOut unsent=2 offline=false cleared=true)"
    QString toString() const
    {
        auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
        return QStringLiteral("SignOutResult(SignOutStatus.") + enumName(status) + QStringLiteral(" unsent=")
            + QString::number(unsent) + QStringLiteral(" offline=") + flag(offline) + QStringLiteral(" cleared=")
            + flag(cleared) + QLatin1Char(')');
    }
};

} // namespace orvanta
