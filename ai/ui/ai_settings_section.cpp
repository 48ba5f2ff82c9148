/*
 * Shows the AI settings: the main switch, the provider rows and the feature rows, all drawn from
 * the settings controller and the gate. build() makes the fixed widgets, retext() fills in their
 * texts, and render() sets values, visibility and handlers from the current state, again on each
 * change signal from the controller or the gate. A switch goes through runSwitch(), which records
 * the wanted value in m_pending so that the switch shows it while the write runs. Adding, editing
 * and configuring open dialogs from coroutines, which check after a wait that the section still
 * exists.
 */
#include "ai/ui/ai_settings_section.h"

#include "ai/ai_gate.h"
#include "ai/ai_log.h"
#include "ai/dictation/recorder_check_text.h"
#include "ai/ui/ai_disclaimer.h"
#include "ai/ui/ai_editor_parts.h"
#include "ai/ui/ai_feature_editor.h"
#include "ai/ui/ai_provider_editor.h"
#include "ai/ui/ai_texts.h"
#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_switch.h"
#include "design/lists/qv_list_rows.h"
#include "design/lists/qv_settings_row.h"
#include "design/lists/qv_skeleton_list.h"
#include "design/overlays/qv_dialog.h"
#include "engine/type_names.h"
#include "l10n/app_localizations.h"
#include "l10n/quorvel_localizations.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Opacity of the provider and feature blocks while AI is off; render() uses 1.0 while it is on.
constexpr double fadedOpacity = 0.4;

// The status line of dictation on this computer.
QString dictationHereText(const AppLocalizations& texts, const RecorderCheck& check)
{
    return texts.dictationOnThisComputer() + QStringLiteral(": ") + recorderCheckText(check, texts);
}

OvText* heading(QWidget* parent)
{
    // Starts empty; retext() fills it in, at the start and after a language change.
    auto* text = new OvText({}, textStyle14Semibold, OvTextOverflow::wrap, parent);
    text->setAccessibleRole(QAccessible::Heading);
    return text;
}

QWidget* gap(int height, QWidget* parent)
{
    auto* spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    return spacer;
}

// A switch and a button side by side, as one row's control.
QWidget* controlPair(QvSwitch* toggle, QvButton* button)
{
    // The two controls come in without a parent and become children of the pair, so that the row
    // can be given a single widget.
    auto* pair = new QWidget;
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    toggle->setParent(pair);
    button->setParent(pair);
    row->addWidget(toggle);
    row->addWidget(button);
    return pair;
}

} // namespace

// Keeps the order of allAiProviders(). If that gives A, B and C and B is already added, the result
// is A and C; an empty result hides the add button in render().
QList<AiProvider> addableProviders(const QList<AiProviderConfig>& added)
{
    QList<AiProvider> addable;
    for (const AiProvider provider : allAiProviders()) {
        const bool present = std::any_of(added.begin(), added.end(),
                                         [provider](const AiProviderConfig& c) { return c.provider == provider; });
        if (!present)
            addable << provider;
    }
    return addable;
}

// The description under a provider's name. Without a key it ends in the no-key text, whatever the
// model; with a key it names the stored model, or the provider's default when none or an empty one
// is stored.
QString aiProviderSubtitle(const QWidget* context, const AiProviderConfig& config)
{
    const auto texts = AppLocalizations::of(context);
    const QString description = aiProviderDescription(*texts, config.provider);
    if (!config.apiKey || config.apiKey->isEmpty())
        return description + QLatin1Char(' ') + texts->noKey() + QLatin1Char('.');
    const QString model = config.model && !config.model->isEmpty() ? *config.model : defaultChatModel(config.provider);
    return description + QLatin1Char(' ') + texts->providerModelLabel(model);
}

// The order matters: build() creates the widgets that retext() and render() write to, and the
// signal is connected before load() starts, so that a change during loading reaches render().
// Without a controller render() returns early and the skeleton stays.
AiSettingsSection::AiSettingsSection(AiProviderSettingsController* controller, AiSettingsSectionServices services,
                                     QWidget* parent)
    : QWidget(parent), m_controller(controller), m_services(std::move(services))
{
    setObjectName(QStringLiteral("settings-page-ai"));
    build();
    retext();
    if (m_controller) {
        connect(m_controller, &AiProviderSettingsController::changed, this, [this] { render(); });
        m_controller->load(); // runs on by itself
    }
    // render() reads the recorder's check from the gate's state, so a change there needs a redraw
    // too.
    if (m_services.gate)
        connect(m_services.gate.get(), &AiGate::stateChanged, this, [this] { render(); });
    render();
}

