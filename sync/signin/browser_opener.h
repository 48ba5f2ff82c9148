#pragma once
// Opens an address in the system's web browser for the browser sign-in.
#include <QUrl>
#include <memory>

namespace orvanta {

class Launcher;

class BrowserOpener {
public:
    virtual ~BrowserOpener() = default;
    // True when the browser was asked to open the address.
    virtual bool openInBrowser(const QUrl& address) = 0;
};

// Google's sign-in page (https on `signInHost`) always goes to the real system launcher, also in
// the test-doubles build whose registered launcher only writes a log; anything else goes to the
// registered launcher.
class LauncherBrowserOpener final : public BrowserOpener {
public:
    LauncherBrowserOpener(std::shared_ptr<Launcher> system, std::shared_ptr<Launcher> registered, QString signInHost);
    bool openInBrowser(const QUrl& address) override;

private:
    std::shared_ptr<Launcher> system_;
    std::shared_ptr<Launcher> registered_;
    QString signInHost_;
};

} // namespace orvanta
