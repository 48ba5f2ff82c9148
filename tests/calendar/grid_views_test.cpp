// The calendar views: block placement and split pieces, previews, the band's heights and counts,
// month capacities, the event block's colours and label cache, and what pointer input sends.
#include "tests/calendar/grid_fixture.h"
#include "tests/support/scoped_system_zone.h"

#include "app/clock/clock_service.h"
#include "calendar/views/all_day_band.h"
#include "calendar/views/calendar_header_bar.h"
#include "calendar/window/event_menu.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_view.h"
#include "calendar/state/visible_range.h"
#include "design/interaction/qv_interaction.h"
#include "design/fields/qv_search_field.h"
#include "design/interaction/qv_shortcut_label.h"
#include "l10n/app_languages.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "design/theme/ov_typography.h"
#include "calendar/views/event_block_painter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Makes a slot straight from minutes of the day, without running the week layout. The event inside
// is a fixed one-hour filler and does not follow start and end, so this suits checks of code that
// reads the slot's own numbers.
TimedSlot slotOf(int start, int end, int column = 0, int count = 1, int span = 1,
                 EventDaySpan daySpan = EventDaySpan::whole)
{
    const auto e = timedEvent(1, QStringLiteral("x"), at(2026, 3, 9), at(2026, 3, 9, 1));
    return TimedSlot{TimedItem{DayItem{EventOccurrence(e, e->start, e->end), daySpan}, start, end}, column, count, span};
}

TEST(TimeGridGeometry, PlacementHeightsCompactFormAndColumns)
{
    struct Row {
        int start, end, column, count;
        double width;
        QRectF rect;
        bool compact;
    };
    // An hour is 48 px, so a minute is 0.8 px: minute 600 lies at 480 and the block starts 1 px
    // lower, at 481. Heights lose 2 px to the gaps, so 60 minutes give 48 - 2 = 46 and 29 minutes
    // give 23.2 - 2 = 21.2. The widths agree with 136 usable px shared by the columns, less 1 px
    // each: 136 / 2 - 1 = 67, with the second column starting at 1 + 68 = 69.
    const Row rows[] = {
        {600, 605, 0, 1, 140, QRectF(1, 481, 135, 10), true},  // 5 minutes: drawn 15 minutes tall
        {600, 629, 0, 1, 140, QRectF(1, 481, 135, 21.2), true}, // 29 minutes: compact
        {600, 630, 0, 1, 140, QRectF(1, 481, 135, 22), false},  // 30 minutes: 24 px natural, not compact
        {600, 660, 0, 2, 140, QRectF(1, 481, 67, 46), false},   // two overlapping in a 140-px column
        {600, 660, 1, 2, 140, QRectF(69, 481, 67, 46), false},
    };
    for (const Row& r : rows) {
        const BlockPlacement p = placeTimedBlock(slotOf(r.start, r.end, r.column, r.count), r.width, true);
        // Compared with a tolerance because heights such as 21.2 have no exact binary form.
        EXPECT_NEAR(p.rect.left(), r.rect.left(), 1e-9) << r.start << "-" << r.end;
        EXPECT_NEAR(p.rect.top(), r.rect.top(), 1e-9);
        EXPECT_NEAR(p.rect.width(), r.rect.width(), 1e-9);
        EXPECT_NEAR(p.rect.height(), r.rect.height(), 1e-9);
        EXPECT_EQ(p.compact, r.compact) << r.start << "-" << r.end;
    }
}

// Follows two events over midnight from the week layout into block placement. With the week
// starting on Sunday March 8, column 1 is March 9 and column 4 is March 12, so Late fills columns
// 1 and 2 and Short fills columns 3 and 4.
TEST(TimeGridGeometry, PiecesAcrossMidnightAndTheirResizeStrips)
{
    const auto late = timedEvent(7, QStringLiteral("Late"), at(2026, 3, 9, 23, 30), at(2026, 3, 10, 0, 30));
    const auto short_ = timedEvent(8, QStringLiteral("Short"), at(2026, 3, 11, 23, 45), at(2026, 3, 12, 0, 15));
    const WeekLayout layout = buildWeekLayout(weekOf(at(2026, 3, 8)), std::vector<CalendarEventPtr>{late, short_});
    const TimedSlot first = layout.dayColumns[1].at(0);
    const TimedSlot second = layout.dayColumns[2].at(0);
    const BlockPlacement a = placeTimedBlock(first, 140, true);
    const BlockPlacement b = placeTimedBlock(second, 140, true);
    // 23:30 is 23 * 60 + 30 = 1410. The piece runs 30 minutes to midnight, so it is 24 - 2 = 22 px
    // tall and just escapes the compact form.
    EXPECT_EQ(first.item.startMinute, 1410);
    EXPECT_DOUBLE_EQ(a.rect.height(), 22);
    EXPECT_FALSE(a.compact);
    EXPECT_FALSE(a.resizeStrip) << "the piece continues on the next day";
    EXPECT_EQ(second.item.endMinute, 30);
    // The resize strip belongs to the piece that holds the real end of the event. It also needs
    // the last argument to be true, as the next check shows with the same slot.
    EXPECT_TRUE(b.resizeStrip);
    EXPECT_FALSE(placeTimedBlock(second, 140, false).resizeStrip) << "no strip without a move";
    // Short lasts 30 minutes in total, but each of its pieces has 15. Compactness goes by the
    // piece, so both are compact although an undivided 30-minute block would not be.
    EXPECT_TRUE(placeTimedBlock(layout.dayColumns[3].at(0), 140, true).compact);
    EXPECT_TRUE(placeTimedBlock(layout.dayColumns[4].at(0), 140, true).compact);
}

TEST(TimeGridGeometry, PreviewsAreClippedToEachDay)
{
    // One drag of four hours across midnight is asked for day by day; each day answers with its
    // own part of the range or with nothing.
    const GridDrag create{GridDragKind::create, {at(2026, 3, 9, 22), at(2026, 3, 10, 2)}, std::nullopt};
    const auto first = columnPreviewRect(create, at(2026, 3, 9), 140);
    const auto second = columnPreviewRect(create, at(2026, 3, 10), 140);
    ASSERT_TRUE(first && second);
    // 22:00 lies at 22 * 48 = 1056, plus the 1 px inset. Two hours are 96 px, less 2 px of gaps,
    // so both halves are 94 tall. The width is 140 - 3 = 137, wider than the 135 of a placed
    // block.
    EXPECT_EQ(*first, QRectF(1, 1057, 137, 94));
    EXPECT_EQ(*second, QRectF(1, 1, 137, 94));
    EXPECT_FALSE(columnPreviewRect(create, at(2026, 3, 11), 140));
    EXPECT_FALSE(columnPreviewRect(create, at(2026, 3, 8), 140));
    // A drag ending exactly at midnight does not touch the next day.
    const GridDrag toMidnight{GridDragKind::move, {at(2026, 3, 9, 23), at(2026, 3, 10)}, std::nullopt};
    EXPECT_FALSE(columnPreviewRect(toMidnight, at(2026, 3, 10), 140));
    // Drags of the all-day band draw their preview in the band, so the day columns must give
    // nothing even on the day they cover.
    const GridDrag band{GridDragKind::bandCreate, {at(2026, 3, 9), at(2026, 3, 9)}, std::nullopt};
    EXPECT_FALSE(columnPreviewRect(band, at(2026, 3, 9), 140));
    // The line sits 1 px above its exact time: midnight gives 0 - 1 = -1, and 14:30 gives 14.5 *
    // 48 - 1 = 695. A result of -1 is therefore a real position and not a sign for "no line".
    EXPECT_DOUBLE_EQ(nowLineTop(at(2026, 3, 9)), -1);
    EXPECT_DOUBLE_EQ(nowLineTop(at(2026, 3, 9, 14, 30)), 695);
}

