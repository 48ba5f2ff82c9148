// The window's side of the event panel: the leave question before another event replaces unsaved
// edits, duplicate, copy as text, delete behind its confirm dialog (Keep its default), the
// outcome toasts and the report the calendar window reads.
#include "app/host/clipboard_service.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/overlays/qv_overlay_layer.h"
#include "editor/event_panel_host.h"
#include "tests/editor/panel_view_fixture.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Keeps each copied text in order, so a test can check both the wording and the number of copies
// without touching the system clipboard.
class RecordingClipboard final : public ClipboardService {
public:
    void copyText(const QString& text) override { copied << text; }
    QStringList copied;
};

// Runs a real host and panel in a shown window, but answers the leave question from a flag instead
// of a dialog. The counters and lists record what the host asked and reported.
class PanelHost : public PanelViewFixture {
public:
    void SetUp() override
    {
        // The host gets this same controller, so an event added directly to it in a test reaches
        // the panel as a user's edit would.
        controller = std::make_shared<EventPanelController>(services());
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
        OvTheme::install(window.get(), {OvBrightness::light, OvThemeTokens::defaultLight()});
        EventPanelHostServices hostServices;
        hostServices.controller = controller;
        hostServices.toasts = toasts;
        hostServices.clipboard = clipboard;
        // Answers at once with the flag and counts the call, so a test can tell "not asked" from
        // "asked and allowed".
        hostServices.confirmLeave = [this]() -> QCoro::Task<bool> {
            ++questions;
            co_return letGo;
        };
        hostServices.openChanged = [this](bool open) { openChanges << open; };
        host = std::make_unique<EventPanelHost>(std::move(hostServices), window.get());
        host->panel()->setGeometry(0, 0, 360, 800);
        view = host->panel();
        window->show();
        // Qt reports a focus widget only for an active window, and the keyboard tests send their
        // keys to that widget.
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }

    void TearDown() override
    {
        // The host was given the window as a plain pointer and shares the controller, so it goes
        // before the base class tears down its own part.
        host.reset();
        PanelViewFixture::TearDown();
    }

    // Reads the event from the store on each call, so the occurrence reflects what is saved now.
    // The start tells which repetition is meant.
    EventOccurrence occurrenceOf(int id, FloatingDateTime start) { return EventOccurrence::fromStart(stored(id), start); }

    std::unique_ptr<EventPanelHost> host;
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    // False means stay: a test has to allow leaving explicitly.
    bool letGo = false;
    int questions = 0;
    QList<bool> openChanges;
};

TEST_F(PanelHost, AnotherEventWaitsForTheLeaveQuestion)
{
    const int first = storeEvent(meeting());
    const int second = storeEvent(timedDraft(QStringLiteral("Lunch"), at(2024, 5, 14, 12), at(2024, 5, 14, 13)));
    waitForTask(host->openOccurrence(occurrenceOf(first, at(2024, 5, 13, 10))));
    // Ready alone is not enough, because a new event is ready too but has no stored event behind
    // it.
    ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::ready && current().event; }));
    EXPECT_EQ(openChanges, QList<bool>{true});
    EXPECT_EQ(questions, 0) << "nothing to lose yet";
    // The same occurrence again asks nothing and changes nothing.
    waitForTask(host->openOccurrence(occurrenceOf(first, at(2024, 5, 13, 10))));
    EXPECT_EQ(questions, 0);

    // This unsaved title is what makes the next open ask; the two opens before it had nothing to
    // lose.
    controller->add(PanelTitleChanged{QStringLiteral("Reunião longa")});
    waitForTask(host->openOccurrence(occurrenceOf(second, at(2024, 5, 14, 12))));
    EXPECT_EQ(questions, 1);
    settleWatch();
    EXPECT_EQ(current().event->id, first) << "kept editing";
    EXPECT_EQ(current().draft.title, QStringLiteral("Reunião longa"));

    // A refusal is not remembered. The same request asks a second time, and with the flag set it
    // now goes through.
    letGo = true;
    waitForTask(host->openOccurrence(occurrenceOf(second, at(2024, 5, 14, 12))));
    // The id has to be part of the condition: the first event was ready all along and would end
    // the wait too early.
    ASSERT_TRUE(waitUntil([&] { return current().event && current().event->id == second && current().status == PanelStatus::ready; }));
    EXPECT_EQ(questions, 2);

    // The report the window reads.
    const ScreenPanel::Report report = host->screenPanel()->report();
    EXPECT_TRUE(report.open);
    EXPECT_EQ(report.eventId, second);
    ASSERT_TRUE(report.currentOccurrence);
    EXPECT_EQ(report.currentOccurrence->start, at(2024, 5, 14, 12));

    waitForTask(host->closePanel());
    EXPECT_EQ(current().status, PanelStatus::closed);
    // Switching from the first event to the second adds no entry, since the panel stayed open.
    // Just the first opening and the final close are reported.
    EXPECT_EQ(openChanges, (QList<bool>{true, false}));
    settleWatch();
}

