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
// every child however deep); the frame is reported from the event loop's next turn, when it
// has been handed to the platform.
class FirstFrameWatch final : public QObject {
public:
    FirstFrameWatch(CalendarWindow* window, std::shared_ptr<SidebarController> sidebar, std::function<void()> painted)
        : QObject(window), window_(window), sidebar_(std::move(sidebar)), painted_(std::move(painted))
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
#if defined(ORVANTA_TEST_DOUBLES) || defined(ORVANTA_DEV_HARNESS)
            // For automated runs only: the shipped build has no such switch.
            if (qEnvironmentVariableIsSet("ORVANTA_TEST_REPORT_FIRST_FRAME")) {
                std::fputs("orvanta: calendar painted\n", stdout);
                std::fflush(stdout);
            }
#endif
            deleteLater();
            if (painted_)
                painted_();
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
    std::function<void()> painted_;
    bool done_ = false;
};

} // namespace

void watchFirstLoadedFrame(CalendarWindow* window, std::shared_ptr<SidebarController> sidebar,
                           std::function<void()> painted)
{
    new FirstFrameWatch(window, std::move(sidebar), std::move(painted));
}

} // namespace orvanta