TEST(TimeGridGeometry, HourRangeForDoubleClicksAndTheDaylightSavingGap)
{
    // 1150 / 0.8 = 1437.5 minutes, which is inside the hour from 23:00. The end of that hour is
    // written as midnight of the next day, so the range keeps its full length.
    EXPECT_EQ(hourRangeAt(at(2026, 3, 9), minuteAtY(1150)), (TimeRange{at(2026, 3, 9, 23), at(2026, 3, 10)}));
    EXPECT_EQ(hourRangeAt(at(2026, 3, 9), minuteAtY(0)), (TimeRange{at(2026, 3, 9), at(2026, 3, 9, 1)}));
    // A minute before the day starts is pulled back to 00:00 instead of reaching into March 8.
    EXPECT_EQ(hourRangeAt(at(2026, 3, 9), -5).start, at(2026, 3, 9));
    // From here to the end of the test the system zone is Berlin; the checks above must not depend
    // on the zone.
    ScopedSystemZone berlin("Europe/Berlin");
    // 02:00 does not exist on 2026-03-29 in Berlin: the hour starts at the first time after it.
    EXPECT_EQ(wallTimeAtMinute(at(2026, 3, 29), 120), at(2026, 3, 29, 3));
    // Minute 150 would be 02:30, inside the hour that is skipped. The range moves to 03:00 and
    // still spans one hour on the clock.
    EXPECT_EQ(hourRangeAt(at(2026, 3, 29), 150), (TimeRange{at(2026, 3, 29, 3), at(2026, 3, 29, 4)}));
    // 1440 is accepted as the end of the day and becomes the next date's midnight, also on a day
    // that has 23 real hours.
    EXPECT_EQ(wallTimeAtMinute(at(2026, 3, 29), 1440), at(2026, 3, 30));
}

TEST(EventBlockColours, AccentOfNoneAndTheContrastLadder)
{
    const OvThemeTokens& light = *OvThemeTokens::defaultLight();
    const OvThemeTokens& dark = *OvThemeTokens::defaultDark();
    // An event without a colour borrows the theme's muted date colour, so its accent changes with
    // the theme. A palette colour brings an accent of its own for dark themes.
    EXPECT_EQ(eventAccentColor(EventColor(), light), light.dateMuted);
    EXPECT_EQ(eventAccentColor(EventColor(), dark), dark.dateMuted);
    const EventColor blue = EventColor::fromKey(QStringLiteral("blue"));
    EXPECT_EQ(eventAccentColor(blue, dark), OvColor::fromArgb32(blue.darkAccent()->argb));

    // Repeats the rule for readable text independently of the code under test. The text must reach
    // 4.5 to 1 against the candidate fill with a further 18 % of the accent laid over it, so a
    // tint that passes on its own can still be refused.
    const auto passes = [](const OvThemeTokens& t, const EventColor& c, double alpha) {
        const OvColor accent = eventAccentColor(c, t);
        const OvColor candidate = blendOver(withAlpha(accent, alpha), t.background);
        return contrastRatio(blendOver(t.textPrimary, t.background),
                             blendOver(withAlpha(accent, 0.18), candidate)) >= 4.5;
    };
    // The fill is the first alpha of the list that passes; a black accent on white passes only a
    // lighter tint than 0.18; a colour failing every alpha draws on the background.
    const EventColor black = EventColor::custom(ColorArgb::fromRgb(0x000000));
    for (const EventColor& c : {blue, black, EventColor()}) {
        const OvColor fill = eventBlockFill(c, light);
        // Keeps the first alpha that passes, from strongest to weakest. It stays empty when none
        // does, and the fill must then equal the plain background.
        std::optional<double> expected;
        for (double a : {0.18, 0.14, 0.1, 0.06})
            if (!expected && passes(light, c, a))
                expected = a;
        const OvColor accent = eventAccentColor(c, light);
        EXPECT_EQ(fill, expected ? blendOver(withAlpha(accent, *expected), light.background) : light.background)
            << c.key().toStdString();
    }
    // A very dark accent under a darker text colour falls back from 0.18 to a lighter tint.
    OvThemeTokens darkText = light;
    // With a black accent, two layers of 0.18 leave 0.82 * 0.82 = 67 % of the background's
    // brightness, too dark for this text. Starting with 0.14 leaves 0.86 * 0.82 = 71 %, which is
    // enough, so the second step of the ladder is chosen.
    darkText.textPrimary = OvColor::fromRgb24(0x444444);
    EXPECT_FALSE(passes(darkText, black, 0.18));
    EXPECT_EQ(eventBlockFill(black, darkText), blendOver(withAlpha(ovcolors::black, 0.14), darkText.background));
    // A text colour that no tint keeps readable leaves the background.
    OvThemeTokens grey = light;
    // This grey reaches about 4.48 to 1 on pure white, already under 4.5 before any tint is added,
    // so no step of the ladder can pass.
    grey.textPrimary = OvColor::fromRgb24(0x777777);
    EXPECT_EQ(eventBlockFill(blue, grey), grey.background);
    // The two ends of the scale: (1 + 0.05) / (0 + 0.05) = 21. This pins the contrast formula that
    // the checks above lean on.
    EXPECT_NEAR(contrastRatio(ovcolors::black, ovcolors::white), 21.0, 1e-9);
}

TEST(EventBlockLabel, CacheIsBoundedAndEmptyLocationsAgree)
{
    const auto texts = englishTexts();
    // The cache is shared by the whole process, so labels made by earlier tests would otherwise be
    // counted or returned here.
    clearEventBlockLabelCache();
    const auto e = timedEvent(1, QStringLiteral("Dentist"), at(2026, 3, 9, 9), at(2026, 3, 9, 10), "blue",
                              QStringLiteral(""));
    const auto f = timedEvent(1, QStringLiteral("Dentist"), at(2026, 3, 9, 9), at(2026, 3, 9, 10), "blue");
    const QString withEmpty = eventBlockLabel(*texts->texts, texts->formats, EventOccurrence(e, e->start, e->end));
    const QString withNone = eventBlockLabel(*texts->texts, texts->formats, EventOccurrence(f, f->start, f->end));
    EXPECT_EQ(withEmpty, withNone);
    EXPECT_TRUE(withNone.startsWith(QStringLiteral("Dentist, "))) << withNone.toStdString();
    // A different id from the events above, and a location that must come last in the label, after
    // the title and the time.
    const auto g = timedEvent(2, QStringLiteral("Dentist"), at(2026, 3, 9, 9), at(2026, 3, 9, 10), "blue",
                              QStringLiteral("Rua Augusta"));
    EXPECT_TRUE(eventBlockLabel(*texts->texts, texts->formats, EventOccurrence(g, g->start, g->end))
                    .endsWith(QStringLiteral(", Rua Augusta")));

    clearEventBlockLabelCache();
    const auto many = timedEvent(3, QStringLiteral("Daily"), at(2026, 1, 1, 8), at(2026, 1, 1, 9));
    // Fills the cache exactly to its limit. One event is repeated with starts a day apart, so the
    // date makes each label a new entry.
    for (int i = 0; i < kEventBlockLabelCacheLimit; ++i) {
        const FloatingDateTime start = addFloating(many->start, std::chrono::hours(24 * i));
        eventBlockLabel(*texts->texts, texts->formats, EventOccurrence(many, start, addFloating(start, std::chrono::hours(1))));
    }
    EXPECT_EQ(eventBlockLabelCacheSize(), kEventBlockLabelCacheLimit);
    // A label already cached does not grow it; the 4001st distinct one empties it first.
    eventBlockLabel(*texts->texts, texts->formats, EventOccurrence(many, many->start, many->end));
    EXPECT_EQ(eventBlockLabelCacheSize(), kEventBlockLabelCacheLimit);
    // With a limit of 4000 the loop ends in December 2036, so a start in 2040 cannot be in the
    // cache yet. The full cache is emptied and the new label put in, which leaves a size of 1 and
    // not 0.
    const QString last = eventBlockLabel(*texts->texts, texts->formats,
                                         EventOccurrence(many, at(2040, 1, 1, 8), at(2040, 1, 1, 9)));
    EXPECT_EQ(eventBlockLabelCacheSize(), 1);
    EXPECT_FALSE(last.isEmpty());
}

