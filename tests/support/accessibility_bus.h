#pragma once
// The accessibility events a test program sends, caught where assistive technology would get
// them. Qt sends them only while its AT-SPI bridge is on, which needs an X server and an
// accessibility bus: such a program runs under tests/support/with_accessibility_bus.sh
// (orvanta_test's LAUNCHER), which sets both up and names the session bus of the bus launcher.
#include "tests/support/test_support.h"

#include <QAccessible>
#include <QByteArray>
#include <QWidget>
#include <utility>
#include <vector>

namespace orvanta::testing {

// Joins the accessibility bus the launcher script set up, once per program; false (the test is
// to be skipped) when the program was started without it or the bridge did not switch on.
inline bool joinAccessibilityBus()
{
    static const bool joined = [] {
        const QByteArray bus = qgetenv("ORVANTA_TEST_ACCESSIBILITY_BUS");
        if (bus.isEmpty())
            return false;
        // Qt's bridge looks for the bus once, at the first use of accessibility: the program's
        // isolated home left it a session bus that does not exist until now.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QWidget probe;
        probe.show();
        // Generous: the bridge joins the bus from the event loop of a possibly loaded machine.
        return waitUntil([] { return QAccessible::isActive(); }, 30000);
    }();
    return joined;
}

// Catches the accessibility events sent while it lives; they go no further.
class AccessibleEventCatcher {
public:
    AccessibleEventCatcher()
    {
        caught().clear();
        QAccessible::installUpdateHandler(&record);
    }
    ~AccessibleEventCatcher() { QAccessible::installUpdateHandler(nullptr); }
    AccessibleEventCatcher(const AccessibleEventCatcher&) = delete;
    AccessibleEventCatcher& operator=(const AccessibleEventCatcher&) = delete;

    // How many events of the type were sent about the object.
    int count(const QObject* object, QAccessible::Event type) const
    {
        int n = 0;
        for (const auto& [from, what] : caught())
            n += from == object && what == type ? 1 : 0;
        return n;
    }
    void clear() { caught().clear(); }

private:
    static std::vector<std::pair<const QObject*, QAccessible::Event>>& caught()
    {
        static std::vector<std::pair<const QObject*, QAccessible::Event>> events;
        return events;
    }
    static void record(QAccessibleEvent* event) { caught().emplace_back(event->object(), event->type()); }
};

} // namespace orvanta::testing
