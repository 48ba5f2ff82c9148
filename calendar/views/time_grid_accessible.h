#pragma once
// Assistive technology's view of a painted day column: the column is one widget, and each of its
// blocks is a virtual accessible child with the button role, the block's label as its name, and
// its focus and selection as states; its actions open the block and its menu.
#include "events/week_layout.h"

#include <vector>

namespace orvanta {

class TimeGridDayColumn;

// Installs the accessibility factory of day columns (once per process).
void installTimeGridColumnAccessibility();
// Forgets the accessible children of blocks no longer shown (`kept` sorted; all of them for an
// empty list when the column goes).
void releaseBlockAccessibles(const TimeGridDayColumn* column, const std::vector<OccurrenceKey>& kept);
// Tells assistive technology that the keyboard focus moved to a block.
void notifyBlockFocus(TimeGridDayColumn* column, int index);

} // namespace orvanta
