/*
 * Shows the event editor and turns what the user does into controller inputs or calls on
 * m_actions. Typing and AI requests go out through send(); a new controller state comes back
 * through onState, which updates the text fields, plans the title's focus and then calls render.
 * render works from the current state, the AI offer and the settings, so it can be repeated at any
 * time. The constructor builds the widgets without texts; refreshTexts fills them in and must be
 * followed by render, because it also drops the notice banner.
 */
#include "editor/event_panel.h"

#include "calendar/state/calendar_screen_ports.h"
#include "calendar/state/event_date_texts.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_typography.h"
#include "design/controls/qv_button.h"
#include "design/lists/qv_empty_state.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/lists/qv_notice_banner.h"
#include "design/controls/qv_scrollbar.h"
#include "design/lists/qv_skeleton_list.h"
#include "design/fields/qv_text_field.h"
#include "editor/event_panel_controller.h"
#include "editor/event_panel_fields.h"
#include "editor/event_panel_pieces.h"
#include "editor/event_panel_readings.h"
#include "engine/type_names.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "l10n/quorvel_localizations.h"
#include "settings/settings_controller.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kHeaderHeight = 44;
constexpr int kFooterHeight = 44;
constexpr int kFormPadding = 16;
// focusTitle tries at most 20 times: once at the start and 19 more at 50 ms intervals, so it gives
// up after about 950 ms.
constexpr int kTitleFocusAttempts = 20;
constexpr int kTitleFocusRetryMs = 50;

// The footer's top divider.
class PanelFooter : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // One pixel along the top edge. The footer's layout has a top margin of 1 so that its
        // buttons stay clear of this line.
        p.fillRect(QRectF(0, 0, width(), 1), OvThemeTokens::of(this)->divider.toQColor());
    }
};

// The loading placeholder: the kit's skeleton list of six rows of 28 px, its rows' own padding
// lining up with the form's.
QWidget* makeLoadingPlaceholder(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("event-panel-loading"));
    auto* column = new QVBoxLayout(box);
    // The list's rows bring their own padding, so only the difference is added. With a row padding
    // of 10 the inset is 6, and the content starts at 6 + 10 = 16, like the form's.
    const int inset = kFormPadding - int(QvSkeletonList::style().paddingHorizontal);
    column->setContentsMargins(inset, kFormPadding, inset, kFormPadding);
    column->addWidget(new QvSkeletonList(6, box));
    column->addStretch(1);
    return box;
}

// Puts in a text the controller changed, the caret where it was as far as the new text allows.
void replaceFieldText(QvTextField* field, const QString& text)
{
    auto* line = qobject_cast<QLineEdit*>(field->editor());
    auto* plain = qobject_cast<QPlainTextEdit*>(field->editor());
    // Read before setText, which may move the caret. A single-line and a multi-line editor keep it
    // in different places; with any other editor it counts as 0 and is not put back.
    const int caret = line ? line->cursorPosition() : plain ? plain->textCursor().position() : 0;
    field->setText(text);
    // A caret at 9 goes to 5 when the new text has 5 characters; a text cursor cannot be set
    // beyond the end of its document.
    const int at = std::clamp(caret, 0, int(text.size()));
    if (line) {
        line->setCursorPosition(at);
    } else if (plain) {
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(at);
        plain->setTextCursor(cursor);
    }
}

