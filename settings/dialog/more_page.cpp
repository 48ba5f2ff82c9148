/*
 * Builds the settings page that leads to secondary dialogs and links, together with the credits
 * view that one of its rows opens. Apart from the licence row and the unavailable privacy row, a
 * press runs an action passed to the constructor, with the page as its context; the default
 * actions open dialogs or hand links to the registry's Launcher. Both widgets first create their
 * rows and then fill in the translated texts with retext(), which runs again when the language
 * changes. MorePage finds its rows by object name there, so the names must match those given at
 * construction.
 */
#include "settings/dialog/more_page.h"

#include "app/host/launcher.h"
#include "app/startup/service_registry.h"
#include "design/theme/ov_application_theme.h"
#include "design/theme/ov_font_family.h"
#include "design/icons/ov_icons.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/overlays/qv_about_dialog.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/lists/qv_list_rows.h"
#include "design/overlays/toast_center.h"
#include "engine/type_names.h"
#include "l10n/app_localizations.h"
#include "l10n/quorvel_localizations.h"
#include "settings/dialog/licences/bundled_licences.h"
#include "settings/dialog/licences/licence_page.h"
#include "settings/dialog/release_notes_view.h"
#include "settings/dialog/settings_page_parts.h"
#include "settings/settings_log.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QUrl>

namespace orvanta {

using namespace page_parts;

namespace {

// The app's glyph, 64 x 64, in the primary text colour of its place.
class AppLogo : public QWidget {
public:
    explicit AppLogo(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        OvIconPicture picture;
        picture.source = OvAssetSource{QString::fromLatin1(appLogoAsset), draskelPackage()};
        picture.width = 64;
        picture.height = 64;
        // The colour is looked up at each paint, so a repaint after a theme change picks up the
        // new one.
        picture.color = OvThemeTokens::of(this)->textPrimary;
        picture.paint(p, QRectF(rect()));
    }
};

// Searches by object name through all descendants and gives null when no row has that name.
SettingsRowButton* rowNamed(const QWidget* owner, const QString& key)
{
    return owner->findChild<SettingsRowButton*>(key);
}

} // namespace

QString contactMailUri(const QString& address, const std::optional<QString>& subject)
{
    QString uri = QStringLiteral("mailto:") + address;
    if (subject)
        // As a link component: everything but the unreserved marks is encoded.
        uri += QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(*subject, "!*'()"));
    return uri;
}

QString communityLinkLabel(const QString& link)
{
    return QUrl(link).path().split(u'/', Qt::SkipEmptyParts).join(u'/');
}

// The context must exist on entry, but may be gone by the time the launcher answers. The guarded
// pointer and the failure text are therefore taken first, and no toast is shown once the widget
// has been destroyed.
void openExternalLink(QWidget* context, const QString& link, ServiceRegistry& registry)
{
    const QPointer<QWidget> place = context;
    const QString failure = AppLocalizations::of(context)->linkOpenFailed();
    bool opened = false;
    try {
        // An unregistered Launcher throws here too, so it is logged and then reported like a
        // launch that failed.
        opened = registry.get<Launcher>()->openLink(link);
    } catch (...) {
        qCWarning(lcSettings).noquote() << "configurações: falha ao abrir um link: "
                                               + errorTypeName(std::current_exception());
    }
    if (opened || !place)
        return;
    try {
        registry.get<ToastCenter>()->show(place, failure, QvToastKind::error);
    } catch (const ServiceNotRegistered&) {
    }
}

QString aboutMadeWithLine()
{
    // qVersion() reports the Qt library loaded at run time, which can be newer than the one the
    // app was compiled against.
    return QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
}

// The context is used only before the co_await, so it may be destroyed while the dialog is open.
// The task finishes once the dialog's own task does.
QCoro::Task<> showAbout(QWidget* context)
{
    if (!context)
        co_return;
    const auto texts = AppLocalizations::of(context);
    QvAboutDialogParams params;
    params.logo = new AppLogo;
    params.productName = QStringLiteral("Orvanta");
    params.version = texts->aboutVersion(QString::fromLatin1(appVersion), QString::fromLatin1(appBuild));
    params.description = texts->aboutDescription();
    // The component line names what this build is made with: Qt and the version it runs on.
    params.detailLines = {aboutMadeWithLine()};
    params.footnote = texts->aboutMadeBy();
    auto shown = showQvAboutDialog(context, std::move(params));
    co_await shown;
}

