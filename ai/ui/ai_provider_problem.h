#pragma once
// The provider-problem dialog: the three provider failures the user can fix in the settings (a
// rejected key, a usage limit, no usable provider) explained, with a button that opens the AI
// section of the settings.
#include "editor/ai_interpretation.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

struct AiProviderProblemTexts {
    QString title;
    QString message;
    QString confirmLabel;
    bool operator==(const AiProviderProblemTexts&) const = default;
};

// The dialog's texts for a kind the user can fix in the settings; none for every other kind.
std::optional<AiProviderProblemTexts> aiProviderProblemTexts(const QWidget* context, AiClientErrorKind kind);

// True when the failure is taken care of here: cancelled (nothing to show), or one of the three
// fixable kinds, whose dialog is opened without waiting for it (its confirm button then runs
// `openAiSettings`). False for the other kinds: the caller reports them its own way.
bool showAiProviderProblem(QWidget* context, AiClientErrorKind kind, std::function<void()> openAiSettings);

} // namespace orvanta
