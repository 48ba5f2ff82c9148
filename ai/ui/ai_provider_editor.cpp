/*
 * Builds the form for one provider's key and models and sends what it holds to the settings
 * controller. showAiProviderEditor() creates the editor, puts it in a dialog and waits on a route
 * that the editor shares; popping that route ends the wait with a ProviderSaveResult. During a
 * save m_saving blocks further saves, and refresh() gives the dialog buttons without a save
 * action. A vault failure is the one result handled inside the editor; the others close the dialog
 * and go back to the caller.
 */
#include "ai/ui/ai_provider_editor.h"

#include "ai/ui/ai_editor_dialog.h"
#include "ai/ui/ai_editor_parts.h"
#include "ai/ui/ai_texts.h"
#include "design/fields/qv_text_field.h"
#include "design/overlays/qv_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/quorvel_localizations.h"

#include <QLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// One field with its label above and its helper below.
QWidget* fieldBlock(QWidget* parent, const QString& label, QvTextField* field, const QString& helper)
{
    auto* block = new QWidget(parent);
    auto* column = ai_parts::column(block, 6);
    column->addWidget(ai_parts::label(label, block));
    // The constructor makes the fields without a parent, so the block takes ownership here.
    field->setParent(block);
    column->addWidget(field);
    column->addWidget(ai_parts::helper(helper, block));
    return block;
}

} // namespace

// Shared by this editor and the settings section, so both word a vault problem alike.
QString vaultProblemText(const QWidget* context, VaultProblem problem)
{
    const auto texts = AppLocalizations::of(context);
    return problem == VaultProblem::noKeyring ? texts->aiKeyringRequired() : texts->aiKeychainUnavailable();
}

