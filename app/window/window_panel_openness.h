#pragma once
// How far the main window's side panels are open (0 closed .. 1 open), animated toward the
// window layout: 180 ms on an ease-in-out curve, or at once when animations are off.
#include "app/window/window_layout.h"

#include <QEasingCurve>
#include <QObject>
#include <chrono>
#include <optional>

class QVariantAnimation;

namespace orvanta {

class WindowPanelOpenness : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds duration{180};
    static QEasingCurve curve();

    explicit WindowPanelOpenness(bool open, QObject* parent = nullptr);

    double value() const { return value_; }
    bool animating() const;

    // Toward 1 (open) or 0 (closed); nothing happens when already there and at rest.
    void animateTo(bool open, bool animationsDisabled);

signals:
    void valueChanged(double value);

private:
    void setValue(double value);

    double value_;
    QVariantAnimation* animation_;
};

// The sidebar's and the inspector's openness, following the layout the main window is given.
class WindowSidePanels : public QObject {
    Q_OBJECT
public:
    explicit WindowSidePanels(const QvWindowLayout& layout, QObject* parent = nullptr);

    WindowPanelOpenness& sidebar() { return sidebar_; }
    WindowPanelOpenness& inspector() { return inspector_; }

    // The width the user is dragging the sidebar to, none when not dragging.
    std::optional<double> draggedSidebarWidth() const { return draggedSidebarWidth_; }
    void setDraggedSidebarWidth(std::optional<double> width) { draggedSidebarWidth_ = width; }

    // A new layout: a changed sidebar width drops the dragged width; the sidebar follows its
    // visibility; the inspector stays closed until the first layout pass has completed.
    void apply(const QvWindowLayout& layout, bool firstLayoutDone, bool animationsDisabled);

private:
    QvWindowLayout layout_;
    WindowPanelOpenness sidebar_;
    WindowPanelOpenness inspector_;
    std::optional<double> draggedSidebarWidth_;
};

} // namespace orvanta
