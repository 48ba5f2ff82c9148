#pragma once

#include "l10n/app_languages.h"
#include "l10n/locale.h"
#include "l10n/localizations_delegate.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QTranslator;
class QWidget;

namespace orvanta {

// The localisation scope of a widget tree: one active locale and, for each catalogue type, the
// catalogue loaded by the first delegate of that type that supports the locale. Accessors such as
// `AppLocalizations::of` read the nearest scope above a widget; widgets outside every scope read
// the application scope, whose locale is the process-wide current application locale.
// Changing the locale reloads the catalogues and sends QEvent::LanguageChange through the tree, so
// every open widget re-texts itself; non-widget readers follow `localeChanged`.
class LocalizationScope : public QObject {
    Q_OBJECT
public:
    using Delegates = QList<const LocalizationsDelegateBase*>;

    // Puts a scope on `widget` (owned by it) for the widget and everything below it.
    static LocalizationScope* install(QWidget* widget, const Locale& locale, Delegates delegates);
    // The scope installed directly on `widget`, or null.
    static LocalizationScope* on(const QWidget* widget);
    // The nearest scope at or above `context`; the application scope when there is none (or no context).
    static const LocalizationScope& nearest(const QWidget* context);
    // The application scope: all standard delegates, the locale of the interface language (the
    // system's until the setting is applied). It also installs Qt's own control texts.
    static LocalizationScope& application();

    const Locale& locale() const { return m_locale; }
    const Delegates& delegates() const { return m_delegates; }
    // Reloads every catalogue when the locale differs (or a delegate asks for it) and re-texts.
    void setLocale(const Locale& locale);
    void setDelegates(Delegates delegates);

    template <class T>
    std::shared_ptr<const T> catalogue() const
    {
        return std::static_pointer_cast<const T>(catalogueErased(T::catalogueType()));
    }
    std::shared_ptr<const void> catalogueErased(const QString& catalogueType) const;

signals:
    void localeChanged(const orvanta::Locale& locale);

private:
    LocalizationScope(const Locale& locale, Delegates delegates, QWidget* widget, QObject* parent);
    void load();
    void installToolkitTexts();
    void announce();

    Locale m_locale;
    Delegates m_delegates;
    QHash<QString, std::shared_ptr<const void>> m_catalogues;
    QPointer<QWidget> m_widget;
    bool m_isApplication = false;
    std::vector<std::shared_ptr<QTranslator>> m_installedTranslators;
};

// The process-wide current application locale (the application scope's): what services that
// build texts outside the widget tree (reminders, the browser sign-in page) use.
Locale currentAppLocale();
// Makes the locale of `language` the application's: every catalogue of the application scope is
// reloaded, Qt's control texts follow, and every open widget re-texts itself.
void setCurrentAppLanguage(AppLanguages language);

} // namespace orvanta
