#pragma once
// The English texts and formats the calendar benchmarks draw their grids with.
#include "calendar/views/event_block.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/locale.h"

#include <memory>

namespace orvanta::bench {

inline std::shared_ptr<const GridTexts> englishGridTexts()
{
    initializeDateFormatting();
    auto t = std::make_shared<GridTexts>();
    const Locale locale = Locale::fromTag(QStringLiteral("en"));
    t->formats = EventTextFormats::forLocale(locale, TimeFormat::full, OvWeekFirstDay::sunday);
    t->texts = std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(locale));
    return t;
}

} // namespace orvanta::bench
