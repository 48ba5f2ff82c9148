// The release notes' reader: which versions and locales survive a file that breaks the rules,
// the dates it accepts, the locale each reader sees, the order, and the asset this build ships.
#include "settings/dialog/release_notes.h"

#include "tests/support/qt_printers.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

// A file with one version around `version` (a JSON object's members).
QByteArray oneVersion(const char* members)
{
    // The members text lands inside the braces of a single object, so it must carry its own commas
    // and no outer braces. Passing `"version": "1.0"` gives `{"versions": [{"version": "1.0"}]}`.
    // Callers that hold a QByteArray reach this through Qt's implicit conversion to a C string.
    return QByteArray(R"({"versions": [{)") + members + "}]}";
}

// A valid notes member with one locale and one item. It ends without a comma, so it has to be the
// last member, and the texts put before it must end with one.
constexpr const char* kGoodNotes = R"("notes": {"en": {"items": ["Fixed"]}})";

struct ToleranceCase {
    const char* name;
    QByteArray file;
    int versions; // versions kept
};

// Rule breaks in the structure are dropped quietly: the parser returns fewer versions and does not
// throw. The next tests cover what makes it throw instead.
TEST(ReleaseNotesParser, KeepsWhatFollowsTheRulesAndDropsTheRest)
{
    const QByteArray good = QByteArray(R"("version": "1.0", "date": "2026-12-01", )") + kGoodNotes;
    // The first row is the control: it is valid, so the zeros below it come from the rule each row
    // breaks and not from the shared text. In the last row the empty "de" is dropped, yet the
    // version stays because "en" still has an item.
    const std::vector<ToleranceCase> cases = {
        {"a well-formed version", oneVersion(good), 1},
        {"top level is a list", "[1, 2]", 0},
        {"no versions key", R"({"other": []})", 0},
        {"versions is not a list", R"({"versions": {"a": 1}})", 0},
        {"an empty list", R"({"versions": []})", 0},
        {"an element that is not an object", R"({"versions": ["1.0", 3]})", 0},
        {"version missing", oneVersion(QByteArray(R"("date": "2026-12-01", )") + kGoodNotes), 0},
        {"version is a number", oneVersion(QByteArray(R"("version": 1, "date": "2026-12-01", )") + kGoodNotes), 0},
        {"date missing", oneVersion(QByteArray(R"("version": "1.0", )") + kGoodNotes), 0},
        {"month 13", oneVersion(QByteArray(R"("version": "1.0", "date": "2026-13-01", )") + kGoodNotes), 0},
        {"30 February", oneVersion(QByteArray(R"("version": "1.0", "date": "2026-02-30", )") + kGoodNotes), 0},
        {"a date that is no date", oneVersion(QByteArray(R"("version": "1.0", "date": "soon", )") + kGoodNotes), 0},
        {"a date written as a number (basic form)", oneVersion(QByteArray(R"("version": "1.0", "date": 20261201, )") + kGoodNotes), 1},
        {"a date-time with an offset", oneVersion(QByteArray(R"("version": "1.0", "date": "2026-12-01T10:30:00+02:00", )") + kGoodNotes), 1},
        {"notes missing", oneVersion(R"("version": "1.0", "date": "2026-12-01")"), 0},
        {"notes is a list", oneVersion(R"("version": "1.0", "date": "2026-12-01", "notes": [])"), 0},
        {"a locale that is not an object", oneVersion(R"("version": "1.0", "date": "2026-12-01", "notes": {"en": ["x"]})"), 0},
        {"items missing", oneVersion(R"("version": "1.0", "date": "2026-12-01", "notes": {"en": {}})"), 0},
        {"items is a text", oneVersion(R"("version": "1.0", "date": "2026-12-01", "notes": {"en": {"items": "x"}})"), 0},
        {"only blank items", oneVersion(R"("version": "1.0", "date": "2026-12-01", "notes": {"en": {"items": ["", "  \t"]}})"), 0},
        {"one bad locale beside a good one",
         oneVersion(R"("version": "1.0", "date": "2026-12-01", "notes": {"de": {"items": []}, "en": {"items": ["x"]}})"), 1},
    };
    // EXPECT lets the loop go on after a mismatch, and the row's name tells which input was at
    // fault.
    for (const ToleranceCase& c : cases)
        EXPECT_EQ(int(parseReleaseNotes(c.file).size()), c.versions) << c.name;
}

