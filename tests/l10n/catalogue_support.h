#pragma once
// Helpers shared by the catalogue tests: the JSON sources, name-based calls into the generated
// language classes and the filling of a source text with its arguments.
#include "l10n/locale.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <nlohmann/json.hpp>

namespace orvanta::testing {

using Json = nlohmann::ordered_json;

// The five catalogue folders, in the generator's order.
extern const char* const kCatalogues[5];

// The JSON object of `path`; a null value when the file cannot be read.
Json readJson(const QString& path);

// l10n/catalogues/<catalogue> of the source tree.
QString catalogueDir(const QString& catalogue);

// The member of `catalogue` ("app" or "AppLocalizations") in the language class of `locale`.
QString invoke(const QString& catalogue, const Locale& locale, const QString& member, const QVariantMap& args);

// The member names of `catalogue` ("app") in declaration order.
QStringList names(const QString& catalogue);

// A source text with its placeholders replaced by `args` and "{{" / "}}" by single braces.
QString fill(const QString& text, const QVariantMap& args);

} // namespace orvanta::testing
