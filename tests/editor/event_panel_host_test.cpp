// The window's side of the event panel: the leave question before another event replaces unsaved
// edits, duplicate, copy as text, delete behind its confirm dialog, the outcome toasts and the
// report the calendar window reads.
#include "app/host/clipboard_service.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "editor/event_panel_host.h"
#include "tests/editor/panel_view_fixture.h"
#include "tests/support/task_wait.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;

class RecordingClipboard final : public ClipboardService {
public:
    void copyText(const QString& text) override { copied << text; }
    QStringList copied;
};

class PanelHost : public PanelViewFixture {
public:
    void SetUp() override
    {
        controller = std::make_shared<EventPanelController>(services());
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
        OvTheme::install(window.get(), {OvBrightness::light, OvThemeTokens::defaultLight()});
        EventPanelHostServices hostServices;
        hostServices.controller = controller;
        hostServices.toasts = toasts;
        hostServices.clipboard = clipboard;
        hostServices.confirmLeave = [this]() -> QCoro::Task<bool> {
            ++questions;
            co_return letGo;
        };
        hostServices.openChanged = [this](bool open) { openChanges << open; };
        host = std::make_unique<EventPanelHost>(std::move(hostServices), window.get());
        host->panel()->setGeometry(0, 0, 360, 800);
        view = host->panel();
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }

    void TearDown() override
    {
        host.reset();
        PanelViewFixture::TearDown();
    }

    EventOccurrence occurrenceOf(int id, FloatingDateTime start) { return EventOccurrence::fromStart(stored(id), start); }

    std::unique_ptr<EventPanelHost> host;
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    bool letGo = false;
    int questions = 0;
    QList<bool> openChanges;
};

TEST_F(PanelHost, AnotherEventWaitsForTheLeaveQuestion)
{
    const int first = storeEvent(meeting());
    const int second = storeEvent(timedDraft(QStringLiteral("Lunch"), at(2024, 5, 14, 12), at(2024, 5, 14, 13)));
    waitForTask(host->openOccurrence(occurrenceOf(first, at(2024, 5, 13, 10))));
    ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::ready && current().event; }));
    EXPECT_EQ(openChanges, QList<bool>{true});
    EXPECT_EQ(questions, 0) << "nothing to lose yet";
    // The same occurrence again asks nothing and changes nothing.
    waitForTask(host->openOccurrence(occurrenceOf(first, at(2024, 5, 13, 10))));
    EXPECT_EQ(questions, 0);

    controller->add(PanelTitleChanged{QStringLiteral("Reunião longa")});
    waitForTask(host->openOccurrence(occurrenceOf(second, at(2024, 5, 14, 12))));
    EXPECT_EQ(questions, 1);
    settleWatch();
    EXPECT_EQ(current().event->id, first) << "kept editing";
    EXPECT_EQ(current().draft.title, QStringLiteral("Reunião longa"));

    letGo = true;
    waitForTask(host->openOccurrence(occurrenceOf(second, at(2024, 5, 14, 12))));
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
    EXPECT_TRUE(clipboard->copied.first().startsWith(QStringLiteral("Reunião — "))) << clipboard->copied.first().toStdString();
    ASSERT_EQ(toasts->shown.size(), 1);
    EXPECT_EQ(toasts->shown.last().first, QStringLiteral("Copied as text."));

    waitForTask(host->duplicate());
    ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::ready && !current().event; }));
    EXPECT_EQ(current().draft.title, QStringLiteral("Reunião"));
    EXPECT_EQ(current().draft.start, at(2024, 5, 13, 10));

    host->save(false);
    ASSERT_TRUE(waitUntil([&] { return current().outcome == PanelOutcome::saved; }));
    settleWatch();
    EXPECT_EQ(toasts->shown.last().first, QStringLiteral("Event saved"));
}

TEST_F(PanelHost, DeleteAsksFirstAndNamesTheRepetitions)
{
    EventDraft weekly = meeting();
    weekly.repeat = WeeklyRepeat{1};
    const int id = storeEvent(weekly);
    waitForTask(host->openOccurrence(occurrenceOf(id, at(2024, 5, 13, 10))));
    ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::ready && current().event; }));
    settleWatch();

    const auto answer = [&](int button) {
        QvDialog* dialog = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QvDialog* d : window->findChildren<QvDialog*>()) {
                QvOverlayEntry* entry = QvOverlayEntry::enclosing(d);
                if (entry && !entry->isClosing())
                    dialog = d;
            }
            return dialog != nullptr;
        }));
        if (!dialog)
            return QString();
        const QString message = dialog->message().value_or(QString());
        QTest::mouseClick(dialog->actionButtons().at(button), Qt::LeftButton);
        return message;
    };

    QCoro::Task<> keep = host->deleteEvent();
    EXPECT_EQ(answer(0), QStringLiteral("All repetitions of this event will be deleted."));
    waitForTask(std::move(keep));
    EXPECT_EQ(current().status, PanelStatus::ready);

    QCoro::Task<> remove = host->deleteEvent();
    answer(1);
    waitForTask(std::move(remove));
    ASSERT_TRUE(waitUntil([&] { return current().outcome == PanelOutcome::deleted; }));
    EXPECT_EQ(current().status, PanelStatus::closed);
    EXPECT_EQ(toasts->shown.last().first, QStringLiteral("Event deleted"));
}

} // namespace
} // namespace orvanta