QCoro::Task<> showCredits(QWidget* context, ServiceRegistry& registry)
{
    if (!context)
        co_return;
    // The close button and the dialog must share this one route: popWith(true) makes the button's
    // action end the route that showQvDialog() opens and whose end is awaited below.
    QvRoute<bool> route;
    QvDialogParams params;
    params.title = AppLocalizations::of(context)->credits();
    params.content = new CreditsView(registry);
    params.size = QvDialogSize::large;
    params.actions = {{QuorvelLocalizations::of(context)->close(), route.popWith(true), QvButtonKind::secondary, true}};
    auto shown = showQvDialog(context, route, std::move(params));
    co_await shown;
}

MorePageActions defaultMorePageActions(ServiceRegistry& registry)
{
    // The returned actions keep this pointer, so the registry must outlive them. The dialog
    // actions drop the task they get back; a QCoro task starts at once and runs on without its
    // handle.
    ServiceRegistry* services = &registry;
    return MorePageActions{
        [](QWidget* context) { showAbout(context); },
        [services](QWidget* context) { showReleaseNotes(context, *services); },
        [services](QWidget* context) { showCredits(context, *services); },
        [services](QWidget* context) {
            openExternalLink(context, contactMailUri(QString::fromLatin1(contactAddress)), *services);
        },
        [services](QWidget* context) {
            const QString subject = AppLocalizations::of(context)->reportIssueSubject(QString::fromLatin1(appVersion));
            openExternalLink(context, contactMailUri(QString::fromLatin1(contactAddress), subject), *services);
        },
        [services](QWidget* context) { openExternalLink(context, QString::fromLatin1(communityLink), *services); },
    };
}

// --- more page ---

MorePage::MorePage(MorePageActions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("settings-page-more"));
    auto* layout = column(this);
    // Creates a row with an empty title and returns it; retext() supplies the words. An empty
    // action leaves onPressed empty as well, which is how the privacy row ends up without a press
    // handler. The action is copied into the handler, since the parameter is gone when the row is
    // pressed.
    const auto add = [&](OvIcons icon, const char* key, std::function<void(QWidget*)> action) {
        std::function<void()> onPressed;
        if (action)
            onPressed = [this, action] { action(this); };
        auto* row = new SettingsRowButton(icon, {}, std::nullopt, std::move(onPressed), this);
        row->setObjectName(QString::fromLatin1(key));
        layout->addWidget(row);
        return row;
    };
    add(OvIcons::info, "settings-more-about", m_actions.about);
    add(OvIcons::notes, "settings-more-release-notes", m_actions.releaseNotes);
    add(OvIcons::packages, "settings-more-credits", m_actions.credits);
    add(OvIcons::signDocument, "settings-more-licenses", [](QWidget* context) { showLicenses(context); });
    // Not available yet: it cannot be pressed and is drawn at half opacity.
    auto* privacy = add(OvIcons::lock, "settings-more-privacy", {});
    auto* faded = new QGraphicsOpacityEffect(privacy);
    faded->setOpacity(0.5);
    // The widget takes ownership of the effect, so nothing here has to delete it.
    privacy->setGraphicsEffect(faded);
    layout->addWidget(gap(12, this));
    add(OvIcons::at, "settings-more-contact", m_actions.contact);
    add(OvIcons::bug, "settings-more-report", m_actions.report);
    add(OvIcons::reddit, "settings-more-reddit", m_actions.community);
    layout->addStretch(1);
    // Has to come after the last add(), because retext() looks up each row and uses it without a
    // null check.
    retext();
}

SettingsRowButton* MorePage::row(const QString& key) const
{
    return rowNamed(this, key);
}

