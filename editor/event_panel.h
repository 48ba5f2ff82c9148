#pragma once
// The event panel: the right-hand inspector in which the user creates and edits one event. It
// draws whatever the controller's EventPanelState says (header, the empty panel, the loading
// placeholder or the form, the footer) and turns every user action into one controller input or
// one of the window's actions. It keeps only the text editors, the title's focus and the serial
// numbers that make its one-shot reactions (text refresh, title focus, failure toast) happen once.
#include "editor/event_panel_events.h"
#include "editor/event_panel_state.h"
#include "settings/app_settings.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace orvanta {

class EventPanelController;
class EventPanelDateFields;
class EventPanelDetailFields;
class EventPanelRepeatFields;
class OvText;
class PanelFieldError;
class PanelSaveFailedBanner;
class QvButton;
class QvEmptyState;
class QvIconButton;
class QvNoticeBanner;
class QvTextField;
class ScreenToasts;
class SettingsController;
struct EventTextFormats;

// The window's side of the panel's buttons; an absent action leaves its control out (duplicate,
// copy as text, postpone and delete exist only while the panel has a current occurrence).
struct EventPanelActions {
    std::function<void()> close;
    std::function<void()> newEvent;
    std::function<void()> save;
    std::function<void()> saveAsNew;
    std::function<void()> closeDeleted;
    std::function<void()> openAiSettings;
    std::function<void()> duplicate;
    std::function<void()> copyAsText;
    std::function<void()> postpone;
    std::function<void()> deleteEvent;
};

// What the AI assistance offers the title row now (nothing until it exists in the application).
struct EventPanelAiOffer {
    bool interpret = false;
    bool dictate = false;
    bool dictating = false;
    std::function<void()> toggleDictation;
    bool operator==(const EventPanelAiOffer& other) const
    {
        return interpret == other.interpret && dictate == other.dictate && dictating == other.dictating;
    }
};

// What the AI assistance puts around the panel's interpretation (none until it is attached).
struct EventPanelAiHooks {
    // Completes when the user may go on: the AI disclaimer the first time on this computer.
    std::function<QCoro::Task<>(QWidget* context)> ensureDisclaimer;
    // Shows a failure the user can fix in the settings; true when taken care of there (nothing
    // else is said then), false when the panel says it itself.
    std::function<bool(QWidget* context, AiClientErrorKind kind)> showProviderProblem;
};

struct EventPanelEnvironment {
    // The settings the fields follow (clock format, first weekday, recent and saved colours);
    // without it the defaults hold and colour lists are not stored.
    SettingsController* settings = nullptr;
    std::shared_ptr<ScreenToasts> toasts;
    // Where chosen and saved colours go; the settings controller's inputs when absent.
    std::function<void(const QStringList&)> recentColorsChanged;
    std::function<void(const QStringList&)> savedColorsChanged;
};

class EventPanel : public QWidget {
    Q_OBJECT
public:
    EventPanel(std::shared_ptr<EventPanelController> controller, EventPanelActions actions,
               EventPanelEnvironment environment = {}, QWidget* parent = nullptr);
    ~EventPanel() override;

    // Sends one input to the controller.
    void send(EventPanelEvent input);
    const EventPanelState& state() const;
    const AppSettings& settings() const { return m_settings; }
    EventTextFormats formats() const;
    bool isDarkTheme() const;
    EventPanelController& controller() const { return *m_controller; }
    const EventPanelActions& actions() const { return m_actions; }
    void setActions(EventPanelActions actions);
    void setAiOffer(EventPanelAiOffer offer);
    void setAiHooks(EventPanelAiHooks hooks) { m_aiHooks = std::move(hooks); }
    // Interprets the typed title with AI (the interpret button, Event ▸ Interpret with AI): only
    // while the panel is ready and interpretation is offered; a blank title only takes the
    // focus; otherwise after the disclaimer, when the panel is still there.
    void interpretTitle();
    // The settings the fields follow (the settings controller's changes come here too).
    void applySettings(const AppSettings& settings);
    // Shows a toast through the window (nothing without one).
    void toast(const QString& message, bool error);
    // Stores the recent or saved colours through the settings.
    void storeRecentColors(const QStringList& colors);
    void storeSavedColors(const QStringList& colors);

    // Runs the save action, as new when the event was deleted elsewhere.
    void runSave();
    // Moves the focus to the title and selects its text; retried while the field cannot take it.
    void focusTitle(int openSerial, int attempt = 0);
    // The more menu at the more button (what its press opens).
    void openMoreMenu();

    // What the AI assistance offers the title row now.
    const EventPanelAiOffer& aiOffer() const { return m_ai; }
    QvTextField* titleField() const { return m_title; }
    EventPanelDateFields* dateFields() const { return m_dates; }
    EventPanelRepeatFields* repeatFields() const { return m_repeat; }
    EventPanelDetailFields* detailFields() const { return m_details; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab inside the panel follow its reading order; past its ends the window decides.
    bool focusNextPrevChild(bool next) override;

private:
    // The controls Tab stops at, in reading order (the order the panel builds them in).
    QList<QWidget*> tabStops() const;
    void onState(const EventPanelState& state);
    void render();
    void syncTextFields(const std::optional<EventPanelState>& previous);
    void showInterpretationFailure();
    void refreshTexts();
    // Shows the notice banner for `notice` (a new banner when the kind of notice changes).
    void showNotice(std::optional<PanelNotice> notice);

    std::shared_ptr<EventPanelController> m_controller;
    EventPanelActions m_actions;
    EventPanelEnvironment m_environment;
    AppSettings m_settings;
    EventPanelAiOffer m_ai;
    EventPanelAiHooks m_aiHooks;
    std::optional<EventPanelState> m_previous;
    int m_appliedFieldsRevision = -1;
    int m_handledOpenSerial = 0;
    // The open whose title still waits for the focus (none once the panel closed since).
    std::optional<int> m_titleFocusSerial;
    int m_handledAiFailureSerial = 0;

    OvText* m_headerTitle;
    QvIconButton* m_close;
    QStackedWidget* m_body;
    QvEmptyState* m_empty;
    QWidget* m_loading;
    QScrollArea* m_scroll;
    QWidget* m_footer;
    QvIconButton* m_more;
    QvButton* m_cancel;
    QvButton* m_save;

    QVBoxLayout* m_noticeColumn;
    QvNoticeBanner* m_notice = nullptr;
    std::optional<PanelNotice> m_noticeShown;
    QvTextField* m_title;
    OvText* m_titleLabel;
    QWidget* m_aiRow;
    QvIconButton* m_dictate;
    QvButton* m_interpret;
    OvText* m_interpreting;
    QWidget* m_aiResult;
    OvText* m_understood;
    PanelFieldError* m_noDate;
    QvButton* m_aiUndo;
    EventPanelDateFields* m_dates;
    EventPanelRepeatFields* m_repeat;
    EventPanelDetailFields* m_details;
    PanelSaveFailedBanner* m_saveFailed;

    QMetaObject::Connection m_settingsConnection;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvanta
