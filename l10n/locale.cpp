/*
 * Turns language, script and region codes into canonical Locale values and writes them back as
 * text. fromTag cuts a tag into parts and passes them to fromSubtags, which goes through the
 * constructor, so language and region get the same canonical form by any of these routes. The
 * replacements come from two tables read out of ICU's resource data on first use and kept for the
 * life of the process. Equality compares the stored strings, so two spellings of one locale match
 * only because of this step.
 */
#include "l10n/locale.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <unicode/ures.h>

namespace orvanta {

namespace {

// Deprecated subtags and their preferred values, as ICU carries them from the IANA registry and
// CLDR (its "metadata" aliases of reason "deprecated"). Other aliases of that table are left
// alone: a three-letter or numeric code that merely names the same language or region ("deu",
// "276") is not a deprecated one. A region replaced by several takes the first.
using AliasTable = QHash<QString, QString>;

// ICU calls do nothing once the status holds a failure, so the three opens run in a row and are
// checked once. On failure the count is 0 and the table stays empty, which leaves codes
// unreplaced.
AliasTable deprecatedAliases(const char* kind, bool region)
{
    AliasTable table;
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* metadata = ures_openDirect(nullptr, "metadata", &status);
    UResourceBundle* aliases = ures_getByKey(metadata, "alias", nullptr, &status);
    UResourceBundle* entries = ures_getByKey(aliases, kind, nullptr, &status);
    const int32_t count = U_SUCCESS(status) ? ures_getSize(entries) : 0;
    for (int32_t i = 0; i < count; ++i) {
        // Fresh status values for each entry: one that lacks a reason or replacement is skipped
        // and the loop goes on.
        UErrorCode entryStatus = U_ZERO_ERROR;
        UResourceBundle* entry = ures_getByIndex(entries, i, nullptr, &entryStatus);
        const QString key = QString::fromLatin1(ures_getKey(entry));
        int32_t length = 0;
        UErrorCode reasonStatus = U_ZERO_ERROR;
        const UChar* reason = ures_getStringByKey(entry, "reason", &length, &reasonStatus);
        UErrorCode replacementStatus = U_ZERO_ERROR;
        int32_t replacementLength = 0;
        const UChar* replacement = ures_getStringByKey(entry, "replacement", &replacementLength, &replacementStatus);
        // A key with "_" joins several subtags, while lookups here use a single subtag and could
        // not match it.
        if (U_SUCCESS(entryStatus) && U_SUCCESS(reasonStatus) && U_SUCCESS(replacementStatus) &&
            !key.contains(u'_') &&
            QStringView(reinterpret_cast<const char16_t*>(reason), length) == u"deprecated") {
            const QString value = QString::fromUtf16(reinterpret_cast<const char16_t*>(replacement), replacementLength);
            // "drw" -> "fa_AF": the language part; "SU" -> "RU AM AZ ...": the first region.
            const QString preferred = value.section(region ? u' ' : u'_', 0, 0);
            // The key takes the case the callers look up with: upper for regions, lower for
            // languages.
            if (!preferred.isEmpty())
                table.insert(region ? key.toUpper() : key.toLower(), preferred);
        }
        // A null fill-in argument makes ICU allocate the bundle, so skipped entries must be closed
        // too.
        ures_close(entry);
    }
    ures_close(entries);
    ures_close(aliases);
    ures_close(metadata);
    return table;
}

// The key must already be in the table's case; a key that is not found comes back as it is. The
// replacement is not looked up again.
QString canonicalize(const QString& key, bool region)
{
    static const AliasTable languages = deprecatedAliases("language", false);
    static const AliasTable regions = deprecatedAliases("territory", true);
    const AliasTable& table = region ? regions : languages;
    return table.value(key, key);
}

// One to eight ASCII letters or digits. The ASCII test is needed because isLetterOrNumber also
// accepts letters of other scripts.
bool isSubtag(const QString& code)
{
    if (code.isEmpty() || code.size() > 8)
        return false;
    for (QChar c : code) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80))
            return false;
    }
    return true;
}

} // namespace

// "IW" becomes "iw" and then "he"; text that is not a subtag is only lower-cased.
QString canonicalLanguageCode(const QString& code)
{
    if (!isSubtag(code))
        return code.toLower();
    return canonicalize(code.toLower(), false);
}

QString canonicalCountryCode(const QString& code)
{
    if (!isSubtag(code))
        return code.toUpper();
    return canonicalize(code.toUpper(), true);
}

Locale::Locale(const QString& languageCode, const QString& countryCode)
    : m_language(canonicalLanguageCode(languageCode))
    , m_country(countryCode.isEmpty() ? QString() : canonicalCountryCode(countryCode))
{
}

Locale Locale::fromSubtags(const QString& languageCode, const QString& scriptCode, const QString& countryCode)
{
    Locale locale(languageCode, countryCode);
    // Only the case of a script is normalised ("HANT" gives "Hant"); it has no alias table.
    if (!scriptCode.isEmpty())
        locale.m_script = scriptCode.left(1).toUpper() + scriptCode.mid(1).toLower();
    return locale;
}

// "zh-Hant-TW.UTF-8" is cut to "zh-Hant-TW", then read as language "zh", script "Hant" and region
// "TW". Empty text or a missing language, as in "_BR", gives an empty Locale.
Locale Locale::fromTag(const QString& tag)
{
    static const QRegularExpression codeSet(QStringLiteral("[.@]"));
    static const QRegularExpression separators(QStringLiteral("[_-]"));
    const QString head = tag.section(codeSet, 0, 0);
    const QStringList parts = head.split(separators);
    if (parts.isEmpty() || parts.first().isEmpty())
        return {};
    QString script;
    QString country;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // A script counts only before the region and must start with a letter, so the variant in
        // "de-1996" is ignored. The first match of each kind wins.
        if (part.size() == 4 && script.isEmpty() && country.isEmpty() && part.at(0).isLetter())
            script = part;
        else if ((part.size() == 2 || part.size() == 3) && country.isEmpty())
            country = part;
    }
    return fromSubtags(parts.first(), script, country);
}

QString Locale::toString() const
{
    QString text = m_language;
    if (!m_script.isEmpty())
        text += u'_' + m_script;
    if (!m_country.isEmpty())
        text += u'_' + m_country;
    return text;
}

QString Locale::toLanguageTag() const
{
    // "und" is the BCP 47 code for an undetermined language; toString leaves that place empty
    // instead.
    QString text = m_language.isEmpty() ? QStringLiteral("und") : m_language;
    if (!m_script.isEmpty())
        text += u'-' + m_script;
    if (!m_country.isEmpty())
        text += u'-' + m_country;
    return text;
}

QLocale Locale::toQLocale() const
{
    return QLocale(toLanguageTag());
}

} // namespace orvanta
