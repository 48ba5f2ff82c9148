/*
 * Finds one of the five catalogues by name, builds its language class for a locale and calls or
 * lists its members by name, so that tests can loop over catalogues as data. The path helpers and
 * readJson supply the source texts, and fill turns such a text into the string a generated member
 * is expected to return. The lookup results are temporaries that live just long enough for the one
 * call.
 */
#include "tests/l10n/catalogue_support.h"

#include "l10n/catalogue_dispatch.h"
#include "l10n/localizations.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace orvanta::testing {

const char* const kCatalogues[5] = {"app", "orvanta_core", "veradyne_sync", "quorvel", "draskel"};

Json readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    // Malformed text throws a parse error here instead of giving null. The ordered JSON type keeps
    // the keys in file order, which the member order checks rely on.
    return Json::parse(file.readAll().toStdString());
}

QString catalogueDir(const QString& catalogue)
{
    return sourceDir() + QStringLiteral("/l10n/catalogues/") + catalogue;
}

QString invoke(const QString& catalogue, const Locale& locale, const QString& member, const QVariantMap& args)
{
    if (catalogue == u"app" || catalogue == u"AppLocalizations")
        return invokeMember(*lookupAppLocalizations(locale), member, args);
    if (catalogue == u"orvanta_core" || catalogue == u"OrvantaCoreLocalizations")
        return invokeMember(*lookupOrvantaCoreLocalizations(locale), member, args);
    if (catalogue == u"veradyne_sync" || catalogue == u"VeradyneSyncLocalizations")
        return invokeMember(*lookupVeradyneSyncLocalizations(locale), member, args);
    if (catalogue == u"quorvel" || catalogue == u"QuorvelLocalizations")
        return invokeMember(*lookupQuorvelLocalizations(locale), member, args);
    if (catalogue == u"draskel" || catalogue == u"DraskelLocalizations")
        return invokeMember(*lookupDraskelLocalizations(locale), member, args);
    throw std::invalid_argument("unknown catalogue " + catalogue.toStdString());
}

QStringList names(const QString& catalogue)
{
    const Locale en(QStringLiteral("en"));
    if (catalogue == u"app")
        return memberNames(*lookupAppLocalizations(en));
    if (catalogue == u"orvanta_core")
        return memberNames(*lookupOrvantaCoreLocalizations(en));
    if (catalogue == u"veradyne_sync")
        return memberNames(*lookupVeradyneSyncLocalizations(en));
    if (catalogue == u"quorvel")
        return memberNames(*lookupQuorvelLocalizations(en));
    if (catalogue == u"draskel")
        return memberNames(*lookupDraskelLocalizations(en));
    throw std::invalid_argument("unknown catalogue " + catalogue.toStdString());
}

// Walks the matches from left to right and copies the text between them, so inserted values are
// not scanned again. With count = 3, "{count} of {{x}}" becomes "3 of {x}". A name absent from
// args inserts nothing, and a lone brace is copied as it is.
QString fill(const QString& text, const QVariantMap& args)
{
    // The doubled braces come first in the alternation, so "{{count}}" is read as two escapes
    // around plain text and not as a placeholder.
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{|\\}\\}|\\{([A-Za-z0-9_]+)\\}"));
    QString result;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        result += text.mid(last, match.capturedStart() - last);
        if (match.captured(0) == u"{{")
            result += u'{';
        else if (match.captured(0) == u"}}")
            result += u'}';
        else
            result += args.value(match.captured(1)).toString();
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

} // namespace orvanta::testing