TEST(EventBlockTexts, TimeTextsOfPiecesAndMonthChips)
{
    const auto texts = englishTexts();
    const EventTextFormats& f = texts->formats;
    // From March 9 at 22:00 to March 11 at 02:00: long enough to have a first piece, a full day in
    // the middle and a last piece. The same occurrence is used for each span below, so the text
    // depends on the span passed with it.
    const auto e = timedEvent(1, QStringLiteral("Night"), at(2026, 3, 9, 22), at(2026, 3, 11, 2));
    const EventOccurrence o(e, e->start, e->end);
    const QString nbsp = QString(QChar(0x00A0));
    // The expected words come from the same localisation object as the result. These checks
    // therefore cover which phrase is chosen and which time goes into it, not how the phrase
    // reads.
    EXPECT_EQ(blockTimeText(f, DayItem{o, EventDaySpan::starts}, true), f.core->fromTime(QStringLiteral("22:00")));
    EXPECT_EQ(blockTimeText(f, DayItem{o, EventDaySpan::ends}, true), f.core->untilTime(QStringLiteral("02:00")));
    // A middle piece has neither start nor end on its day, so it reads as all-day in a block. A
    // month chip leaves the time out instead, as checked below.
    EXPECT_EQ(blockTimeText(f, DayItem{o, EventDaySpan::continues}, true), f.core->allDay());
    EXPECT_EQ(blockTimeText(f, DayItem{o, EventDaySpan::whole}, true),
              f.core->timeRange(QStringLiteral("22:00"), QStringLiteral("02:00")));
    // A chip has less room than a block: the first piece shows the bare start time without the
    // word for "from".
    EXPECT_EQ(monthChipTimeText(f, DayItem{o, EventDaySpan::starts}), QStringLiteral("22:00"));
    EXPECT_FALSE(monthChipTimeText(f, DayItem{o, EventDaySpan::continues}));
    EXPECT_EQ(monthChipTimeText(f, DayItem{o, EventDaySpan::ends}), f.core->untilTime(QStringLiteral("02:00")));
    const auto half = englishTexts(TimeFormat::half);
    // The blank before PM is a no-break space, which keeps the time and its suffix on one line
    // when a block wraps its text.
    EXPECT_EQ(noBreakClockTime(half->formats, at(2026, 3, 9, 14, 5)), QStringLiteral("02:05") + nbsp + QStringLiteral("PM"));
    const auto d = allDayEvent(2, QStringLiteral("Trip"), at(2026, 3, 9), at(2026, 3, 10));
    // The all-day flag wins over the span: a first piece would show a start time for a timed
    // event, but here there is none to show.
    EXPECT_FALSE(monthChipTimeText(f, DayItem{EventOccurrence(d, d->start, d->end), EventDaySpan::starts}));
    EXPECT_EQ(blockTimeText(f, DayItem{EventOccurrence(d, d->start, d->end)}, true), f.core->allDay());
}

TEST(AllDayBand, HeightsCountsAndPreview)
{
    // Makes a bar from column numbers counted from Sunday March 8, with the last column included:
    // first 1 and last 3 cover March 9 to 11. The lane is given by hand, so the checks do not
    // depend on how the layout stacks bars.
    const auto bar = [](int id, int first, int last, int lane, bool after = false) {
        const auto e = allDayEvent(id, QStringLiteral("b"), at(2026, 3, 8 + first), at(2026, 3, 8 + last));
        return WeekBar{EventOccurrence(e, e->start, e->end), first, last, lane, false, after};
    };
    // An empty band still keeps 36 px, more than a single lane needs at 22 px plus 4 px of
    // padding.
    EXPECT_EQ(bandLayoutFor({}, 7, lanesShownFor({})).height, 36);
    const QList<WeekBar> three{bar(1, 0, 2, 0), bar(2, 1, 1, 1), bar(3, 1, 3, 2)};
    EXPECT_EQ(lanesShownFor(three), 3);
    const BandLayout full = bandLayoutFor(three, 7, 3);
    // Three lanes of 22 px plus 4 px: 66 + 4 = 70.
    EXPECT_EQ(full.height, 70);
    EXPECT_FALSE(full.anyHidden);
    QList<WeekBar> four = three;
    four << bar(4, 2, 3, 3);
    // A fourth lane does not raise the number shown. Its bars are counted instead, and the count
    // row takes the height of one more lane: 4 * 22 + 4 = 92.
    EXPECT_EQ(lanesShownFor(four), 3);
    const BandLayout over = bandLayoutFor(four, 7, 3);
    EXPECT_EQ(over.height, 92);
    // Bar 4 sits in the hidden lane over columns 2 and 3, so those two days count one each. Day 1
    // has bars in three lanes, but all of them are shown.
    EXPECT_EQ(over.hidden, (QList<int>{0, 0, 1, 1, 0, 0, 0}));

    // The widget: the fourth lane's days show "+1" at top 66.
    const auto texts = englishTexts();
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {756, 120});
    auto* row = new AllDayBandRow(std::make_shared<GridHooks>(), texts, nullptr, host.get());
    row->setGeometry(0, 0, 756, 92);
    row->setData({weekOf(at(2026, 3, 8)), four, std::nullopt});
    EXPECT_EQ(row->height(), 92);
    // One count for each day with something hidden, columns 2 and 3. Days with a zero have no
    // entry, so an index into counts() is not a day number; the day field tells which column it
    // is.
    ASSERT_EQ(row->area()->counts().size(), 2);
    // The count row starts below three lanes: 3 * 22 = 66.
    EXPECT_EQ(row->area()->counts()[0].rect.y(), 66);
    EXPECT_EQ(row->area()->counts()[0].day, 2);
    EXPECT_EQ(row->area()->counts()[0].text, QStringLiteral("+1"));
    EXPECT_EQ(row->area()->bars().size(), 3u);

    // Continuing bars have square corners on their continuing side; bar geometry.
    EXPECT_EQ(bandBarRect(bar(5, 0, 0, 0), 100), QRectF(1, 1, 98, 20));
    EXPECT_EQ(bandBarRect(bar(5, 2, 4, 1), 100), QRectF(201, 23, 298, 20));

    // A timed 24-hour event ending at midnight previews one day.
    const auto day = timedEvent(9, QStringLiteral("t"), at(2026, 3, 9), at(2026, 3, 10));
    // The end of a timed range is exclusive, so midnight of March 10 adds no second day: the
    // preview covers column 1 alone and is 98 px wide.
    const GridDrag move{GridDragKind::bandMove, {at(2026, 3, 9), at(2026, 3, 10)}, EventOccurrence(day, day->start, day->end)};
    EXPECT_EQ(bandPreviewRect(move, weekOf(at(2026, 3, 8)), 100), QRectF(101, 1, 98, 20));
    // The end of a range made in the band is a day that counts. It runs past the week here, so the
    // preview is cut after Saturday: columns 5 and 6, from 501 and 198 px wide.
    const GridDrag create{GridDragKind::bandCreate, {at(2026, 3, 13), at(2026, 3, 20)}, std::nullopt};
    EXPECT_EQ(bandPreviewRect(create, weekOf(at(2026, 3, 8)), 100), QRectF(501, 1, 198, 20));
    // The counterpart of the day columns' rule: a drag of timed blocks has no preview in the band,
    // even when its range spans a whole day.
    const GridDrag timed{GridDragKind::move, {at(2026, 3, 9), at(2026, 3, 10)}, std::nullopt};
    EXPECT_FALSE(bandPreviewRect(timed, weekOf(at(2026, 3, 8)), 100));
    // A caption with room to spare keeps its size. One too wide is shrunk to 2 px less than the
    // space, 54 / 60 = 0.9, and the factor stops at 0.75 although 54 / 200 would ask for 0.27.
    EXPECT_DOUBLE_EQ(fittedCaptionFactor(40, 56), 1.0);
    EXPECT_DOUBLE_EQ(fittedCaptionFactor(60, 56), 54.0 / 60);
    EXPECT_DOUBLE_EQ(fittedCaptionFactor(200, 56), 0.75);
}

TEST(AllDayBand, TheCaptionFitsTheRulerInEveryLanguage)
{
    QWidget context;
    // The 11 px here is the full size that the checks below scale from; the 11.0 in the width test
    // has to change together with it.
    const QFont font = textStyle(&context, 11).font;
    const double width = gridmetrics::rulerWidth - 8; // clear of the window's edge and the columns
    for (const AppLanguages language : allAppLanguages()) {
        const auto texts = lookupAppLocalizations(appLanguageLocale(language));
        const QString caption = texts->allDayBandCaption();
        SCOPED_TRACE(caption.toStdString());
        const AllDayCaptionLayout layout = layoutAllDayCaption(caption, font, width);
        ASSERT_FALSE(layout.lines.isEmpty());
        ASSERT_LE(layout.lines.size(), 2);
        // Three quarters of 11 px is 8.25, so 8 is the smallest whole pixel size accepted.
        EXPECT_GE(layout.pixelSize, 8) << "shrunk at most to 75 %";
        QFont fitted = font;
        fitted.setPixelSize(layout.pixelSize);
        const QFontMetricsF metrics(fitted);
        // Measured in the font at the size the layout chose, so a layout that reports a size
        // without making its line fit is caught.
        EXPECT_LE(metrics.horizontalAdvance(layout.lines.front()), width);
        // A caption that fits on one line at a size its words may shrink to stays on one line.
        if (metrics.horizontalAdvance(caption) * 11.0 / layout.pixelSize * 0.75 <= width) {
            // The advance was measured at the fitted size. Multiplying by 11 / pixelSize brings it
            // back to full size, and 0.75 of that is the narrowest the caption may become; if this
            // fits, breaking the line was not needed.
            EXPECT_EQ(layout.lines.size(), 1);
        }
    }
    // The ones that touched the edge or wrapped before.
    for (const char* caption : {"Ganztägig", "Весь день"})
        EXPECT_EQ(layoutAllDayCaption(QString::fromUtf8(caption), font, width).lines.size(), 1) << caption;
}