TEST_F(PanelHost, DuplicateCopyAndToasts)
{
    const int id = storeEvent(meeting());
    waitForTask(host->openOccurrence(occurrenceOf(id, at(2024, 5, 13, 10))));
    ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::ready && current().event; }));
    settleWatch();

    host->copyAsText();
    ASSERT_EQ(clipboard->copied.size(), 1);
    // Checks the title and the dash after it, and leaves the wording of the date open.
    EXPECT_TRUE(clipboard->copied.first().startsWith(QStringLiteral("Reunião — "))) << clipboard->copied.first().toStdString();
    ASSERT_EQ(toasts->shown.size(), 1);
    EXPECT_EQ(toasts->shown.last().first, QStringLiteral("Copied as text."));

    waitForTask(host->duplicate());
    // A duplicate is an unsaved draft: the panel is ready with the copied title and start, but no
    // stored event belongs to it until it is saved.
    ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::ready && !current().event; }));
    EXPECT_EQ(current().draft.title, QStringLiteral("Reunião"));
    EXPECT_EQ(current().draft.start, at(2024, 5, 13, 10));

    host->save(false);
    ASSERT_TRUE(waitUntil([&] { return current().outcome == PanelOutcome::saved; }));
    settleWatch();
    // The copy toast is still in the list, so the newest entry is the one to check.
    EXPECT_EQ(toasts->shown.last().first, QStringLiteral("Event saved"));
}

