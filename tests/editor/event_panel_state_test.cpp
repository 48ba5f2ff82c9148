// The panel's state record: defaults, copies, and the two tests run before leaving the panel.
#include "editor/event_panel_state.h"
#include "tests/editor/panel_printers.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The uneven minutes and seconds show that the default draft takes the given time as it is,
// without rounding.
const FloatingDateTime kNow = dt(2024, 5, 10, 14, 37, 12);

// A valid draft with the optional fields left at their defaults, so that each case can change one
// thing and compare it with an untouched copy.
EventDraft meeting() {
    EventDraft d;
    d.title = QStringLiteral("Reunião");
    d.start = dt(2024, 5, 10, 15);
    d.end = dt(2024, 5, 10, 16);
    return d;
}

// The constructor leaves the state closed, and a closed state reports no unsaved changes. Without
// this status the comparison of draft and baseline would never show.
EventPanelState readyWith(const EventDraft& draft, const EventDraft& baseline) {
    EventPanelState s(kNow, draft, baseline);
    s.status = PanelStatus::ready;
    return s;
}

} // namespace

TEST(EventPanelState, AStateFromNowAloneIsClosedWithTheDefaultDraft) {
    const EventPanelState s(kNow);
    EXPECT_EQ(s.status, PanelStatus::closed);
    EXPECT_EQ(s.draft, s.baseline);
    EXPECT_EQ(s.draft.title, QString());
    EXPECT_EQ(s.draft.start, kNow);
    EXPECT_EQ(s.draft.end, kNow);
    EXPECT_TRUE(s.draft.color.isNone());
    EXPECT_FALSE(s.draft.allDay);
    EXPECT_FALSE(s.draft.repeat.repeats());
    EXPECT_TRUE(s.draft.reminder.isNone());
    EXPECT_FALSE(s.draft.notes || s.draft.location);
    // Minutes after midnight: 480 / 60 = 8, so 08:00.
    EXPECT_EQ(s.allDayReminderTime, 480);
    // One sum checks four counters. It stands for four zeros as long as none of them is negative.
    EXPECT_EQ(s.fieldsRevision + s.openSerial + s.outcomeSerial + s.aiFailureSerial, 0);
    EXPECT_EQ(s.aiStatus, PanelAiStatus::idle);
    EXPECT_FALSE(s.hasUnsavedChanges());
    EXPECT_FALSE(s.needsConfirmationToLeave());
    // Given a draft only, the baseline is that draft.
    EXPECT_EQ(EventPanelState(kNow, meeting()).baseline, meeting());
}

