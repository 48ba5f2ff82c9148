/*
 * Connects an event panel to the dictation controller and runs a dictation into its title.
 * attachPanelDictation registers the panel's actions and keeps its AI offer in step with the gate
 * and the controller's active session. dictateTitle remembers the selection, makes the session
 * active, waits for the popover and inserts the text. The panel can go away during any wait, so it
 * is held by QPointer and checked again after each one.
 */
#include "ai/dictation/view/panel_dictation.h"

#include "ai/ai_gate.h"
#include "ai/dictation/dictated_text.h"
#include "ai/dictation/dictation_controller.h"
#include "ai/dictation/transcriber.h"
#include "ai/dictation/view/dictation_popover.h"
#include "design/fields/qv_text_field.h"
#include "editor/event_panel.h"
#include "events/event_draft.h"

#include <QLineEdit>
#include <QPointer>

namespace orvanta {

namespace {

// selectionEnd is the position just after the last selected character; without a selection both
// ends are the cursor. An editor that is not a QLineEdit leaves the selection fields at their
// defaults.
TitleFieldValue titleValue(QvTextField* field)
{
    TitleFieldValue value;
    value.text = field->text();
    if (auto* edit = qobject_cast<QLineEdit*>(field->editor())) {
        if (edit->hasSelectedText()) {
            value.selectionBase = edit->selectionStart();
            value.selectionExtent = edit->selectionEnd();
        } else {
            value.selectionBase = value.selectionExtent = edit->cursorPosition();
        }
    }
    return value;
}

void putTitleValue(QvTextField* field, const TitleFieldValue& value)
{
    field->setText(value.text);
    if (auto* edit = qobject_cast<QLineEdit*>(field->editor())) {
        edit->setFocus(Qt::OtherFocusReason);
        // setSelection takes a start and a length: base 2 and extent 5 select 3 characters, and
        // equal ends only place the cursor. The text has to be set first, since the positions
        // refer to it.
        edit->setSelection(value.selectionBase, value.selectionExtent - value.selectionBase);
    }
}

bool panelShown(const QPointer<EventPanel>& panel)
{
    return panel && panel->isVisible();
}

} // namespace

void attachPanelDictation(EventPanel* panel, PanelDictationServices services)
{
    // The controller must be given, as it is used unchecked; the gate may be null, and dictation
    // is then not offered.
    const auto controller = services.controller;
    const auto gate = services.gate;
    const QPointer<EventPanel> guarded = panel;
    controller->setDictateAction(panel, [guarded, services]() -> QCoro::Task<> {
        if (!guarded)
            co_return;
        // The captures are read only before the await: they live in the lambda object, not in the
        // coroutine's frame, while dictateTitle gets its own copy of the services.
        QCoro::Task<> dictating = dictateTitle(guarded, services);
        co_await dictating;
    });
    controller->setInterpretAction(panel, [guarded]() -> QCoro::Task<> {
        if (guarded)
            guarded->interpretTitle();
        co_return;
    });
    // Here `panel` only identifies whose actions to clear: when destroyed is emitted its
    // EventPanel part is already gone. The weak pointer keeps the connection from prolonging the
    // controller's life.
    QObject::connect(panel, &QObject::destroyed, controller.get(),
                     [weak = std::weak_ptr<DictationController>(controller), panel] {
                         if (const auto c = weak.lock()) {
                             c->clearDictateAction(panel);
                             c->clearInterpretAction(panel);
                         }
                     });

    const std::weak_ptr<DictationController> weakController = controller;
    const std::weak_ptr<AiGate> weakGate = gate;
    const auto apply = [guarded, weakController, weakGate] {
        const auto c = weakController.lock();
        const auto g = weakGate.lock();
        if (!guarded || !c)
            return;
        // Starts from the panel's present offer and changes three fields, so whatever else it
        // holds is kept.
        EventPanelAiOffer offer = guarded->aiOffer();
        offer.dictate = g && g->state().dictationReady();
        offer.dictating = c->active() != nullptr;
        offer.toggleDictation = [weakController] {
            if (const auto toggling = weakController.lock())
                toggling->toggle(); // runs on by itself
        };
        guarded->setAiOffer(std::move(offer));
    };
    if (gate)
        QObject::connect(gate.get(), &AiGate::stateChanged, panel, apply);
    QObject::connect(controller.get(), &DictationController::activeChanged, panel, apply);
    // The signals report only later changes, so the first offer is set by hand.
    apply();
}

QCoro::Task<> dictateTitle(EventPanel* panelPointer, PanelDictationServices services)
{
    const QPointer<EventPanel> panel = panelPointer;
    const std::shared_ptr<DictationController> controller = services.controller;
    const auto ready = [&] {
        return panel && panel->state().status == PanelStatus::ready && services.gate
            && services.gate->state().dictationReady() && !controller->active();
    };
    if (!ready())
        co_return;
    if (services.ensureDisclaimer) {
        QCoro::Task<> disclaimer = services.ensureDisclaimer(panel);
        co_await disclaimer;
    }
    // Asked again because the panel may have closed, or another dictation begun, while the
    // disclaimer was open.
    if (!panelShown(panel) || controller->active())
        co_return;

    QvTextField* title = panel->titleField();
    // Taken before the popover gets the focus, so the text later goes where the cursor or
    // selection was.
    const TitleFieldValue remembered = titleValue(title);
    auto session = std::make_shared<DictationSession>(services.makeRecorder(), services.makeTranscriber());
    controller->setActive(session);
    session->start(); // runs on by itself; the popover shows its progress

    std::optional<QRect> anchor;
    // In the window's coordinates, as the popover expects; a hidden title gives no anchor.
    if (QWidget* window = title->window(); title->isVisible() && window)
        anchor = QRect(title->mapTo(window, QPoint()), title->size());
    std::optional<DictationResult> result;
    // Kept and rethrown later, so the session is closed, deactivated and disposed after a failure
    // too.
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<DictationResult>> shown =
            showDictationPopover(title, session, services.openMicrophoneSettings, anchor);
        result = co_await shown;
    } catch (...) {
        failure = std::current_exception();
    }
    session->close();
    // Another session may have become active during the wait, and that one must stay.
    if (controller->active() == session)
        controller->setActive(nullptr);
    session->dispose();
    if (failure)
        std::rethrow_exception(failure);

    if (!panelShown(panel) || !result)
        co_return;
    if (result->text && !result->text->isEmpty() && panel->state().status != PanelStatus::closed) {
        QvTextField* field = panel->titleField();
        // The text is read afresh, as it may have changed during the dictation; only the selection
        // comes from before.
        TitleFieldValue current = titleValue(field);
        current.selectionBase = remembered.selectionBase;
        current.selectionExtent = remembered.selectionExtent;
        const TitleFieldValue inserted = insertDictatedText(current, *result->text);
        const TitleFieldValue limited = limitDictatedTitle(current, inserted, kTitleMaxLength);
        putTitleValue(field, limited);
        // Tells the panel the shortened text, the same one the field now shows.
        panel->send(PanelTitleChanged{limited.text});
    }
    // Separate from the text above: a result can bring a provider problem with or without text.
    if (result->providerProblem && services.showProviderProblem)
        services.showProviderProblem(panel, *result->providerProblem);
}

} // namespace orvanta