TEST_F(PanelHost, DeleteAsksFirstAndNamesTheRepetitions)
{
    EventDraft weekly = meeting();
    // 13 May 2024 is a Monday (1), so the opened occurrence fits the rule. The repeat is what adds
    // the last sentence to the question.
    weekly.repeat = WeeklyRepeat{1};
    const int id = storeEvent(weekly);
    waitForTask(host->openOccurrence(occurrenceOf(id, at(2024, 5, 13, 10))));
    ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::ready && current().event; }));
    settleWatch();

    // Waits for the question, clicks the button with the given label and returns the message that
    // was shown, or an empty string if no dialog came up.
    const auto answer = [&](const QString& button) {
        QvDialog* dialog = nullptr;
        // A fatal assertion returns without a value and cannot be used in a lambda that returns a
        // string, so this records the failure and the null check below leaves.
        EXPECT_TRUE(waitUntil([&] {
            for (QvDialog* d : window->findChildren<QvDialog*>()) {
                // A dialog that is closing can still be among the window's children, so on the
                // second call the search must skip the one just answered.
                QvOverlayEntry* entry = QvOverlayEntry::enclosing(d);
                if (entry && !entry->isClosing())
                    dialog = d;
            }
            return dialog != nullptr;
        }));
        if (!dialog)
            return QString();
        const QString message = dialog->message().value_or(QString());
        const QList<QvButton*> buttons = dialog->actionButtons();
        const auto named = std::find_if(buttons.begin(), buttons.end(), [&](QvButton* b) { return b->label() == button; });
        EXPECT_NE(named, buttons.end()) << button.toStdString();
        // Without such a button the question is closed, so that the caller does not wait forever.
        QWidget* target = dialog->closeButton();
        if (named != buttons.end())
            target = *named;
        QTest::mouseClick(target, Qt::LeftButton);
        return message;
    };

    // The task is kept and not awaited yet: it finishes only after the question is answered, and
    // the click comes from this same test.
    QCoro::Task<> keep = host->deleteEvent();
    const QString message = answer(QStringLiteral("Keep"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Reunião — Mon, May 13"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("\nAll repetitions of this event will be deleted."))) << message.toStdString();
    // Once the task is through, the answer has taken full effect, and the panel must still hold
    // the event.
    waitForTask(std::move(keep));
    EXPECT_EQ(current().status, PanelStatus::ready);

    QCoro::Task<> remove = host->deleteEvent();
    answer(QStringLiteral("Delete"));
    waitForTask(std::move(remove));
    ASSERT_TRUE(waitUntil([&] { return current().outcome == PanelOutcome::deleted; }));
    EXPECT_EQ(current().status, PanelStatus::closed);
    EXPECT_EQ(toasts->shown.last().first, QStringLiteral("Event deleted"));
}

// The panel's own Delete… (its more-actions menu), from the keyboard: the question keeps the event
// on Enter and Escape; only a move to Delete deletes it from the file.
TEST_F(PanelHost, TheMoreMenusDeleteKeepsTheEventOnEnter)
{
    // Asks the database rather than the panel. An event counts as gone when its row is missing or
    // has deleted_at set.
    const auto live = [&](int id) {
        return scalar(QStringLiteral("SELECT count(*) FROM event_model WHERE id = ? AND deleted_at IS NULL"),
                      {std::int64_t(id)});
    };
    const auto question = [&]() -> QvDialog* {
        for (QvDialog* d : window->findChildren<QvDialog*>()) {
            QvOverlayEntry* entry = QvOverlayEntry::enclosing(d);
            if (entry && !entry->isClosing())
                return d;
        }
        return nullptr;
    };
    // The key goes to whatever holds the focus, so a wrong initial focus in the menu or the dialog
    // fails the test. The assertion leaves just this lambda, not the test.
    const auto pressOnFocus = [](Qt::Key key) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key);
    };
    struct Case {
        const char* name;
        std::vector<Qt::Key> answer;
        bool deleted;
    };
    // The first two rows answer without moving, so they depend on Keep being the default. One Tab
    // from there must reach Delete, which then has to react to both Return and Space.
    const std::vector<Case> cases{
        {"Enter keeps", {Qt::Key_Return}, false},
        {"Escape keeps", {Qt::Key_Escape}, false},
        {"Tab to Delete, Enter deletes", {Qt::Key_Tab, Qt::Key_Return}, true},
        {"Tab to Delete, Space deletes", {Qt::Key_Tab, Qt::Key_Space}, true},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An event that was kept is still open and serves the next row. A new one is stored at the
        // start and after a deletion, so the fourth row gets its own.
        if (!current().event) {
            id = storeEvent(meeting());
            waitForTask(host->openOccurrence(occurrenceOf(id, at(2024, 5, 13, 10))));
            ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::ready && current().event; }));
            settleWatch();
        }
        ASSERT_EQ(live(id), 1);
        auto* more = view->findChild<QWidget*>(QStringLiteral("event-panel-more"));
        ASSERT_NE(more, nullptr);
        more->setFocus(Qt::TabFocusReason);
        pressOnFocus(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return window->findChild<QvMenuSurface*>() != nullptr; }));
        pressOnFocus(Qt::Key_End); // Delete… ends the menu
        pressOnFocus(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; })) << "Delete… asked nothing";
        QvDialog* dialog = question();
        EXPECT_EQ(dialog->title(), QStringLiteral("Delete the event?"));
        ASSERT_EQ(dialog->actionButtons().size(), 2);
        EXPECT_EQ(dialog->actionButtons()[0]->label(), QStringLiteral("Delete"));
        EXPECT_EQ(dialog->actionButtons()[1]->label(), QStringLiteral("Keep"));
        // Keep must be the default although it comes second: an Enter pressed once too often after
        // the menu then deletes nothing.
        EXPECT_TRUE(dialog->actionButtons()[1]->isDefault());
        EXPECT_FALSE(dialog->actionButtons()[0]->isDefault());
        for (Qt::Key key : c.answer)
            pressOnFocus(key);
        // The outcome is checked once the dialog is gone, because the deletion depends on its
        // answer.
        ASSERT_TRUE(waitUntil([&] { return question() == nullptr; })) << "the question stayed open";
        if (c.deleted) {
            ASSERT_TRUE(waitUntil([&] { return current().outcome == PanelOutcome::deleted; }));
            EXPECT_EQ(live(id), 0);
            EXPECT_EQ(current().status, PanelStatus::closed);
        } else {
            // Whatever the answer started has run once every short timer and what it posted are through.
            waitPastTimers(std::chrono::milliseconds(0));
            EXPECT_EQ(live(id), 1);
            EXPECT_EQ(current().status, PanelStatus::ready);
            // Comparing with an optional lets a missing outcome pass as well; the only one ruled
            // out is deleted.
            EXPECT_NE(current().outcome, std::optional(PanelOutcome::deleted));
        }
        settleWatch();
    }
}

