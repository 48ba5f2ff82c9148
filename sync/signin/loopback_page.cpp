/*
 * Builds the page the browser shows when a sign-in ends. The texts are looked up for a locale
 * first; the caller then passes the message to show, which is escaped and set into a fixed HTML
 * template with inline styles.
 */
#include "sync/signin/loopback_page.h"

#include "l10n/localization_scope.h"
#include "l10n/localizations_delegate.h"
#include "l10n/veradyne_sync_localizations.h"

namespace orvanta {

namespace {

const QString productName = QStringLiteral("Orvanta");

} // namespace

LoopbackPageTexts loopbackPageTexts(const Locale& locale)
{
    // The fallback is chosen before the lookup, so the language tag and the texts agree: an
    // unsupported locale gives "en" with English texts.
    const Locale used = isSupportedLanguage(locale) ? locale : Locale(QStringLiteral("en"));
    const auto catalogue = lookupVeradyneSyncLocalizations(used);
    return LoopbackPageTexts{used.toLanguageTag(), productName, catalogue->signInDonePage(productName),
                             catalogue->signInCanceledPage(productName)};
}

LoopbackPageTexts currentLoopbackPageTexts()
{
    return loopbackPageTexts(currentAppLocale());
}

QString htmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    // One pass over the input, so the "&" of a reference just written is not escaped again.
    // Characters outside the basic plane arrive as two surrogates and pass through unchanged.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        case '/':
            out += QLatin1String("&#47;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray loopbackResultPage(const LoopbackPageTexts& texts, const QString& message)
{
    // The three values go into a single arg() call, which fills the places in one pass; with
    // chained calls, a "%3" inside an earlier value would be replaced as well.
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<meta name=\"color-scheme\" content=\"light dark\">\n<title>%2</title>\n</head>\n"
                       "<body style=\"font-family: system-ui, sans-serif; display: flex; min-height: 90vh; "
                       "align-items: center; justify-content: center;\">\n"
                       "<p style=\"font-size: 1.25rem;\">%3</p>\n</body>\n</html>\n")
            .arg(htmlEscaped(texts.languageTag), htmlEscaped(productName), htmlEscaped(message));
    // The encoding has to match the charset named in the template and in the Content-Type that
    // loopbackResponse sends.
    return page.toUtf8();
}

} // namespace orvanta
