#pragma once
// Test and developer builds only: what points the app's cloud and its browser sign-in at the
// local stand-in server on this machine (tests/support/cloud_server), and the stand-in's own
// certificate to trust for that. The shipped build never calls any of this, so none of it is
// linked into it: it cannot be told to trust another certificate or to send a sign-in elsewhere.
//
//   ORVANTA_TEST_CLOUD_URL    the cloud service's base address (http or https, loopback only)
//   ORVANTA_TEST_SIGN_IN_URL  the stand-in's base address: its /oauth/authorize page and its
//                             /oauth/token endpoint replace the provider's (https, loopback only)
//   ORVANTA_TEST_CA_FILE      PEM certificates trusted in addition to the system's
#include "sync/signin/browser_opener.h"
#include "sync/signin/google_loopback_sign_in.h"

#include <QList>
#include <QSslCertificate>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace orvanta {

class Launcher;

struct LocalSignInEnvironment {
    QString cloudBaseUrl;                    // empty: the build's own
    std::optional<GoogleOAuthClient> client; // none: the build's own
    QList<QSslCertificate> trusted;
    QStringList refused; // one line per variable that was set but could not be used

    // Reads the three variables through `variable` (the process environment when none).
    static LocalSignInEnvironment read(const std::function<QString(const char*)>& variable = {});
};

// The installed-app client id the stand-in is asked for.
inline constexpr char localSignInClientId[] = "orvanta-local";

// The environment of this process, read once; its certificates are trusted (for every TLS
// connection of the process) and its refusals logged on that first call.
const LocalSignInEnvironment& processLocalSignInEnvironment();

// In place of a browser: fetches the sign-in page and follows its redirects, which end at the
// app's own loopback listener, as a browser whose user is already signed in at the provider would.
// Only loopback addresses are fetched.
class FetchingBrowserOpener final : public BrowserOpener {
public:
    // `record`: the launcher that is told of every address opened (the test build's, which
    // writes it to its log); none: nobody.
    explicit FetchingBrowserOpener(std::shared_ptr<Launcher> record = nullptr);
    ~FetchingBrowserOpener() override;

    // False for an address that is not on this machine; otherwise true, and the fetch runs on.
    bool openInBrowser(const QUrl& address) override;
    // The status of the last answer of the last finished fetch (0: none or no answer).
    int lastStatus() const { return *lastStatus_; }

private:
    std::shared_ptr<Launcher> record_;
    std::shared_ptr<QNetworkAccessManager> http_;
    std::shared_ptr<int> lastStatus_;
};

} // namespace orvanta