// The panel's own leave question, asked through the real dialog in the window's overlay layer.
class PanelLeaveQuestion : public PanelHost {
public:
    void SetUp() override
    {
        PanelHost::SetUp();
        // The same window, but the panel asks its own question.
        delete host->panel();
        // No confirmLeave is set here, which is what makes the host ask through its own dialog.
        EventPanelHostServices hostServices;
        hostServices.controller = controller;
        hostServices.toasts = toasts;
        // The new host is built before the assignment destroys the old one, so for a moment both
        // share the controller and the window.
        host = std::make_unique<EventPanelHost>(std::move(hostServices), window.get());
        host->panel()->setGeometry(0, 0, 360, 800);
        // The old panel is deleted, so the pointer has to follow to the new one. A child added to
        // a window that is already visible stays hidden until it is shown.
        view = host->panel();
        view->show();
    }

    // The dialog on screen and not closing, if any.
    QvDialog* openDialog()
    {
        for (QvDialog* d : window->findChildren<QvDialog*>()) {
            QvOverlayEntry* entry = QvOverlayEntry::enclosing(d);
            if (entry && !entry->isClosing())
                return d;
        }
        return nullptr;
    }
    // The dialog on screen, once it has appeared.
    QvDialog* dialog()
    {
        // The result of the wait is dropped on purpose: on a timeout this returns null, and the
        // caller checks for that.
        waitUntil([&] { return openDialog() != nullptr; });
        return openDialog();
    }
    // Keeps the order of the buttons, so a position in this list is also the index that the press
    // helpers click.
    QStringList labels(QvDialog* d)
    {
        QStringList out;
        for (const QvButton* button : d->actionButtons())
            out << button->label();
        return out;
    }
    // Counts over the whole table, so a save that adds a second event shows up as well as one that
    // adds none.
    std::int64_t liveEvents() { return scalar(QStringLiteral("SELECT count(*) FROM event_model WHERE deleted_at IS NULL")); }
};