TEST(HeaderSearch, ThePlaceholderStopsBeforeTheShortcutLabelInEveryLanguage)
{
    auto window = std::make_unique<QWidget>();
    window->resize(400, 60);
    window->show();
    for (const AppLanguages language : allAppLanguages()) {
        const auto texts = lookupAppLocalizations(appLanguageLocale(language));
        SCOPED_TRACE(texts->searchEventsHint().toStdString());
        QvSearchFieldOptions options;
        options.placeholder = texts->searchEventsHint();
        // The label takes its room from the same field as the text, so a field without a shortcut
        // would have nothing to collide with.
        options.shortcut = shortcutPair(Qt::Key_F);
        auto* field = new QvSearchField(options, window.get());
        // The narrow header's width.
        field->setGeometry(0, 0, 120, 32);
        field->show();
        // Lets the field finish its layout before positions are read.
        QApplication::processEvents();
        auto* edit = qobject_cast<QLineEdit*>(field->editor());
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(field->shortcutLabel(), nullptr);
        // Both rectangles are mapped into the field's coordinates, because the line edit and the
        // label may sit in different parents.
        const QRect text = QRect(edit->mapTo(field, QPoint(0, 0)), edit->size());
        const QRect label = QRect(field->shortcutLabel()->mapTo(field, QPoint(0, 0)), field->shortcutLabel()->size());
        // The line edit draws its text 2 px inside its frame; at least 4 px stay clear.
        const int textEnd = text.right() - 2;
        // Checks the room given to the text and not the width of the hint itself, so a long
        // translation may be cut off but cannot run under the label.
        EXPECT_GE(label.left() - textEnd, 4) << "the placeholder's room ends before the label";
        // Without this, a line edit squeezed to nothing would satisfy the distance check.
        EXPECT_GT(text.width(), 0);
        // Removed before the next language, so one visible field at a time lies in the shared
        // window.
        delete field;
    }
}

TEST(AllDayBand, ContinuingBarsHaveSquareCorners)
{
    // In a week shown from Monday, an event from Sunday to the next Tuesday covers only Sunday.
    const QList<FloatingDateTime> days = weekOf(at(2026, 3, 9));
    // March 15 is the seventh day of a week that starts on Monday March 9. The layout cuts the bar
    // there and marks it as continuing, which the block then shows as a flat right side and a
    // rounded left one.
    const auto e = allDayEvent(1, QStringLiteral("Long"), at(2026, 3, 15), at(2026, 3, 17));
    const WeekLayout layout = buildWeekLayout(days, std::vector<CalendarEventPtr>{e});
    ASSERT_EQ(layout.bars.size(), 1);
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {756, 60});
    auto* row = new AllDayBandRow(std::make_shared<GridHooks>(), englishTexts(), nullptr, host.get());
    row->setGeometry(0, 0, 756, 36);
    row->setData({days, layout.bars, std::nullopt});
    ASSERT_EQ(row->area()->bars().size(), 1u);
    const EventBlockContent& content = row->area()->bars()[0].content;
    EXPECT_FALSE(content.flatLeft);
    EXPECT_TRUE(content.flatRight);
    // The row is 756 px wide, and its seven days take 100 px each in the area beside the ruler's
    // 56. Sunday is column 6, so the bar starts at 600 plus the 1 px inset.
    EXPECT_EQ(row->area()->bars()[0].rect.x(), int(6 * 100) + 1);
}

TEST(MonthCells, CapacityTable)
{
    struct Row {
        double height;
        int items;
        MonthCellFit fit;
    };
    // The expected triple gives the rows that fit, the items shown and the items hidden. At 90 px
    // three rows fit: three items use them all, but with four the last row goes to "+N", so two
    // are shown and two hidden. At 46 px a single row fits, and two items leave it to the count
    // alone. At 45 px there is no row even for that.
    const Row rows[] = {
        {90, 3, {3, 3, 0}}, {90, 4, {3, 2, 2}}, {66, 3, {2, 1, 2}}, {66, 2, {2, 2, 0}},
        {45, 2, {0, 0, 2}}, {46, 1, {1, 1, 0}}, {46, 2, {1, 0, 2}}, {120, 0, {4, 0, 0}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(monthCellFit(r.height, r.items), r.fit) << r.height << " " << r.items;
}

TEST(MonthCells, CellShowsWhatFitsAndTheListShowsEverything)
{
    const auto texts = englishTexts();
    std::vector<CalendarEventPtr> events;
    // Twelve one-hour events back to back, from 08:00 to 20:00. Start order, title number and id
    // agree, so an index into the day's items also names the event.
    for (int i = 0; i < 12; ++i)
        events.push_back(timedEvent(i + 1, QStringLiteral("Item %1").arg(i), at(2026, 3, 11, 8 + i), at(2026, 3, 11, 9 + i)));
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {980, 700});
    auto* grid = new MonthGridView(std::make_shared<GridHooks>(), texts, host.get());
    grid->setGeometry(0, 0, 980, 700);
    const VisibleRange range = visibleRangeFor(CalendarView::month, at(2026, 3, 11), OvWeekFirstDay::sunday);
    std::optional<FloatingDateTime> moreDay;
    MonthGridView::Callbacks callbacks;
    // The callback gets the complete day, also the items the cell has no room for, since the list
    // it opens has to show them.
    callbacks.showMore = [&](FloatingDateTime day, const DayItems& items, QRect) {
        moreDay = day;
        EXPECT_EQ(items.items().size(), 12);
    };
    grid->setCallbacks(callbacks);
    grid->setData({range.days, at(2026, 3, 11), at(2026, 3, 11), OvWeekFirstDay::sunday, events, std::nullopt});
    MonthDayCell* cell = grid->cellFor(at(2026, 3, 11));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->objectName(), QStringLiteral("month-day-2026-03-11"));
    // The fit is worked out from the cell's real height, so the checks hold whatever share of the
    // 700 px the weekday row takes.
    const MonthCellFit fit = monthCellFit(cell->height(), 12);
    EXPECT_EQ(cell->chips().size(), fit.shown);
    ASSERT_FALSE(cell->moreRect().isEmpty());
    EXPECT_EQ(cell->moreText(), QStringLiteral("+%1").arg(fit.hidden));
    host->show();
    // The host has to be visible for the click to act as a real one. The point lies 6 px inside
    // the "+N" row, so it cannot hit the chip above.
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->moreRect().topLeft() + QPoint(6, 6));
    EXPECT_EQ(moreDay, at(2026, 3, 11));
    // Days outside March are faded; their chips draw at 0.6.
    EXPECT_TRUE(grid->cellFor(at(2026, 3, 1))->data().inMonth);
    // The grid is filled up with days of April to complete its last week, so its last day lies
    // outside the month. March 1 is a Sunday in 2026, so there are no such days in front.
    EXPECT_FALSE(grid->cellFor(range.days.last())->data().inMonth);

    // The list of the day: every item, in day order; opening one closes the list first.
    std::vector<QString> calls;
    auto hooks = std::make_shared<GridHooks>();
    hooks->open = [&](const EventOccurrence& o) { calls.push_back(QStringLiteral("open ") + o.event().title); };
    const DayItems items = dayItemsFor(at(2026, 3, 11), events);
    // The list takes over neither the grid nor a cell. It is built from the day's items, the hooks
    // and a function that closes it, so it can be tested without a popup.
    MonthDayList list(items, hooks, texts, std::nullopt, [&] { calls.push_back(QStringLiteral("close")); });
    ASSERT_EQ(list.chips().size(), 12);
    EXPECT_EQ(list.chips()[11]->occurrence().event().title, QStringLiteral("Item 11"));
    EXPECT_EQ(list.title(), QStringLiteral("Wednesday, March 11"));
    // The order matters: the list is closed before the open hook runs, so whatever the hook shows
    // or focuses is not disturbed by the list going away.
    list.chips()[4]->activate();
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("close"), QStringLiteral("open Item 4")}));
    EXPECT_FALSE(list.chips()[4]->content().cursor.has_value()) << "rows of the list are never dragged";
}

