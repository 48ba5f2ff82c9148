/*
 * Keeps the fixed list of supported languages, from which both the announced locales and the
 * support test are derived, and builds the error for a locale that has no catalogue. A change to
 * the code list therefore reaches both.
 */
#include "l10n/localizations_delegate.h"

namespace orvanta {

const QStringList& supportedLanguageCodes()
{
    static const QStringList codes{
        QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("eo"), QStringLiteral("es"),
        QStringLiteral("fi"), QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("ja"),
        QStringLiteral("nl"), QStringLiteral("pl"), QStringLiteral("pt"), QStringLiteral("ru"),
        QStringLiteral("tr"), QStringLiteral("uk"),
    };
    return codes;
}

const QList<Locale>& supportedLocales()
{
    static const QList<Locale> locales = [] {
        QList<Locale> list;
        for (const QString& code : supportedLanguageCodes()) {
            list.append(Locale(code));
            // The regional variant directly follows its base language, so the list runs "pt",
            // "pt_BR", "ru".
            if (code == u"pt")
                list.append(Locale(code, QStringLiteral("BR")));
        }
        return list;
    }();
    return locales;
}

bool isSupportedLanguage(const Locale& locale)
{
    // Locale has already canonicalised the code, so "PT-br" is found as "pt". An empty locale is
    // not supported.
    return supportedLanguageCodes().contains(locale.languageCode());
}

QString UnsupportedLocaleError::messageFor(const QString& catalogue, const Locale& locale)
{
    // For catalogue "App" and locale "sv" the text begins: App.delegate failed to load unsupported
    // locale "sv".
    return catalogue + QStringLiteral(".delegate failed to load unsupported locale \"") + locale.toString()
        + QStringLiteral("\". This is likely an issue with the localizations generation tool. "
                         "Please report it with a reproducible sample and the catalogue generator's "
                         "configuration (tools/l10n/generate.py and l10n/catalogues).");
}

UnsupportedLocaleError::UnsupportedLocaleError(const QString& catalogue, const Locale& locale)
    : std::invalid_argument(messageFor(catalogue, locale).toStdString())
{
}

} // namespace orvanta
