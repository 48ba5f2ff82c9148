#pragma once
// The seam between the main window and the event panel's view: the window asks a factory once
// for the panel's widget, keeps it in its right side-panel slot for its whole life, and hands it
// the window's operations again after every rebuild.
#include <functional>

class QWidget;

namespace orvanta {

// What the panel's controls do. An absent member leaves its control disabled; the four
// occurrence operations are absent while the panel has no current occurrence.
struct EventPanelCallbacks {
    std::function<void()> close;          // "event-panel-cancel"
    std::function<void()> newEvent;       // "event-panel-new" of the closed panel
    std::function<void()> save;           // "event-panel-save", Control+Enter
    std::function<void()> saveAsNew;      // "event-panel-save-as-new"
    std::function<void()> closeDeleted;   // "event-panel-close-deleted"
    std::function<void()> openAiSettings; // the AI provider problems
    std::function<void()> duplicate;
    std::function<void()> copyAsText;
    std::function<void()> postpone;
    std::function<void()> deleteEvent;
};

struct InspectorPanel {
    QWidget* widget = nullptr; // the window takes it; laid out at the inspector's full width
    std::function<void(const EventPanelCallbacks&)> setCallbacks;
    // The control that takes the focus when an event opens from the keyboard (the panel's title
    // field); without it, the panel's first control in the focus chain.
    std::function<QWidget*()> firstField;
};

using InspectorPanelFactory = std::function<InspectorPanel(QWidget* parent)>;

} // namespace orvanta