TEST(EventPanelState, UnsavedChangesCompareTheNormalisedDrafts) {
    struct Case {
        const char* name;
        std::function<void(EventDraft&)> edit;
        bool unsaved;
    };
    // The rows expecting false hold differences that normalising removes: spaces and tabs around
    // the title, an empty or blank text against an absent one, and seconds, so that a start of
    // 15:00:30 equals 15:00:00. The rows expecting true change something that would really be
    // stored differently.
    const std::vector<Case> cases{
        {"same", [](EventDraft&) {}, false},
        {"spacesAroundTitle", [](EventDraft& d) { d.title = QStringLiteral("  Reunião \t"); }, false},
        {"emptyLocation", [](EventDraft& d) { d.location = QString(); }, false},
        {"blankNotes", [](EventDraft& d) { d.notes = QStringLiteral("   "); }, false},
        {"secondsOfTheStart", [](EventDraft& d) { d.start += std::chrono::seconds(30); }, false},
        {"title", [](EventDraft& d) { d.title = QStringLiteral("Reunião!"); }, true},
        {"location", [](EventDraft& d) { d.location = QStringLiteral("Sala 2"); }, true},
        {"color", [](EventDraft& d) { d.color = EventColor::fromKey(QStringLiteral("blue")); }, true},
        {"reminder", [](EventDraft& d) { d.reminder = MinutesBeforeReminder{5}; }, true},
        {"end", [](EventDraft& d) { d.end = dt(2024, 5, 10, 17); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventDraft edited = meeting();
        c.edit(edited);
        EXPECT_EQ(readyWith(edited, meeting()).hasUnsavedChanges(), c.unsaved);
        // With no notice set, leaving asks for confirmation exactly when something is unsaved.
        EXPECT_EQ(readyWith(edited, meeting()).needsConfirmationToLeave(), c.unsaved);
        // A closed panel never has unsaved changes, whatever its draft.
        EXPECT_FALSE(EventPanelState(kNow, edited, meeting()).hasUnsavedChanges());
    }
}

TEST(EventPanelState, AnEventDeletedElsewhereNeedsConfirmationWithoutEdits) {
    EventPanelState s = readyWith(meeting(), meeting());
    // A change made elsewhere does not hold the user back by itself: the event still exists in
    // storage and nothing typed would be lost.
    s.notice = PanelNotice::changedElsewhere;
    EXPECT_FALSE(s.needsConfirmationToLeave());
    s.notice = PanelNotice::deletedElsewhere;
    // Draft and baseline are still equal, so the confirmation comes from the notice alone. The
    // stored event is gone, and leaving would also drop the copy that the panel still shows.
    EXPECT_FALSE(s.hasUnsavedChanges());
    EXPECT_TRUE(s.needsConfirmationToLeave());
}

TEST(EventPanelState, CopiesKeepOrClearOptionalsAndNeverTouchTheFreshStateFields) {
    EventPanelState s = readyWith(meeting(), meeting());
    // The large copy below names neither this field nor openSerial, so values other than the
    // defaults show that copying carries them over instead of resetting them.
    s.allDayReminderTime = 600;
    s.openSerial = 4;
    s.notice = PanelNotice::changedElsewhere;
    s.version = QStringLiteral("v1");

    // Not given: kept.
    EXPECT_EQ(s.copyWith({.showProblems = true}).notice, PanelNotice::changedElsewhere);
    // Given as absent: cleared.
    EXPECT_EQ(s.copyWith({.notice = std::optional<PanelNotice>()}).notice, std::nullopt);
    EXPECT_EQ(s.copyWith({.version = std::optional<QString>()}).version, std::nullopt);

    CalendarEvent theirs;
    theirs.id = 9;
    // Designated initialisers have to follow the order in which the members are declared, so a
    // field added to the record belongs here at its own place, not at the end.
    const EventPanelState everything = s.copyWith({.status = PanelStatus::saving,
                                                   .now = dt(2025, 1, 1),
                                                   .event = std::optional(theirs),
                                                   .version = std::optional(QStringLiteral("v2")),
                                                   .draft = EventDraft(),
                                                   .baseline = EventDraft(),
                                                   .occurrence = std::optional(dt(2025, 1, 2)),
                                                   .showProblems = true,
                                                   .notice = std::optional(PanelNotice::deletedElsewhere),
                                                   .theirs = std::optional(theirs),
                                                   .theirsVersion = std::optional(QStringLiteral("v3")),
                                                   .saveFailed = true,
                                                   .fieldsRevision = 7,
                                                   .outcome = std::optional(PanelOutcome::saved),
                                                   .outcomeTitle = QStringLiteral("x"),
                                                   .outcomeEventId = std::optional(9),
                                                   .outcomeSerial = 3,
                                                   .aiStatus = PanelAiStatus::noDate,
                                                   .aiSuggestion = std::optional(EventDraft()),
                                                   .aiFailure = std::optional(AiClientErrorKind::timedOut),
                                                   .aiFailureSerial = 2});
    EXPECT_EQ(everything.allDayReminderTime, 600);
    EXPECT_EQ(everything.openSerial, 4);
    EXPECT_EQ(everything.status, PanelStatus::saving);
    EXPECT_EQ(everything.theirsVersion, QStringLiteral("v3"));
    EXPECT_EQ(everything.aiFailure, AiClientErrorKind::timedOut);
    EXPECT_EQ(everything.aiFailureSerial, 2);
}

TEST(EventPanelState, StatesThatDifferOnlyInTheirTimeDiffer) {
    const EventPanelState a(kNow, meeting());
    // The time takes part in equality, so a state in which just the clock moved counts as a
    // different one. Putting the old time back makes both equal again, which shows that copying
    // changes nothing on the side.
    EventPanelState b = a.copyWith({.now = kNow + std::chrono::minutes(1)});
    EXPECT_NE(a, b);
    EXPECT_EQ(a, b.copyWith({.now = kNow}));
}
