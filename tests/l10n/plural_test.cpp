// Plural selection: exact counts first, then the language's CLDR category with form fallbacks.
#include "l10n/localizations.h"
#include "l10n/plural.h"

#include <gtest/gtest.h>
#include <optional>

using namespace orvanta;

namespace {

// One selectPlural call and its outcome: the count and locale, which optional forms are supplied,
// and which form must win. The same count can appear with different forms supplied: 5 in "ru"
// gives "other" without a many form and "many" with one.
struct PluralRow {
    int count;
    const char* locale;
    // Rows are filled by position, so reordering these flags would still compile but change what
    // every row means. There is no flag for other, because choose() supplies that form every time.
    bool zero, one, two, few, many;
    // Has to match one of the names choose() hands over as text, or the row cannot pass.
    const char* expected; // the chosen form's name
};

// Each form's text is its own name, so the returned string tells which form was selected.
QString choose(const PluralRow& row)
{
    auto form = [](bool given, const char* name) -> std::optional<QString> {
        // The type is spelled out because a QString and std::nullopt have no common type for the
        // conditional operator. A form that is not given becomes nullopt, not an empty text.
        return given ? std::optional<QString>(QString::fromLatin1(name)) : std::nullopt;
    };
    return selectPlural(row.count, QString::fromLatin1(row.locale), QStringLiteral("other"), form(row.zero, "zero"),
                        form(row.one, "one"), form(row.two, "two"), form(row.few, "few"), form(row.many, "many"));
}

class PluralTest : public ::testing::TestWithParam<PluralRow> {};

TEST_P(PluralTest, PicksTheExpectedForm)
{
    const PluralRow& row = GetParam();
    // The locale and count are streamed because the default name of a parameterised test carries
    // only the row's index.
    EXPECT_EQ(choose(row), QString::fromLatin1(row.expected)) << row.locale << " count " << row.count;
}

//                               count locale   zero   one    two    few    many   expected
INSTANTIATE_TEST_SUITE_P(
    Rules, PluralTest,
    ::testing::Values(PluralRow{21, "ru", false, true, false, true, false, "one"},
                      PluralRow{3, "ru", false, true, false, true, false, "few"},
                      PluralRow{5, "ru", false, true, false, true, false, "other"}, // many category, no many form
                      PluralRow{11, "ru", false, true, false, true, false, "other"},
                      PluralRow{5, "ru", false, true, false, true, true, "many"},
                      PluralRow{22, "uk", false, true, false, true, true, "few"},
                      PluralRow{25, "uk", false, true, false, true, true, "many"},
                      PluralRow{22, "pl", false, true, false, true, true, "few"},
                      PluralRow{25, "pl", false, true, false, true, true, "many"},
                      PluralRow{21, "pl", false, true, false, true, true, "many"},
                      PluralRow{5, "ja", false, true, false, false, false, "other"},
                      PluralRow{1, "ja", false, true, false, false, false, "one"}, // exact count beats the rule
                      PluralRow{1, "eo", false, true, false, false, false, "one"},
                      PluralRow{21, "eo", false, true, false, false, false, "other"},
                      PluralRow{0, "en", true, true, false, false, false, "zero"},
                      PluralRow{0, "ja", true, true, false, false, false, "zero"},
                      PluralRow{0, "ru", true, true, false, true, true, "zero"},
                      PluralRow{0, "pt", false, true, false, false, false, "one"}, // pt counts 0 as one
                      PluralRow{0, "pt_BR", false, true, false, false, false, "one"},
                      PluralRow{0, "en", false, true, false, false, false, "other"},
                      PluralRow{2, "en", false, true, true, false, false, "two"}, // exact two
                      PluralRow{2, "en", false, true, false, false, false, "other"},
                      PluralRow{1, "en", false, false, false, false, false, "other"},
                      PluralRow{1, "xx", false, true, false, false, false, "one"},
                      PluralRow{7, "xx", false, true, false, false, false, "other"}, // no rule: default
                      PluralRow{1000000, "fr", false, true, false, false, true, "many"},
                      PluralRow{1, "fr", false, true, false, false, true, "one"}));

// The category for 1 is "other" here, yet the table expects "one" for 1 in "eo": that result comes
// from the exact-count step in selectPlural, not from the category.
TEST(PluralCategory, EsperantoHasNoRuleOfItsOwn)
{
    for (int count : {0, 1, 2, 5, 21})
        EXPECT_EQ(pluralCategory(count, QStringLiteral("eo")), u"other") << count;
    // These two show that pluralCategory can answer something else, so the loop above would not
    // pass merely because every language gave "other".
    EXPECT_EQ(pluralCategory(1, QStringLiteral("en")), u"one");
    EXPECT_EQ(pluralCategory(3, QStringLiteral("ru")), u"few");
}

TEST(PluralCategory, TwoFallsBackToFewThenOther)
{
    // Slovenian puts 102 in the two category, out of reach of the exact-count rule.
    EXPECT_EQ(pluralCategory(102, QStringLiteral("sl")), u"two");
    // The three nullopts stand for zero, one and two, so few is the only optional form given and
    // has to stand in for two.
    EXPECT_EQ(selectPlural(102, QStringLiteral("sl"), QStringLiteral("other"), std::nullopt, std::nullopt, std::nullopt,
                           QStringLiteral("few")),
              u"few");
    EXPECT_EQ(selectPlural(102, QStringLiteral("sl"), QStringLiteral("other")), u"other");
    // With both forms given, two wins, so few serves only as a substitute.
    EXPECT_EQ(selectPlural(102, QStringLiteral("sl"), QStringLiteral("other"), std::nullopt, std::nullopt,
                           QStringLiteral("two"), QStringLiteral("few")),
              u"two");
}

// Checks the finished texts of real catalogue members. Counts carry no grouping separator: 1200
// appears as "1200", not "1,200".
TEST(PluralMembers, EnglishFormsWithPlainDecimalCounts)
{
    const auto app = lookupAppLocalizations(Locale("en"));
    EXPECT_EQ(app->moreEvents(1), u"1 more event");
    EXPECT_EQ(app->moreEvents(2), u"2 more events");
    EXPECT_EQ(app->moreEvents(1200), u"1200 more events");
    // Zero has its own wording here, while changesToSend(0) below keeps the number and the plural
    // wording.
    EXPECT_EQ(app->eventsImported(0), u"No events imported");
    EXPECT_EQ(app->eventsImported(1), u"1 event imported");
    EXPECT_EQ(app->eventsImported(12345), u"12345 events imported");
    const auto sync = lookupVeradyneSyncLocalizations(Locale("en"));
    // Only the opening sentence is compared, so the rest of the message may change. The apostrophe
    // is the typographic one, and a plain ' would not match.
    EXPECT_TRUE(sync->signOutUnsentMessage(1200).startsWith(u"1200 changes haven’t been sent yet."));
    EXPECT_EQ(sync->changesToSend(1), u"1 change to send");
    EXPECT_EQ(sync->changesToSend(0), u"0 changes to send");
}

} // namespace