// The cells get only the first items of each day; a grid that grows taller shows more of them,
// in the day order, and the "+N" row still counts the rest and opens the whole day.
TEST(MonthCells, ATallerGridShowsMoreOfTheDayInOrder)
{
    const auto texts = englishTexts();
    std::vector<CalendarEventPtr> events;
    // Started in reverse title order at the same hour: only the titles put them in order.
    for (int i = 0; i < 40; ++i)
        events.push_back(timedEvent(i + 1, QStringLiteral("Item %1").arg(39 - i, 2, 10, QLatin1Char('0')),
                                    at(2026, 3, 11, 8 + i % 3), at(2026, 3, 11, 12)));
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {980, 2400});
    auto* grid = new MonthGridView(std::make_shared<GridHooks>(), texts, host.get());
    grid->setGeometry(0, 0, 980, 500);
    int moreCount = 0;
    MonthGridView::Callbacks callbacks;
    callbacks.showMore = [&](FloatingDateTime, const DayItems& items, QRect) { moreCount = int(items.items().size()); };
    grid->setCallbacks(callbacks);
    const VisibleRange range = visibleRangeFor(CalendarView::month, at(2026, 3, 11), OvWeekFirstDay::sunday);
    grid->setData({range.days, at(2026, 3, 11), at(2026, 3, 11), OvWeekFirstDay::sunday, events, std::nullopt});
    host->show();
    MonthDayCell* cell = grid->cellFor(at(2026, 3, 11));
    ASSERT_TRUE(cell);
    const DayItems all = dayItemsFor(at(2026, 3, 11), events);
    // Grows and then shrinks again, so chips must be both added from the kept day and dropped. The
    // cell is read right after resize(), without processing events, so the fit has to be updated
    // as part of the resize.
    for (const int height : {500, 2400, 900}) {
        grid->resize(980, height);
        const MonthCellFit fit = monthCellFit(cell->height(), 40);
        ASSERT_EQ(int(cell->chips().size()), fit.shown) << height;
        EXPECT_GT(fit.shown, 0);
        for (int i = 0; i < fit.shown; ++i)
            EXPECT_EQ(cell->chips()[size_t(i)].item, all.items()[i]) << height << " chip " << i;
        // Shown and hidden together have to make 40, also when the cell was first given fewer
        // items than that.
        EXPECT_EQ(cell->moreText(), QStringLiteral("+%1").arg(40 - fit.shown));
        moreCount = 0;
        // Called directly, so the check does not depend on where the "+N" row lies at this height.
        // The callback must bring the whole day and not the part the cell holds.
        grid->moreTapped(cell);
        EXPECT_EQ(moreCount, 40);
    }
    EXPECT_GT(monthCellFit(cell->height(), 40).shown, 0);
}

TEST(MonthCells, SecondClickWithin400msOpensTheDay)
{
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {700, 500});
    auto* grid = new MonthGridView(std::make_shared<GridHooks>(), englishTexts(), host.get());
    // Time stands still unless the test moves it, so the limit can be checked to the millisecond.
    // The starting value has no meaning.
    auto now = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
    grid->setClock([&] { return now; });
    std::vector<QString> calls;
    MonthGridView::Callbacks callbacks;
    callbacks.showDate = [&](FloatingDateTime d) { calls.push_back(QStringLiteral("show ") + floatingIsoText(d).left(10)); };
    callbacks.openDay = [&](FloatingDateTime d) { calls.push_back(QStringLiteral("day ") + floatingIsoText(d).left(10)); };
    grid->setCallbacks(callbacks);
    // First tap: shows the date. The second comes 500 ms later, too late for a pair, so it shows
    // the date again and starts a new pair. The third follows after exactly 400 ms, which still
    // counts, and opens the day without showing it once more. The fourth is quick enough but on
    // another day, so it shows that day.
    grid->cellTapped(at(2026, 3, 11));
    now += std::chrono::milliseconds(500);
    grid->cellTapped(at(2026, 3, 11));
    now += std::chrono::milliseconds(400);
    grid->cellTapped(at(2026, 3, 11));
    now += std::chrono::milliseconds(100);
    grid->cellTapped(at(2026, 3, 12));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("show 2026-03-11"), QStringLiteral("show 2026-03-11"),
                                           QStringLiteral("day 2026-03-11"), QStringLiteral("show 2026-03-12")}));
}

// One day column with two events, Review from 10:00 to 11:00 and Lunch from 12:00 to 13:00, and
// hooks that write each call into a list of texts. The hooks capture this object, so it must stay
// where it was built and not be copied or moved.
struct ColumnFixture {
    // The column listens to the drag until it goes: the drag outlives the host that owns it.
    GridDragNotifier drag;
    std::shared_ptr<const GridTexts> texts = englishTexts();
    std::unique_ptr<QWidget> host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {160, 1152});
    std::vector<QString> calls;
    std::shared_ptr<GridHooks> hooks = std::make_shared<GridHooks>();
    TimeGridDayColumn* column = nullptr;

    ColumnFixture()
    {
        // The hooks record full times, so a test sees both ends of a range and whether it was
        // all-day. The two menu hooks return no entries; the record is what the tests look at.
        hooks->create = [this](TimeRange r, bool allDay) {
            calls.push_back(QStringLiteral("create ") + floatingIsoText(r.start) + u' ' + floatingIsoText(r.end) +
                            (allDay ? QStringLiteral(" all-day") : QString()));
        };
        hooks->contextMenu = [this](const EventOccurrence& o) {
            calls.push_back(QStringLiteral("event menu ") + o.event().title);
            return std::vector<MenuEntry>{};
        };
        hooks->emptySlotMenu = [this](FloatingDateTime moment) {
            calls.push_back(QStringLiteral("slot menu ") + floatingIsoText(moment));
            return std::vector<MenuEntry>{};
        };
        // Does nothing, but has to be set: a block offers its resize strip only where moving is
        // possible, and the hit tests rely on that strip.
        hooks->move = [](const EventOccurrence&, TimeRange) {};
        column = new TimeGridDayColumn(hooks, texts, &drag, nullptr, host.get());
        // 24 hours of 48 px make 1152, so a y position divided by 48 is the hour.
        column->setGeometry(0, 0, 140, 1152);
        const auto e = timedEvent(5, QStringLiteral("Review"), at(2026, 3, 9, 10), at(2026, 3, 9, 11));
        const auto f = timedEvent(6, QStringLiteral("Lunch"), at(2026, 3, 9, 12), at(2026, 3, 9, 13));
        const WeekLayout layout = buildWeekLayout({at(2026, 3, 9)}, std::vector<CalendarEventPtr>{e, f});
        column->setData({at(2026, 3, 9), layout.dayColumns[0], false, std::nullopt});
        host->show();
    }
};

TEST(TimeGridColumn, ContextClicksRouteToTheBlockOrTheEmptyTime)
{
    ColumnFixture f;
    ASSERT_EQ(f.column->blocks().size(), 2);
    // A copy of the rectangle: Review starts at 10:00, so its top is 481, and the click lands 10
    // px below it and well clear of the edges.
    const QRect review = f.column->blocks()[0].rect;
    QTest::mouseClick(f.column, Qt::RightButton, {}, review.topLeft() + QPoint(20, 10));
    EXPECT_EQ(f.calls, std::vector<QString>{QStringLiteral("event menu Review")}) << "the block's menu only";
    f.calls.clear();
    // 14.75 * 48 = 708, which is 14:45. The menu gets the start of that hour, 14:00, and not the
    // clicked minute.
    QTest::mouseClick(f.column, Qt::RightButton, {}, QPoint(60, int(14.75 * 48)));
    EXPECT_EQ(f.calls, std::vector<QString>{QStringLiteral("slot menu 2026-03-09T14:00:00")});
    // Hit testing for the drag engine: the block, its resize strip, empty time with its minute.
    EXPECT_EQ(f.column->hitTest(QPoint(20, 10 * 48 + 10)).kind, GridHitKind::block);
    // Review's rectangle ends at 481 + 46 = 527, and 11 * 48 - 3 = 525 lies just inside it. The
    // strip therefore has to win over the block it is part of.
    EXPECT_EQ(f.column->hitTest(QPoint(20, 11 * 48 - 3)).kind, GridHitKind::resizeStrip);
    const GridHit empty = f.column->hitTest(QPoint(20, 15 * 48 + 24));
    EXPECT_EQ(empty.kind, GridHitKind::emptyTime);
    // 744 px are 930 minutes, 15:30. Hit testing gives the exact minute and leaves rounding to the
    // hour to the code that uses it.
    EXPECT_EQ(empty.minute, 15 * 60 + 30);
}

