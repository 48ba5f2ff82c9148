/*
 * Names sign-in failures as text and implements the provider that answers notConfigured without
 * waiting.
 */
#include "sync/account/sign_in_provider.h"

namespace orvanta {

QString enumName(SignInFailure failure)
{
    switch (failure) {
    case SignInFailure::canceled:
        return QStringLiteral("canceled");
    case SignInFailure::notConfigured:
        return QStringLiteral("notConfigured");
    case SignInFailure::failed:
        break;
    }
    // Outside the switch, so a value matching no case also reads as "failed".
    return QStringLiteral("failed");
}

QCoro::Task<SignInAttempt> AppleSignInProvider::signIn()
{
    co_return SignInAttempt::failed(SignInFailure::notConfigured);
}

QCoro::Task<> AppleSignInProvider::signOut()
{
    co_return;
}

} // namespace orvanta