TEST_F(PanelLeaveQuestion, SaveDontSaveAndCancelOverAStoredEvent)
{
    struct Case {
        const char* name;
        std::function<void(QvDialog*)> answer;
        bool goesOn;
        QString storedTitle;
    };
    // The index follows the labels checked below: 0 is Don't save, 1 is Cancel and 2 is Save.
    const auto press = [](int index) {
        return [index](QvDialog* d) { QTest::mouseClick(d->actionButtons().at(index), Qt::LeftButton); };
    };
    // Going on and storing are separate results. Don't save goes on with the old title stored,
    // Cancel and Escape do neither, and Save, by click or by Enter, does both.
    const std::vector<Case> cases{
        {"don't save", press(0), true, QStringLiteral("Reunião")},
        {"cancel", press(1), false, QStringLiteral("Reunião")},
        {"save", press(2), true, QStringLiteral("Reunião longa")},
        {"Enter runs the default, save", [](QvDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, true,
         QStringLiteral("Reunião longa")},
        {"Escape", [](QvDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false, QStringLiteral("Reunião")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = storeEvent(meeting());
        openStored(id);
        controller->add(PanelTitleChanged{QStringLiteral("Reunião longa")});
        // Empty means not answered yet, which a plain bool could not tell from a refusal. The
        // shared pointer keeps the slot alive for the coroutine even if an assertion ends the test
        // first.
        auto asked = std::make_shared<std::optional<bool>>();
        // The host and the slot are passed as parameters, not captured: parameters are copied into
        // the coroutine, while captures would vanish with this temporary lambda at the end of the
        // statement. The question then stays pending while the test answers it.
        [](EventPanelHost* h, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            *out = co_await h->askLeave();
        }(host.get(), asked);
        QvDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        // The stored event is named, not the edited title.
        EXPECT_EQ(d->title(), QStringLiteral("Save the changes to “Reunião”?"));
        EXPECT_EQ(d->message(), QStringLiteral("What you changed in this event will be lost."));
        EXPECT_EQ(labels(d), (QStringList{"Don't save", "Cancel", "Save"}));
        c.answer(d);
        ASSERT_TRUE(waitUntil([&] { return asked->has_value(); }));
        EXPECT_EQ(**asked, c.goesOn);
        settleWatch();
        EXPECT_EQ(stored(id).title, c.storedTitle);
        // The panel keeps its draft whatever the answer; what the caller does next drops it.
        EXPECT_EQ(current().draft.title, QStringLiteral("Reunião longa"));
        // The old dialog must be gone and the edited draft closed before the next case. The close
        // goes straight to the controller, so it asks no question.
        ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
        waitForTask(controller->closePanel());
    }
}

TEST_F(PanelLeaveQuestion, NewEventsAndEventsDeletedElsewhere)
{
    // Asks the leave question, hands out the dialog's title and labels, and returns the answer. If
    // no dialog appears it returns false, with the failure already recorded.
    const auto ask = [&](std::function<void(QvDialog*)> answer, QString* title, QStringList* buttons) {
        auto asked = std::make_shared<std::optional<bool>>();
        [](EventPanelHost* h, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            *out = co_await h->askLeave();
        }(host.get(), asked);
        QvDialog* d = dialog();
        EXPECT_NE(d, nullptr);
        if (!d)
            return false;
        *title = d->title();
        *buttons = labels(d);
        answer(d);
        // Waiting for the dialog to go as well lets the next call find its own dialog and not this
        // one.
        EXPECT_TRUE(waitUntil([&] { return asked->has_value() && openDialog() == nullptr; }));
        return asked->value_or(false);
    };
    const auto press = [](int index) {
        return [index](QvDialog* d) { QTest::mouseClick(d->actionButtons().at(index), Qt::LeftButton); };
    };
    QString title;
    QStringList buttons;

    // A new event with a blank title: discard or keep editing (the default).
    begin(PanelNewEventRequested{at(2024, 5, 12)});
    // The location alone makes the draft worth asking about, while the title stays blank.
    controller->add(PanelLocationChanged{QStringLiteral("Cantina")});
    // Enter takes the default, Keep editing, so the answer is false and the draft is still there
    // for the next question.
    EXPECT_FALSE(ask([](QvDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, &title, &buttons));
    EXPECT_EQ(title, QStringLiteral("Discard the new event?"));
    EXPECT_EQ(buttons, (QStringList{"Discard", "Keep editing"}));
    // Discard only allows leaving; it stores nothing and does not itself clear the panel. The same
    // draft therefore goes on below and gets its title.
    EXPECT_TRUE(ask(press(0), &title, &buttons));
    EXPECT_EQ(liveEvents(), 0);

    // Once it has a title, the save question names it, and save creates it.
    controller->add(PanelTitleChanged{QStringLiteral("  Almoço ")});
    // With a title there are three buttons, so index 2 is Save. The name in the question is
    // trimmed: "  Almoço " shows as “Almoço”.
    EXPECT_TRUE(ask(press(2), &title, &buttons));
    EXPECT_EQ(title, QStringLiteral("Save the changes to “Almoço”?"));
    EXPECT_EQ(liveEvents(), 1);
    settleWatch();

    // Deleted on another device under unsaved edits: save keeps them as a new event.
    const int id = *current().outcomeEventId;
    controller->add(PanelNotesChanged{QStringLiteral("bring the menu")});
    deleteElsewhere(id);
    // The panel has to know of the deletion before the question is answered, because that is what
    // turns the save into a new event.
    ASSERT_TRUE(waitUntil([&] { return current().notice == PanelNotice::deletedElsewhere; }));
    EXPECT_TRUE(ask(press(2), &title, &buttons));
    EXPECT_EQ(title, QStringLiteral("Save the changes to “Almoço”?"));
    // Still one live event: the deleted one no longer counts and the new one takes its place,
    // under a different id.
    EXPECT_EQ(liveEvents(), 1);
    ASSERT_TRUE(current().event);
    EXPECT_NE(current().event->id, id);
    settleWatch();

    // A save the draft rules refuse keeps the user in the panel with the draft.
    controller->add(PanelTitleChanged{QStringLiteral("   ")});
    // Unlike a new event without a title, a stored one still gets the three buttons when its title
    // is blanked. Save is refused, so the answer is false, and the draft keeps its three spaces
    // exactly as typed.
    EXPECT_FALSE(ask(press(2), &title, &buttons));
    EXPECT_EQ(current().status, PanelStatus::ready);
    EXPECT_TRUE(current().showProblems);
    EXPECT_EQ(current().draft.title, QStringLiteral("   "));

    // Nothing unsaved: no question at all.
    controller->add(PanelTitleChanged{QStringLiteral("Almoço")});
    // Typing the stored title back leaves no difference to save, so the answer is true at once. A
    // dialog here would leave the task waiting, since nothing answers it.
    EXPECT_TRUE(waitForTask(host->askLeave()));
    settleWatch();
}

} // namespace
} // namespace orvanta
