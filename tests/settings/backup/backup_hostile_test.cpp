// Backup files that are odd or hostile: the fuzz finding of an empty app name, records that name
// no uid, times from the future, spans no editor makes, the order members come in, and files that
// would need far more memory than their size, read in a child process under an address-space limit.
#include "events/clock.h"
#include "settings/backup/backup_format.h"
#include "tests/events/events_test_support.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta {
namespace {

using testing::dt;
using namespace std::chrono;

// Reads the civil fields as UTC: the floating time's count since the epoch is used directly, with
// no zone lookup. So utc(2024, 3, 1, 8) equals the JSON time "2024-03-01T08:00:00Z" on a machine
// in any time zone.
Instant utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return Instant{floatingDateTime(y, mo, d, h, mi, 0, 0).time_since_epoch()};
}

// Takes one or more record objects already joined by commas, without the brackets. The app,
// version and export time around them are acceptable ones, so a refusal of the result comes from
// the records themselves.
QString envelope(const QString& events)
{
    return QStringLiteral(R"({"app": "orvanta", "version": 1, "exportedAt": "2024-03-05T10:00:00Z", "events": [%1]})")
        .arg(events);
}

// Hands the exception back by value, so a test can check both its error kind and its message.
// Other exception types are not caught here and fail the test through the framework. An accepted
// file records a failure but still returns a placeholder, so the caller's later checks run too.
BackupFormatException refusalOf(const QByteArray& text)
{
    try {
        decodeBackupUtf8(text);
    } catch (const BackupFormatException& error) {
        return error;
    }
    // Some inputs here are very large, so only the first 200 bytes go into the failure text.
    ADD_FAILURE() << "accepted: " << text.left(200).toStdString();
    return BackupFormatException(BackupFileError::invalid, QStringLiteral("accepted"));
}

// The fuzz target's finding: an app name that is empty refused the file with an empty message.
TEST(BackupHostile, AnEmptyAppNameIsRefusedWithAMessage)
{
    QFile seed(testing::sourceDir() + QStringLiteral("/tests/settings/backup/fuzz/seeds/empty_app_name.json"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const QByteArray text = seed.readAll();
    // Pins the seed's exact bytes: if the file on disk is edited, this fails, rather than the
    // checks below quietly testing something else.
    EXPECT_EQ(text, QByteArray(R"({"app":"","":[{}]})"));
    const BackupFormatException error = refusalOf(text);
    EXPECT_EQ(error.error(), BackupFileError::otherApp);
    // The expected text is two quote characters, which makes the empty name visible.
    EXPECT_EQ(error.message(), QStringLiteral("\"\""));
}

TEST(BackupHostile, ARefusalQuotesOnlyAShortExcerpt)
{
    const QString longName(100000, QLatin1Char('x'));
    const BackupFormatException error =
        refusalOf(QStringLiteral(R"({"app": "%1", "version": 1})").arg(longName).toUtf8());
    EXPECT_EQ(error.error(), BackupFileError::otherApp);
    // This size counts the QString's UTF-16 units, while strlen below counts the bytes of what(),
    // so the two need separate bounds.
    EXPECT_LE(error.message().size(), 161);
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("xxxx")));
    EXPECT_LE(std::strlen(error.what()), 260u);
    // A short message stays whole.
    EXPECT_EQ(refusalOf(R"({"app": "calendario", "version": 1})").message(), QStringLiteral("calendario"));
}

TEST(BackupHostile, ARecordWithoutAUidGetsTheSameUidEachTimeItIsRead)
{
    const QString record = QStringLiteral(R"({"title": "Dentist", "startAt": "2024-03-05T09:30", "createdAt": "2024-03-01T08:00:00Z"})");
    // Differs from the first record only in the day of startAt, so unequal uids further down show
    // that the start time takes part in the derived uid.
    const QString other = QStringLiteral(R"({"title": "Dentist", "startAt": "2024-03-06T09:30", "createdAt": "2024-03-01T08:00:00Z"})");
    const BackupContents first = decodeBackup(envelope(record + QLatin1Char(',') + other));
    // The same text is decoded a second time because a randomly made uid would pass every check
    // except the equality of the two readings.
    const BackupContents again = decodeBackup(envelope(record + QLatin1Char(',') + other));
    ASSERT_EQ(first.entries.size(), 2);
    EXPECT_EQ(first.entries[0].uid, again.entries[0].uid);
    EXPECT_EQ(first.entries[1].uid, again.entries[1].uid);
    EXPECT_NE(first.entries[0].uid, first.entries[1].uid);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(first.entries[0].uid).hasMatch());
    // A bad uid is replaced the same way; a good one is kept.
    const QString badUid = QStringLiteral(R"({"uid": "nope", "title": "Dentist", "startAt": "2024-03-05T09:30", "createdAt": "2024-03-01T08:00:00Z"})");
    // Apart from "uid" this record matches the first one, so equal results show that the rejected
    // text leaves no trace in the derived uid.
    EXPECT_EQ(decodeBackup(envelope(badUid)).entries[0].uid, first.entries[0].uid);
}

