#pragma once
// Puts the process in another system time zone for one scope (TZ), as a user changing the
// zone would, and restores the previous one afterwards. Link orvanta_events.
#include "events/clock.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace orvanta::testing {

class ScopedSystemZone {
public:
    explicit ScopedSystemZone(const char* zone)
        : hadZone_(qEnvironmentVariableIsSet("TZ")), savedZone_(qgetenv("TZ"))
    {
        change(zone);
    }
    ~ScopedSystemZone()
    {
        if (hadZone_)
            qputenv("TZ", savedZone_);
        else
            qunsetenv("TZ");
        tzset();
        forgetSystemZoneOffsets();
    }
    ScopedSystemZone(const ScopedSystemZone&) = delete;
    ScopedSystemZone& operator=(const ScopedSystemZone&) = delete;

    // Moves the system to another zone without telling the clock (as the system itself does).
    static void change(const char* zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool hadZone_;
    QByteArray savedZone_;
};

} // namespace orvanta::testing
