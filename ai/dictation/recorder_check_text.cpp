/*
 * Turns the result of a recorder check into localized text, where no problem means the microphone
 * is ready.
 */
#include "ai/dictation/recorder_check_text.h"

#include "l10n/app_localizations.h"

namespace orvanta {

QString recorderCheckText(const RecorderCheck& check, const AppLocalizations& texts)
{
    if (!check.problem)
        return texts.microphoneReady();
    switch (*check.problem) {
    case DictationRecorderProblem::permissionDenied: return texts.dictationMicDenied();
    case DictationRecorderProblem::noInputDevice: return texts.dictationNoMicrophone();
    case DictationRecorderProblem::missingTools:
        // Without names the general hint stands alone, so no empty list is shown.
        if (check.missingTools.isEmpty())
            return texts.dictationLinuxTools();
        return texts.dictationLinuxTools() + QLatin1Char(' ')
            + texts.dictationMissingTools(check.missingTools.join(QStringLiteral(", ")));
    case DictationRecorderProblem::unsupported: return texts.dictationNoRecorder();
    }
    // Reached by a value no case handles; it reads like an unsupported system.
    return texts.dictationNoRecorder();
}

} // namespace orvanta
