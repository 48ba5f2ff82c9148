#pragma once
// Who proves to the app who the user is: a sign-in provider runs its interactive sign-in and
// hands back an ID token that the cloud service exchanges for a session. Providers never throw;
// every outcome is in the attempt.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvanta {

// Why a provider gave no credential.
enum class SignInFailure { canceled, notConfigured, failed };

// "canceled", "notConfigured", "failed".
QString enumName(SignInFailure failure);

struct SignInCredential {
    QString provider;                // "google"
    QString idToken;                 // passed to the cloud service unread
    std::optional<QString> photoUrl; // the account picture's address, when the provider knows it
    bool operator==(const SignInCredential&) const = default;
};

// Either a credential or a failure; an attempt with neither is read as failed.
struct SignInAttempt {
    std::optional<SignInCredential> credential;
    std::optional<SignInFailure> failure;

    static SignInAttempt success(SignInCredential credential) { return {std::move(credential), std::nullopt}; }
    static SignInAttempt failed(SignInFailure failure) { return {std::nullopt, failure}; }
    bool operator==(const SignInAttempt&) const = default;
};

class SignInProvider {
public:
    virtual ~SignInProvider() = default;
    // The provider's interactive sign-in; reports every outcome in the attempt.
    virtual QCoro::Task<SignInAttempt> signIn() = 0;
    // Forgets the provider-side sign-in. Errors are the caller's to ignore.
    virtual QCoro::Task<> signOut() = 0;
    // Whether the provider can be offered.
    virtual bool isConfigured() const = 0;

    // Whether this provider drives a platform Google client that must be initialised before the
    // account picture can be checked. No provider of this build does.
    virtual bool usesPlatformClient() const { return false; }
    // Initialises that platform client; nothing for the others.
    virtual QCoro::Task<> ensureInitialized() { co_return; }
};

// Sign in with Apple: never configured here; it answers at once without any interaction.
class AppleSignInProvider final : public SignInProvider {
public:
    QCoro::Task<SignInAttempt> signIn() override;
    QCoro::Task<> signOut() override;
    bool isConfigured() const override { return false; }
};

} // namespace orvanta
