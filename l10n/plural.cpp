/*
 * Chooses the text that goes with a number. selectPlural() first honours explicit texts for
 * exactly 0, 1 and 2, then asks pluralCategory() for the language's keyword and maps it to a text
 * or its fallback. The ICU rules come from rulesFor(), which keeps them per locale name in a
 * process-wide cache behind a mutex.
 */
#include "l10n/plural.h"

#include "l10n/locale.h"

#include <QHash>
#include <QMutex>

#include <memory>
#include <unicode/locid.h>
#include <unicode/plurrule.h>

namespace orvanta {

namespace {

// Languages whose formatting data carries no plural rule: they take the default rule ("other").
// ICU ships a rule for Esperanto, but the texts were written against the data without one.
bool hasNoRule(const QString& language)
{
    return language == u"eo";
}

std::shared_ptr<icu::PluralRules> rulesFor(const QString& localeName)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<icu::PluralRules>> cache;
    // Held through lookup, building and insertion, so two threads asking for a new locale do not
    // both build its rules.
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(localeName);
    if (it != cache.constEnd())
        return *it;
    const Locale locale = Locale::fromTag(localeName);
    std::shared_ptr<icu::PluralRules> rules;
    if (!hasNoRule(locale.languageCode())) {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray id = locale.toString().toLatin1();
        rules.reset(icu::PluralRules::forLocale(icu::Locale(id.constData()), status));
        if (U_FAILURE(status))
            rules.reset();
    }
    // Null is stored too, so a locale without usable rules is not tried again.
    cache.insert(localeName, rules);
    return rules;
}

} // namespace

QString pluralCategory(int count, const QString& localeName)
{
    const auto rules = rulesFor(localeName);
    if (!rules)
        return QStringLiteral("other");
    const icu::UnicodeString keyword = rules->select(static_cast<int32_t>(count));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(keyword.getBuffer()), keyword.length());
}

QString selectPlural(int count, const QString& localeName, const QString& other, const std::optional<QString>& zero,
                     const std::optional<QString>& one, const std::optional<QString>& two,
                     const std::optional<QString>& few, const std::optional<QString>& many)
{
    // Tested before the rule because French puts 0 in category "one", which would pass over an
    // explicit zero text.
    if (count == 0 && zero)
        return *zero;
    if (count == 1 && one)
        return *one;
    if (count == 2 && two)
        return *two;
    const QString category = pluralCategory(count, localeName);
    if (category == u"zero")
        return zero.value_or(other);
    if (category == u"one")
        return one.value_or(other);
    // Still reached with a two form given: Slovenian puts 102 in this category.
    if (category == u"two")
        return two ? *two : few.value_or(other);
    if (category == u"few")
        return few.value_or(other);
    if (category == u"many")
        return many.value_or(other);
    return other;
}

} // namespace orvanta
