/*
 * Turns an error kind from the AI client into a dialog with a way to the settings.
 * showAiProviderProblem() decides whether a kind is handled here, takes the texts from
 * aiProviderProblemTexts() and starts a coroutine that shows the dialog. The caller gets its
 * answer without waiting for the user.
 */
#include "ai/ui/ai_provider_problem.h"

#include "design/controls/ov_text.h"
#include "design/overlays/qv_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "l10n/quorvel_localizations.h"

#include <QPointer>

namespace orvanta {

namespace {

// Takes its arguments by value because it runs on after showAiProviderProblem() has returned and
// its local texts are gone.
QCoro::Task<> runProblemDialog(QWidget* context, AiProviderProblemTexts texts, std::function<void()> openAiSettings)
{
    QvRoute<bool> route;
    auto* message = new OvText(texts.message, textStyle14, OvTextOverflow::wrap);
    message->setObjectName(QStringLiteral("ai-provider-problem"));
    QvDialogParams params;
    params.title = texts.title;
    params.content = message;
    params.size = QvDialogSize::small;
    params.actions = {
        {QuorvelLocalizations::of(context)->close(), route.popWith(false), QvButtonKind::secondary, false},
        {texts.confirmLabel, route.popWith(true), QvButtonKind::primary, true},
    };
    QCoro::Task<std::optional<bool>> showing = showQvDialog(context, route, std::move(params));
    const std::optional<bool> answer = co_await showing;
    // Dismissing the dialog gives none and Close gives false; neither equals true, so both end
    // without opening the settings.
    if (answer == true && openAiSettings)
        openAiSettings();
}

} // namespace

std::optional<AiProviderProblemTexts> aiProviderProblemTexts(const QWidget* context, AiClientErrorKind kind)
{
    const auto core = OrvantaCoreLocalizations::of(context);
    const QString place = AppLocalizations::of(context)->aiSettingsPath();
    // Lists the kinds without a default label, so a compiler can warn when a new one is added.
    switch (kind) {
    case AiClientErrorKind::providerKeyRejected:
        return AiProviderProblemTexts{core->aiKeyRejectedTitle(), core->aiKeyRejectedMessage(place),
                                      core->aiReviewProviders()};
    case AiClientErrorKind::providerLimitReached:
        return AiProviderProblemTexts{core->aiLimitReachedTitle(), core->aiLimitReachedMessage(),
                                      core->aiReviewProviders()};
    case AiClientErrorKind::noApiKey:
        return AiProviderProblemTexts{core->aiNoProviderTitle(), core->aiNoProviderMessage(place), core->aiSetUp()};
    case AiClientErrorKind::cancelled:
    case AiClientErrorKind::noConnection:
    case AiClientErrorKind::requestFailed:
    case AiClientErrorKind::sttNotSupported:
    case AiClientErrorKind::timedOut:
        break;
    }
    return std::nullopt;
}

bool showAiProviderProblem(QWidget* context, AiClientErrorKind kind, std::function<void()> openAiSettings)
{
    if (kind == AiClientErrorKind::cancelled)
        return true; // the user cancelled: nothing to tell
    const std::optional<AiProviderProblemTexts> texts = aiProviderProblemTexts(context, kind);
    if (!texts)
        return false;
    // The result says that the kind belongs here, not that a dialog was shown: with no context it
    // is true without one.
    if (context)
        runProblemDialog(context, *texts, std::move(openAiSettings)); // runs on until the dialog closes
    return true;
}

} // namespace orvanta
