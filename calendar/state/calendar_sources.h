#pragma once
// What the calendar state holder reads and writes outside itself: the stored events and the
// device-local view choice. The application gives the store and the preferences; tests give fakes.
#include "events/usecases/event_use_cases.h"
#include "events/usecases/watch_event_tables.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <list>
#include <memory>
#include <optional>

namespace orvanta {

class EventStore;
class LoadOccurrencesUseCase;

class CalendarEventSource {
public:
    virtual ~CalendarEventSource() = default;
    // The events with an occurrence in [from, to): one range query.
    virtual QCoro::Task<LoadOccurrencesResult> loadOccurrences(DateRange range) = 0;
    // Whether the store holds any live event at all.
    virtual QCoro::Task<bool> hasAnyEvent() = 0;
    // A range that may soon be loaded (the period next to the one shown): a source may read it
    // ahead. Completes when that read has ended; never fails. This one reads nothing.
    virtual QCoro::Task<> prefetch(DateRange range);
};

// The event store through the occurrence loader. The ranges read last, and those read ahead, are
// kept until the event tables change: a step to a neighbouring period reads nothing. A load of a
// range whose read is under way waits for that read.
class StoreCalendarEventSource final : public CalendarEventSource {
public:
    // How many of the newest reads are kept (besides older ones still under way).
    static constexpr int kKeptRanges = 4;

    StoreCalendarEventSource(LoadOccurrencesUseCase& loader, EventStore& store);
    ~StoreCalendarEventSource() override;
    QCoro::Task<LoadOccurrencesResult> loadOccurrences(DateRange range) override;
    QCoro::Task<bool> hasAnyEvent() override;
    QCoro::Task<> prefetch(DateRange range) override;

private:
    struct Read;
    // The kept or running read of the range (made the newest), or a new one started.
    std::shared_ptr<Read> readOf(DateRange range);
    QCoro::Task<> run(std::shared_ptr<Read> read);

    LoadOccurrencesUseCase& loader_;
    EventStore& store_;
    // Newest first: reads under way and finished ones, all begun since the last change.
    std::list<std::shared_ptr<Read>> reads_;
    ChangeSubscription subscription_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A text store of single preference keys (the device-local "desktop_" keys of the window).
class CalendarPreferences {
public:
    virtual ~CalendarPreferences() = default;
    // The stored text or none; failures are thrown.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
};

class PreferencesBackend;

// The user's preferences (the application's preferences backend).
class WindowCalendarPreferences final : public CalendarPreferences {
public:
    explicit WindowCalendarPreferences(std::shared_ptr<PreferencesBackend> preferences)
        : preferences_(std::move(preferences)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;

private:
    std::shared_ptr<PreferencesBackend> preferences_;
};

// The key of the saved view: "day", "week" or "month".
inline constexpr char16_t kDesktopViewKey[] = u"desktop_view";

} // namespace orvanta
