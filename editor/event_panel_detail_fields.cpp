/*
 * Builds the colour, location and notes controls of the event panel and turns what the user does
 * into panel inputs. Colours take a longer path than text: a swatch or the custom dialog leads to
 * chooseColor, which may send the draft's new colour, store a new list of recent colours, or both.
 * The colour chooser is the one control apply updates, from the draft, the theme and the colour
 * lists in the settings. Labels and hints come from refreshTexts, as the rows start out without
 * text.
 */
#include "design/pickers/ov_color_chooser.h"
#include "design/pickers/ov_color_picker.h"
#include "design/theme/ov_theme.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_route.h"
#include "design/fields/qv_text_field.h"
#include "editor/event_panel.h"
#include "editor/event_panel_fields.h"
#include "editor/event_panel_pieces.h"
#include "editor/event_panel_readings.h"
#include "l10n/app_localizations.h"
#include "l10n/draskel_localizations.h"
#include "l10n/quorvel_localizations.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

OvColor ovColorOf(ColorArgb color)
{
    return OvColor::fromArgb32(color.argb);
}

QList<OvColor> ovColorsOf(const QList<ColorArgb>& colors)
{
    QList<OvColor> result;
    for (const ColorArgb& color : colors)
        result << ovColorOf(color);
    return result;
}

// Produces the text form in which saved colours are stored; colorsFromHex reads the same setting
// back.
QStringList hexTexts(const QList<OvColor>& colors)
{
    QStringList texts;
    for (const OvColor& color : colors)
        texts << colorHexText(ColorArgb::fromRgb(color.toArgb32()));
    return texts;
}

} // namespace

EventPanelDetailFields::EventPanelDetailFields(EventPanel* panel, QWidget* parent) : QWidget(parent), m_panel(panel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_color = new OvColorChooser(OvColorChooserData{});
    m_color->setObjectName(QStringLiteral("event-panel-color"));
    // A picked swatch goes through chooseColor because the recent colours may change with it.
    // Choosing no colour sends a default EventColor directly and leaves the recent list alone.
    m_color->onSelected = [this](OvColor color) { chooseColor(ColorArgb::fromRgb(color.toArgb32())); };
    m_color->onMore = [this] { pickCustomColor(); };
    m_color->onNone = [this] { m_panel->send(PanelColorChosen{EventColor()}); };
    m_colorRow = new PanelFieldRow({}, m_color, this);
    column->addWidget(m_colorRow);
    column->addSpacing(16);

    QvTextFieldOptions location;
    location.elementKey = QStringLiteral("event-panel-location");
    location.onChanged = [this](const QString& text) { m_panel->send(PanelLocationChanged{text}); };
    location.textInputAction = QvTextInputAction::next; // Enter moves on to the next control
    location.maxLength = kLocationMaxLength;
    m_location = new QvTextField(std::move(location));
    m_locationRow = new PanelFieldRow({}, m_location, this);
    // An empty alignment makes the layout stretch the field over its whole cell; with an alignment
    // set, it would stay at its size hint. The notes field below gets the same treatment.
    m_locationRow->layout()->setAlignment(m_location, Qt::Alignment());
    column->addWidget(m_locationRow);
    column->addSpacing(12);

    // Enter starts a new line (the multi-line keyboard and action are the field's defaults).
    QvTextFieldOptions notes;
    notes.elementKey = QStringLiteral("event-panel-notes");
    notes.onChanged = [this](const QString& text) { m_panel->send(PanelNotesChanged{text}); };
    notes.maxLength = kNotesMaxLength;
    notes.minLines = 8;
    notes.maxLines = 12;
    m_notes = new QvTextField(std::move(notes));
    m_notesRow = new PanelFieldRow({}, m_notes, this);
    m_notesRow->layout()->setAlignment(m_notes, Qt::Alignment());
    column->addWidget(m_notesRow);
}

