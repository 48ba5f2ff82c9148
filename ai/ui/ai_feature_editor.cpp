/*
 * Lets the user choose the provider for one feature and, for parseEvent, edit its prompt, then
 * writes both through the settings controller. showAiFeatureEditor() opens the dialog and waits on
 * a route; the editor holds a copy of that route, and popping it ends the wait. Changes of the
 * selection, the missing placeholders or the saving state are followed by refresh(), which updates
 * the hint, the error block and the dialog's buttons. save() and resetPrompt() are coroutines that
 * may outlive the widget, so they check a guarded pointer after waiting.
 */
#include "ai/ui/ai_feature_editor.h"

#include "ai/ai_log.h"
#include "ai/ui/ai_editor_dialog.h"
#include "ai/ui/ai_editor_parts.h"
#include "ai/ui/ai_texts.h"
#include "design/controls/qv_select.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/fields/qv_text_field.h"
#include "design/overlays/qv_confirm_dialog.h"
#include "design/overlays/qv_dialog.h"
#include "engine/type_names.h"
#include "l10n/app_localizations.h"
#include "l10n/quorvel_localizations.h"

#include <QLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The select's value for a choice: the provider's enum name, or an empty string for automatic.
// choose() turns the same text back into a provider, so the two must change together.
QVariant optionValue(std::optional<AiProvider> provider)
{
    return provider ? QVariant(enumName(*provider)) : QVariant(QString());
}

} // namespace

