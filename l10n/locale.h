#pragma once

#include <QList>
#include <QString>

class QLocale;

namespace orvanta {

// A language with an optional script and region, as the catalogues and the language setting see it.
// Codes are kept in canonical form: a deprecated language or region subtag is replaced by its
// preferred value ("iw" -> "he", "BU" -> "MM"), the language lower-case, the region upper-case.
class Locale {
public:
    Locale() = default;
    explicit Locale(const QString& languageCode, const QString& countryCode = {});
    static Locale fromSubtags(const QString& languageCode, const QString& scriptCode = {},
                              const QString& countryCode = {});
    // A BCP 47 tag ("pt-BR", "zh-Hant-TW") or a POSIX-style name ("pt_BR"); code sets and
    // modifiers (".UTF-8", "@euro") are dropped.
    static Locale fromTag(const QString& tag);

    const QString& languageCode() const { return m_language; }
    const QString& scriptCode() const { return m_script; }
    const QString& countryCode() const { return m_country; }

    // "pt_BR", "zh_Hant_TW", "en": language, then "_" and the script, then "_" and the region.
    QString toString() const;
    QString toLanguageTag() const;
    QLocale toQLocale() const;

    bool operator==(const Locale&) const = default;

private:
    QString m_language;
    QString m_script;
    QString m_country;
};

// The canonical form of one language or region subtag.
QString canonicalLanguageCode(const QString& code);
QString canonicalCountryCode(const QString& code);

} // namespace orvanta
