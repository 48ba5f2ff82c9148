#pragma once
// What the AI settings say about dictation on this computer: the recorder check in words.
#include "ai/dictation_recorder.h"

namespace orvanta {

class AppLocalizations;

// The ready text, or the problem's; with missing tools, "Missing: <tools>." follows.
QString recorderCheckText(const RecorderCheck& check, const AppLocalizations& texts);

} // namespace orvanta