bool isSaveKey(const QKeyEvent* key)
{
    // Return and the keypad's Enter are different keys in Qt, and the keypad one carries
    // KeypadModifier, which is masked out below. Control+Enter on the keypad therefore counts,
    // while Control+Shift+Enter does not.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Exactly the save binding's modifier: Control alone (the keypad flag does not count).
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

EventPanel::EventPanel(std::shared_ptr<EventPanelController> controller, EventPanelActions actions,
                       EventPanelEnvironment environment, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_actions(std::move(actions)),
      m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("event-panel"));
    setAutoFillBackground(false);
    // The settings source is optional. With one, its current state is taken at once and later
    // changes arrive through applySettings; without one, m_settings keeps its default values until
    // a colour list is stored.
    if (m_environment.settings) {
        m_settings = m_environment.settings->state();
        m_settingsConnection = connect(m_environment.settings, &SettingsController::changed, this,
                                       [this](const AppSettings& settings) { applySettings(settings); });
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("event-panel-header"));
    header->setFixedHeight(kHeaderHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 4, 0);
    headerRow->setSpacing(4);
    m_headerTitle = new OvText({}, textStyle14Semibold, OvTextOverflow::ellipsis, header);
    m_headerTitle->setObjectName(QStringLiteral("event-panel-heading"));
    // The button callbacks look up m_actions when pressed instead of copying the action here, so
    // setActions takes effect without rewiring. An action that was not supplied makes the press do
    // nothing.
    m_close = new QvIconButton(OvIcons::close, {}, [this] {
        if (m_actions.close)
            m_actions.close();
    }, header);
    m_close->setObjectName(QStringLiteral("event-panel-close"));
    headerRow->addWidget(m_headerTitle, 1);
    headerRow->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addWidget(header);

    // Body.
    m_body = new QStackedWidget(this);
    // Handed to the empty state as its first action. refreshTexts finds the button again by that
    // position and casts it to QvButton, so another action must not be put before it.
    auto* newButton = new QvButton({}, [this] {
        if (m_actions.newEvent)
            m_actions.newEvent();
    }, QvButtonKind::primary);
    newButton->setIcon(OvIcons::plus);
    newButton->setObjectName(QStringLiteral("event-panel-new"));
    m_empty = new QvEmptyState({}, QString(), std::nullopt, {newButton}, m_body);
    m_loading = makeLoadingPlaceholder(m_body);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("event-panel-form"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent; m_scroll->setWidget() below takes ownership. The widgets inside are
    // created in the order they appear on screen, because tabStops follows the order of creation.
    auto* form = new QWidget;
    form->setAutoFillBackground(false);
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(kFormPadding, 4, kFormPadding, kFormPadding);
    fields->setSpacing(0);

    // The notice banner and the 12 px after it, while there is a notice (see showNotice).
    auto* noticeSlot = new QWidget(form);
    // The 12 px belong to the slot's own margin, so hiding the slot takes away the banner and its
    // gap together.
    m_noticeColumn = new QVBoxLayout(noticeSlot);
    m_noticeColumn->setContentsMargins(0, 0, 0, 12);
    noticeSlot->hide();
    fields->addWidget(noticeSlot);
    fields->addSpacing(12);

    // Title row with its AI controls.
    auto* titleRow = new QWidget(form);
    auto* titleColumn = new QVBoxLayout(titleRow);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    m_titleLabel = new OvText({}, textStyle12Muted, OvTextOverflow::wrap, titleRow);
    m_titleLabel->setAccessibleHidden(true);
    titleColumn->addWidget(m_titleLabel);
    titleColumn->addSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    QvTextFieldOptions title;
    title.elementKey = QStringLiteral("event-panel-title");
    // Each edit goes to the controller at once. syncTextFields relies on this: a field whose text
    // differs from the previous draft holds typing that the controller has not processed yet.
    title.onChanged = [this](const QString& text) { send(PanelTitleChanged{text}); };
    title.textInputAction = QvTextInputAction::next; // Enter moves on to the next control
    title.maxLength = kTitleMaxLength;
    m_title = new QvTextField(std::move(title), titleRow);
    titleLine->addWidget(m_title, 1, Qt::AlignTop);
    m_dictate = new QvIconButton(OvIcons::microphone, {}, [this] {
        if (m_ai.toggleDictation)
            m_ai.toggleDictation();
    }, titleRow);
    m_dictate->setObjectName(QStringLiteral("event-panel-dictate"));
    m_dictate->setShortcut(shortcutPair(Qt::Key_D, true));
    // At the top: the title's error line may stand under the field.
    titleLine->addWidget(m_dictate, 0, Qt::AlignTop);
    titleColumn->addLayout(titleLine);
    // Holds three alternatives for the same place: the Interpret button, the running text, and the
    // result with its Undo. render decides which of them shows.
    m_aiRow = new QWidget(titleRow);
    auto* aiColumn = new QVBoxLayout(m_aiRow);
    aiColumn->setContentsMargins(0, 4, 0, 0);
    aiColumn->setSpacing(4);
    m_interpret = new QvButton({}, [this] { interpretTitle(); }, QvButtonKind::text, m_aiRow);
    m_interpret->setIcon(OvIcons::magicWand);
    m_interpret->setObjectName(QStringLiteral("event-panel-interpret"));
    aiColumn->addWidget(m_interpret, 0, Qt::AlignLeft);
    m_interpreting = new OvText({}, textStyle12Muted, OvTextOverflow::wrap, m_aiRow);
    m_interpreting->setObjectName(QStringLiteral("event-panel-interpreting"));
    m_interpreting->setContentsMargins(0, 4, 0, 4);
    aiColumn->addWidget(m_interpreting);
    m_aiResult = new QWidget(m_aiRow);
    auto* aiResultRow = new QHBoxLayout(m_aiResult);
    aiResultRow->setContentsMargins(0, 0, 0, 0);
    aiResultRow->setSpacing(8);
    m_understood = new OvText({}, textStyle14, OvTextOverflow::wrap, m_aiResult);
    m_understood->setObjectName(QStringLiteral("event-panel-ai-understood"));
    m_noDate = new PanelFieldError({}, QStringLiteral("event-panel-ai-no-date"), m_aiResult);
    m_aiUndo = new QvButton({}, [this] { send(PanelInterpretationUndone{}); }, QvButtonKind::secondary, m_aiResult);
    m_aiUndo->setIcon(OvIcons::reset);
    m_aiUndo->setObjectName(QStringLiteral("event-panel-ai-undo"));
    // The understood text and the no-date message both have stretch 1, but render shows at most
    // one of them, so the visible one gets all the width beside Undo.
    aiResultRow->addWidget(m_understood, 1, Qt::AlignTop);
    aiResultRow->addWidget(m_noDate, 1, Qt::AlignTop);
    aiResultRow->addWidget(m_aiUndo, 0, Qt::AlignTop);
    aiColumn->addWidget(m_aiResult);
    titleColumn->addWidget(m_aiRow);
    fields->addWidget(titleRow);
    fields->addSpacing(12);

    m_dates = new EventPanelDateFields(this, form);
    fields->addWidget(m_dates);
    fields->addSpacing(16);
    m_repeat = new EventPanelRepeatFields(this, form);
    fields->addWidget(m_repeat);
    m_details = new EventPanelDetailFields(this, form);
    fields->addWidget(m_details);

    // 12 px above the banner, only while it shows.
    m_saveFailed = new PanelSaveFailedBanner([this] { runSave(); }, form);
    m_saveFailed->setContentsMargins(0, 12, 0, 0);
    fields->addWidget(m_saveFailed);
    fields->addStretch(1);
    m_scroll->setWidget(form);
    // The scroll area would fill the form with the window colour; the panel paints its own.
    form->setAutoFillBackground(false);
    QvScrollbar::attach(m_scroll);

    // The order of the pages has no meaning: render selects the page by its pointer, not by its
    // index.
    m_body->addWidget(m_empty);
    m_body->addWidget(m_loading);
    m_body->addWidget(m_scroll);
    column->addWidget(m_body, 1);

    // Footer.
    m_footer = new PanelFooter(this);
    m_footer->setObjectName(QStringLiteral("event-panel-footer"));
    m_footer->setFixedHeight(kFooterHeight);
    auto* footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(12, 1, 12, 0);
    footerRow->setSpacing(0);
    m_more = new QvIconButton(OvIcons::verticalEllipses, {}, [this] { openMoreMenu(); }, m_footer);
    m_more->setObjectName(QStringLiteral("event-panel-more"));
    // Does the same as the header's close button: both call m_actions.close, so any question about
    // unsaved edits belongs to that action.
    m_cancel = new QvButton({}, [this] {
        if (m_actions.close)
            m_actions.close();
    }, QvButtonKind::secondary, m_footer);
    m_cancel->setObjectName(QStringLiteral("event-panel-cancel"));
    m_save = new QvButton({}, [this] { runSave(); }, QvButtonKind::primary, m_footer);
    m_save->setObjectName(QStringLiteral("event-panel-save"));
    footerRow->addWidget(m_more, 0, Qt::AlignVCenter);
    footerRow->addStretch(1);
    footerRow->addWidget(m_cancel, 0, Qt::AlignVCenter);
    footerRow->addSpacing(8);
    footerRow->addWidget(m_save, 0, Qt::AlignVCenter);
    column->addWidget(m_footer);

    // Installed on the application, so eventFilter sees the save key before the focused field
    // does. Otherwise an editor that uses Enter itself, such as a multi-line one, could take the
    // key first.
    qApp->installEventFilter(this);
    connect(m_controller.get(), &EventPanelController::stateChanged, this,
            [this](const EventPanelState& state) { onState(state); });

    // A view made on an already open event neither focuses nor toasts for what happened before.
    const EventPanelState& first = m_controller->state();
    m_handledOpenSerial = first.openSerial;
    m_handledAiFailureSerial = first.aiFailureSerial;
    // Texts come first, then the field contents, then render, which rebuilds the notice that
    // refreshTexts removes. Passing no previous state makes syncTextFields put in the draft's
    // values whatever the fields hold.
    refreshTexts();
    syncTextFields(std::nullopt);
    // Gives the first onState something to compare with, so a mere update of an event that is
    // already open does not scroll the form to the top.
    m_previous = first;
    render();
}

EventPanel::~EventPanel()
{
    *m_alive = false;
    // Taken out here because eventFilter reads the controller, and the members are destroyed
    // before the QObject base would drop the filter by itself.
    qApp->removeEventFilter(this);
}

// Lists the widgets that Tab can reach at this moment. It is worked out again at each key press,
// since render shows, hides and disables controls as the state changes.
QList<QWidget*> EventPanel::tabStops() const
{
    QList<QWidget*> stops;
    // Depth first in building order: header, form top to bottom, footer left to right.
    for (QWidget* w : findChildren<QWidget*>()) {
        // A control's parts that hand the focus on are not stops of their own.
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisibleTo(this) || !w->isEnabled() ||
            w->focusProxy() || qobject_cast<QScrollArea*>(w))
            continue;
        stops << w;
    }
    return stops;
}