TEST(TimeGridColumn, DoubleClickOnEmptyTimeCreatesThatHour)
{
    ColumnFixture f;
    // y = 1150 is 23:57, the last hour of the day, so the created range has to end on the next
    // date.
    QTest::mouseClick(f.column, Qt::LeftButton, {}, QPoint(60, 1150));
    EXPECT_TRUE(f.calls.empty()) << "a single click does nothing";
    QTest::mouseDClick(f.column, Qt::LeftButton, {}, QPoint(60, 1150));
    QTest::mouseRelease(f.column, Qt::LeftButton, {}, QPoint(60, 1150));
    EXPECT_EQ(f.calls, std::vector<QString>{QStringLiteral("create 2026-03-09T23:00:00 2026-03-10T00:00:00")});
    f.calls.clear();
    // The column shares the hooks object with the fixture and looks at it when the click comes, so
    // clearing a hook here takes effect without new data.
    f.hooks->create = nullptr;
    QTest::mouseDClick(f.column, Qt::LeftButton, {}, QPoint(60, 0));
    QTest::mouseRelease(f.column, Qt::LeftButton, {}, QPoint(60, 0));
    EXPECT_TRUE(f.calls.empty()) << "no create hook: double clicks do nothing";
}

TEST(TimeGridColumn, DragsDimOnlyTheMovedBlockAndRenderNoOtherBlock)
{
    ColumnFixture f;
    QApplication::processEvents();
    const OccurrenceKey review = f.column->blocks()[0].key;
    const OccurrenceKey lunch = f.column->blocks()[1].key;
    // The picture is taken before the first drag, and the render count after it, so painting Lunch
    // for this picture is not charged to the drag.
    const QImage before = f.column->grab().toImage();
    const int lunchRenders = f.column->blockFor(lunch)->renderCount;
    const EventOccurrence moved = f.column->blockFor(review)->occurrence();
    // The start moves from 10:00 to 18:15 in steps of 5 minutes, so the one-hour preview passes
    // right across Lunch. Each step is painted by a grab, which would raise Lunch's count if its
    // picture were not kept.
    for (int step = 0; step < 100; ++step) {
        const FloatingDateTime start = addFloating(at(2026, 3, 9, 10), std::chrono::minutes(5 * step));
        f.drag.set(GridDrag{GridDragKind::move, {start, addFloating(start, std::chrono::hours(1))}, moved});
        f.column->grab();
    }
    EXPECT_TRUE(f.column->isDimmed(review));
    EXPECT_FALSE(f.column->isDimmed(lunch));
    EXPECT_TRUE(f.column->preview()->isVisible());
    EXPECT_EQ(f.column->blockFor(lunch)->renderCount, lunchRenders)
        << "the preview passed over Lunch without drawing it again";
    // The occurrence is still passed along here, so this shows that dimming follows the kind of
    // drag and not merely the presence of an occurrence.
    f.drag.set(GridDrag{GridDragKind::create, {at(2026, 3, 9, 10), at(2026, 3, 9, 11)}, moved});
    EXPECT_FALSE(f.column->isDimmed(review)) << "create drags dim nothing";
    // An empty value ends the drag. The column must then look exactly as in the first picture,
    // without a trace of the preview or of the dimming.
    f.drag.set(std::nullopt);
    EXPECT_FALSE(f.column->preview()->isVisible());
    EXPECT_EQ(f.column->grab().toImage(), before);
}

TEST(TimeGridColumn, HourLinesAndTodayTint)
{
    const OvThemeTokens& tokens = *OvThemeTokens::defaultDark();
    QImage image(100, 1152, QImage::Format_ARGB32_Premultiplied);
    // Paints on the theme's background at scale 1, so a pixel row is a logical pixel and the line
    // colours can be compared exactly.
    const auto draw = [&](bool today) {
        image.fill(tokens.background.toQColor());
        QPainter p(&image);
        hourGridPainterFor(tokens, today).paint(p, QSizeF(100, 1152));
    };
    draw(false);
    const QRgb line = gridDividerColor(tokens).toQColor().rgb();
    int lines = 0;
    // Walks down one column of pixels away from the left edge. The 24 hours have 23 borders
    // between them, at y = 48 to 1104, and none at the top or bottom.
    for (int y = 0; y < 1152; ++y)
        lines += image.pixel(50, y) == line ? 1 : 0;
    EXPECT_EQ(lines, 23);
    EXPECT_EQ(image.pixel(50, 48), line);
    EXPECT_EQ(image.pixel(50, 0), tokens.background.toQColor().rgb()) << "no line at midnight";
    EXPECT_EQ(image.pixel(0, 10), line) << "the left edge";
    draw(true);
    // Taken at y = 10, between two lines, so the difference comes from the tint and not from a
    // divider.
    EXPECT_NE(image.pixel(50, 10), tokens.background.toQColor().rgb()) << "today's tint";
    // Same colours but another day state needs painting again; equal painters do not, which lets
    // an unchanged grid be skipped.
    EXPECT_TRUE(hourGridPainterFor(tokens, true).shouldRepaint(hourGridPainterFor(tokens, false)));
    EXPECT_FALSE(hourGridPainterFor(tokens, true).shouldRepaint(hourGridPainterFor(tokens, true)));
}

TEST(EventBlockDrawing, BordersForSelectionAndFocusAndSquareCorners)
{
    const auto texts = englishTexts();
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {200, 100});
    host->show();
    auto* block = new EventBlock(std::make_shared<GridHooks>(), texts, host.get());
    block->setGeometry(10, 10, 120, 40);
    const auto e = timedEvent(1, QStringLiteral("Focus"), at(2026, 3, 9, 9), at(2026, 3, 9, 10), "orange");
    // The content is kept as a variable and changed step by step. A change shows in the block only
    // after setContent() gets it again.
    EventBlockContent content{EventOccurrence(e, e->start, e->end)};
    block->setContent(content);
    EXPECT_FALSE(block->currentColors().border);
    content.selected = true;
    block->setContent(content);
    // A selected block takes its border from its own accent. It stays selected for the next step,
    // so the focus colour there has to win over the selection.
    EXPECT_EQ(block->currentColors().border, block->currentColors().accent);
    QvInputModality::instance()->setKeyboardNavigationActive(true);
    host->activateWindow();
    block->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Whether the window becomes active depends on the platform the tests run on, so the focus
    // colour is checked only where the block really got the focus.
    if (block->hasFocus()) {
        EXPECT_EQ(block->currentColors().border, gridFocusColor(*OvThemeTokens::defaultLight()));
    }
    // The input mode is shared by the process; it is put back so that later tests do not start
    // with focus marks showing.
    QvInputModality::instance()->setKeyboardNavigationActive(false);

    // Square corners where the occurrence continues.
    content.selected = false;
    content.flatLeft = true;
    block->setContent(content);
    // Focus and selection are both gone before the picture is taken, as a border would cover the
    // corner pixel under test.
    block->clearFocus();
    const QImage image = block->grab().toImage();
    // The stripe along the left side is drawn in the accent colour, so the corner pixel is
    // compared with that and not with the lighter fill.
    const QRgb fill = block->currentColors().accent.toQColor().rgb();
    EXPECT_EQ(image.pixel(0, 0), fill) << "the stripe reaches the square top-left corner";
    content.flatLeft = false;
    block->setContent(content);
    EXPECT_NE(block->grab().toImage().pixel(0, 0), fill) << "a rounded corner leaves the corner pixel";
}

