/*
 * Gives GoogleTest text for the panel's enums and state, so a failed comparison shows names and
 * fields instead of raw bytes. GoogleTest finds PrintTo by argument-dependent lookup, so the
 * overloads have to stay in the namespace of the types they print.
 */
#pragma once
// Readable failures for the panel's values.
#include "editor/event_panel_state.h"
#include "tests/events/events_test_support.h"

#include <ostream>

namespace orvanta {
inline void PrintTo(PanelStatus v, std::ostream* os) { *os << enumName(v).toStdString(); }
inline void PrintTo(PanelNotice v, std::ostream* os) { *os << enumName(v).toStdString(); }
inline void PrintTo(PanelAiStatus v, std::ostream* os) { *os << enumName(v).toStdString(); }
inline void PrintTo(PanelOutcome v, std::ostream* os) { *os << enumName(v).toStdString(); }
inline void PrintTo(PanelSaveResult v, std::ostream* os) { *os << enumName(v).toStdString(); }
inline void PrintTo(AiClientErrorKind v, std::ostream* os) { *os << enumName(v).toStdString(); }
// Absent values print as "-", and a missing event as id -1. Only a selection of the fields is
// written: two states that differ just in theirs or in the occurrence compare unequal but print
// alike.
inline void PrintTo(const EventPanelState& s, std::ostream* os)
{
    *os << "EventPanelState(" << enumName(s.status).toStdString() << ", now " << floatingIsoText(s.now).toStdString()
        << ", event " << (s.event ? s.event->id : -1) << ", version " << s.version.value_or(QStringLiteral("-")).toStdString()
        << ", draft " << s.draft.toString().toStdString() << ", baseline " << s.baseline.toString().toStdString()
        << ", notice " << (s.notice ? enumName(*s.notice).toStdString() : "-") << ", revision " << s.fieldsRevision
        << ", open " << s.openSerial << ", outcome " << (s.outcome ? enumName(*s.outcome).toStdString() : "-") << " #"
        << s.outcomeSerial << ", ai " << enumName(s.aiStatus).toStdString() << " #" << s.aiFailureSerial << ")";
}
} // namespace orvanta