AiProviderEditor::AiProviderEditor(AiProviderSettingsController* controller, AiProvider provider,
                                   std::optional<AiProviderConfig> config, QvRoute<ProviderSaveResult> route,
                                   QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_provider(provider)
    , m_config(std::move(config))
    , m_route(std::move(route))
{
    setObjectName(QStringLiteral("ai-provider-editor"));
    const auto texts = AppLocalizations::of(parent ? parent : this);
    // Reads one optional text of the stored config through a member pointer. No config and a
    // config without that value both give an empty string; a stored model "m1" gives "m1".
    const auto stored = [this](const std::optional<QString> AiProviderConfig::*field) {
        return m_config ? ((*m_config).*field).value_or(QString()) : QString();
    };
    m_keyText = new QvTextController(stored(&AiProviderConfig::apiKey), this);
    m_modelText = new QvTextController(stored(&AiProviderConfig::model), this);
    // Made also for a provider without a speech field; save() goes by m_speechModel and then sends
    // an empty text.
    m_speechModelText = new QvTextController(stored(&AiProviderConfig::sttModel), this);

    auto* column = ai_parts::column(this, 16);
    column->addWidget(ai_parts::helper(texts->providerEditorIntro(), this));

    QvTextFieldOptions key;
    key.elementKey = QStringLiteral("ai-provider-key");
    key.controller = m_keyText;
    key.placeholder = aiProviderKeyPlaceholder(provider);
    key.semanticLabel = texts->aiApiKey();
    key.obscure = true;
    key.autofocus = true;
    key.textInputAction = QvTextInputAction::done;
    // Enter in the key field bypasses the dialog's buttons, so the check of m_saving at the start
    // of save() is what stops a second save here.
    key.onSubmitted = [this](const QString&) { save(); }; // runs on by itself
    m_key = new QvTextField(key);
    m_key->setObjectName(key.elementKey);
    column->addWidget(fieldBlock(this, texts->aiApiKey(), m_key, texts->keyStaysOnComputer()));

    QvTextFieldOptions model;
    model.elementKey = QStringLiteral("ai-provider-model");
    model.controller = m_modelText;
    // The default model is shown as a placeholder and is not field text, so a field left empty is
    // sent as empty.
    model.placeholder = defaultChatModel(provider);
    model.semanticLabel = texts->aiModelOptional();
    m_model = new QvTextField(model);
    m_model->setObjectName(model.elementKey);
    column->addWidget(
        fieldBlock(this, texts->aiModelOptional(), m_model, texts->modelFieldHint(defaultChatModel(provider))));

    if (aiProviderSupportsSpeech(provider)) {
        const QString speechDefault = defaultTranscriptionModel(provider).value_or(QString());
        QvTextFieldOptions speech;
        speech.elementKey = QStringLiteral("ai-provider-stt-model");
        speech.controller = m_speechModelText;
        speech.placeholder = speechDefault;
        speech.semanticLabel = texts->aiSpeechModelOptional();
        m_speechModel = new QvTextField(speech);
        m_speechModel->setObjectName(speech.elementKey);
        column->addWidget(fieldBlock(this, texts->aiSpeechModelOptional(), m_speechModel,
                                     texts->speechModelFieldHint(speechDefault)));
    }

    m_error = new AiNotice(true, this);
    m_error->setObjectName(QStringLiteral("ai-provider-error"));
    // refresh() shows it once m_vaultError is set.
    m_error->hide();
    column->addWidget(m_error);
}

AiProviderEditor::~AiProviderEditor() = default;

// Called again at each refresh() with a dialog attached. A config with a key gives delete, cancel
// and save; a config without one gives cancel and save; no config gives cancel and connect.
std::vector<QvDialogAction> AiProviderEditor::actions()
{
    const auto texts = AppLocalizations::of(this);
    const QPointer<AiProviderEditor> self(this);
    // Makes the action of both saving buttons; through the guarded pointer a click after the
    // editor is gone does nothing.
    const auto run = [self](bool removeKey) {
        return [self, removeKey] {
            if (self)
                self->save(removeKey); // runs on by itself
        };
    };
    std::vector<QvDialogAction> actions;
    // Looks at the config the editor was opened with, not at what the key field holds now.
    if (m_config && m_config->apiKey && !m_config->apiKey->isEmpty())
        actions.push_back({texts->deleteKey(), m_saving ? std::function<void()>() : run(true), QvButtonKind::secondary});
    const QvRoute<ProviderSaveResult> route = m_route;
    actions.push_back({QuorvelLocalizations::of(this)->cancel(), [route] { route.pop(); }, QvButtonKind::secondary});
    actions.push_back({m_config ? texts->panelSave() : texts->connect(), m_saving ? std::function<void()>() : run(false),
                       QvButtonKind::primary, true});
    return actions;
}

void AiProviderEditor::attachDialog(QvDialog* dialog)
{
    m_dialog = dialog;
}

void AiProviderEditor::refresh()
{
    // The text needs a problem to describe, so it is set just when there is one; otherwise the
    // notice is hidden.
    if (m_vaultError)
        m_error->setText(vaultProblemText(this, *m_vaultError));
    m_error->setVisible(m_vaultError.has_value());
    // Only the buttons' actions follow the saving state.
    if (m_dialog)
        followEditorActions(this, m_dialog, actions());
}

// Marks the save as running, waits for the controller and then either pops the route or makes the
// editor usable again.
QCoro::Task<> AiProviderEditor::save(bool removeKey)
{
    if (m_saving || !m_controller)
        co_return;
    const QPointer<AiProviderEditor> self(this);
    const QPointer<AiProviderSettingsController> controller = m_controller;
    m_saving = true;
    refresh();
    // The fields are read before the wait, so typing during the save does not change what is sent.
    // With removeKey the key goes as an empty text, while the models are still sent as they stand.
    QCoro::Task<ProviderSaveResult> saving = controller->saveProvider(
        m_provider, removeKey ? QString() : m_keyText->text(), m_modelText->text(),
        m_speechModel ? m_speechModelText->text() : QString());
    const ProviderSaveResult result = co_await saving;
    // Cancel stays active during the save, so the editor may be gone here.
    if (!self)
        co_return;
    // ProviderSaveResult::failed does close the dialog; reporting it is left to the caller.
    if (result == ProviderSaveResult::vaultFailed) {
        // Cleared before refresh(), which builds the buttons from it.
        m_saving = false;
        const std::optional<VaultStatus> status = controller ? controller->vaultStatus() : std::nullopt;
        // The controller may be gone, or its status may name no problem; the notice then falls
        // back to unavailable.
        m_vaultError = status && status->problem ? *status->problem : VaultProblem::unavailable;
        refresh();
        co_return;
    }
    m_route.pop(result);
}

// Cancel pops the route without a value, which arrives here as none.
QCoro::Task<std::optional<ProviderSaveResult>> showAiProviderEditor(QWidget* context,
                                                                    AiProviderSettingsController* controller,
                                                                    AiProvider provider,
                                                                    std::optional<AiProviderConfig> config)
{
    if (!context)
        co_return std::nullopt;
    QvRoute<ProviderSaveResult> route;
    // The window is the editor's parent, and the route goes in as a copy that shares its result
    // with the one awaited below.
    auto* editor = new AiProviderEditor(controller, provider, std::move(config), route, context->window());
    if (!presentEditorDialog(context, editor, route, aiProviderName(provider)))
        co_return std::nullopt;
    const std::optional<ProviderSaveResult> result = co_await route;
    co_return result;
}

} // namespace orvanta