// A title wrapped into a block's lines fits each block it is drawn in: blocks of other widths and
// heights that showed the same title before (whose lines are kept for the next ones) change nothing.
TEST(EventBlockDrawing, WrappedTitlesFitEveryBlockWhateverWasDrawnBefore)
{
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {200, 100});
    const OvThemeTokensPtr tokens = OvThemeTokens::of(host.get());
    // Has to be the font the block draws its title in, 12 px at weight 600; with another one the
    // widths measured below would say nothing about the block.
    const QFont font = textStyle(host.get(), 12, tokens->textPrimary, 600).font;
    const QFontMetricsF metrics(font);
    const QString title = QStringLiteral("Quarterly planning with finance, product and the whole design team");
    const auto e = timedEvent(1, title, at(2026, 3, 9, 9), at(2026, 3, 9, 12), "orange");
    const EventBlockContent content{EventOccurrence(e, e->start, e->end)};
    const EventBlockColors colors = eventBlockColors(content, false, false, *tokens);
    // Paints a block of the given size and returns the title lines it used. The lines object is
    // new for each call, so what carries over between calls is what the painting code keeps by
    // itself.
    const auto linesAt = [&](QSizeF size) {
        QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        BlockTitleLines lines;
        paintEventBlock(p, size, content, colors, *tokens, host.get(), lines);
        return lines.lines;
    };
    const QString ellipsis(QChar(0x2026));
    // Wide and tall first, then narrower and lower ones: each keeps to its own width and height.
    for (const QSizeF size : {QSizeF(300, 144), QSizeF(90, 144), QSizeF(90, 40), QSizeF(40, 144), QSizeF(300, 144)}) {
        const QStringList lines = linesAt(size);
        // For the 90 px block this leaves 90 - 3 - 8 = 79 px for the text, for the 40 px block 29.
        const double width = size.width() - 3 - 2 * 4; // the stripe and the paddings
        // A line is 1.2 times the 12 px font, 14.4 px. A height of 144 has room for 140 / 14.4 = 9
        // whole lines and a height of 40 for 36 / 14.4 = 2.
        const int room = int((size.height() - 2 * 2) / (12 * 1.2));
        ASSERT_FALSE(lines.isEmpty()) << size.width() << "x" << size.height();
        EXPECT_LE(lines.size(), room) << size.width() << "x" << size.height();
        QString shown;
        for (const QString& line : lines) {
            // Half a pixel of tolerance allows for rounding between the layout and the metrics.
            EXPECT_LE(metrics.horizontalAdvance(line), width + 0.5) << line.toStdString() << " in " << size.width();
            // Pieces of the title, cut with an ellipsis where they do not fit.
            EXPECT_TRUE(title.contains((line.endsWith(ellipsis) ? line.chopped(1) : line).trimmed()))
                << line.toStdString() << " in " << size.width();
            // The lines are joined with single blanks, which stand for the blanks lost where the
            // title was broken.
            shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + line;
        }
        // When nothing was cut off, the pieces have to give back the whole title. This catches a
        // dropped or repeated word, which the check of single lines would let through. The wide
        // size comes again at the end of the loop, after the narrow ones, so lines kept from those
        // must not be reused.
        if (!shown.contains(ellipsis)) {
            EXPECT_EQ(shown, title) << size.width();
        }
    }
}

// A block's line of text drawn from its kept layout gives the pixels of QPainter::drawText, also
// where the box is lower than the text (clipped), at scale 2, with trailing blanks, accents and
// signs outside Latin, for a painter laying out right to left, when drawn a second time and in a
// font that differs only in its letter spacing.
TEST(EventBlockDrawing, KeptTextLinesDrawTheSamePixelsAsDrawText)
{
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {200, 100});
    const OvThemeTokensPtr tokens = OvThemeTokens::of(host.get());
    // The last text has a line break inside, which TextSingleLine treats as a blank; the kept
    // layout has to do the same.
    const QStringList texts = {QStringLiteral("Reunião de equipe 1234"), QStringLiteral("09:07 – 11:53 "),
                               QStringLiteral("Wg"), QStringLiteral("Straße 😀 محادثة"), QStringLiteral("Line\nbreak")};
    for (const double dpr : {1.0, 2.0})
        for (const int weight : {400, 600})
            for (const double size : {8.0, 12.0})
                for (const QRectF box : {QRectF(7, 2, 120, 14.4), QRectF(3, 2.5, 120, 9), QRectF(0, 16.4, 30, 20)})
                    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
                        for (const QString& text : texts)
                            for (int pass = 0; pass < 4; ++pass) {
                                // The second two passes space the letters wider: not the same layout.
                                QFont font = textStyle(host.get(), size, tokens->textPrimary, weight).font;
                                // Passes 0 and 2 draw a text in their font first, passes 1 and 3
                                // draw it again. If kept layouts were found by family, size and
                                // weight alone, pass 2 would get the narrow layout of pass 0 and
                                // differ.
                                if (pass >= 2)
                                    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
                                QImage images[2];
                                // Round 0 is the reference from drawText, round 1 the line under
                                // test. Both painters get the same settings, so a difference in
                                // pixels can come only from the way the text is drawn.
                                for (int kept = 0; kept < 2; ++kept) {
                                    images[kept] = QImage((QSizeF(160, 40) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
                                    images[kept].setDevicePixelRatio(dpr);
                                    images[kept].fill(Qt::transparent);
                                    QPainter p(&images[kept]);
                                    p.setRenderHint(QPainter::Antialiasing);
                                    p.setLayoutDirection(direction);
                                    p.setFont(font);
                                    p.setPen(Qt::black);
                                    if (kept)
                                        drawTextLine(p, box, text);
                                    else
                                        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
                                }
                                // Compares whole images and not just the box, so text that spills
                                // out of a low box where drawText would clip it, or the other way
                                // round, is found too.
                                EXPECT_EQ(images[1], images[0]) << text.toStdString() << " at " << size << " px, scale " << dpr
                                                                << ", box " << box.y() << "+" << box.height() << ", pass " << pass;
                            }
}

TEST(HeaderBar, WidthsTodayAndRulerLabels)
{
    // Two limits, each tested on both sides: 860 still has the full form and 859 does not, 640
    // keeps the second flag off and 639 turns it on. The second step comes on top of the first.
    EXPECT_EQ(headerBarWidthsFor(860), (HeaderBarWidths{false, false}));
    EXPECT_EQ(headerBarWidthsFor(859), (HeaderBarWidths{true, false}));
    EXPECT_EQ(headerBarWidthsFor(640), (HeaderBarWidths{true, false}));
    EXPECT_EQ(headerBarWidthsFor(639), (HeaderBarWidths{true, true}));

    const FloatingDateTime today = at(2026, 3, 11);
    const VisibleRange week = visibleRangeFor(CalendarView::week, today, OvWeekFirstDay::sunday);
    EXPECT_FALSE(headerTodayAvailable(week, today, {}));
    // Some text in the last argument makes Today useful even while the current week is shown; text
    // made of blanks counts as none.
    EXPECT_TRUE(headerTodayAvailable(week, today, QStringLiteral("den")));
    EXPECT_FALSE(headerTodayAvailable(week, today, QStringLiteral("   ")));
    // The week of March 18 runs from March 15 to 21 and leaves out March 11, so there is somewhere
    // to go back to.
    EXPECT_TRUE(headerTodayAvailable(visibleRangeFor(CalendarView::week, at(2026, 3, 18), OvWeekFirstDay::sunday), today, {}));
    // Next month's grid still shows today among its leading days, yet today acts.
    const VisibleRange april2 = visibleRangeFor(CalendarView::month, at(2026, 4, 1), OvWeekFirstDay::monday);
    // April 1 is a Wednesday, so a grid from Monday starts on March 30 and contains March 31. The
    // rule for a month has to compare the month itself, not look for today among the visible days.
    EXPECT_TRUE(headerTodayAvailable(april2, at(2026, 3, 31), {}));
    EXPECT_TRUE(april2.days.contains(at(2026, 3, 31)));
    EXPECT_FALSE(headerTodayAvailable(visibleRangeFor(CalendarView::month, today, OvWeekFirstDay::sunday), today, {}));

    CalendarHeaderBar bar;
    // The controls keep their object names in the narrow form, so they can be found there; the
    // wide form adds a separate button for each view, with a number at the end of its name.
    bar.setWidths({true, true});
    EXPECT_TRUE(bar.findChild<QWidget*>(QStringLiteral("header-today")));
    EXPECT_TRUE(bar.findChild<QWidget*>(QStringLiteral("header-views")));
    EXPECT_FALSE(static_cast<QvInteractive*>(bar.findChild<QWidget*>(QStringLiteral("header-today")))->hasOnPressed())
        << "without a today action the control is disabled";
    bar.setWidths({false, false});
    EXPECT_TRUE(bar.findChild<QWidget*>(QStringLiteral("header-views-0")));

    const auto full = englishTexts(TimeFormat::full);
    const auto half = englishTexts(TimeFormat::half);
    HourRuler ruler;
    ruler.setFormats(full->formats);
    // Labels stand at the hours between midnight and midnight, so there are 23 and label i belongs
    // to hour i + 1: index 11 is 12:00.
    ASSERT_EQ(ruler.labels().size(), 23);
    EXPECT_EQ(ruler.labels().first(), QStringLiteral("01:00"));
    EXPECT_EQ(ruler.labels().last(), QStringLiteral("23:00"));
    // New formats replace the labels at once. Noon has to read 12:00 PM, the case that a plain
    // hour modulo 12 would turn into 00.
    ruler.setFormats(half->formats);
    EXPECT_EQ(ruler.labels().first(), QStringLiteral("01:00 AM"));
    EXPECT_EQ(ruler.labels()[11], QStringLiteral("12:00 PM"));
    EXPECT_EQ(ruler.labels().last(), QStringLiteral("11:00 PM"));
}

TEST(TimeGridView, KeysBandAndClicksThroughTheHooks)
{
    const auto texts = englishTexts();
    ClockNotifier<FloatingDateTime> now(at(2026, 3, 11, 14, 30)); // outlives the views that listen
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {1000, 700});
    std::vector<QString> calls;
    auto hooks = std::make_shared<GridHooks>();
    // Hooks write the title or the date in the order of the calls, so the checks below also cover
    // which hook runs first.
    hooks->open = [&](const EventOccurrence& o) { calls.push_back(QStringLiteral("open ") + o.event().title); };
    hooks->select = [&](const EventOccurrence& o) { calls.push_back(QStringLiteral("select ") + o.event().title); };
    hooks->create = [&](TimeRange r, bool allDay) {
        calls.push_back(QStringLiteral("create ") + floatingIsoText(r.start).left(10) + (allDay ? QStringLiteral(" all-day") : QString()));
    };
    auto* grid = new TimeGridView(hooks, texts, &now, host.get());
    grid->setGeometry(0, 0, 1000, 700);
    host->show();
    grid->setData({weekOf(at(2026, 3, 8)), at(2026, 3, 11), sampleWeek(), std::nullopt});
    QApplication::processEvents();
    EXPECT_TRUE(grid->findChild<QWidget*>(QStringLiteral("time-grid-day-2026-03-11")));
    EXPECT_EQ(grid->findChild<QWidget*>(QStringLiteral("time-grid-day-2026-03-11"))->accessibleName(),
              QStringLiteral("Wednesday, March 11, today"));
    EXPECT_TRUE(grid->findChild<QWidget*>(QStringLiteral("time-grid-scroll")));
    // The columns keep the full 24 * 48 px although the view is 700 px tall; the rest is reached
    // by scrolling.
    EXPECT_EQ(grid->findChild<QWidget*>(QStringLiteral("time-grid-columns"))->height(), 1152);
    // The now line: only today's column, at 14:30.
    const QList<QWidget*> nowLines = grid->findChildren<QWidget*>(QStringLiteral("time-grid-now"));
    int visible = 0;
    for (QWidget* line : nowLines)
        if (line->isVisibleTo(grid)) {
            // Counted with isVisibleTo(), so a line still counts when it is scrolled out of view
            // but not hidden itself. The position is 14.5 * 48 - 1.
            ++visible;
            EXPECT_EQ(line->y(), 695);
        }
    EXPECT_EQ(visible, 1);
    // The clock moves to March 12 while the grid's data still names March 11 as today. The line
    // needs both to agree, so it disappears instead of jumping to the top of yesterday's column.
    now.setValue(at(2026, 3, 12, 0, 1));
    visible = 0;
    for (QWidget* line : nowLines)
        visible += line->isVisibleTo(grid) ? 1 : 0;
    EXPECT_EQ(visible, 0) << "past midnight the line leaves the column before the grid moves on";

    const auto events = sampleWeek();
    AllDayBandArea* band = grid->band()->area();
    std::optional<QRect> conference;
    // Looks for the bar by its title, so the test does not depend on the lane or the order the
    // layout gives it.
    for (const BandBar& bar : band->bars())
        if (bar.bar.occurrence.event().title == QStringLiteral("Conference"))
            conference = bar.rect;
    ASSERT_TRUE(conference);
    QTest::mouseClick(band, Qt::LeftButton, {}, conference->topLeft() + QPoint(10, 10));
    // One click selects first and opens second, so the selection is already in place when the open
    // hook runs.
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("select Conference"), QStringLiteral("open Conference")}));
    calls.clear();
    // A double click at the right edge of the band creates an all-day event on the last day.
    QWidget* area = grid->band()->area();
    // The last pixel column still belongs to Saturday, March 14, and must not be taken for a day
    // after the week. Holiday covers that day too, so the point lies near the bottom, clear of its
    // bar.
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(area->width() - 1, area->height() - 2));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(area->width() - 1, area->height() - 2));
    EXPECT_EQ(calls, std::vector<QString>{QStringLiteral("create 2026-03-14 all-day")});
    // The grid takes a global position and has to pass it on to the band, which lies outside the
    // scrolled columns.
    const GridHit hit = grid->hitTest(band->mapToGlobal(conference->topLeft() + QPoint(5, 5)));
    EXPECT_EQ(hit.kind, GridHitKind::bandBar);
}