void EventPanelDetailFields::refreshTexts()
{
    const auto texts = AppLocalizations::of(this);
    m_colorRow->setLabel(texts->eventColorLabel());
    m_color->setAccessibleName(texts->eventColorLabel());
    m_locationRow->setLabel(texts->panelLocation());
    m_location->setPlaceholder(texts->panelLocationHint());
    m_location->setSemanticLabel(texts->panelLocation());
    m_notesRow->setLabel(texts->panelNotes());
    m_notes->setPlaceholder(texts->panelNotesHint());
    m_notes->setSemanticLabel(texts->panelNotes());
}

// The draft's colour is resolved for the current theme, so a theme change needs another call even
// when the draft is the same. Without a current swatch the data's colour keeps its default.
void EventPanelDetailFields::apply(const EventPanelState& state)
{
    const bool dark = m_panel->isDarkTheme();
    const AppSettings& settings = m_panel->settings();
    OvColorChooserData data;
    if (const std::optional<ColorArgb> current = currentSwatch(state.draft.color, dark))
        data.color = ovColorOf(*current);
    data.recentColors =
        ovColorsOf(offeredRecentColors(state.draft.color, dark, settings.recentColors, settings.savedColors));
    data.favoriteColors = ovColorsOf(colorsFromHex(settings.savedColors));
    // Comparing first leaves the chooser untouched when a state differs only in other fields, such
    // as after typing in the notes.
    if (!(data == m_color->data()))
        m_color->setData(data);
}

// The outcome is worked out in full before anything is sent, so the send can't alter the draft or
// the recent colours it was based on. Its two parts are independent, and either can be missing.
void EventPanelDetailFields::chooseColor(ColorArgb color)
{
    const ColorChoiceOutcome outcome = chooseColorOutcome(m_panel->state().draft.color, m_panel->isDarkTheme(), color,
                                                          m_panel->settings().recentColors);
    if (outcome.send)
        m_panel->send(PanelColorChosen{*outcome.send});
    if (outcome.recentColors)
        m_panel->storeRecentColors(*outcome.recentColors);
}

// Runs until the dialog is answered, and these fields may be destroyed meanwhile. Members are
// therefore used directly only before the wait; afterwards, and in the favourites callback, access
// goes through the guarded pointer.
QCoro::Task<> EventPanelDetailFields::pickCustomColor()
{
    QPointer<EventPanelDetailFields> self = this;
    const bool dark = m_panel->isDarkTheme();
    // Shared between this coroutine and the picker's callback: the picker writes each change into
    // it, and the last value is read once the dialog has closed. The draft is not touched while
    // the user tries colours.
    auto working = std::make_shared<ColorArgb>(
        customDialogStartColor(m_panel->state().draft.color, dark, m_panel->settings().savedColors));
    QvRoute<bool> route;
    auto* picker = new OvColorPicker(ovColorOf(*working), ovColorsOf(colorsFromHex(m_panel->settings().savedColors)),
                                     kMaxSavedColors);
    picker->onChanged = [working](OvColor color) { *working = ColorArgb::fromRgb(color.toArgb32()); };
    // Favourites are stored as soon as they change, so they remain even if the dialog is then
    // cancelled.
    picker->onFavoritesChanged = [self](QList<OvColor> favorites) {
        if (self)
            self->m_panel->storeSavedColors(hexTexts(favorites));
    };
    QvDialogParams params;
    params.title = AppLocalizations::of(this)->eventColorDialogTitle();
    params.content = picker;
    params.size = QvDialogSize::medium;
    params.actions = {{QuorvelLocalizations::ofOrEnglish(this)->cancel(), route.popWith(false), QvButtonKind::secondary},
                      {DraskelLocalizations::ofOrEnglish(this)->useThisColor(), route.popWith(true),
                       QvButtonKind::secondary, true}};
    QCoro::Task<std::optional<bool>> shown = showQvDialog(this, route, std::move(params));
    const std::optional<bool> answer = co_await shown;
    // An empty answer, from a dialog closed without either button, also differs from true and so
    // counts as cancel.
    if (!self || answer != true)
        co_return;
    // The theme and recent colours are read afresh in chooseColor, so a change made while the
    // dialog was open is respected.
    self->chooseColor(*working);
}

} // namespace orvanta