AiSettingsSection::~AiSettingsSection() = default;

// Runs once, from the constructor. Texts are left empty for retext(), values and handlers for
// render(); only the main switch gets its handler here, as it must work while AI is off too.
void AiSettingsSection::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    outer->addStretch(1);
    // Added first, so the stack opens on the skeleton until render() finds the controller loaded.
    m_skeleton = new QvSkeletonList(4, m_stack);
    m_skeleton->setObjectName(QStringLiteral("settings-ai-loading"));
    m_stack->addWidget(m_skeleton);

    m_content = new QWidget(m_stack);
    m_stack->addWidget(m_content);
    auto* column = ai_parts::column(m_content);

    m_intro = ai_parts::helper({}, m_content);
    column->addWidget(m_intro);
    column->addWidget(gap(12, m_content));

    const QPointer<AiSettingsSection> self(this);
    m_aiSwitch = new QvSwitch(true, [self](bool value) {
        if (self)
            self->toggleAi(value); // runs on by itself
    });
    m_aiSwitch->setObjectName(QStringLiteral("settings-ai-enabled"));
    m_aiRow = new QvSettingsRow({}, std::nullopt, m_aiSwitch, m_content);
    column->addWidget(m_aiRow);

    m_vaultNotice = new AiNotice(true, m_content);
    m_vaultNotice->setObjectName(QStringLiteral("settings-ai-vault"));
    column->addWidget(m_vaultNotice);
    column->addWidget(gap(16, m_content));

    m_providersTitle = heading(m_content);
    column->addWidget(m_providersTitle);
    column->addWidget(gap(4, m_content));
    m_providersIntro = ai_parts::helper({}, m_content);
    column->addWidget(m_providersIntro);
    column->addWidget(gap(8, m_content));

    m_providersBlock = new QWidget(m_content);
    m_providersBlock->setObjectName(QStringLiteral("settings-ai-providers"));
    // A widget holds one graphics effect and owns it; render() switches this one on and off
    // instead of replacing it.
    m_providersFade = new QGraphicsOpacityEffect(m_providersBlock);
    m_providersFade->setOpacity(1.0);
    m_providersBlock->setGraphicsEffect(m_providersFade);
    auto* providers = ai_parts::column(m_providersBlock, 4);
    m_providerRows = new QWidget(m_providersBlock);
    // Empty for now; providerRow() adds rows to this layout as providers turn up.
    ai_parts::column(m_providerRows, 0);
    providers->addWidget(m_providerRows);
    m_emptyHint = ai_parts::helper({}, m_providersBlock);
    m_emptyHint->setObjectName(QStringLiteral("settings-ai-empty"));
    providers->addWidget(m_emptyHint);
    m_add = new QvButton({}, {}, QvButtonKind::secondary, m_providersBlock);
    m_add->setIcon(OvIcons::plus);
    m_add->setObjectName(QStringLiteral("settings-ai-add-provider"));
    providers->addWidget(m_add, 0, Qt::AlignLeft);
    column->addWidget(m_providersBlock);
    column->addWidget(gap(20, m_content));

    m_featuresTitle = heading(m_content);
    column->addWidget(m_featuresTitle);
    column->addWidget(gap(4, m_content));
    m_featuresIntro = ai_parts::helper({}, m_content);
    column->addWidget(m_featuresIntro);
    column->addWidget(gap(8, m_content));

    m_featuresBlock = new QWidget(m_content);
    m_featuresBlock->setObjectName(QStringLiteral("settings-ai-features"));
    m_featuresFade = new QGraphicsOpacityEffect(m_featuresBlock);
    m_featuresFade->setOpacity(1.0);
    m_featuresBlock->setGraphicsEffect(m_featuresFade);
    auto* features = ai_parts::column(m_featuresBlock, 4);
    for (const AiFeature feature : allAiFeatures()) {
        FeatureRow row;
        // The starting value is overwritten by render().
        row.toggle = new QvSwitch(true);
        // render() builds this same name again as the key into m_pending, so the two must change
        // together.
        row.toggle->setObjectName(QStringLiteral("settings-ai-feature-") + enumName(feature));
        row.configure = new QvButton({}, {}, QvButtonKind::secondary);
        row.configure->setObjectName(QStringLiteral("settings-ai-configure-") + enumName(feature));
        row.row = new QvSettingsRow({}, std::nullopt, controlPair(row.toggle, row.configure), m_featuresBlock);
        row.row->setObjectName(QStringLiteral("settings-ai-feature-row-") + enumName(feature));
        features->addWidget(row.row);
        m_features.insert(feature, row);
        // Sits right under the dictation row and inside the block, so it fades together with it.
        if (feature == AiFeature::speechToText) {
            m_dictationNotice = new AiNotice(false, m_featuresBlock);
            m_dictationNotice->setObjectName(QStringLiteral("settings-ai-dictation-here"));
            features->addWidget(m_dictationNotice);
        }
    }
    column->addWidget(m_featuresBlock);
    column->addStretch(1);
}