TEST(EventMenu, ItemsInOrderAndPostponeOnlyWhileItHelps)
{
    const auto texts = englishTexts();
    // Copied into an event of its own so that the reminder can be set before the occurrence is
    // made from it.
    auto e = std::make_shared<CalendarEvent>(*timedEvent(4, QStringLiteral("Call"), at(2026, 3, 9, 10), at(2026, 3, 9, 11)));
    e->reminder = MinutesBeforeReminder{10};
    const EventOccurrence o(CalendarEventPtr(e), e->start, e->end);
    std::vector<QString> calls;
    EventMenuActions actions;
    actions.open = [&](const EventOccurrence& x) { calls.push_back(QStringLiteral("open ") + x.event().title); };
    actions.deleteEvent = [&](const EventOccurrence& x) { calls.push_back(QStringLiteral("delete ") + x.event().title); };
    // Turns the entries into plain labels, with a dash for a separator, so order and grouping are
    // checked in one comparison.
    const auto labels = [](const std::vector<MenuEntry>& entries) {
        QStringList out;
        for (const MenuEntry& entry : entries)
            out << (std::holds_alternative<MenuItemSpec>(entry.value) ? std::get<MenuItemSpec>(entry.value).label
                                                                       : QStringLiteral("—"));
        return out;
    };
    // At 09:55 the reminder of 09:50 has fired and the call is not over, so the entry for
    // postponing is present. Outside that time the menu would be one entry shorter and the
    // positions used below would shift.
    const auto entries = eventContextMenuEntries(*texts->texts, *texts->formats.core, o, at(2026, 3, 9, 9, 55), 540, actions);
    EXPECT_EQ(labels(entries), (QStringList{texts->texts->eventMenuOpen(), texts->texts->duplicate(),
                                            texts->texts->copyAsText(), texts->formats.core->snoozeTenMinutes(),
                                            QStringLiteral("—"), texts->texts->deleteEllipsis()}));
    // Position 4 is the separator, so the delete entry is number 5. Each entry passes on the
    // occurrence the menu was made for.
    std::get<MenuItemSpec>(entries[0].value).onSelected();
    std::get<MenuItemSpec>(entries[5].value).onSelected();
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("open Call"), QStringLiteral("delete Call")}));
    // An action that was not supplied keeps its place in the menu, with an empty function in place
    // of a call.
    EXPECT_FALSE(std::get<MenuItemSpec>(entries[1].value).onSelected) << "no duplicate action: disabled";

    // Ten minutes before 10:00 is 09:50, and that minute already counts. The span runs from there
    // to the end of the event and leaves the end out: 10:59 is inside, 11:00 is not.
    EXPECT_TRUE(canPostponeOccurrence(o, at(2026, 3, 9, 9, 50), 540)) << "the reminder fires at 09:50";
    EXPECT_FALSE(canPostponeOccurrence(o, at(2026, 3, 9, 9, 49), 540)) << "its reminder lies ahead";
    EXPECT_TRUE(canPostponeOccurrence(o, at(2026, 3, 9, 10, 59), 540));
    EXPECT_FALSE(canPostponeOccurrence(o, at(2026, 3, 9, 11), 540)) << "already over";
    // The same hours without a reminder, asked for in the middle of the event, so the time alone
    // would have allowed it.
    const auto plain = timedEvent(5, QStringLiteral("Plain"), at(2026, 3, 9, 10), at(2026, 3, 9, 11));
    EXPECT_FALSE(canPostponeOccurrence(EventOccurrence(plain, plain->start, plain->end), at(2026, 3, 9, 10, 30), 540))
        << "no reminder";
}

} // namespace
} // namespace orvanta
