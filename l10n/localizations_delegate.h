#pragma once

#include "l10n/locale.h"

#include <QFuture>
#include <QString>
#include <memory>
#include <stdexcept>

namespace orvanta {

// The fourteen supported language codes in lookup order ("de" ... "uk"); pt_BR is the region BR of pt.
const QStringList& supportedLanguageCodes();
// The fifteen locales the application announces: de, en, eo, es, fi, fr, it, ja, nl, pl, pt, pt_BR, ru, tr, uk.
const QList<Locale>& supportedLocales();
// True when the locale's canonical language is supported; region and script do not matter.
bool isSupportedLanguage(const Locale& locale);

// Raised by a catalogue lookup for a locale whose language has no language class.
class UnsupportedLocaleError : public std::invalid_argument {
public:
    UnsupportedLocaleError(const QString& catalogue, const Locale& locale);
    static QString messageFor(const QString& catalogue, const Locale& locale);
};

// What a localisation scope asks of a delegate, whatever catalogue type it serves.
class LocalizationsDelegateBase {
public:
    virtual ~LocalizationsDelegateBase() = default;
    // The catalogue type served; a scope loads the first delegate of each type that supports its locale.
    virtual QString catalogueType() const = 0;
    virtual bool supports(const Locale& locale) const = 0;
    // Whether a scope must reload when this delegate replaces `old` of the same type.
    virtual bool needsReload(const LocalizationsDelegateBase& old) const = 0;
    // The loaded catalogue, type-erased; only called after `supports` answered true.
    virtual std::shared_ptr<const void> loadErased(const Locale& locale) const = 0;
};

template <class T>
class LocalizationsDelegate : public LocalizationsDelegateBase {
public:
    // Already finished when returned: a language change never shows a frame without texts.
    virtual QFuture<std::shared_ptr<const T>> load(const Locale& locale) const = 0;

    std::shared_ptr<const void> loadErased(const Locale& locale) const final
    {
        return load(locale).result();
    }
};

} // namespace orvanta
