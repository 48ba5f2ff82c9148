#pragma once
// The window's side of the event panel: it owns the panel widget over the window's controller,
// gives the panel its actions (close with the leave question, new, save, duplicate, copy as text,
// postpone, delete), reports the panel to the window as a ScreenPanel, follows the clock's minute
// and shows the outcome toasts. The calendar opens occurrences and new events through it.
#include "calendar/state/calendar_screen_ports.h"
#include "calendar/views/grid_types.h"
#include "events/occurrences.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QWidget;

namespace orvanta {

class ClipboardService;
class ClockService;
class EventPanel;
class EventPanelController;
class SettingsController;
struct EventPanelState;

struct EventPanelHostServices {
    std::shared_ptr<EventPanelController> controller; // belongs to the window
    SettingsController* settings = nullptr;
    std::shared_ptr<ScreenToasts> toasts;
    std::shared_ptr<ClipboardService> clipboard;
    // The clock's minute (the panel's notion of now follows it); shared, may go first.
    std::weak_ptr<ClockService> clock;
    // Whether the user lets go of unsaved edits (true: go on), where the window shares one
    // question among all its askers. Absent: the panel asks its own leave question.
    std::function<QCoro::Task<bool>()> confirmLeave;
    // Postpones the occurrence's reminder (absent: the panel offers no postpone).
    std::function<QCoro::Task<>(EventOccurrence)> postpone;
    // Toasts of saved and deleted events (off where the calendar window shows its own).
    bool outcomeToasts = true;
    // Tells the window the panel opened or closed (it shows or hides the inspector).
    std::function<void(bool open)> openChanged;
};

class EventPanelHost : public QObject {
    Q_OBJECT
public:
    explicit EventPanelHost(EventPanelHostServices services, QWidget* panelParent = nullptr);
    ~EventPanelHost() override;

    EventPanel* panel() const { return m_panel; }
    EventPanelController& controller() const { return *m_services.controller; }
    // The panel as the calendar window reads it.
    std::shared_ptr<ScreenPanel> screenPanel() const { return m_screenPanel; }
    bool isOpen() const;

    // The window's operations. Each asks the leave question first when edits would be lost.
    QCoro::Task<> openOccurrence(EventOccurrence occurrence);
    QCoro::Task<> newEvent(TimeRange range, bool allDay);
    QCoro::Task<> newEventOnDay(FloatingDateTime day);
    QCoro::Task<> closePanel();
    QCoro::Task<> duplicate();
    QCoro::Task<> deleteEvent();
    void save(bool asNew);
    void copyAsText();

    // Before unsaved edits would be lost: true when there is nothing to lose or the user lets
    // them go (through the window's shared question when one was given).
    QCoro::Task<bool> confirmLeave();
    // The leave question itself, asked over the panel's window: save, don't save or cancel (a
    // blank new event: discard or keep editing).
    QCoro::Task<bool> askLeave();
    // The window's shared question, given once the window exists.
    void setConfirmLeave(std::function<QCoro::Task<bool>()> confirmLeave);

private:
    void onState(const EventPanelState& state);

    EventPanelHostServices m_services;
    QPointer<EventPanel> m_panel;
    std::shared_ptr<ScreenPanel> m_screenPanel;
    int m_lastOutcomeSerial = 0;
    bool m_open = false;
    int m_minuteListener = -1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The panel state as the calendar window reads it.
ScreenPanel::Report screenPanelReport(const EventPanelState& state);

} // namespace orvanta