TEST(BackupHostile, TimesFromTheFutureAreClampedToNow)
{
    // Clock readings on both sides of the decode bracket the moment it used as now, so the clamped
    // time can be checked without a fake clock.
    const Instant before = systemNowInstant();
    const BackupContents contents = decodeBackup(envelope(QStringLiteral(
        R"({"uid": "0123456789abcdef0123456789abcdef", "title": "T", "startAt": "2024-03-05T09:30",
            "createdAt": "2024-03-01T08:00:00Z", "updatedAt": "9999-12-31T23:59:59Z"})")));
    const Instant after = systemNowInstant();
    ASSERT_EQ(contents.entries.size(), 1);
    EXPECT_GE(contents.entries[0].updatedAt, before);
    EXPECT_LE(contents.entries[0].updatedAt, after);
    // A creation time already in the past must pass through unchanged while its neighbour is
    // clamped.
    EXPECT_EQ(contents.entries[0].createdAt, utc(2024, 3, 1, 8));
}

TEST(BackupHostile, SpansAreBoundedToWhatTheEditorMakes)
{
    // `members` is a JSON fragment placed after the title; the remaining fields are the draft
    // expected from it.
    struct Case {
        const char* name;
        QString members;
        bool allDay;
        FloatingDateTime start, end;
    };
    // The limit is seven times 24 hours, inclusive: 5 March 09:30 to 12 March 09:30 is 10080
    // minutes and keeps its times, while 10081 minutes loses them. An all-day end names the last
    // day covered, so 12 March 09:31 gives 12 March, but 1 April 00:00 gives 31 March because
    // nothing of 1 April is used.
    const std::vector<Case> cases = {
        {"a six-day timed event stays timed", QStringLiteral(R"("startAt": "2024-03-05T09:30", "endAt": "2024-03-11T09:30")"),
         false, dt(2024, 3, 5, 9, 30), dt(2024, 3, 11, 9, 30)},
        {"exactly seven days stays timed", QStringLiteral(R"("startAt": "2024-03-05T09:30", "endAt": "2024-03-12T09:30")"),
         false, dt(2024, 3, 5, 9, 30), dt(2024, 3, 12, 9, 30)},
        {"a minute more becomes all-day", QStringLiteral(R"("startAt": "2024-03-05T09:30", "endAt": "2024-03-12T09:31")"),
         true, dt(2024, 3, 5), dt(2024, 3, 12)},
        {"an end at midnight closes the day before",
         QStringLiteral(R"("startAt": "2024-03-05T09:30", "endAt": "2024-04-01T00:00", "reminderMinutes": 1440)"), true,
         dt(2024, 3, 5), dt(2024, 3, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BackupContents contents =
            decodeBackup(envelope(QStringLiteral(R"({"title": "T", %1})").arg(c.members)));
        ASSERT_EQ(contents.entries.size(), 1);
        const EventDraft& draft = contents.entries[0].draft;
        EXPECT_EQ(draft.allDay, c.allDay);
        EXPECT_EQ(draft.start, c.start);
        EXPECT_EQ(draft.end, c.end);
        // A converted draft has to pass the same validation as the untouched ones, so the
        // conversion may not leave a half-timed, half-all-day mix behind.
        EXPECT_FALSE(validateDraft(draft).has_value());
    }
    // A reminder in minutes becomes one in days for the all-day form.
    const BackupContents converted = decodeBackup(envelope(QStringLiteral(
        R"({"title": "T", "startAt": "2024-03-05T09:30", "endAt": "2024-04-01T00:00", "reminderMinutes": 1440})")));
    // 1440 minutes is 24 times 60, exactly one day.
    EXPECT_EQ(converted.entries[0].draft.reminder, EventReminder(DaysBeforeReminder{1}));

    // A year and a day is the longest event a file may hold.
    EXPECT_EQ(decodeBackup(envelope(QStringLiteral(
                  R"({"title": "T", "allDay": true, "startAt": "2024-01-01", "endAt": "2025-01-01"})")))
                  .entries.size(),
              1);
    // 2024 is a leap year, so the accepted end lies 366 days after the start and this one 367.
    EXPECT_EQ(refusalOf(envelope(QStringLiteral(
                            R"({"title": "T", "allDay": true, "startAt": "2024-01-01", "endAt": "2025-01-02"})"))
                            .toUtf8())
                  .error(),
              BackupFileError::invalid);
}

// Twenty timed records lasting thousands of years and repeating daily: refused at once.
TEST(BackupHostile, TheMultiMillenniumDailyFileIsRefused)
{
    QStringList records;
    // Adding 10 keeps the minute at two digits, from 00:10 to 00:29, so each start is a
    // well-formed time and no two records are alike.
    for (int i = 0; i < 20; ++i)
        records << QStringLiteral(R"({"title": "Forever %1", "startAt": "0001-01-01T00:%2", "endAt": "9999-12-31T23:59", "repeat": "daily"})")
                       .arg(i)
                       .arg(i + 10);
    const BackupFormatException error = refusalOf(envelope(records.join(QLatin1Char(','))).toUtf8());
    EXPECT_EQ(error.error(), BackupFileError::invalid);
    // Checking the message ties the refusal to the distance between start and end; a refusal over
    // the repeat or the title would not satisfy it.
    EXPECT_EQ(error.message(), QStringLiteral("\"endAt\" longe demais do início"));
}

TEST(BackupHostile, WeeklyDaysOneToSevenAreReadFromAFixedText)
{
    // Day numbers run from Monday as 1 to Sunday as 7: 10 March 2024 is a Sunday and 4 March a
    // Monday, so each start falls on a listed day. The JSON is spelled out here, so a renumbering
    // made in both writer and reader would still be noticed.
    const BackupContents contents = decodeBackup(envelope(QStringLiteral(
        R"({"uid": "0123456789abcdef0123456789abcdef", "title": "Gym", "startAt": "2024-03-10T09:30", "repeat": "weekly", "weekdays": [7]},
           {"uid": "1123456789abcdef0123456789abcdef", "title": "Run", "startAt": "2024-03-04T07:00", "repeat": "weekly", "weekdays": [1, 7]})")));
    ASSERT_EQ(contents.entries.size(), 2);
    EXPECT_EQ(contents.entries[0].draft.repeat, RepeatRule(WeeklyRepeat({7})));
    EXPECT_EQ(contents.entries[1].draft.repeat, RepeatRule(WeeklyRepeat({1, 7})));
}

// Members may come in any order: the refusal is the one the first failing step gives.
TEST(BackupHostile, MembersInAnyOrderGiveTheSameAnswer)
{
    // No `error` means the file must be accepted; an empty `message` means only the error kind is
    // checked.
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<BackupFileError> error;
        QString message;
    };
    // An empty record is bad in itself, yet its error must yield to a wrong app, a newer version,
    // a non-object element or a bad exportedAt, even when the record is met first. With two events
    // members, the error of the first goes away together with its records. For the syntax error
    // just the kind is compared.
    const std::vector<Case> cases = {
        {"events before app, app wrong", R"({"events": [{}], "app": "x", "version": 1})", BackupFileError::otherApp,
         QStringLiteral("x")},
        {"events before version, version newer", R"({"events": [{}], "app": "orvanta", "version": 3})",
         BackupFileError::futureVersion, QStringLiteral("3")},
        {"a bad record, then an element that is no object",
         R"({"app": "orvanta", "version": 1, "events": [{}, 5]})", BackupFileError::invalid,
         QStringLiteral("um item de \"events\" não é um objeto")},
        {"a bad record, then a syntax error", R"({"app": "orvanta", "version": 1, "events": [{}], )",
         BackupFileError::invalid, {}},
        {"a bad exportedAt after the events",
         R"({"app": "orvanta", "version": 1, "events": [{"title": "T", "startAt": "2024-03-05"}], "exportedAt": 5})",
         BackupFileError::invalid, QStringLiteral("\"exportedAt\" não é uma data")},
        {"the later of two events members counts",
         R"({"app": "orvanta", "version": 1, "events": [{}], "events": [{"title": "T", "startAt": "2024-03-05"}]})",
         std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.error) {
            // Decoded directly because refusalOf would count acceptance as a failure.
            EXPECT_EQ(decodeBackupUtf8(c.text).entries.size(), 1);
            continue;
        }
        const BackupFormatException error = refusalOf(c.text);
        EXPECT_EQ(error.error(), *c.error);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // Records without times take the export time, even when it comes after them.
    const BackupContents late = decodeBackupUtf8(
        R"({"events": [{"title": "T", "startAt": "2024-03-05"}], "app": "orvanta", "version": 1, "exportedAt": "2023-06-01T00:00:00Z"})");
    ASSERT_EQ(late.entries.size(), 1);
    // The export time is the last member of the file, so this holds only if the missing times are
    // filled in after the whole object has been read.
    EXPECT_EQ(late.entries[0].createdAt, utc(2023, 6, 1));
    EXPECT_EQ(late.entries[0].updatedAt, utc(2023, 6, 1));
}

TEST(BackupHostile, TheEventCountIsCappedAtTheLargestCalendar)
{
    // Builds a file of `count` identical minimal records. They carry no uid, so the accepted case
    // also shows that duplicates still count as separate entries.
    const auto file = [](long long count) {
        QByteArray text = R"({"app": "orvanta", "version": 1, "events": [)";
        const QByteArray record = R"({"title": "T", "startAt": "2024-03-05"})";
        text.reserve(qsizetype(count) * (record.size() + 1) + 4);
        for (long long i = 0; i < count; ++i) {
            // The comma goes before each record except the first, since JSON allows no trailing
            // comma.
            if (i)
                text += ',';
            text += record;
        }
        return text + "]}";
    };
    // Exactly the cap passes and one more fails, which catches an off-by-one in either direction.
    EXPECT_EQ(decodeBackupUtf8(file(kMaxBackupEvents)).entries.size(), kMaxBackupEvents);
    const BackupFormatException error = refusalOf(file(kMaxBackupEvents + 1));
    EXPECT_EQ(error.error(), BackupFileError::invalid);
    EXPECT_EQ(error.message(), QStringLiteral("eventos demais"));
    // One record holding more values than any event needs.
    QByteArray big = R"({"app": "orvanta", "version": 1, "events": [{"title": "T", "startAt": "2024-03-05", "weekdays": [)";
    // The weekdays alone reach the limit, and the title and start come on top of them. The
    // repeated 1 is a valid day number, and the message below confirms that size is what was
    // refused.
    for (int i = 0; i < kMaxBackupRecordValues; ++i)
        big += i ? ",1" : "1";
    EXPECT_EQ(refusalOf(big + "]}]}").message(), QStringLiteral("registro grande demais"));
}

// Reads `text` in a child process whose address space is capped a fixed amount above what it uses
// before the read. Exit 0: refused as a backup; 1: accepted; 2: out of memory; a signal: crashed.
int readUnderMemoryCap(const QByteArray& text, long long headroomBytes)
{
    // The limit and any crash stay in the child, leaving the test process as it was. The child
    // inherits `text`, so the input is already part of the usage measured below.
    const pid_t child = ::fork();
    if (child == 0) {
        long pages = 0;
        // The first number in this Linux file is the total size of the process's address space, in
        // pages.
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t used = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
        // RLIMIT_AS covers everything mapped, including what the parent had mapped before the
        // fork. Adding the headroom to current use gives the decoder the same allowance however
        // large the test program is.
        const rlimit limit{used + rlim_t(headroomBytes), used + rlim_t(headroomBytes)};
        // Code 3 marks a cap that could not be set. It is not 0, so a read without a limit can
        // never pass for a bounded one.
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(3);
        try {
            decodeBackupUtf8(text);
            // _Exit ends the child on the spot, without exit handlers or a return into the test
            // runner, which would otherwise carry on with the remaining tests in both processes.
            std::_Exit(1);
        } catch (const BackupFormatException&) {
            std::_Exit(0);
        } catch (const std::bad_alloc&) {
            std::_Exit(2);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Signals are moved above 100 to keep them apart from exit codes 0 to 3: a segmentation fault,
    // signal 11, gives 111.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(BackupHostile, AHostileFileIsRefusedInBoundedMemory)
{
    // 48 MiB of tiny elements: as a whole document they would take well over a gigabyte.
    const qsizetype size = qsizetype(48) << 20;
    // At three bytes per "{}," the text holds about 16.7 million records, so keeping just 16 bytes
    // for each would already use up these 256 MiB.
    const long long headroom = 256ll << 20;
    struct Case {
        const char* name;
        QByteArray head, element, tail;
    };
    // Each tail begins with one last element without a comma, so the whole text is well-formed
    // JSON and is not refused for its syntax. In the first case the app is known only once all the
    // records have gone by.
    const std::vector<Case> cases = {
        {"empty records, the app named after them", R"({"events": [)", "{},", R"({}], "app": "orvanta", "version": 1})"},
        {"elements that are no records", R"({"app": "orvanta", "version": 1, "events": [)", "[],", "[]]}"},
        {"an unknown member of many values", R"({"app": "orvanta", "version": 1, "x": [)", "0,", "0]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = c.head;
        // The loop overshoots `size` by less than one element and the longest tail is under 40
        // bytes, so 64 spare bytes avoid a reallocation of the whole buffer.
        text.reserve(size + 64);
        while (text.size() < size)
            text += c.element;
        text += c.tail;
        // Only a proper refusal counts: running out of memory gives 2 and fails, even though the
        // file was not accepted then either.
        EXPECT_EQ(readUnderMemoryCap(text, headroom), 0);
    }
}

} // namespace
} // namespace orvanta