// Sets the texts that depend on the language alone. Provider descriptions, the vault notice and
// the dictation notice also depend on state and are set in render(), so a language change needs
// both.
void AiSettingsSection::retext()
{
    const auto texts = AppLocalizations::of(this);
    m_intro->setText(texts->aiSettingsIntro());
    m_aiRow->setTitle(texts->aiFeatures());
    m_aiRow->setDescription(texts->aiEnableDescription());
    m_aiSwitch->setSemanticLabel(texts->aiFeatures());
    m_providersTitle->setText(texts->aiProvidersTitle());
    m_providersIntro->setText(texts->providersStayOnComputer());
    m_emptyHint->setText(texts->aiProvidersEmpty());
    m_add->setLabel(texts->addProvider());
    m_featuresTitle->setText(texts->aiFeaturesTitle());
    m_featuresIntro->setText(texts->aiFeaturesIntro());
    for (auto it = m_features.begin(); it != m_features.end(); ++it) {
        const QString title = featureTitle(*texts, it.key());
        it->row->setTitle(title);
        it->row->setDescription(featureDescription(*texts, it.key()));
        it->toggle->setSemanticLabel(texts->turnOnFeature(title));
        it->configure->setLabel(texts->configureFeature());
    }
    // Rows that do not exist yet get these two texts in providerRow().
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        it->toggle->setSemanticLabel(texts->useProvider(aiProviderName(it.key())));
        it->edit->setLabel(texts->editProvider());
    }
}

// Returns a provider's row, making it on the first request. Later renders reuse the same widgets,
// so a change signal does not replace a control the user is working with.
AiSettingsSection::ProviderRow& AiSettingsSection::providerRow(AiProvider provider)
{
    auto found = m_rows.find(provider);
    if (found != m_rows.end())
        return *found;
    const auto texts = AppLocalizations::of(this);
    ProviderRow row;
    row.toggle = new QvSwitch(true);
    row.toggle->setObjectName(QStringLiteral("settings-ai-provider-") + enumName(provider));
    row.toggle->setSemanticLabel(texts->useProvider(aiProviderName(provider)));
    row.edit = new QvButton(texts->editProvider(), {}, QvButtonKind::secondary);
    row.edit->setObjectName(QStringLiteral("settings-ai-edit-") + enumName(provider));
    row.row = new QvSettingsRow(aiProviderName(provider), std::nullopt, controlPair(row.toggle, row.edit), m_providerRows);
    row.row->setObjectName(QStringLiteral("settings-ai-row-") + enumName(provider));
    // Appended at the end, so rows stand in the order in which they were first rendered.
    m_providerRows->layout()->addWidget(row.row);
    row.row->show();
    // A reference into m_rows; render() is done with it before it asks for the next row.
    return *m_rows.insert(provider, row);
}

