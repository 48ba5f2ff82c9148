/*
 * Builds the events, texts and themed parent widgets that calendar tests hand to the views. Dates
 * start as plain numbers in at(), become shared events through the timed and all-day builders, and
 * sampleWeek() collects such events into one fixed week. englishTexts() supplies the wording and
 * the clock format, and themedHost() must run before the view that is parented to its result. The
 * builders return new objects on each call, so a test can change its own list without touching
 * another's.
 */
#pragma once
// Events, texts and themed hosts for the calendar view tests and the view benchmark.
#include "calendar/views/event_block.h"
#include "design/theme/ov_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/locale.h"

#include <QWidget>
#include <memory>
#include <vector>

namespace orvanta::testing {

inline FloatingDateTime at(int y, int m, int d, int h = 0, int mi = 0)
{
    return floatingDateTime(y, m, d, h, mi);
}

inline CalendarEventPtr timedEvent(int id, QString title, FloatingDateTime start, FloatingDateTime end,
                                   const char* color = "blue", std::optional<QString> location = std::nullopt)
{
    auto e = std::make_shared<CalendarEvent>();
    e->id = id;
    e->uid = QStringLiteral("uid%1").arg(id);
    e->title = std::move(title);
    e->start = start;
    e->end = end;
    e->color = EventColor::fromKey(QString::fromLatin1(color));
    e->location = std::move(location);
    return e;
}

// Takes the first and the last day, both included: a one-day event passes the same date twice, as
// Birthday does with March 11. The uid has the same form as in timedEvent(), so ids must not
// repeat across the two kinds within one list.
inline CalendarEventPtr allDayEvent(int id, QString title, FloatingDateTime first, FloatingDateTime last,
                                    const char* color = "green")
{
    auto e = std::make_shared<CalendarEvent>();
    e->id = id;
    e->uid = QStringLiteral("uid%1").arg(id);
    e->title = std::move(title);
    e->allDay = true;
    e->start = first;
    e->end = last;
    e->color = EventColor::fromKey(QString::fromLatin1(color));
    return e;
}

inline std::shared_ptr<const GridTexts> englishTexts(TimeFormat clock = TimeFormat::full)
{
    // Runs before the formats are made, so a test can ask for texts without any setup of its own.
    initializeDateFormatting();
    auto texts = std::make_shared<GridTexts>();
    const Locale locale = Locale::fromTag(QStringLiteral("en"));
    texts->formats = EventTextFormats::forLocale(locale, clock, OvWeekFirstDay::sunday);
    texts->texts = std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(locale));
    return texts;
}

// A top-level host carrying a theme, not shown (render() paints it offscreen).
inline std::unique_ptr<QWidget> themedHost(OvBrightness brightness, OvThemeTokensPtr tokens, QSize size)
{
    auto host = std::make_unique<QWidget>();
    host->resize(size);
    // The theme sits on the host, so a view has to be created inside it to draw with these tokens.
    OvTheme::install(host.get(), {brightness, std::move(tokens)});
    return host;
}

// The week of 2026-03-08 (Sunday) to 2026-03-14: overlaps, a night crossing midnight, all-day
// bars across and beyond the week, long titles and every palette colour.
inline std::vector<CalendarEventPtr> sampleWeek()
{
    std::vector<CalendarEventPtr> events;
    int id = 1;
    const char* colors[] = {"none", "yellow", "orange", "pink", "lilac", "blue", "green", "gray"};
    // Eight one-hour events start one hour later each time and go round five days: i = 4 is March
    // 13 at 12:00, i = 5 is back on March 9 at 13:00. They take ids 1 to 8, which makes the
    // planning event below number 10, the id the render test selects.
    for (int i = 0; i < 8; ++i)
        events.push_back(timedEvent(id++, QStringLiteral("Colour %1").arg(QString::fromLatin1(colors[i])),
                                    at(2026, 3, 9 + i % 5, 8 + i, 0), at(2026, 3, 9 + i % 5, 9 + i, 0), colors[i]));
    events.push_back(timedEvent(id++, QStringLiteral("Stand-up"), at(2026, 3, 10, 9, 0), at(2026, 3, 10, 9, 15), "blue"));
    events.push_back(timedEvent(id++, QStringLiteral("Quarterly planning with finance, product and the whole design team"),
                                at(2026, 3, 11, 13, 0), at(2026, 3, 11, 15, 30), "orange", QStringLiteral("Room 4B")));
    events.push_back(timedEvent(id++, QStringLiteral("Overlap A"), at(2026, 3, 11, 14, 0), at(2026, 3, 11, 15, 0), "pink"));
    events.push_back(timedEvent(id++, QStringLiteral("Overlap B"), at(2026, 3, 11, 14, 30), at(2026, 3, 11, 16, 0), "lilac"));
    events.push_back(timedEvent(id++, QStringLiteral("Night shift"), at(2026, 3, 12, 22, 0), at(2026, 3, 13, 6, 0), "gray"));
    events.push_back(allDayEvent(id++, QStringLiteral("Conference"), at(2026, 3, 10), at(2026, 3, 12), "blue"));
    events.push_back(allDayEvent(id++, QStringLiteral("Trip"), at(2026, 3, 5), at(2026, 3, 9), "yellow"));
    events.push_back(allDayEvent(id++, QStringLiteral("Holiday"), at(2026, 3, 13), at(2026, 3, 16), "green"));
    events.push_back(allDayEvent(id++, QStringLiteral("Birthday"), at(2026, 3, 11), at(2026, 3, 11), "pink"));
    events.push_back(allDayEvent(id++, QStringLiteral("Deadline"), at(2026, 3, 11), at(2026, 3, 11), "orange"));
    // Lasts 27 hours across midnight, yet allDay stays false.
    events.push_back(timedEvent(id++, QStringLiteral("Two days"), at(2026, 3, 8, 9, 0), at(2026, 3, 9, 12, 0), "none"));
    return events;
}

inline QList<FloatingDateTime> weekOf(FloatingDateTime first, int count = 7)
{
    QList<FloatingDateTime> days;
    for (int i = 0; i < count; ++i)
        days << addDays(first, i);
    return days;
}

} // namespace orvanta::testing
