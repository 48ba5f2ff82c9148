#pragma once
// An event panel controller over a real database file with the real use cases and watcher; the
// settings and the interpreter are scripted, the clock is set by the test.
#include "database/event_mapping.h"
#include "editor/event_panel_controller.h"
#include "editor/panel_reminder_settings.h"
#include "events/clock.h"
#include "events/usecases/event_use_cases.h"
#include "tests/app/category_log_capture.h"
#include "tests/database/counting_watcher.h"
#include "tests/database/store_fixture.h"
#include "tests/editor/panel_printers.h"
#include "tests/support/test_support.h"

#include <QList>
#include <functional>
#include <memory>
#include <stdexcept>

namespace orvanta::testing {

class SetClock : public Clock {
public:
    FloatingDateTime now() const override { return current; }
    Instant nowInstant() const override { return instantAt(1715351820); }
    FloatingDateTime current = at(2024, 5, 10, 14, 37);
};

class ReplanTrigger : public ReminderReplanTrigger {
public:
    QCoro::Task<void> replanAsLongTask() override {
        ++runs;
        if (onReplan) onReplan();
        co_return;
    }
    int runs = 0;
    std::function<void()> onReplan;
};

class SettingsUnreadable : public std::runtime_error {
public:
    SettingsUnreadable() : std::runtime_error("unreadable") {}
};

class ScriptedSettings : public PanelReminderSettings {
public:
    QCoro::Task<std::optional<int>> readDefaultReminderMinutes() override {
        ++reads;
        co_await gate;
        if (failMinutes) throw SettingsUnreadable();
        co_return minutes;
    }
    QCoro::Task<std::optional<int>> readDefaultAllDayReminderDays() override {
        if (failDays) throw SettingsUnreadable();
        co_return days;
    }
    QCoro::Task<int> readAllDayReminderTime() override {
        if (failTime) throw SettingsUnreadable();
        co_return allDayTime;
    }

    std::optional<int> minutes = 10;
    std::optional<int> days = 1;
    int allDayTime = 480;
    bool failMinutes = false;
    bool failDays = false;
    bool failTime = false;
    int reads = 0;
    // Closed, the first read of every open or new event waits.
    Gate gate;
};

class ReplyUnreadable : public std::runtime_error {
public:
    ReplyUnreadable() : std::runtime_error("bad reply") {}
};

// Every call waits for the test's answer; a cancelled token answers cancelled unless the
// interpreter is told to ignore cancellations (a provider that answers anyway).
class ScriptedInterpreter : public InterpretEventTextUseCase {
public:
    struct Call {
        InterpretationRequest request;
        std::optional<InterpretationResult> result;
        std::exception_ptr failure;
        bool settled = false;
        Gate gate;
    };

    QCoro::Task<InterpretationResult> call(InterpretationRequest request) override {
        auto call = std::make_shared<Call>();
        call->request = request;
        call->gate.close();
        calls.append(call);
        if (!ignoreCancellation) {
            std::weak_ptr<Call> weak = call;
            QObject::connect(request.cancellation.get(), &AiCancellation::cancelled, [weak] {
                if (const auto c = weak.lock()) settle(*c, std::nullopt, std::make_exception_ptr(AiClientException(AiClientErrorKind::cancelled)));
            });
        }
        co_await call->gate;
        // The panel hears of the ending before control returns to the event loop.
        ++ended;
        if (call->failure) std::rethrow_exception(call->failure);
        co_return *call->result;
    }

    void answer(int index, const InterpretationResult& result) { settle(*calls.at(index), result, nullptr); }
    void fail(int index, std::exception_ptr failure) { settle(*calls.at(index), std::nullopt, failure); }

    QList<std::shared_ptr<Call>> calls;
    int ended = 0;
    bool ignoreCancellation = false;

private:
    static void settle(Call& call, std::optional<InterpretationResult> result, std::exception_ptr failure) {
        if (call.settled) return;
        call.settled = true;
        call.result = std::move(result);
        call.failure = failure;
        call.gate.open();
    }
};

// Public, so that tables of cases can drive it through lambdas.
class PanelFixture : public StoreFixture {
public:
    void SetUp() override {
        panel = std::make_unique<EventPanelController>(services());
        QObject::connect(panel.get(), &EventPanelController::stateChanged,
                         [this](const EventPanelState& s) { published.append(s); });
    }