// Brings the section in line with the controller, the gate and m_pending. It can be called again
// at will: it sets everything anew, including the handlers, because they capture values of this
// moment.
void AiSettingsSection::render()
{
    if (!m_controller)
        return;
    AiProviderSettingsController& c = *m_controller;
    // Until loading is done, the content is filled in behind the skeleton.
    m_stack->setCurrentWidget(c.loaded() ? static_cast<QWidget*>(m_content) : m_skeleton);
    const QPointer<AiSettingsSection> self(this);
    const QPointer<AiProviderSettingsController> controller = m_controller;
    const bool on = c.featuresEnabled();

    // A pending value wins over the stored one. With AI stored as off and the switch just turned
    // on, m_pending holds true, so the switch shows on although the stored value is still false.
    m_aiSwitch->setValue(m_pending.value(m_aiSwitch->objectName(), on));

    const std::optional<VaultStatus>& vault = c.vaultStatus();
    if (vault && vault->problem)
        m_vaultNotice->setText(vaultProblemText(this, *vault->problem));
    // A status of none shows no notice, just like a status without a problem.
    m_vaultNotice->setVisible(vault && vault->problem);

    // Faded only while AI is off (an effect left on would draw the block through a pixmap).
    m_providersFade->setOpacity(on ? 1.0 : fadedOpacity);
    m_providersFade->setEnabled(!on);
    for (const AiProviderConfig& config : c.providers()) {
        ProviderRow& row = providerRow(config.provider);
        row.row->setDescription(aiProviderSubtitle(this, config));
        row.toggle->setValue(m_pending.value(row.toggle->objectName(), config.enabled));
        const AiProvider provider = config.provider;
        // With AI off the switch gets an empty handler. The controller is captured as a guarded
        // pointer of its own, because it does not belong to the section.
        row.toggle->setOnChanged(on ? std::function<void(bool)>([self, controller, provider](bool value) {
                                          if (!self || !controller)
                                              return;
                                          // The key must equal the switch's object name, because
                                          // setValue() above looks m_pending up by that name; with
                                          // a different key the switch would jump back during the
                                          // write.
                                          self->runSwitch(
                                              QStringLiteral("settings-ai-provider-") + enumName(provider), value,
                                              [controller, provider, value] {
                                                  return controller->setProviderEnabled(provider, value);
                                              }); // runs on by itself
                                      })
                                    : std::function<void(bool)>());
        // Captures a copy of the config, so the editor opens with the values of the latest
        // render().
        row.edit->setOnPressed(on ? std::function<void()>([self, config] {
                                        if (self)
                                            self->editProvider(config.provider, config); // runs on by itself
                                    })
                                  : std::function<void()>());
    }
    m_emptyHint->setVisible(c.providers().isEmpty());
    // With nothing left to add the button is hidden. That differs from the empty handler below,
    // which keeps the button in view without an action.
    const bool canAdd = !addableProviders(c.providers()).isEmpty();
    m_add->setVisible(canAdd);
    // A provider's key goes to the keyring: adding waits until the keyring is known to work.
    const bool vaultWorks = vault && vault->isAvailable();
    // Both conditions are needed: with AI on but the vault status still none, the button is
    // visible and does nothing.
    m_add->setOnPressed(on && vaultWorks ? std::function<void()>([self] {
                                               if (self)
                                                   self->addProvider(); // runs on by itself
                                           })
                                         : std::function<void()>());

    m_featuresFade->setOpacity(on ? 1.0 : fadedOpacity);
    m_featuresFade->setEnabled(!on);
    for (auto it = m_features.begin(); it != m_features.end(); ++it) {
        const AiFeature feature = it.key();
        // A feature for which the controller has no value counts as on.
        it->toggle->setValue(m_pending.value(it->toggle->objectName(), c.features().value(feature, true)));
        it->toggle->setOnChanged(on ? std::function<void(bool)>([self, controller, feature](bool value) {
                                          if (!self || !controller)
                                              return;
                                          // The same rule as for the provider switches: the key is
                                          // the object name given in build().
                                          self->runSwitch(QStringLiteral("settings-ai-feature-") + enumName(feature),
                                                          value, [controller, feature, value] {
                                                              return controller->setFeatureEnabled(feature, value);
                                                          }); // runs on by itself
                                      })
                                    : std::function<void(bool)>());
        it->configure->setOnPressed(on ? std::function<void()>([self, feature] {
                                             if (self)
                                                 self->configureFeature(feature); // runs on by itself
                                         })
                                       : std::function<void()>());
    }

    // Only while dictation is available does the gate carry the recorder's check. The button to
    // the microphone's privacy settings has no place to open on Linux and is left out.
    const std::optional<RecorderCheck> check =
        m_services.gate ? m_services.gate->state().recorderCheck : std::optional<RecorderCheck>();
    // The warning look follows the check: on while the recorder is not ready, off once it is.
    // Without a check the notice is hidden below and its old text does not matter.
    if (check) {
        m_dictationNotice->setText(dictationHereText(*AppLocalizations::of(this), *check));
        m_dictationNotice->setWarning(!check->isReady());
    }
    m_dictationNotice->setVisible(check.has_value());
    // Last, because orderTabs() goes by the focus policies as they stand once the handlers above
    // are set.
    orderTabs();
}