// Each key here must name a row made in the constructor; a new or renamed row needs changing in
// both places. Passing std::nullopt gives a row no subtitle. With version "1.2" and build "34",
// the about row's version line is built from "1.2 (34)".
void MorePage::retext()
{
    const auto texts = AppLocalizations::of(this);
    const auto set = [this](const char* key, const QString& title, std::optional<QString> subtitle) {
        SettingsRowButton* r = row(QString::fromLatin1(key));
        r->setTitle(title);
        r->setSubtitle(std::move(subtitle));
    };
    set("settings-more-about", texts->menuAbout(),
        texts->aboutVersionLine(QStringLiteral("%1 (%2)").arg(QLatin1String(appVersion), QLatin1String(appBuild))));
    set("settings-more-release-notes", texts->releaseNotes(), std::nullopt);
    set("settings-more-credits", texts->credits(), std::nullopt);
    set("settings-more-licenses", texts->licenses(), std::nullopt);
    set("settings-more-privacy", texts->privacyPolicy(), texts->comingInFutureVersion());
    set("settings-more-contact", texts->contactTitle(), QString::fromLatin1(contactAddress));
    set("settings-more-report", texts->reportIssueTitle(), std::nullopt);
    set("settings-more-reddit", texts->communityLinkTitle(), communityLinkLabel(QString::fromLatin1(communityLink)));
}

// The base class handles the event first, then the texts are read again in the new language.
void MorePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retext();
}

// --- credits ---

CreditsView::CreditsView(ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("credits"));
    auto* layout = column(this);
    // Each handler owns a copy of its target, so temporary strings can be passed in. The registry
    // is reached through the view, which must not outlive it.
    const auto link = [this](const QString& target) {
        return [this, target] { openExternalLink(this, target, m_registry); };
    };
    // Takes the member pointer by reference, so the heading it creates is stored where retext()
    // can find it.
    const auto headingWithSpace = [&](OvText*& text) {
        layout->addWidget(gap(12, this));
        text = heading(this);
        layout->addWidget(text);
        layout->addWidget(gap(4, this));
    };

    m_intro = mutedText(this);
    layout->addWidget(m_intro);

    headingWithSpace(m_iconsHeading);
    m_iconRow = new SettingsRowButton(OvIcons::openExternal, {}, std::nullopt,
                                      link(QString::fromLatin1(iconLicenseLink)), this);
    m_iconRow->setObjectName(QStringLiteral("credits-icons"));
    layout->addWidget(m_iconRow);

    headingWithSpace(m_fontsHeading);
    // The rows for all families open the same licence link. Their titles are set once, here, and
    // retext() leaves them alone.
    for (OvFontFamily family : allFontFamilies) {
        auto* row = new SettingsRowButton(OvIcons::openExternal, fontFamilyDisplayName(family), std::nullopt,
                                          link(QString::fromLatin1(fontLicenseLink)), this);
        row->setObjectName(QStringLiteral("credits-font-") + enumName(family));
        layout->addWidget(row);
    }

    headingWithSpace(m_packagesHeading);
    QList<LinkedComponent> components;
    // An unreadable list costs only its own rows: the failure is logged, the list stays empty, and
    // the rest of the credits still appear.
    try {
        components = linkedComponents();
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "configurações: falha ao ler os componentes: " + errorTypeName(error);
    }
    for (const LinkedComponent& component : components) {
        // An unknown version is left out together with its separator: "6.4" and "LGPL-3.0" give
        // "6.4 · LGPL-3.0", while an empty version gives just "LGPL-3.0".
        QStringList detail;
        if (!component.version.isEmpty())
            detail << component.version;
        detail << component.licence;
        auto* row = new SettingsRowButton(OvIcons::openExternal, component.name,
                                          detail.join(QStringLiteral(" · ")), link(packageRegistryLink(component)), this);
        // The name uses the source package, so two components built from one package would share
        // it, and row() would return only one of them.
        row->setObjectName(QStringLiteral("credit-") + component.package);
        layout->addWidget(row);
    }

    layout->addWidget(gap(12, this));
    m_licencesRow = new SettingsRowButton(OvIcons::signDocument, {}, std::nullopt, [this] { showLicenses(this); }, this);
    m_licencesRow->setObjectName(QStringLiteral("credits-licenses"));
    layout->addWidget(m_licencesRow);
    retext();
}

SettingsRowButton* CreditsView::row(const QString& key) const
{
    return rowNamed(this, key);
}

// Covers just the headings, the introduction and the two rows with translated titles; font and
// component rows keep the names given at construction.
void CreditsView::retext()
{
    const auto texts = AppLocalizations::of(this);
    m_intro->setText(texts->creditsIntro());
    m_iconsHeading->setText(texts->creditsIcons());
    m_iconRow->setTitle(texts->creditsIconLicense());
    m_fontsHeading->setText(texts->creditsFonts());
    m_packagesHeading->setText(texts->creditsPackages());
    m_licencesRow->setTitle(texts->licenses());
}

void CreditsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retext();
}

} // namespace orvanta
