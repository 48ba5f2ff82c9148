#pragma once
// What the calendar state holder reads and writes outside itself: the stored events and the
// device-local view choice. The application gives the store and the preferences; tests give fakes.
#include "events/usecases/event_use_cases.h"

#include <QCoro/QCoroTask>
#include <QString>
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
};

// The event store through the occurrence loader.
class StoreCalendarEventSource final : public CalendarEventSource {
public:
    StoreCalendarEventSource(LoadOccurrencesUseCase& loader, EventStore& store) : loader_(loader), store_(store) {}
    QCoro::Task<LoadOccurrencesResult> loadOccurrences(DateRange range) override;
    QCoro::Task<bool> hasAnyEvent() override;

private:
    LoadOccurrencesUseCase& loader_;
    EventStore& store_;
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