void AiSettingsSection::orderTabs()
{
    // Tab goes down the page, also through the rows made after the page was built. Only controls
    // that take the focus now can be ordered (the others are skipped by Tab anyway).
    QList<QWidget*> order{m_aiSwitch};
    // Follows the controller's order and looks the rows up without creating them, so a provider
    // without a row yet is passed over.
    if (m_controller)
        for (const AiProviderConfig& config : m_controller->providers())
            if (const auto row = m_rows.constFind(config.provider); row != m_rows.cend())
                order << row->toggle << row->edit;
    order << m_add;
    for (const FeatureRow& row : std::as_const(m_features))
        order << row.toggle << row.configure;
    // Links the focusable controls in pairs. For a list of A, B, C and D in which B takes no
    // focus, the pairs are A to C and C to D.
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// The path shared by the main, provider and feature switches: show the wanted value at once, wait
// for the write, then let the stored value show again. The arguments are taken by value, since the
// coroutine still uses them after its caller has returned.
QCoro::Task<> AiSettingsSection::runSwitch(QString key, bool value, std::function<QCoro::Task<>()> write)
{
    const QPointer<AiSettingsSection> self(this);
    // Dropped after the write if it still holds this call's value. If the user turns a switch on
    // and then off before the first write ends, the entry is false by then, so the first call
    // leaves it alone and the second one removes it.
    m_pending.insert(key, value);
    render();
    // Carries the outcome past the handler, so that the toast comes after the check of self.
    bool stored = true;
    try {
        QCoro::Task<> writing = write();
        co_await writing;
    } catch (...) {
        qCWarning(lcAi).noquote() << QStringLiteral("ia: a opção não foi gravada: ") +
                                         errorTypeName(std::current_exception());
        stored = false;
    }
    if (!self)
        co_return;
    // A switch never says what was not stored: it shows the stored value again.
    if (m_pending.value(key) == value)
        m_pending.remove(key);
    // Needed after a failure too: with the pending entry gone, the switch goes back to what the
    // controller holds.
    render();
    if (!stored)
        toast(AppLocalizations::of(this)->settingsSaveFailed(), true);
}

// Turning AI on passes through the disclaimer first and then through runSwitch(); turning it off
// goes straight to runSwitch().
QCoro::Task<> AiSettingsSection::toggleAi(bool value)
{
    const QPointer<AiSettingsSection> self(this);
    const QPointer<AiProviderSettingsController> controller = m_controller;
    const QString key = m_aiSwitch->objectName();
    if (value) {
        // Every time AI is switched on, also when the disclaimer was seen before.
        m_pending.insert(key, true);
        // Shows the switch as on during the wait for the disclaimer; runSwitch(), which normally
        // records the pending value, has not started yet.
        render();
        try {
            QCoro::Task<> ensuring = ensureAiDisclaimer(this, m_services.preferences, true);
            co_await ensuring;
        } catch (...) {
            // An error at this step is logged and does not stop the switch: the code below still
            // turns AI on.
            qCWarning(lcAi).noquote() << QStringLiteral("ia: o aviso não foi gravado: ") +
                                             errorTypeName(std::current_exception());
        }
        // Both may be gone after the wait, and the rest needs them.
        if (!self || !controller)
            co_return;
    }
    // This lambda is itself a coroutine and reads its captures through the closure object, not
    // from its own frame. runSwitch() keeps the closure alive in its parameter until the task has
    // finished; passing it to something that drops it earlier would leave the captures dangling.
    QCoro::Task<> switching = runSwitch(key, value, [controller, value]() -> QCoro::Task<> {
        if (!controller)
            co_return;
        QCoro::Task<> writing = controller->setFeaturesEnabled(value);
        co_await writing;
    });
    co_await switching;
}

// Runs two dialogs in a row: the first gives the name of the picked provider, the second is the
// provider editor without a config, which makes it offer to connect a new one.
QCoro::Task<> AiSettingsSection::addProvider()
{
    if (!m_controller)
        co_return;
    const QList<AiProvider> addable = addableProviders(m_controller->providers());
    // Without this check the dialog could open with no provider to pick.
    if (addable.isEmpty())
        co_return;
    const QPointer<AiSettingsSection> self(this);
    const auto texts = AppLocalizations::of(this);
    QvRoute<QString> route;
    auto* content = new QWidget;
    auto* column = ai_parts::column(content, 2);
    column->addWidget(ai_parts::helper(texts->aiProviderPickIntro(), content));
    column->addSpacing(8);
    for (const AiProvider provider : addable) {
        // A click both picks and closes: popWith() ends the dialog with the enum name as its
        // result, and aiProviderByName() turns that name back into the provider below.
        auto* row = new SettingsRowButton(aiProviderIcon(provider), aiProviderName(provider),
                                          aiProviderDescription(*texts, provider), route.popWith(enumName(provider)),
                                          content);
        row->setObjectName(QStringLiteral("ai-provider-pick-") + enumName(provider));
        column->addWidget(row);
    }
    QvDialogParams params;
    params.title = texts->aiProviderLabel();
    params.content = content;
    params.size = QvDialogSize::medium;
    params.actions = {{QuorvelLocalizations::of(this)->cancel(), [route] { route.pop(); }, QvButtonKind::secondary}};
    QCoro::Task<std::optional<QString>> picking = showQvDialog(this, route, std::move(params));
    const std::optional<QString> picked = co_await picking;
    // Cancel pops the route without a value, so no editor follows.
    if (!self || !picked)
        co_return;
    QCoro::Task<> editing = editProvider(aiProviderByName(*picked), std::nullopt);
    co_await editing;
}

// Opens the editor with the given config, or with none for a new provider, and turns its result
// into a toast. The rows are not touched here; they follow the controller's changed signal through
// render().
QCoro::Task<> AiSettingsSection::editProvider(AiProvider provider, std::optional<AiProviderConfig> config)
{
    const QPointer<AiSettingsSection> self(this);
    QCoro::Task<std::optional<ProviderSaveResult>> editing =
        showAiProviderEditor(this, m_controller.data(), provider, std::move(config));
    const std::optional<ProviderSaveResult> result = co_await editing;
    // No result means that the editor was cancelled or could not be shown, so there is nothing to
    // report.
    if (!self || !result)
        co_return;
    const auto texts = AppLocalizations::of(this);
    switch (*result) {
    case ProviderSaveResult::saved: toast(texts->apiKeySaved(), false); break;
    case ProviderSaveResult::keyRemoved: toast(texts->apiKeyRequiredHint(), false); break;
    // The editor has already closed on this result, so the toast is where the user learns of the
    // failure.
    case ProviderSaveResult::failed: toast(texts->providerSaveFailed(), true); break;
    case ProviderSaveResult::vaultFailed: break; // the editor showed the vault's text
    }
}

// Asks the controller for the feature's settings before opening the editor, since render() knows
// just whether the feature is on, not its prompt or candidates.
QCoro::Task<> AiSettingsSection::configureFeature(AiFeature feature)
{
    if (!m_controller)
        co_return;
    const QPointer<AiSettingsSection> self(this);
    const QPointer<AiProviderSettingsController> controller = m_controller;
    // Stays none when the read throws; the editor is then not opened and an error toast appears
    // instead.
    std::optional<AiFeatureSettings> settings;
    try {
        QCoro::Task<AiFeatureSettings> reading = controller->featureSettings(feature);
        settings = co_await reading;
    } catch (...) {
        qCWarning(lcAi).noquote() << QStringLiteral("ia: as configurações não foram lidas: ") +
                                         errorTypeName(std::current_exception());
    }
    // Reading the settings is a wait too, and the toast and the editor below both need a living
    // section.
    if (!self)
        co_return;
    if (!settings) {
        toast(AppLocalizations::of(this)->genericError(), true);
        co_return;
    }
    // Given to the editor for its own messages. It is guarded because a write started there can
    // finish after the section is gone.
    const auto toastHere = [self](const QString& message, bool error) {
        if (self)
            self->toast(message, error);
    };
    QCoro::Task<std::optional<bool>> editing = showAiFeatureEditor(this, controller.data(), *settings, toastHere);
    const std::optional<bool> saved = co_await editing;
    // Cancel gives none, which does not equal true, so the confirmation appears just after a
    // completed save.
    if (self && saved == true)
        toast(AppLocalizations::of(this)->featureConfigurationUpdated(), false);
}

// The hook is optional; without one the message is dropped.
void AiSettingsSection::toast(const QString& message, bool error)
{
    if (m_services.showToast)
        m_services.showToast(message, error);
}

// The widgets and the pending values are kept across a language change; just the texts are written
// again.
void AiSettingsSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retext();
        render();
    }
}

} // namespace orvanta
