#include "app/entry/first_frame_report.h"

#include "calendar/state/calendar_controller.h"
#include "calendar/window/calendar_window.h"
#include "calendar/state/sidebar_controller.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace orvanta {

namespace {

// Watches the paints of the window and its children (an application-wide filter, so it sees
// every child however deep); the line is written from the event loop's next turn, when the
// frame being painted has been handed to the platform.
class FirstFrameWatch final : public QObject {
public:
    FirstFrameWatch(CalendarWindow* window, std::shared_ptr<SidebarController> sidebar)
        : QObject(window), window_(window), sidebar_(std::move(sidebar))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if ((widget != window_ && !window_->isAncestorOf(widget)) || !loaded())
            return false;
        done_ = true;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            std::fputs("orvanta: calendar painted\n", stdout);
            std::fflush(stdout);
            deleteLater();
        });
        return false;
    }

private:
    bool loaded() const
    {
        return window_->calendar().state().status == CalendarStatus::ready && (!sidebar_ || sidebar_->state().revision > 0);
    }

    CalendarWindow* window_;
    std::shared_ptr<SidebarController> sidebar_;
    bool done_ = false;
};

} // namespace

void reportFirstLoadedFrame(CalendarWindow* window, std::shared_ptr<SidebarController> sidebar)
{
    if (!qEnvironmentVariableIsSet("ORVANTA_TEST_REPORT_FIRST_FRAME"))
        return;
    new FirstFrameWatch(window, std::move(sidebar));
}

} // namespace orvanta
