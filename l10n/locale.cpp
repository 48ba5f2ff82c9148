#include "l10n/locale.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>

#include <unicode/locid.h>

namespace orvanta {

namespace {

// Canonicalisation goes through ICU's alias data (the IANA registry's preferred values and CLDR's
// aliases); results are remembered because lookups run it on every call.
QString canonicalize(const QString& key, bool region)
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    {
        QMutexLocker lock(&mutex);
        auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return *it;
    }
    const QByteArray id = (region ? QByteArrayLiteral("und_") + key.toLatin1() : key.toLatin1());
    const icu::Locale canonical = icu::Locale::createCanonical(id.constData());
    QString result;
    if (canonical.isBogus())
        result = region ? key.toUpper() : key.toLower();
    else if (region)
        result = QString::fromLatin1(canonical.getCountry());
    else
        result = QString::fromLatin1(canonical.getLanguage());
    if (result.isEmpty())
        result = region ? key.toUpper() : key.toLower();
    QMutexLocker lock(&mutex);
    cache.insert(key, result);
    return result;
}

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
    if (!scriptCode.isEmpty())
        locale.m_script = scriptCode.left(1).toUpper() + scriptCode.mid(1).toLower();
    return locale;
}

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