    void TearDown() override {
        if (panel) panel->close();
        waitUntil([this] { return watcher->idle(); });
        panel.reset();
    }

    EventPanelServices services() {
        return EventPanelServices{reader, saver, deleter, watcher, settings, wallClock, interpreter};
    }

    const EventPanelState& state() const { return panel->state(); }

    // Stores an event the way the panel would, without the panel.
    int storeEvent(const EventDraft& draft) {
        const SaveEventResult result = awaitTask(saver->call(SaveEventRequest{draft, std::nullopt}));
        if (!result.eventId) throw std::runtime_error("not saved");
        return *result.eventId;
    }
    CalendarEvent stored(int id) { return *awaitTask(store.findById(id)); }
    EventModelData row(const QString& uid) { return *awaitTask(dao.findByUid(uid)); }

    // Opens the event and waits until the panel shows it and its watch has read it once.
    void open(int id, std::optional<FloatingDateTime> occurrence = std::nullopt) {
        const int started = watcher->started;
        panel->add(PanelOpenEventRequested{id, occurrence});
        ASSERT_TRUE(waitUntil([&] {
            return state().status == PanelStatus::ready && state().event && state().event->id == id &&
                   watcher->started > started && watcher->idle();
        }));
    }
    void startNew(PanelNewEventRequested request) {
        const int serial = state().openSerial;
        panel->add(std::move(request));
        ASSERT_TRUE(waitUntil([&] { return state().openSerial == serial + 1; }));
    }
    // Waits until every read of the watch has ended (each read hands its record to the panel).
    void settleWatch() { ASSERT_TRUE(waitUntil([&] { return watcher->idle(); })); }

    // A change that another device made, written as the sync writes it: the row takes the draft
    // and a clock text of that device. Announced changes reach the watch; unannounced ones are
    // still on their way when the panel next looks.
    void changeElsewhere(int id, const EventDraft& draft, bool announced = true) {
        EventModelCompanion companion = toCompanion(draft.normalized());
        companion.updatedAt = instantAt(1715352000);
        companion.hlc = nextRemoteHlc();
        awaitTask((announced ? dao : elsewhereDao).updateById(id, companion));
    }
    void deleteElsewhere(int id, bool announced = true) {
        awaitTask((announced ? dao : elsewhereDao).softDeleteById(id, instantAt(1715352000), nextRemoteHlc()));
    }
    QString nextRemoteHlc() {
        return QStringLiteral("1800000000000-%1-fedcba9876543210fedcba9876543210").arg(++remoteCounter, 4, 16, QLatin1Char('0'));
    }

    static EventDraft meeting() {
        EventDraft d = timedDraft(QStringLiteral("Reunião"), at(2024, 5, 13, 10), at(2024, 5, 13, 11));
        d.reminder = MinutesBeforeReminder{10};
        return d;
    }

    std::shared_ptr<SetClock> wallClock = std::make_shared<SetClock>();
    ReplanTrigger trigger;
    std::shared_ptr<GetEventUseCase> reader = std::make_shared<GetEventUseCase>(store);
    std::shared_ptr<SaveEventUseCase> saver = std::make_shared<SaveEventUseCase>(store, trigger, *wallClock);
    std::shared_ptr<DeleteEventUseCase> deleter = std::make_shared<DeleteEventUseCase>(store, trigger, *wallClock);
    std::shared_ptr<CountingWatcher> watcher = std::make_shared<CountingWatcher>(store);
    std::shared_ptr<ScriptedSettings> settings = std::make_shared<ScriptedSettings>();
    std::shared_ptr<ScriptedInterpreter> interpreter = std::make_shared<ScriptedInterpreter>();

    // A second handle on the same file: what it writes is not announced to the panel's database.
    AppDatabase elsewhereDb{path()};
    EventsDao elsewhereDao{elsewhereDb};
    int remoteCounter = 0;

    CategoryLogCapture log{"orvanta.editor"};
    QList<EventPanelState> published;
    std::unique_ptr<EventPanelController> panel;
};

} // namespace orvanta::testing
