#pragma once
// The main window's row of three panes: the sidebar on the left, the calendar content in the
// middle and the inspector (the event panel) on the right. Both side panels slide in and out,
// can be resized by dragging their inner edge, collapse when dragged far enough, and give way
// when the window is too narrow, the inspector first. The width maths are pure functions; the
// widget animates, places the panes and runs the edge drags.
#include <QWidget>
#include <functional>
#include <optional>

namespace orvanta {

class QvResizeHandle;
class QvSidePanelSlot;
class WindowPanelOpenness;

// The limits of the panes (px).
struct PaneLimits {
    static constexpr double sidebarMin = 200;
    static constexpr double sidebarMax = 480;
    static constexpr double inspectorMin = 280;
    static constexpr double inspectorMax = 480;
    // The sidebar width the window asks for is the remembered one within these.
    static constexpr double sidebarGivenMin = 220;
    static constexpr double sidebarGivenMax = 300;
    static constexpr double inspectorWidth = 420;
    static constexpr double minContentWidth = 520;
    // A pane dragged this far below its minimum collapses.
    static constexpr double collapseMargin = 48;
};

// The panel curve: cubic Bézier (0.645, 0.045) (0.355, 1.0) of a linear 0..1 value.
double easePanel(double t);

struct PaneLayoutInput {
    double width = 0;             // the row's width
    double sidebarOpenness = 0;   // animation value 0 (closed) .. 1 (open)
    double inspectorOpenness = 0;
    double sidebarWidth = 260;    // the configuration's width
    std::optional<double> draggedSidebarWidth;
    double inspectorWidth = PaneLimits::inspectorWidth;
    std::optional<double> draggedInspectorWidth;
    double minContentWidth = PaneLimits::minContentWidth;
};

// What one frame shows, left to right.
struct PaneLayout {
    double sidebarWidth = 0;     // the width the sidebar is laid out at
    double inspectorWidth = 0;
    double sidebarSlot = 0;      // the visible part of the sidebar
    double inspectorSlot = 0;
    bool sidebarDivider = false; // a 1-px line right of the sidebar slot
    bool inspectorDivider = false;
    double contentLeft = 0;
    double contentWidth = 0;
    std::optional<double> sidebarHandleLeft;   // the 8-px handles, only while a pane is fully open
    std::optional<double> inspectorHandleLeft;
    bool operator==(const PaneLayout&) const = default;
};
PaneLayout layOutPanes(const PaneLayoutInput& input);

// Whether the window shows its sidebar: not when the user hid it; always while the inspector is
// closed; otherwise when the window leaves room for both panes and the content, or when the user
// asked for it anyway (forced).
bool sidebarShownFor(bool rememberedVisible, double rememberedWidth, bool inspectorOpen, double windowWidth,
                     bool forced);
// The remembered sidebar width as the window gives it to the layout.
double givenSidebarWidth(double rememberedWidth);

// The configuration the window gives on every build.
struct MainWindowLayoutConfig {
    double sidebarWidth = 260;
    double inspectorWidth = PaneLimits::inspectorWidth;
    bool sidebarVisible = true;
    bool inspectorOpen = false;
    double minContentWidth = PaneLimits::minContentWidth;
    std::function<void(double)> onSidebarWidthChanged;
    std::function<void(bool)> onSidebarVisibleChanged;
    std::function<void(bool)> onInspectorVisibleChanged;
};

class MainWindowLayout : public QWidget {
    Q_OBJECT
public:
    enum class Pane { sidebar, inspector };

    // Takes the three panes. The panels start open when the first configuration asks for them.
    MainWindowLayout(QWidget* sidebar, QWidget* content, QWidget* inspector, MainWindowLayoutConfig config,
                     QWidget* parent = nullptr);
    ~MainWindowLayout() override;

    // A new configuration: a changed sidebar width drops the dragged one; both panels animate
    // toward what it asks (at once when animations are disabled).
    void setConfig(MainWindowLayoutConfig config);
    const MainWindowLayoutConfig& config() const { return config_; }

    PaneLayout currentLayout() const;
    WindowPanelOpenness& openness(Pane pane);
    std::optional<double> draggedWidth(Pane pane) const;
    QvSidePanelSlot* slot(Pane pane) const;
    QvResizeHandle* handle(Pane pane) const;
    QWidget* content() const { return content_; }

    // The edge drag of a handle (for the inspector a movement to the left widens it).
    void startEdgeDrag(Pane pane);
    void updateEdgeDrag(Pane pane, double dx);
    void endEdgeDrag(Pane pane);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    MainWindowLayoutConfig config_;
    QvSidePanelSlot* sidebarSlot_;
    QWidget* content_;
    QvSidePanelSlot* inspectorSlot_;
    QvResizeHandle* sidebarHandle_;
    QvResizeHandle* inspectorHandle_;
    WindowPanelOpenness* sidebarOpenness_;
    WindowPanelOpenness* inspectorOpenness_;
    std::optional<double> draggedSidebarWidth_;
    std::optional<double> draggedInspectorWidth_;
    PaneLayout last_;
    double dragStartWidth_ = 0;
    double dragDelta_ = 0;
    bool dragCollapsed_ = false;
};

} // namespace orvanta