TEST(ReleaseNotesParser, KeepsItemsAsWrittenAndOnlyTheLocalesThatHaveSome)
{
    const auto versions = parseReleaseNotes(oneVersion(
        R"("version": "2.0 beta", "date": "2026-12-01", "notes": {"pt": {"items": [" ", "  Nova vista  ", "Outra"]},)"
        R"( "fr": {"items": [""]}, "en": {"items": ["New view"]}})"));
    // Must stop the test on failure, since the lines below index the first element.
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].version, QStringLiteral("2.0 beta"));
    // "fr" holds nothing but an empty item, so the locale itself disappears. The file names "pt"
    // before "en", while the keys are expected with "en" first.
    EXPECT_EQ(versions[0].itemsByLocale.keys(), (QStringList{QStringLiteral("en"), QStringLiteral("pt")}));
    // An item is dropped when it is blank, but the ones kept are not trimmed: " " goes, and "
    // Nova vista  " keeps the two spaces at each end.
    EXPECT_EQ(versions[0].itemsByLocale[QStringLiteral("pt")].items,
              (QStringList{QStringLiteral("  Nova vista  "), QStringLiteral("Outra")}));
}

// These inputs give the caller an exception and no versions, in contrast to the tolerated breaks
// above.
TEST(ReleaseNotesParser, FailsWholeOnBrokenJsonOrAnItemThatIsNotText)
{
    EXPECT_THROW(parseReleaseNotes("{\"versions\": ["), ReleaseNotesFormatError);
    // Empty input is not a JSON document, so it fails like the truncated one. A readable file
    // without versions gives an empty result instead.
    EXPECT_THROW(parseReleaseNotes(""), ReleaseNotesFormatError);
    // One number among the items fails the whole file, even though "a" beside it is usable. When
    // items is itself a text and not a list, just that locale is lost.
    EXPECT_THROW(parseReleaseNotes(oneVersion(R"("version": "1", "date": "2026-12-01", "notes": {"en": {"items": ["a", 2]}})")),
                 ReleaseNotesFormatError);
}

// Covers the extended and basic forms, a "T" or a space before the time, fractions of a second,
// and offsets with or without a colon.
TEST(ReleaseNotesParser, ReadsTheIsoFormsOfADate)
{
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    const QDate day(2026, 12, 17);
    // Without an offset the time is local; with one it is a fixed moment. So 09:30 at -03:00 is
    // 12:30 UTC, and 23:30 at +0130 is 22:00 UTC. Values outside the calendar or the clock give
    // nothing and are not rolled over: day 32 does not become 1 January, and 24:00 does not become
    // the next midnight.
    const std::vector<Case> cases = {
        {"2026-12-17", QDateTime(day, QTime(0, 0))},
        {"20261217", QDateTime(day, QTime(0, 0))},
        {"2026-12-17T09:30", QDateTime(day, QTime(9, 30))},
        {"2026-12-17 09:30:15.250", QDateTime(day, QTime(9, 30, 15, 250))},
        {"2026-12-17T09:30:00Z", QDateTime(day, QTime(9, 30), Qt::UTC)},
        {"2026-12-17T09:30:00-03:00", QDateTime(day, QTime(12, 30), Qt::UTC)},
        {"2026-12-17T23:30:00+0130", QDateTime(day, QTime(22, 0), Qt::UTC)},
        {"2026-12-32", std::nullopt},
        {"2026-00-10", std::nullopt},
        {"2026-12-17T24:00", std::nullopt},
        {"2026-12-17T09:61", std::nullopt},
        {"17/12/2026", std::nullopt},
        {"2026-12", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = parseIsoDateTime(QString::fromLatin1(c.text));
        // Ends the test if just one side has a value, so the comparison below never dereferences
        // an empty expectation.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            // Compares moments in time, so the parsed value may carry a different time zone form
            // than the expected one.
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.text;
        }
    }
}

