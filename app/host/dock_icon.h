#pragma once
// The application icon with today's day of the month on a calendar sheet: its vector
// description, its rendering to PNG, the sink that hands it to the host, and the updater that
// redraws it when the day of the month changes.
#include <QByteArray>
#include <QMetaObject>
#include <QCoro/QCoroTask>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvanta {

class BinaryMessenger;
class ClockService;
class MethodChannel;

// A digit outline or path that is not in the small path syntax the icon uses.
class DockPathFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int dockIconSize = 1024;

// Rounds to one decimal (half away from zero); whole numbers without a decimal point.
QString formatPathNumber(double value);
// The background: the superellipse |x - 512|^5 + |y - 512|^5 = 412^5 as 360 points.
const QString& dockIconBackgroundPath();
// The calendar sheet: a tab, an upper and a lower panel.
const QString& dockCalendarFramePath();
// The ten digit outlines, drawn in a box from x 226 to 488 (upper half to y 500, lower from 524).
const std::array<QString, 10>& dockDigitPaths();
// Moves a digit outline right by 310 (the units position).
QString shiftDigitRight(const QString& outline);
// Scales a digit's halves into the sheet's upper and lower panels.
QString fitDigitToPanels(const QString& outline);
// The sheet and the two digits of `day` (1..31; std::out_of_range otherwise).
QString dockIconGlyphPath(int day);
// The six-line SVG document of the icon.
QString buildDockIconSvg(int day);
// The application's installed icon (menus, launchers): the same drawing, the sheet without a day.
QString buildAppIconSvg();
// The icon drawn at 1024 x 1024 and encoded as PNG.
QByteArray renderDockIcon(int day);

class DockIconSink {
public:
    virtual ~DockIconSink() = default;
    // Hands the PNG over; true when the icon was taken.
    virtual QCoro::Task<bool> setIcon(QByteArray png, int dayOfMonth) = 0;
    // Called once when the root view starts, before the first icon; nothing to do by default.
    virtual void prepare() {}
};

// Sends the icon to the host on "orvanta/dock". Prepared, it also gives the host's tray menu its
// texts ("setTrayMenu": "show" and "quit" in the application's language) and follows the language.
class ChannelDockIconSink final : public DockIconSink {
public:
    explicit ChannelDockIconSink(BinaryMessenger& messenger);
    ~ChannelDockIconSink() override;
    QCoro::Task<bool> setIcon(QByteArray png, int dayOfMonth) override;
    void prepare() override;

private:
    void sendTrayMenuTexts();

    std::unique_ptr<MethodChannel> channel_;
    QMetaObject::Connection languageFollower_;
};

// Test builds: writes the icon to "<folder>/dock.png" and "<folder>/dock-DD.png".
class FileDockIconSink final : public DockIconSink {
public:
    explicit FileDockIconSink(QString folder);
    QCoro::Task<bool> setIcon(QByteArray png, int dayOfMonth) override;
    // Icons written so far.
    int deliveries() const { return deliveries_; }

private:
    QString folder_;
    int deliveries_ = 0;
};

class DockIconUpdater {
public:
    using Render = std::function<QByteArray(int dayOfMonth)>;

    DockIconUpdater(ClockService& clockService, DockIconSink& sink, Render render = renderDockIcon);
    ~DockIconUpdater();

    // Follows the clock's day and draws once now.
    void start();
    // Queues a redraw; completes when it has run.
    QCoro::Task<> update();
    void stop();

    std::optional<int> lastDrawnDay() const { return lastDrawnDay_; }

private:
    QCoro::Task<> redraw();

    struct Queue;
    ClockService& clockService_;
    DockIconSink& sink_;
    Render render_;
    std::optional<int> lastDrawnDay_;
    std::unique_ptr<Queue> queue_;
    std::optional<int> listener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
