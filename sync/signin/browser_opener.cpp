/*
 * Chooses one of two launchers by the address's scheme and host, hands it the fully encoded link
 * and returns its answer.
 */
#include "sync/signin/browser_opener.h"

#include "app/host/launcher.h"

namespace orvanta {

LauncherBrowserOpener::LauncherBrowserOpener(std::shared_ptr<Launcher> system, std::shared_ptr<Launcher> registered,
                                             QString signInHost)
    : system_(std::move(system)), registered_(std::move(registered)), signInHost_(std::move(signInHost))
{
}

bool LauncherBrowserOpener::openInBrowser(const QUrl& address)
{
    // The whole host must match, ignoring case: a subdomain of it, or the same host over http,
    // goes to the registered launcher.
    const bool signInPage = address.scheme() == QLatin1String("https")
                            && address.host().compare(signInHost_, Qt::CaseInsensitive) == 0;
    Launcher& launcher = signInPage ? *system_ : *registered_;
    return launcher.openLink(address.toString(QUrl::FullyEncoded));
}

} // namespace orvanta