// The lookup goes from language and country, to the language alone, to English, and then gives
// nothing.
TEST(ReleaseNotesVersion, EachReaderGetsTheClosestLocaleOrEnglish)
{
    // Each locale's single item is its own tag, so the text that comes back shows which entry the
    // lookup picked.
    const auto items = [](const char* word) { return ReleaseNotesItems{{QString::fromLatin1(word)}}; };
    ReleaseNotesVersion withEnglish{QStringLiteral("1"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                    {{QStringLiteral("en"), items("en")},
                                     {QStringLiteral("pt"), items("pt")},
                                     {QStringLiteral("pt_BR"), items("pt_BR")}}};
    // Has no English entry, which makes the end of the fallback visible: a "pt_BR" reader still
    // gets "pt", while French and English readers get nothing. Portuguese is not offered to them
    // as a last resort.
    ReleaseNotesVersion portugueseOnly{QStringLiteral("2"), withEnglish.date, {{QStringLiteral("pt"), items("pt")}}};
    struct Case {
        // Points at the two versions above, which live until the test ends.
        const ReleaseNotesVersion* version;
        const char* language;
        const char* country;
        const char* expected; // none: the version is left out
    };
    const std::vector<Case> cases = {
        {&withEnglish, "pt", "BR", "pt_BR"},
        {&withEnglish, "pt", "PT", "pt"},
        {&withEnglish, "pt", "", "pt"},
        {&withEnglish, "fr", "FR", "en"},
        {&portugueseOnly, "pt", "BR", "pt"},
        {&portugueseOnly, "fr", "", nullptr},
        {&portugueseOnly, "en", "US", nullptr},
    };
    for (const Case& c : cases) {
        const auto found = c.version->itemsFor(QString::fromLatin1(c.language), QString::fromLatin1(c.country));
        if (!c.expected) {
            EXPECT_FALSE(found) << c.language << "_" << c.country;
            // The checks below read through the found value, which is empty here.
            continue;
        }
        ASSERT_TRUE(found) << c.language << "_" << c.country;
        EXPECT_EQ(found->items, QStringList{QString::fromLatin1(c.expected)}) << c.language << "_" << c.country;
    }
}

// Expects a sort by date, newest first, that must be stable: the twins share a date and keep their
// places from the file.
TEST(LoadReleaseNotes, NewestDateFirstAndEqualDatesInFileOrder)
{
    // The source takes a function that returns the file's bytes, so the test needs no asset. The
    // oldest version stands first in the text, which means that file order alone cannot pass. One
    // date carries a time and an offset and is still ordered together with plain dates.
    ReleaseNotesSource source([] {
        return QByteArray(R"({"versions": [)"
                          R"({"version": "old", "date": "2025-01-05", "notes": {"en": {"items": ["a"]}}},)"
                          R"({"version": "new", "date": "2026-03-01T08:00:00Z", "notes": {"en": {"items": ["b"]}}},)"
                          R"({"version": "twin-1", "date": "2025-06-01", "notes": {"en": {"items": ["c"]}}},)"
                          R"({"version": "twin-2", "date": "2025-06-01", "notes": {"en": {"items": ["d"]}}}]})");
    });
    LoadReleaseNotesUseCase load(source);
    QStringList order;
    for (const ReleaseNotesVersion& v : load.call().versions)
        order << v.version;
    EXPECT_EQ(order, (QStringList{QStringLiteral("new"), QStringLiteral("twin-1"), QStringLiteral("twin-2"),
                                  QStringLiteral("old")}));
}

TEST(LoadReleaseNotes, TheShippedNotesSpeakEveryLanguageOfTheApp)
{
    // Built without a function, the source reads the notes that ship with the build.
    ReleaseNotesSource source;
    LoadReleaseNotesUseCase load(source);
    const ReleaseNotes notes = load.call();
    ASSERT_FALSE(notes.versions.empty());
    // The front entry is the one with the newest date, so adding a later release to the asset
    // means changing this text too.
    EXPECT_EQ(notes.versions.front().version, QStringLiteral("0.1.0"));
    // The tags are compared as exact keys, with an underscore in "pt_BR". A language added to the
    // app needs its tag here to be covered.
    for (const char* tag : {"en", "de", "es", "fr", "it", "nl", "pt", "pt_BR", "fi", "pl", "ru", "uk", "tr", "ja", "eo"})
        EXPECT_TRUE(notes.versions.front().itemsByLocale.contains(QString::fromLatin1(tag))) << tag;
    // A missing asset reaches the caller as an exception and is not taken for a file with no
    // versions.
    EXPECT_THROW(ReleaseNotesSource([]() -> QByteArray { return readAssetBytes(QStringLiteral(":/no/such/asset.json")); }).load(),
                 std::runtime_error);
}

} // namespace
} // namespace orvanta
