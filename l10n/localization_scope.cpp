/*
 * Holds the catalogues loaded for one locale, on a widget or for the whole application, and tells
 * widgets to re-text when they change. A new locale or delegate list goes through load, which
 * refills the catalogue map, and then announce, which sends the events and emits the signal. That
 * order matters because receivers read the catalogues while they handle the event. Lookups climb
 * the parent widgets and end at the application scope, created on first use, which alone sets the
 * default QLocale and installs Qt's translators.
 */
#include "l10n/localization_scope.h"

#include "l10n/app_languages.h"
#include "l10n/localizations.h"
#include "l10n/logging.h"
#include "l10n/toolkit_texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QSet>
#include <QTranslator>
#include <QWidget>

namespace orvanta {

Q_LOGGING_CATEGORY(lcL10n, "orvanta.l10n")

const LocalizationScope::Delegates& standardLocalizationDelegates()
{
    // The order is a priority: load takes the first delegate of a type that supports the locale,
    // so a fallback wins over a later delegate of the same type. The list holds plain pointers, so
    // the delegates must outlive the scopes using them.
    static const LocalizationScope::Delegates delegates = [] {
        LocalizationScope::Delegates list{
            &AppLocalizations::delegate(),
            &OrvantaCoreLocalizations::delegate(),
            &QuorvelLocalizations::delegate(),
            &DraskelLocalizations::delegate(),
            &VeradyneSyncLocalizations::delegate(),
        };
        for (const QString& domain : toolkitTextDomains())
            list.append(&toolkitTextsFallbackDelegate(domain));
        for (const QString& domain : toolkitTextDomains())
            list.append(&toolkitTextsDelegate(domain));
        return list;
    }();
    return delegates;
}

LocalizationScope::LocalizationScope(const Locale& locale, Delegates delegates, QWidget* widget, QObject* parent)
    : QObject(parent)
    , m_locale(locale)
    , m_delegates(std::move(delegates))
    , m_widget(widget)
{
    // m_isApplication is still false here, so this load installs no translators, and nothing is
    // announced yet.
    load();
}

LocalizationScope* LocalizationScope::install(QWidget* widget, const Locale& locale, Delegates delegates)
{
    Q_ASSERT(widget);
    if (LocalizationScope* existing = on(widget)) {
        // Delegates go in before the locale, so the load for a new locale already uses them.
        existing->setDelegates(std::move(delegates));
        existing->setLocale(locale);
        return existing;
    }
    auto* scope = new LocalizationScope(locale, std::move(delegates), widget, widget);
    scope->setObjectName(QStringLiteral("localization-scope"));
    // The constructor only loads; this makes widgets already in the tree re-text.
    scope->announce();
    return scope;
}

LocalizationScope* LocalizationScope::on(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    // A search of all descendants would also find a scope installed on a child widget and apply it
    // to this one.
    return widget->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly);
}

// parentWidget also leads out of a dialog to its parent, so a dialog shares the scope of the
// widget that owns it.
const LocalizationScope& LocalizationScope::nearest(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (const LocalizationScope* scope = on(w))
            return *scope;
    }
    return application();
}

LocalizationScope& LocalizationScope::application()
{
    static QPointer<LocalizationScope> scope;
    // The QPointer turns null when the application object deletes the scope, so a later call
    // builds a new one instead of using a dangling pointer.
    if (!scope) {
        const Locale locale = appLanguageLocale(defaultAppLanguage());
        scope = new LocalizationScope(locale, standardLocalizationDelegates(), nullptr, QCoreApplication::instance());
        scope->setObjectName(QStringLiteral("application-localization-scope"));
        scope->m_isApplication = true;
        scope->installToolkitTexts();
        QLocale::setDefault(locale.toQLocale());
    }
    return *scope;
}

Locale currentAppLocale()
{
    return LocalizationScope::application().locale();
}

void setCurrentAppLanguage(AppLanguages language)
{
    LocalizationScope::application().setLocale(appLanguageLocale(language));
}

void LocalizationScope::setLocale(const Locale& locale)
{
    // Locales are compared in canonical form, so setting "iw" while "he" is active does nothing.
    if (locale == m_locale)
        return;
    m_locale = locale;
    load();
    announce();
}

void LocalizationScope::setDelegates(Delegates delegates)
{
    // Lists are compared by position. A different length forces a reload; otherwise a changed
    // pointer does so only if its type differs or the new delegate asks for it. needsReload
    // therefore only sees an old delegate of its own type. The new list is stored in any case, for
    // the next load.
    bool reload = delegates.size() != m_delegates.size();
    for (qsizetype i = 0; !reload && i < delegates.size(); ++i) {
        reload = delegates[i] != m_delegates[i]
            && (delegates[i]->catalogueType() != m_delegates[i]->catalogueType()
                || delegates[i]->needsReload(*m_delegates[i]));
    }
    m_delegates = std::move(delegates);
    if (reload) {
        load();
        announce();
    }
}

std::shared_ptr<const void> LocalizationScope::catalogueErased(const QString& catalogueType) const
{
    // Null when no delegate of this type supported the locale. A caller's shared pointer keeps its
    // catalogue alive across a reload.
    return m_catalogues.value(catalogueType);
}

void LocalizationScope::load()
{
    // For each catalogue type only the first delegate that supports the locale is loaded.
    QHash<QString, std::shared_ptr<const void>> loaded;
    // A type is marked only once a delegate supports the locale, so an unsupporting one leaves it
    // open for the next. The new map is built aside, so a loader that throws leaves the previous
    // catalogues in place.
    QSet<QString> decided;
    for (const LocalizationsDelegateBase* delegate : std::as_const(m_delegates)) {
        const QString type = delegate->catalogueType();
        if (decided.contains(type) || !delegate->supports(m_locale))
            continue;
        decided.insert(type);
        loaded.insert(type, delegate->loadErased(m_locale));
    }
    m_catalogues = std::move(loaded);
    if (m_isApplication)
        installToolkitTexts();
}

// Qt's control texts are process-wide, so only the application scope installs them.
void LocalizationScope::installToolkitTexts()
{
    // The list still owns the old translators although load has replaced their catalogues, so they
    // stay alive until Qt has let go of them.
    for (const auto& translator : m_installedTranslators)
        QCoreApplication::removeTranslator(translator.get());
    m_installedTranslators.clear();
    for (const QString& domain : toolkitTextDomains()) {
        const auto texts = std::static_pointer_cast<const ToolkitTexts>(
            m_catalogues.value(ToolkitTexts::catalogueType(domain)));
        if (texts && texts->translator) {
            // Qt searches the most recently installed translator first, so a later domain wins
            // where two translate the same text.
            QCoreApplication::installTranslator(texts->translator.get());
            m_installedTranslators.push_back(texts->translator);
        }
    }
}

void LocalizationScope::announce()
{
    if (m_isApplication) {
        // Set before the events go out, so handlers that use a default QLocale already get the new
        // one.
        QLocale::setDefault(m_locale.toQLocale());
        // QWidget hands LanguageChange on to its children, so the top-level widgets reach every widget.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget* window : windows) {
                QEvent event(QEvent::LanguageChange);
                QCoreApplication::sendEvent(window, &event);
            }
        }
    } else if (m_widget) {
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_widget, &event);
    }
    qCDebug(lcL10n).noquote() << "l10n: idioma" << m_locale.toString();
    emit localeChanged(m_locale);
}

} // namespace orvanta
