#pragma once
// The settings' "more" section: a column of links about the app (about, release notes, credits,
// licences, privacy, contact, report a problem, community), the credits view, and the link
// opener they share, which shows an error toast when the system cannot open a link. The about
// dialog and the release notes are the same ones the app menu opens.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvanta {

class OvText;
class ServiceRegistry;
class SettingsRowButton;

// Fixed values of this build.
inline constexpr char appVersion[] = "0.1.0";
inline constexpr char appBuild[] = "1";
inline constexpr char contactAddress[] = "orvanta@kelmstead.com";
inline constexpr char communityLink[] = "https://www.reddit.com/r/orvanta/";
inline constexpr char iconLicenseLink[] = "https://github.com/tabler/tabler-icons/blob/main/LICENSE";
inline constexpr char fontLicenseLink[] = "https://openfontlicense.org/open-font-license-official-text/";

// "mailto:" + address, and "?subject=" + the subject percent-encoded as a link component (UTF-8;
// a space is %20) when there is one.
QString contactMailUri(const QString& address, const std::optional<QString>& subject = std::nullopt);
// The second line of the community row: the link's non-empty path segments joined by "/"
// ("/r/name/" reads "r/name").
QString communityLinkLabel(const QString& link);

// Opens `link` with the registry's Launcher; when the system answers false or fails, shows the
// link-failure toast over `context` (if it is still there). A failure is logged.
void openExternalLink(QWidget* context, const QString& link, ServiceRegistry& registry);

// The about dialog's component line: "Qt " and the version of Qt the program runs on.
QString aboutMadeWithLine();
// The about dialog: logo, name, version 0.1.0 (1), description, the component line, maker line.
QCoro::Task<> showAbout(QWidget* context);
// The credits in a large dialog with one close button.
QCoro::Task<> showCredits(QWidget* context, ServiceRegistry& registry);

// What the page's rows run, each with the page as its context.
struct MorePageActions {
    std::function<void(QWidget*)> about;
    std::function<void(QWidget*)> releaseNotes;
    std::function<void(QWidget*)> credits;
    std::function<void(QWidget*)> contact;
    std::function<void(QWidget*)> report;
    std::function<void(QWidget*)> community;
};
// The actions of the running app: the dialogs above, and the mail and community links opened
// with the registry's Launcher.
MorePageActions defaultMorePageActions(ServiceRegistry& registry);

class MorePage : public QWidget {
    Q_OBJECT
public:
    explicit MorePage(MorePageActions actions, QWidget* parent = nullptr);
    // The row with that element key ("settings-more-about"), or null.
    SettingsRowButton* row(const QString& key) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retext();
    MorePageActions m_actions;
};

// The credits: the icon set, the three fonts and every component the build links, each row
// opening its page; and the licence page.
class CreditsView : public QWidget {
    Q_OBJECT
public:
    explicit CreditsView(ServiceRegistry& registry, QWidget* parent = nullptr);
    SettingsRowButton* row(const QString& key) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retext();
    ServiceRegistry& m_registry;
    OvText* m_intro;
    OvText* m_iconsHeading;
    OvText* m_fontsHeading;
    OvText* m_packagesHeading;
    SettingsRowButton* m_iconRow;
    SettingsRowButton* m_licencesRow;
};

} // namespace orvanta
