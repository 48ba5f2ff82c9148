// The panel group's pure parts: the panel state answer from the panel's and the calendar's
// states, the clock value and payload of another device's change, and the clipboard count.
#include "calendar/state/calendar_state.h"
#include "devtools/panel_extensions.h"
#include "editor/event_panel_state.h"
#include "events/calendar_event.h"
#include "tests/support/task_wait.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvanta {
namespace {

// Fixture with a fixed 45-minute event. The two instants lie far apart, and updatedAt, 1710000000
// seconds, reads as 2024-03-09T16:00:00Z, the text the payload tests below expect. Changing it
// breaks them.
CalendarEvent storedEvent()
{
    CalendarEvent event;
    event.id = 12;
    event.uid = QStringLiteral("0123456789abcdef0123456789abcdef");
    event.title = QStringLiteral("Dentista");
    event.start = floatingDateTime(2024, 5, 1, 9, 30);
    event.end = floatingDateTime(2024, 5, 1, 10, 15);
    event.createdAt = Instant{std::chrono::seconds(1700000000)};
    event.updatedAt = Instant{std::chrono::seconds(1710000000)};
    return event;
}

// A fixed time ninety minutes before the stored event starts, passed in wherever a state needs the
// current time, so that no result depends on the machine's clock.
const FloatingDateTime now = floatingDateTime(2024, 5, 1, 8, 0);

// Builds the state of a panel that has finished loading the event. The draft is made from the same
// event, so it holds no edits until a test changes it; tests that need unsaved changes edit
// state.draft afterwards.
EventPanelState openOn(const CalendarEvent& event)
{
    EventPanelState state(now, EventDraft::fromEvent(event));
    state.status = PanelStatus::ready;
    state.event = event;
    state.version = QStringLiteral("v1");
    state.occurrence = event.start;
    return state;
}

TEST(PanelDevState, AClosedPanelHasNoTimesNoNewFlagAndNoProblem)
{
    const EventPanelState closed(now);
    const QJsonObject map = panelDevState(closed, CalendarState::initial(now), std::nullopt, false);
    EXPECT_EQ(map.value(QStringLiteral("panelStatus")).toString(), QStringLiteral("closed"));
    // QJsonValue::isNull() is false for a key that is absent, so this loop proves that each key is
    // present with an explicit null, not merely left out.
    for (const char* key : {"eventId", "isNew", "start", "end", "problem", "notice", "outcome", "selected", "dialog"})
        EXPECT_TRUE(map.value(QLatin1String(key)).isNull()) << key;
    // The default is the opposite of the expected value: a missing or wrongly typed key would give
    // true and fail. The -1 passed to toInt below serves the same purpose.
    EXPECT_FALSE(map.value(QStringLiteral("hasUnsaved")).toBool(true));
    EXPECT_EQ(map.value(QStringLiteral("titleLength")).toInt(-1), 0);
    // Pins the whole key set, so adding or removing a key of the answer has to be matched here.
    EXPECT_EQ(map.size(), 18);
}

TEST(PanelDevState, AnOpenEventWithEditsReadsItsDraftAndTheCalendar)
{
    const CalendarEvent event = storedEvent();
    EventPanelState state = openOn(event);
    // The accented letter takes two bytes in UTF-8, so a length counted in bytes would give 15
    // here instead of 14.
    state.draft.title = QStringLiteral("Dentista às 9h"); // 14 UTF-16 units
    state.fieldsRevision = 3;
    state.outcomeSerial = 2;
    state.outcome = PanelOutcome::saved;
    CalendarState calendar = CalendarState::initial(now);
    calendar.inspectorOpen = true;
    // The selection is an event id together with an occurrence start. The answer has to carry
    // both, as the object compared below.
    calendar.selection = OccurrenceKey{12, event.start};
    // The last two arguments are not taken from either state: 7 has to come back under "dialog"
    // and true under "textFieldFocused".
    const QJsonObject map = panelDevState(state, calendar, 7, true);
    EXPECT_EQ(map.value(QStringLiteral("panelStatus")).toString(), QStringLiteral("ready"));
    EXPECT_EQ(map.value(QStringLiteral("eventId")).toInt(), 12);
    EXPECT_FALSE(map.value(QStringLiteral("isNew")).toBool(true));
    EXPECT_TRUE(map.value(QStringLiteral("hasUnsaved")).toBool());
    EXPECT_EQ(map.value(QStringLiteral("titleLength")).toInt(), 14);
    // The times are floating, so the text has milliseconds but no zone suffix.
    EXPECT_EQ(map.value(QStringLiteral("start")).toString(), QStringLiteral("2024-05-01T09:30:00.000"));
    EXPECT_EQ(map.value(QStringLiteral("end")).toString(), QStringLiteral("2024-05-01T10:15:00.000"));
    EXPECT_TRUE(map.value(QStringLiteral("problem")).isNull());
    EXPECT_EQ(map.value(QStringLiteral("fieldsRevision")).toInt(), 3);
    EXPECT_EQ(map.value(QStringLiteral("outcome")).toString(), QStringLiteral("saved"));
    EXPECT_EQ(map.value(QStringLiteral("outcomeSerial")).toInt(), 2);
    EXPECT_TRUE(map.value(QStringLiteral("inspectorOpen")).toBool());
    EXPECT_EQ(map.value(QStringLiteral("selected")).toObject(),
              (QJsonObject{{QStringLiteral("id"), 12}, {QStringLiteral("start"), QStringLiteral("2024-05-01T09:30:00.000")}}));
    EXPECT_EQ(map.value(QStringLiteral("dialog")).toInt(), 7);
    EXPECT_TRUE(map.value(QStringLiteral("textFieldFocused")).toBool());

    // The problem is the normalised draft's: a blank title stays blank after trimming.
    state.draft.title = QStringLiteral("   ");
    EXPECT_EQ(panelDevState(state, calendar, std::nullopt, false).value(QStringLiteral("problem")).toString(),
              QStringLiteral("emptyTitle"));
    // The title is made valid again first. Otherwise the draft would have two problems at once and
    // the result would depend on which one is looked for first.
    state.draft.title = QStringLiteral("Dentista");
    // An end equal to the start is already a problem; the end has to be strictly later.
    state.draft.end = state.draft.start;
    EXPECT_EQ(panelDevState(state, calendar, std::nullopt, false).value(QStringLiteral("problem")).toString(),
              QStringLiteral("endNotAfterStart"));
}

TEST(PanelDevState, AnEventDeletedElsewhereCountsAsANewUnsavedOne)
{
    EventPanelState state = openOn(storedEvent());
    // Only the notice changes. state.event still holds the stored event with id 12, yet the answer
    // has to drop the id and call the event new.
    state.notice = PanelNotice::deletedElsewhere;
    const QJsonObject map = panelDevState(state, CalendarState::initial(now), std::nullopt, false);
    EXPECT_TRUE(map.value(QStringLiteral("eventId")).isNull());
    EXPECT_TRUE(map.value(QStringLiteral("isNew")).toBool());
    EXPECT_TRUE(map.value(QStringLiteral("hasUnsaved")).toBool()); // the draft equals its baseline
    EXPECT_EQ(map.value(QStringLiteral("notice")).toString(), QStringLiteral("deletedElsewhere"));

    // A new event not yet stored.
    EventPanelState fresh(now);
    // No event is set, only the status. The untouched draft counts as having no unsaved changes,
    // unlike the deleted event above, but its empty title is already reported as a problem.
    fresh.status = PanelStatus::ready;
    const QJsonObject created = panelDevState(fresh, CalendarState::initial(now), std::nullopt, false);
    EXPECT_TRUE(created.value(QStringLiteral("isNew")).toBool());
    EXPECT_FALSE(created.value(QStringLiteral("hasUnsaved")).toBool(true));
    EXPECT_EQ(created.value(QStringLiteral("problem")).toString(), QStringLiteral("emptyTitle"));
}

// The simulated change has to be newer than the last local clock value or it would lose against
// it. The result is therefore the larger of now and last + 1.
TEST(SimulatedRemoteClock, GoesOneMillisecondPastALocalValueThatIsNotOlderThanNow)
{
    struct Case {
        std::int64_t last, now, expected;
    };
    // With last one millisecond behind now, last + 1 equals now and now is used. With both equal,
    // the result is now + 1. With last far in the future, now is ignored and the result is
    // 4102444800001.
    for (const Case& c : {Case{0, 1714550000000, 1714550000000}, Case{1714549999999, 1714550000000, 1714550000000},
                          Case{1714550000000, 1714550000000, 1714550000001},
                          Case{4102444800000, 1714550000000, 4102444800001}}) {
        const HlcTimestamp clock = simulatedRemoteClock(c.last, c.now);
        EXPECT_EQ(clock.millis, c.expected) << c.last << " " << c.now;
        // The counter can stay at zero because the milliseconds alone already put the value past
        // the last one.
        EXPECT_EQ(clock.counter, 0);
        EXPECT_EQ(clock.node, QStringLiteral("beefbeefbeefbeefbeefbeefbeefbeef"));
    }
    // The text form joins milliseconds, a four-digit counter and the node with hyphens.
    EXPECT_EQ(simulatedRemoteClock(4102444800000, 1714550000000).toString(),
              QStringLiteral("4102444800001-0000-beefbeefbeefbeefbeefbeefbeefbeef"));
}

TEST(SimulatedRemotePayload, KeepsTheRecordAndReplacesTitleTimesAndUpdateTime)
{
    const CalendarEvent event = storedEvent();
    // The record's updatedAt differs from the event's on purpose, so that the check below can tell
    // which of the two was used. The color stands for fields the function has to pass through
    // untouched.
    const nlohmann::json record = {{"uid", event.uid.toStdString()}, {"title", "Dentista"}, {"startAt", "2024-05-01T09:30"},
                                   {"endAt", "2024-05-01T10:15"},    {"color", "blue"},     {"updatedAt", "2020-01-01T00:00:00Z"}};
    const nlohmann::json titled = simulatedRemotePayload(event, record, std::nullopt, QStringLiteral("Médico"));
    EXPECT_EQ(titled["title"], "Médico");
    EXPECT_EQ(titled["startAt"], "2024-05-01T09:30");
    EXPECT_EQ(titled["color"], "blue");
    EXPECT_EQ(titled["updatedAt"], "2024-03-09T16:00:00Z"); // the stored event's, not the record's

    // A shift moves both ends by the same minutes and keeps the duration: 09:30 to 10:15 becomes
    // 10:00 to 10:45. The title stays the record's, since none is given.
    const nlohmann::json shifted = simulatedRemotePayload(event, record, 30, std::nullopt);
    EXPECT_EQ(shifted["title"], "Dentista");
    EXPECT_EQ(shifted["startAt"], "2024-05-01T10:00");
    EXPECT_EQ(shifted["endAt"], "2024-05-01T10:45");
    // Negative minutes move the event earlier: 10:15 less 45 minutes is 09:30.
    EXPECT_EQ(simulatedRemotePayload(event, record, -45, std::nullopt)["endAt"], "2024-05-01T09:30");

    // Without a local record only the given parts and the update time are sent.
    const nlohmann::json bare = simulatedRemotePayload(event, std::nullopt, std::nullopt, QStringLiteral("x"));
    // Comparing the whole object also proves that startAt and endAt are left out when no shift is
    // asked for.
    EXPECT_EQ(bare, (nlohmann::json{{"title", "x"}, {"updatedAt", "2024-03-09T16:00:00Z"}}));
}

TEST(SimulatedRemotePayload, AShiftIsWallClockTimeAcrossADaylightSavingChange)
{
    // 01:45 on the night Europe springs forward: 30 minutes later is 02:15 on the wall clock.
    CalendarEvent event = storedEvent();
    event.start = floatingDateTime(2024, 3, 31, 1, 45);
    event.end = floatingDateTime(2024, 3, 31, 2, 45);
    // With no record the shifted times are worked out from the event itself. Going through a time
    // zone would skip the missing hour and give 03:15, not 02:15.
    const nlohmann::json shifted = simulatedRemotePayload(event, std::nullopt, 30, std::nullopt);
    EXPECT_EQ(shifted["startAt"], "2024-03-31T02:15");
    EXPECT_EQ(shifted["endAt"], "2024-03-31T03:15");
    // Across midnight the date follows.
    event.start = floatingDateTime(2024, 10, 26, 23, 50);
    event.end = floatingDateTime(2024, 10, 27, 0, 20);
    EXPECT_EQ(simulatedRemotePayload(event, std::nullopt, 30, std::nullopt)["startAt"], "2024-10-27T00:20");
}

TEST(DevClipboardState, CountsUtf16UnitsAndLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clipboard.txt"));
    // Nothing has been written to the new directory yet, so the file does not exist. Both counts
    // are then null, which keeps a missing file apart from an empty one.
    const QJsonObject missing = devClipboardState(path);
    EXPECT_TRUE(missing.value(QStringLiteral("length")).isNull());
    EXPECT_TRUE(missing.value(QStringLiteral("lines")).isNull());
    EXPECT_EQ(missing.size(), 2);
    // Lines are the newlines plus one, so "a\nb\n" has three and an empty file has one. The last
    // case starts with a four-byte character that takes two UTF-16 units; with the four characters
    // after it, that makes 6.
    const std::vector<std::tuple<QByteArray, int, int>> cases = {
        {"a\nb\n", 4, 3}, {"", 0, 1}, {"\n", 1, 2}, {"sem quebra", 10, 1}, {"\xF0\x9F\x93\x85 dia", 6, 1}};
    for (const auto& [bytes, length, lines] : cases) {
        QFile file(path);
        // Every case reuses the same path, so Truncate keeps a longer earlier text from leaving
        // bytes behind.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing flushes the buffered bytes; the count below reads the file through its path and
        // could otherwise see it empty.
        file.close();
        const QJsonObject counted = devClipboardState(path);
        EXPECT_EQ(counted.value(QStringLiteral("length")).toInt(-1), length) << bytes.constData();
        EXPECT_EQ(counted.value(QStringLiteral("lines")).toInt(-1), lines) << bytes.constData();
    }
}

TEST(PanelExtensions, WithoutTheCalendarScreenOnlyDialogAndClipboardAnswer)
{
    QTemporaryDir out;
    DevExtensionRegistry registry;
    PanelDevServices services;
    // There is no window, and no calendar screen is provided either. The "dialog" answer below has
    // to cope with that by reporting open as false.
    services.window = [] { return nullptr; };
    services.outputDir = out.path();
    registerPanelDevExtensions(registry, std::move(services));
    // Adds the common prefix to the short name and waits for the task, so that the checks below
    // can read a finished answer.
    const auto call = [&registry](const char* name, DevParams params = {}) {
        return testing::waitForTask(
            registry.call(QStringLiteral("ext.orvanta.dev.") + QLatin1String(name), std::move(params)));
    };
    const DevParams some{{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("to"), QStringLiteral("2024-05-01")}};
    // These five have to fail with the extension error code even though parameters are passed.
    for (const char* name : {"panel", "open", "new", "remote", "drag"}) {
        const DevAnswer answer = call(name, some);
        EXPECT_FALSE(answer.ok) << name;
        EXPECT_EQ(answer.code, devExtensionErrorCode) << name;
    }
    const DevAnswer dialog = call("dialog");
    ASSERT_TRUE(dialog.ok);
    EXPECT_EQ(dialog.result, (QJsonObject{{QStringLiteral("open"), false}}));
    // The output directory is empty, so this succeeds with a null length instead of failing.
    const DevAnswer clipboard = call("clipboard");
    ASSERT_TRUE(clipboard.ok);
    EXPECT_TRUE(clipboard.result.value(QStringLiteral("length")).isNull());
    // The whole group: the six here and the keyboard and pointer four.
    for (const char* name : {"panel", "key", "type", "click", "dialog", "open", "new", "drag", "remote", "clipboard"})
        EXPECT_TRUE(registry.contains(QStringLiteral("ext.orvanta.dev.") + QLatin1String(name))) << name;
    // Together with the loop above, the count shows that the group registers these ten names and
    // no others.
    EXPECT_EQ(registry.names().size(), 10);
}

} // namespace
} // namespace orvanta