// m_selected reads m_settings and not the moved-from parameter; this works because m_settings is
// declared earlier in the class and so is initialised first.
AiFeatureEditor::AiFeatureEditor(AiProviderSettingsController* controller, AiFeatureSettings settings,
                                 QvRoute<bool> route, std::function<void(const QString&, bool)> showToast,
                                 QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_settings(std::move(settings))
    , m_route(std::move(route))
    , m_showToast(std::move(showToast))
    , m_selected(m_settings.provider)
{
    setObjectName(QStringLiteral("ai-feature-editor"));
    const auto texts = AppLocalizations::of(parent ? parent : this);
    auto* column = ai_parts::column(this, 6);
    column->addWidget(ai_parts::helper(featureDescription(*texts, m_settings.feature), this));
    column->addSpacing(10);

    column->addWidget(ai_parts::label(texts->aiProvider(), this));
    QList<QvSelectOption> options{{optionValue(std::nullopt), texts->automaticProvider()}};
    for (const AiProvider provider : m_settings.candidates)
        options << QvSelectOption{optionValue(provider), aiProviderName(provider)};
    // A stored choice that can no longer serve the feature shows as automatic.
    const bool shown = m_selected && m_settings.candidates.contains(*m_selected);
    // Just the display falls back: with candidates A and B and a stored C the select shows
    // automatic, while m_selected keeps C and save() passes C on until the user picks something.
    m_select = new QvSelect(optionValue(shown ? m_selected : std::nullopt), options,
                            [this](const QVariant& value) { choose(value); }, this);
    m_select->setObjectName(QStringLiteral("ai-feature-provider"));
    m_select->setLabel(texts->aiProvider());
    m_select->setFixedContentWidth(260);
    column->addWidget(m_select, 0, Qt::AlignLeft);
    m_providerHint = ai_parts::helper({}, this);
    column->addWidget(m_providerHint);
    column->addSpacing(10);

    // For other features m_promptText stays null, which save() and resetPrompt() test for.
    if (m_settings.feature == AiFeature::parseEvent) {
        column->addWidget(ai_parts::label(texts->aiPrompt(), this));
        m_promptText = new QvTextController(m_settings.prompt, this);
        QvTextFieldOptions prompt;
        prompt.elementKey = QStringLiteral("ai-feature-prompt");
        prompt.controller = m_promptText;
        prompt.semanticLabel = texts->aiPrompt();
        prompt.keyboardType = QvKeyboardType::multiline;
        prompt.textInputAction = QvTextInputAction::newline;
        prompt.minLines = 10;
        prompt.maxLines = 12;
        m_prompt = new QvTextField(prompt, this);
        m_prompt->setObjectName(prompt.elementKey);
        column->addWidget(m_prompt);
        column->addWidget(ai_parts::helper(texts->promptFieldHint(), this));
    } else {
        column->addWidget(ai_parts::helper(texts->dictationUsesTranscription(), this));
    }

    m_error = new QWidget(this);
    m_error->setObjectName(QStringLiteral("ai-feature-error"));
    auto* error = ai_parts::column(m_error, 4);
    error->setContentsMargins(0, 10, 0, 0);
    error->addWidget(new OvText(texts->promptMissingPlaceholdersTitle(), textStyle14Semibold, OvTextOverflow::wrap, m_error));
    m_errorText = new OvText({}, textStyle14, OvTextOverflow::wrap, m_error);
    error->addWidget(m_errorText);
    m_error->hide();
    column->addWidget(m_error);
    // Last, because refresh() writes to the hint and the error widgets made above. No dialog is
    // attached yet, so no buttons are touched.
    refresh();
}

AiFeatureEditor::~AiFeatureEditor() = default;

// Also sets the select, so that the choice and the display agree when this is called from code and
// not by a click.
void AiFeatureEditor::choose(const QVariant& value)
{
    const QString name = value.toString();
    m_selected = name.isEmpty() ? std::nullopt : std::optional<AiProvider>(aiProviderByName(name));
    m_select->setValue(value);
    refresh();
}

// Builds a new list from the current state; refresh() hands it to the dialog again after a change.
// For parseEvent it has three entries (reset, cancel, save), for speechToText two (cancel, save).
// While a save runs, Save carries an empty function and the others keep theirs.
std::vector<QvDialogAction> AiFeatureEditor::actions()
{
    const auto texts = AppLocalizations::of(this);
    // The closures are handed to the dialog, so they hold a guarded pointer and do nothing once
    // the editor is gone.
    const QPointer<AiFeatureEditor> self(this);
    std::vector<QvDialogAction> actions;
    if (m_settings.feature == AiFeature::parseEvent)
        actions.push_back({texts->resetToDefaultConfiguration(),
                           [self] {
                               if (self)
                                   self->resetPrompt(); // runs on by itself
                           },
                           QvButtonKind::secondary});
    // Cancel needs just a copy of the route, which shares its state with the one
    // showAiFeatureEditor() waits on.
    const QvRoute<bool> route = m_route;
    actions.push_back({QuorvelLocalizations::of(this)->cancel(), [route] { route.pop(); }, QvButtonKind::secondary});
    actions.push_back({texts->panelSave(),
                       m_saving ? std::function<void()>()
                                : std::function<void()>([self] {
                                      if (self)
                                          self->save(); // runs on by itself
                                  }),
                       QvButtonKind::primary, m_settings.feature == AiFeature::speechToText});
    return actions;
}

// Stores the dialog without touching its buttons; they change at the next refresh().
void AiFeatureEditor::attachDialog(QvDialog* dialog)
{
    m_dialog = dialog;
}

void AiFeatureEditor::refresh()
{
    const auto texts = AppLocalizations::of(this);
    // The same test as in the constructor, so the hint matches the select: a provider outside the
    // candidates counts as automatic.
    const bool automatic = !m_selected || !m_settings.candidates.contains(*m_selected);
    m_providerHint->setText(automatic ? texts->automaticProviderHint() : texts->featureProviderHint());
    // Missing names a and b are joined as "a, b"; an empty list hides the whole block.
    m_errorText->setText(texts->promptMissingPlaceholders(m_missing.join(QStringLiteral(", "))));
    m_error->setVisible(!m_missing.isEmpty());
    if (m_dialog)
        followEditorActions(this, m_dialog, actions());
}

// Ends in one of three ways: the write throws (toast, editor stays), the controller returns
// missing placeholders (shown, editor stays), or it returns an empty list (dialog closes with
// true).
QCoro::Task<> AiFeatureEditor::save()
{
    // A second call during a save would start a parallel write, so it returns at once.
    if (m_saving || !m_controller)
        co_return;
    const QPointer<AiFeatureEditor> self(this);
    const QPointer<AiProviderSettingsController> controller = m_controller;
    // Set before refresh(), which takes Save's action away while the write runs.
    m_saving = true;
    refresh();
    // None means that the write threw; an empty list means that it was accepted.
    std::optional<QStringList> missing;
    try {
        QCoro::Task<QStringList> saving = controller->saveFeature(
            m_settings.feature, m_promptText ? m_promptText->text() : QString(), m_selected);
        missing = co_await saving;
    } catch (...) {
        qCWarning(lcAi).noquote() << QStringLiteral("ia: o recurso não foi gravado: ") +
                                         errorTypeName(std::current_exception());
    }
    // Cancel stays active during the wait, so the editor may be gone; members may be used again
    // only past this check.
    if (!self)
        co_return;
    if (!missing) {
        // Never an editor stuck in saving: the user may try again or cancel.
        m_saving = false;
        refresh();
        if (m_showToast)
            m_showToast(AppLocalizations::of(this)->settingsSaveFailed(), true);
        co_return;
    }
    if (!missing->isEmpty()) {
        m_saving = false;
        m_missing = *missing;
        refresh();
        co_return;
    }
    // m_saving stays true here, so another save cannot start while the dialog closes.
    m_route.pop(true);
}

// Leaves the editor open afterwards; the provider choice is not written here.
QCoro::Task<> AiFeatureEditor::resetPrompt()
{
    const QPointer<AiFeatureEditor> self(this);
    const auto texts = AppLocalizations::of(this);
    QCoro::Task<bool> asking = showConfirmDialog(this, texts->resetPromptTitle(), texts->resetPromptMessage(), texts->reset());
    const bool confirmed = co_await asking;
    // The answer can arrive after the editor or the controller is gone.
    if (!self || !confirmed || !m_controller)
        co_return;
    const QPointer<AiProviderSettingsController> controller = m_controller;
    bool failed = false;
    try {
        QCoro::Task<> resetting = controller->resetFeaturePrompt(m_settings.feature);
        co_await resetting;
    } catch (...) {
        qCWarning(lcAi).noquote() << QStringLiteral("ia: o recurso não foi gravado: ") +
                                         errorTypeName(std::current_exception());
        // Acted on after the check of self, since the toast goes through a member.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        if (m_showToast)
            m_showToast(texts->settingsSaveFailed(), true);
        co_return;
    }
    // The reset changes the stored prompt; the open field needs the default written into it as
    // well.
    if (m_promptText)
        m_promptText->setText(defaultAiFeaturePrompt(m_settings.feature));
    // The listed placeholders belonged to the text that was just replaced.
    m_missing.clear();
    refresh();
    if (m_showToast)
        m_showToast(texts->promptRestored(), false);
}

// Completes with true after a save, and with none when the editor could not be shown or the user
// cancelled.
QCoro::Task<std::optional<bool>> showAiFeatureEditor(QWidget* context, AiProviderSettingsController* controller,
                                                     AiFeatureSettings settings,
                                                     std::function<void(const QString&, bool)> showToast)
{
    if (!context)
        co_return std::nullopt;
    QvRoute<bool> route;
    const auto texts = AppLocalizations::of(context);
    // Read before settings is moved into the editor; the title needs it afterwards.
    const AiFeature feature = settings.feature;
    auto* editor = new AiFeatureEditor(controller, std::move(settings), route, std::move(showToast), context->window());
    if (!presentEditorDialog(context, editor, route, featureTitle(*texts, feature)))
        co_return std::nullopt;
    // context is not used after this wait, as it may be gone by then.
    const std::optional<bool> result = co_await route;
    co_return result;
}

} // namespace orvanta