// Moves the focus along tabStops. Beyond either end, or when the focus is on none of the stops,
// QWidget's own handling takes over: with five stops, Tab on index 4 gives 5, and Backtab on index
// 0 gives -1, and both go to the base class.
bool EventPanel::focusNextPrevChild(bool next)
{
    QWidget* current = QApplication::focusWidget();
    const QList<QWidget*> stops = tabStops();
    qsizetype at = -1;
    // The focus may be on an inner part of a control, so a stop that contains the focused widget
    // matches too. The first match wins.
    for (qsizetype i = 0; i < stops.size() && at < 0; ++i)
        if (stops[i] == current || stops[i]->isAncestorOf(current))
            at = i;
    const qsizetype to = at < 0 ? -1 : at + (next ? 1 : -1);
    if (to < 0 || to >= stops.size())
        return QWidget::focusNextPrevChild(next);
    QWidget* target = stops[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Only stops inside the form can be scrolled out of view; those in the header and the footer
    // stand outside the scroll area.
    if (m_scroll->widget() && m_scroll->widget()->isAncestorOf(target))
        m_scroll->ensureWidgetVisible(target);
    return true;
}

void EventPanel::send(EventPanelEvent input)
{
    m_controller->add(std::move(input));
}

const EventPanelState& EventPanel::state() const
{
    return m_controller->state();
}

EventTextFormats EventPanel::formats() const
{
    return EventTextFormats::of(this, m_settings.timeFormat, m_settings.weekFirstDay);
}

bool EventPanel::isDarkTheme() const
{
    return OvTheme::of(this).brightness == OvBrightness::dark;
}

void EventPanel::setActions(EventPanelActions actions)
{
    m_actions = std::move(actions);
    render();
}

// render reads the offer to show or hide dictation and interpretation, so a new offer has to be
// followed by a render to be seen.
void EventPanel::setAiOffer(EventPanelAiOffer offer)
{
    m_ai = std::move(offer);
    render();
}

// Without a toast host the message is dropped.
void EventPanel::toast(const QString& message, bool error)
{
    if (m_environment.toasts)
        m_environment.toasts->show(message, error ? ScreenToastKind::error : ScreenToastKind::info);
}

void EventPanel::applySettings(const AppSettings& settings)
{
    // Also ends the round trip of the colour setters: when the settings controller reports back
    // the values already applied here, nothing is drawn again.
    if (settings == m_settings)
        return;
    m_settings = settings;
    render();
}

// Starts from a copy of the current settings, so the other values stay. The callback of the
// environment takes precedence; the settings controller is told only when there is no such
// callback.
void EventPanel::storeRecentColors(const QStringList& colors)
{
    AppSettings next = m_settings;
    next.recentColors = colors;
    // Applied here before anyone else is told, so a second change made right after this one builds
    // on the new list instead of waiting for the settings to come back.
    applySettings(next);
    if (m_environment.recentColorsChanged)
        m_environment.recentColorsChanged(colors);
    else if (m_environment.settings)
        m_environment.settings->post(RecentColorsChanged{colors});
}

void EventPanel::storeSavedColors(const QStringList& colors)
{
    AppSettings next = m_settings;
    next.savedColors = colors;
    applySettings(next);
    if (m_environment.savedColorsChanged)
        m_environment.savedColorsChanged(colors);
    else if (m_environment.settings)
        m_environment.settings->post(SavedColorsChanged{colors});
}

// The one way to save, shared by the button, the banner's retry and the save key. An event deleted
// elsewhere can no longer be updated, so it goes to saveAsNew, or to the plain save when that
// action is missing.
void EventPanel::runSave()
{
    if (state().notice == PanelNotice::deletedElsewhere) {
        if (m_actions.saveAsNew)
            m_actions.saveAsNew();
        else if (m_actions.save)
            m_actions.save();
        return;
    }
    if (m_actions.save)
        m_actions.save();
}

void EventPanel::onState(const EventPanelState& state)
{
    // Copied before m_previous is overwritten; the comparisons below and syncTextFields need the
    // state from before this change.
    const std::optional<EventPanelState> previous = m_previous;
    m_previous = state;
    // Another event (or a new one) starts at the top of the form; the same one keeps its place.
    const auto shownId = [](const std::optional<EventPanelState>& s) {
        return s && s->event ? std::optional<int>(s->event->id) : std::nullopt;
    };
    const bool formWasShown = previous && (previous->status == PanelStatus::ready || previous->status == PanelStatus::saving);
    // The ids are compared only when both states have one. A new event that gets id 7 on its first
    // save goes from no id to 7, which does not count as another event, so the form keeps its
    // place as long as openSerial is the same.
    if (!formWasShown || previous->openSerial != state.openSerial ||
        (shownId(previous) && shownId(state) && *shownId(previous) != *shownId(state)))
        m_scroll->verticalScrollBar()->setValue(0);
    if (!previous || previous->fieldsRevision != state.fieldsRevision)
        syncTextFields(previous);
    // The failure stays in the state over later changes, so its serial tells whether it was
    // already shown. Two failures of the same kind in a row have different serials and are both
    // reported.
    const bool newAiFailure = state.aiFailure && state.aiFailureSerial != m_handledAiFailureSerial;
    if (newAiFailure)
        m_handledAiFailureSerial = state.aiFailureSerial;
    // A close ends the wait for the title's focus: the next event opened must not inherit it.
    if (state.status == PanelStatus::closed)
        m_titleFocusSerial.reset();
    if (state.openSerial != m_handledOpenSerial) {
        m_handledOpenSerial = state.openSerial;
        const int serial = state.openSerial;
        // Two marks guard the delayed call. A later opening changes m_handledOpenSerial, and a
        // close clears m_titleFocusSerial; either one makes focusTitle for this serial give up.
        m_titleFocusSerial = serial;
        // After the next frame, when the form is laid out and visible.
        QTimer::singleShot(0, this, [this, serial] { focusTitle(serial); });
    }
    render();
    // After the render: the focus is back on Interpret with AI, where the dialog returns it.
    if (newAiFailure)
        showInterpretationFailure();
}

// Brings the controller's texts into the fields, once for each fieldsRevision. Edits still under
// way are kept by comparing three values: what the field shows, what the draft was before, and
// what it is now.
void EventPanel::syncTextFields(const std::optional<EventPanelState>& previous)
{
    const EventPanelState& now = state();
    if (now.fieldsRevision == m_appliedFieldsRevision)
        return;
    m_appliedFieldsRevision = now.fieldsRevision;
    const auto apply = [](QvTextField* field, const QString& value, const std::optional<QString>& before) {
        // Example: the draft goes from "Lunch" to "Lunch with Ana". A field showing "Lunch" is
        // replaced; one showing "Lunch at" differs from the earlier draft, so it holds newer
        // typing and is left alone. Equal texts are skipped, which also leaves the caret and the
        // selection untouched.
        const QString current = field->text();
        if (current == value)
            return;
        // The user typed something the controller has not seen yet: it stays.
        if (before && current != *before)
            return;
        replaceFieldText(field, value);
    };
    const auto before = [&previous](auto read) -> std::optional<QString> {
        if (!previous)
            return std::nullopt;
        return read(*previous);
    };
    apply(m_title, now.draft.title, before([](const EventPanelState& s) { return s.draft.title; }));
    // A draft without a location or notes counts as empty text, on both sides of the comparison,
    // so clearing the value empties the field.
    apply(m_details->locationField(), now.draft.location.value_or(QString()),
          before([](const EventPanelState& s) { return s.draft.location.value_or(QString()); }));
    apply(m_details->notesField(), now.draft.notes.value_or(QString()),
          before([](const EventPanelState& s) { return s.draft.notes.value_or(QString()); }));
}

// Tries to focus the title of the opening named by openSerial and calls itself again by timer
// until it succeeds, runs out of attempts, or the panel is closed or opened anew.
void EventPanel::focusTitle(int openSerial, int attempt)
{
    if (openSerial != m_handledOpenSerial || openSerial != m_titleFocusSerial)
        return;
    QWidget* editor = m_title->editor();
    // The field itself must be on screen and usable: a closed panel stays visible with its title
    // hidden, and a hidden widget must never hold the keys.
    if (!editor->hasFocus() && editor->isVisible() && editor->isEnabled())
        editor->setFocus(Qt::OtherFocusReason);
    // Checked again after setFocus, because a request for focus need not take effect at once, for
    // instance in an inactive window. On success a single-line title is selected whole, so typing
    // replaces it.
    if (editor->hasFocus()) {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        return;
    }
    if (attempt + 1 >= kTitleFocusAttempts)
        return;
    QTimer::singleShot(kTitleFocusRetryMs, this, [this, openSerial, attempt] { focusTitle(openSerial, attempt + 1); });
}

void EventPanel::showInterpretationFailure()
{
    // The hook gets the failure first and returns true when it has dealt with it. Otherwise a
    // toast tells it, and kinds without a text of their own, such as requestFailed, get the
    // general no-response message.
    const std::optional<AiClientErrorKind> kind = state().aiFailure;
    if (!kind)
        return;
    if (m_aiHooks.showProviderProblem && m_aiHooks.showProviderProblem(this, *kind))
        return;
    const auto core = OrvantaCoreLocalizations::of(this);
    const auto texts = AppLocalizations::of(this);
    QString message;
    switch (*kind) {
    case AiClientErrorKind::noConnection:
        message = core->aiNoConnectionTitle() + QStringLiteral(". ") + core->aiNoInternet();
        break;
    case AiClientErrorKind::timedOut:
        message = core->aiTimedOutTitle() + QStringLiteral(". ") + core->aiTimedOut();
        break;
    case AiClientErrorKind::noApiKey:
        message = core->aiNoProviderTitle();
        break;
    case AiClientErrorKind::providerKeyRejected:
        message = core->aiKeyRejectedTitle();
        break;
    case AiClientErrorKind::providerLimitReached:
        message = core->aiLimitReachedTitle();
        break;
    default:
        message = texts->aiNoResponse();
        break;
    }
    toast(message, true);
}

namespace {

Q_LOGGING_CATEGORY(lcPanelAi, "orvanta.editor.ai")

// Waits for the disclaimer, then asks the controller, when the panel is still there. A failing
// read of the disclaimer's flag does not hold the interpretation back.
QCoro::Task<> interpretAfterDisclaimer(QPointer<EventPanel> panel, EventPanelAiHooks hooks)
{
    try {
        QCoro::Task<> ensuring = hooks.ensureDisclaimer(panel.data());
        co_await ensuring;
    } catch (...) {
        // Only the error's type name goes to the log, not its message.
        qCWarning(lcPanelAi).noquote() << QStringLiteral("painel: o aviso da IA não foi lido: ") +
                                            errorTypeName(std::current_exception());
    }
    if (panel)
        panel->send(PanelInterpretRequested{});
}

} // namespace

void EventPanel::interpretTitle()
{
    // Checked here as well as in render, so a call that does not come from the button's current
    // handler cannot start an interpretation while the panel is loading, saving or closed.
    if (state().status != PanelStatus::ready || !m_ai.interpret)
        return;
    if (state().draft.title.trimmed().isEmpty()) {
        m_title->editor()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!m_aiHooks.ensureDisclaimer) {
        send(PanelInterpretRequested{});
        return;
    }
    interpretAfterDisclaimer(this, m_aiHooks); // runs on until the disclaimer has closed
}

// The menu is put together at each opening, so it holds the actions and the reminder state of that
// moment. Postponing is listed only when the state allows it.
void EventPanel::openMoreMenu()
{
    const auto texts = AppLocalizations::of(this);
    const auto core = OrvantaCoreLocalizations::of(this);
    std::vector<MenuEntry> entries;
    const auto item = [](QString label, std::function<void()> run, std::optional<ShortcutPair> shortcut = {}) {
        MenuItemSpec spec;
        spec.label = std::move(label);
        spec.onSelected = std::move(run);
        spec.shortcut = shortcut;
        return MenuEntry{spec};
    };
    entries.push_back(item(texts->duplicate(), m_actions.duplicate, shortcutPair(Qt::Key_D)));
    entries.push_back(item(texts->copyAsText(), m_actions.copyAsText));
    if (canPostponeReminder(state()))
        entries.push_back(item(core->snoozeTenMinutes(), m_actions.postpone));
    entries.emplace_back(MenuDividerSpec{});
    ShortcutPair remove;
    remove.macActivator = QvKeyActivator{Qt::Key_Backspace, false, false, false, true};
    remove.otherActivator = QvKeyActivator{Qt::Key_Delete};
    entries.push_back(item(texts->deleteEllipsis(), m_actions.deleteEvent, remove));
    QvMenuOptions options;
    options.anchor = m_more;
    // The point (0, height) of the button is its lower left corner, so the menu opens right below
    // it.
    QvMenuSurface::open(this, entries, m_more->mapToGlobal(QPoint(0, m_more->height())), options);
}

// Sets the texts that do not depend on the state. Texts that do, such as the heading, the title's
// error and the summary of an interpretation, are set by render, so callers run that next.
void EventPanel::refreshTexts()
{
    const auto texts = AppLocalizations::of(this);
    const auto desktop = QuorvelLocalizations::ofOrEnglish(this);
    setAccessibleName(texts->eventPanelLabel());
    m_close->setTooltip(texts->eventPanelClose());
    m_empty->titleText()->setText(texts->eventPanelEmptyTitle());
    m_empty->messageText()->setText(texts->eventPanelEmptyHint());
    static_cast<QvButton*>(m_empty->actions().constFirst())->setLabel(texts->newEvent());
    m_titleLabel->setText(texts->panelTitle());
    m_title->setPlaceholder(texts->eventTitleHint());
    m_title->setSemanticLabel(texts->panelTitle());
    m_dictate->setTooltip(texts->panelDictateTitle());
    m_interpret->setLabel(texts->interpretWithAi());
    m_interpreting->setText(texts->interpreting());
    m_noDate->setText(texts->interpretNoDate());
    m_aiUndo->setLabel(texts->undoInterpretation());
    m_more->setTooltip(texts->panelMoreActions());
    m_cancel->setLabel(desktop->cancel());
    m_save->setLabel(texts->panelSave());
    m_saveFailed->setTexts(texts->panelSaveFailed(), texts->panelRetry());
    // The notice's texts are its banner's: a new one is made at the next render.
    showNotice(std::nullopt);
    m_dates->refreshTexts();
    m_repeat->refreshTexts();
    m_details->refreshTexts();
}

// Brings the widgets in line with the current state. It runs after state, settings, offer,
// language and theme changes, often with little to change, so its steps must be harmless when
// repeated.
void EventPanel::render()
{
    const EventPanelState& s = state();
    const auto texts = AppLocalizations::of(this);
    const bool closed = s.status == PanelStatus::closed;
    const bool loading = s.status == PanelStatus::loading;
    const bool deletedElsewhere = s.notice == PanelNotice::deletedElsewhere;

    if (closed)
        m_headerTitle->setText({});
    else
        m_headerTitle->setText(!s.event || deletedElsewhere ? texts->eventPanelNewTitle() : texts->eventPanelEditTitle());

    QWidget* body = closed ? static_cast<QWidget*>(m_empty) : loading ? m_loading : m_scroll;
    if (m_body->currentWidget() != body)
        m_body->setCurrentWidget(body);
    m_footer->setVisible(!closed && !loading);
    m_more->setVisible(s.event.has_value() && !deletedElsewhere);
    // Save has a handler only in the ready status. After a change elsewhere the user must first
    // choose between the two versions; after a deletion elsewhere it stays usable, since runSave
    // then saves as new.
    m_save->setOnPressed(s.status == PanelStatus::ready && s.notice != PanelNotice::changedElsewhere
                             ? std::function<void()>([this] { runSave(); })
                             : std::function<void()>());
    // The form is not on screen in these two statuses, so it keeps its last contents until a later
    // render shows it again.
    if (closed || loading)
        return;

    showNotice(s.notice);

    // Title row.
    m_title->setErrorText(s.showProblems && s.draft.title.trimmed().isEmpty()
                              ? std::optional<QString>(texts->eventTitleRequired())
                              : std::nullopt);
    m_dictate->setVisible(m_ai.dictate);
    m_dictate->setSelected(m_ai.dictating);
    const bool understood = s.aiStatus == PanelAiStatus::understood;
    const bool noDate = s.aiStatus == PanelAiStatus::noDate;
    const bool parsing = s.aiStatus == PanelAiStatus::parsing;
    const bool resultShown = understood || noDate;
    // Undo hides the row that held it: a focus on Undo goes back to where the user asked for the
    // interpretation, Interpret with AI (the title field when that is not offered or has nothing
    // to interpret), before the row hides and the focus would move on to the next control.
    if (!resultShown && m_aiResult->isAncestorOf(QApplication::focusWidget())) {
        const bool interpretStays = m_ai.interpret && !parsing && m_interpret->isVisibleTo(this) &&
                                    !s.draft.title.trimmed().isEmpty();
        QWidget* back = interpretStays ? static_cast<QWidget*>(m_interpret) : m_title->editor();
        back->setFocus(Qt::OtherFocusReason);
    }
    // A result keeps the row visible even when interpretation is no longer offered, so that it can
    // still be undone.
    m_aiRow->setVisible(m_ai.interpret || resultShown);
    // While it runs, the Interpret button gives way to the running text. A focus on the button
    // waits on that text and comes back to the button at the end, instead of moving on to the
    // next field when the button hides.
    const bool focusOnButton = m_interpret->hasFocus();
    const bool focusWaiting = m_interpreting->hasFocus();
    m_interpret->setOnPressed(s.draft.title.trimmed().isEmpty() ? std::function<void()>()
                                                                : std::function<void()>([this] { interpretTitle(); }));
    if (parsing) {
        m_interpreting->setVisible(m_ai.interpret);
        if (focusOnButton && m_interpreting->isVisibleTo(this))
            m_interpreting->setFocus(Qt::OtherFocusReason);
        m_interpret->setVisible(false);
    } else {
        m_interpret->setVisible(m_ai.interpret);
        if (focusWaiting && m_interpret->isVisibleTo(this))
            m_interpret->setFocus(Qt::OtherFocusReason);
        m_interpreting->setVisible(false);
    }
    m_aiResult->setVisible(resultShown);
    m_understood->setVisible(understood);
    m_noDate->setVisible(noDate);
    if (understood) {
        QString summary;
        // Without an occurrence the summary stays empty. With one it is the time text, followed by
        // " · " and the repeat text only when the event has one, so a single event ends without a
        // separator.
        if (const std::optional<EventOccurrence> occurrence = interpretedOccurrence(s)) {
            const EventTextFormats f = formats();
            summary = occurrenceWhenText(f, *occurrence);
            const QString repeat = repeatSummaryText(f, occurrence->event());
            if (!repeat.isEmpty())
                summary += QStringLiteral(" · ") + repeat;
        }
        m_understood->setText(texts->interpretUnderstood(summary));
    }

    m_dates->apply(s);
    m_repeat->apply(s);
    m_details->apply(s);
    // isHidden() reads the banner's own flag, so this is true only on the change from hidden to
    // shown. Later renders with the failure still standing do not scroll the user back down.
    const bool revealBanner = s.saveFailed && m_saveFailed->isHidden();
    m_saveFailed->setVisible(s.saveFailed);
    if (revealBanner) {
        // The banner stands at the end of the form: scrolled to once laid out, so a failed save
        // is never told below the visible part of the panel.
        QTimer::singleShot(0, m_scroll, [this] { m_scroll->ensureWidgetVisible(m_saveFailed, 0, 12); });
    }
}

// Replaces the banner when the notice differs from the one shown. refreshTexts passes none to
// clear m_noticeShown; without that, a render after a language change would stop at the first
// check and keep the old texts.
void EventPanel::showNotice(std::optional<PanelNotice> notice)
{
    if (notice == m_noticeShown)
        return;
    m_noticeShown = notice;
    if (m_notice) {
        // Its own button may be what ended the notice: it goes once the press is over, and
        // leaves the panel now so that its keys name only the current banner.
        m_notice->hide();
        m_notice->setParent(nullptr);
        m_notice->deleteLater();
        m_notice = nullptr;
    }
    QWidget* slot = m_noticeColumn->parentWidget();
    if (!notice) {
        slot->hide();
        return;
    }
    const auto texts = AppLocalizations::of(this);
    QList<QvNoticeAction> actions;
    QString message;
    if (*notice == PanelNotice::changedElsewhere) {
        message = texts->conflictChangedElsewhere();
        actions = {{texts->conflictSeeTheirs(), [this] { send(PanelSeeTheirsRequested{}); },
                    QStringLiteral("event-panel-see-theirs")},
                   {texts->conflictKeepMine(), [this] { send(PanelKeepMineRequested{}); },
                    QStringLiteral("event-panel-keep-mine")}};
    } else {
        message = texts->conflictDeletedElsewhere();
        actions = {{texts->conflictSaveAsNew(),
                    [this] {
                        if (m_actions.saveAsNew)
                            m_actions.saveAsNew();
                    },
                    QStringLiteral("event-panel-save-as-new")},
                   {QuorvelLocalizations::ofOrEnglish(this)->close(),
                    [this] {
                        if (m_actions.closeDeleted)
                            m_actions.closeDeleted();
                    },
                    QStringLiteral("event-panel-close-deleted")}};
    }
    m_notice = new QvNoticeBanner(QStringLiteral("event-panel-notice"), message, OvIcons::warning, actions, slot);
    m_noticeColumn->addWidget(m_notice);
    slot->show();
}

// Watches the key presses of the whole application and takes the save key only for the panel and
// the widgets inside it. isAncestorOf stays within one window, so a dialog opened from the panel
// keeps its own Control+Enter.
bool EventPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // Automatic repeats are passed on, so holding the keys down saves once.
        if ((widget == this || isAncestorOf(widget)) && !key->isAutoRepeat() && isSaveKey(key)) {
            if (state().status != PanelStatus::closed)
                runSave();
            // Handled in every status: the key goes no further.
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EventPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OvThemeTokens::of(this)->panelBackground.toQColor());
}

void EventPanel::changeEvent(QEvent* event)
{
    // The order matters: refreshTexts removes the notice banner, and render makes it again in the
    // new language.
    if (event->type() == QEvent::LanguageChange) {
        refreshTexts();
        render();
    }
    QWidget::changeEvent(event);
}

bool EventPanel::event(QEvent* event)
{
    // Another language scope brings other texts; another theme other swatches for the colours.
    if (event->type() == OvTreeChangeEvent::eventType()) {
        // Only a change of scope can bring other texts. Any other tree change, such as a theme,
        // needs just the render.
        if (static_cast<OvTreeChangeEvent*>(event)->what() == OvTreeChangeEvent::What::scope)
            refreshTexts();
        render();
    }
    return QWidget::event(event);
}

void EventPanel::keyPressEvent(QKeyEvent* event)
{
    // Escape that no field used asks to close the panel (the leave question guards edits).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        state().status != PanelStatus::closed && m_actions.close) {
        event->accept();
        m_actions.close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A fixed preferred size, so switching between the empty, loading and form pages does not make the
// surrounding layout shift.
QSize EventPanel::sizeHint() const
{
    return {340, 640};
}

} // namespace orvanta
