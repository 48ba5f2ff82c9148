#pragma once

#include <QString>
#include <optional>

namespace orvanta {

// CLDR cardinal category of `count` for `localeName`: "zero", "one", "two", "few", "many" or
// "other". Locales without a rule of their own (Esperanto among them) answer "other".
QString pluralCategory(int count, const QString& localeName);

// Picks the form of a plural message: an exact 0, 1 or 2 takes its explicit form when given,
// otherwise the category of the language's rule decides, with missing forms falling back
// (two to few, everything to other).
QString selectPlural(int count, const QString& localeName, const QString& other,
                     const std::optional<QString>& zero = std::nullopt,
                     const std::optional<QString>& one = std::nullopt,
                     const std::optional<QString>& two = std::nullopt,
                     const std::optional<QString>& few = std::nullopt,
                     const std::optional<QString>& many = std::nullopt);

} // namespace orvanta
