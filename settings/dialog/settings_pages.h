#pragma once
// The pages of the settings dialog that belong to the settings: appearance, formats, events and
// notifications. Each draws the state of its page controller (or of the notification state) and
// is updated in place with each new state; every control edits the controller's value only.
#include "design/theme/ov_theme.h"
#include "design/interaction/qv_interactive.h"
#include "settings/dialog/settings_dialog_state.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace orvanta {

class OvText;
class QvButton;
class NotificationStateController;
class QvSelect;
class QvSettingsRow;
class SettingsNoticeLine;
class QvSwitchRow;
class QvTimeField;
class SettingsController;
struct NotificationState;

// One preview tile of a theme variant: a miniature window in the variant's colours and its name.
class ThemeVariantTile : public QvInteractive {
    Q_OBJECT
public:
    ThemeVariantTile(OvBrightness brightness, OvThemeVariant variant, const QString& label, QWidget* parent = nullptr);
    OvThemeVariant variant() const { return m_variant; }
    void setLabel(const QString& label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OvBrightness m_brightness;
    OvThemeVariant m_variant;
    QString m_label;
    OvThemeTokensPtr m_tokens;
};

// The eleven tiles of one brightness, wrapped onto lines 8 apart.
class ThemeVariantPicker : public QWidget {
    Q_OBJECT
public:
    ThemeVariantPicker(OvBrightness brightness, QWidget* parent = nullptr);
    static const QList<OvThemeVariant>& variants(OvBrightness brightness);
    // The selected variant and the action (none: disabled).
    void setSelection(OvThemeVariant selected, std::function<void(OvThemeVariant)> onChoose);
    ThemeVariantTile* tile(OvThemeVariant variant) const;
    void retext();
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int arrange(int width, bool apply) const;
    OvBrightness m_brightness;
    QList<ThemeVariantTile*> m_tiles;
};

// The name of a variant in the app catalogue.
QString themeVariantLabel(const AppLocalizations& texts, OvThemeVariant variant);
// The description under the theme-mode choice; the scheduled one names 08:00 and 18:00 in the
// locale's own hour-and-minute form.
QString themeModeDescription(const AppLocalizations& texts, OvThemeMode mode, const QString& localeName);
// The language's name in the core catalogue of the interface language.
QString appLanguageLabel(const QWidget* context, AppLanguages language);
// The sample sentence shown in the chosen font and language.
QString fontSampleText(AppLanguages language);

class AppearancePage : public QWidget {
    Q_OBJECT
public:
    explicit AppearancePage(AppearancePageController& controller, QWidget* parent = nullptr);
    ThemeVariantPicker* picker(OvBrightness brightness) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    AppearancePageController& m_controller;
    QWidget* m_body;
    OvText* m_intro;
    QvSettingsRow* m_themeRow;
    QvSelect* m_theme;
    OvText* m_lightHeading;
    OvText* m_darkHeading;
    QWidget* m_lightGroup;
    QWidget* m_darkGroup;
    ThemeVariantPicker* m_lightPicker;
    ThemeVariantPicker* m_darkPicker;
    QvSettingsRow* m_fontRow;
    QvSelect* m_font;
    OvText* m_sample;
    QvSettingsRow* m_languageRow;
    QvSelect* m_language;
};

class FormatsPage : public QWidget {
    Q_OBJECT
public:
    explicit FormatsPage(FormatsPageController& controller, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    FormatsPageController& m_controller;
    QWidget* m_body;
    OvText* m_intro;
    QvSettingsRow* m_timeRow;
    QvSelect* m_time;
    QvSettingsRow* m_firstDayRow;
    QvSelect* m_firstDay;
};

class EventDefaultsPage : public QWidget {
    Q_OBJECT
public:
    // `appSettings` gives the stored clock format the time field follows (full when none).
    EventDefaultsPage(EventDefaultsPageController& controller, std::function<TimeFormat()> appClock,
                      QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    EventDefaultsPageController& m_controller;
    std::function<TimeFormat()> m_appClock;
    QWidget* m_body;
    OvText* m_heading;
    OvText* m_intro;
    QvSettingsRow* m_timedRow;
    QvSelect* m_timed;
    QvSettingsRow* m_allDayRow;
    QvSelect* m_allDay;
    QvSettingsRow* m_timeRow;
    QvTimeField* m_time;
    QvSettingsRow* m_remindRow;
    QvSwitchRow* m_remind;
};

// One notice line of the notifications page and the action of its button.
struct SettingsNotice {
    enum class Action { none, turnOnHere, retry };
    bool warning = false;
    QString text;
    Action action = Action::none;
    bool operator==(const SettingsNotice&) const = default;
};

// The notices under the notifications page's rows, in their order, for a notification state.
QList<SettingsNotice> settingsNotices(const NotificationState& state, const AppLocalizations& texts);
// Whether the test reminder can be sent: reminders on here, and not refused on macOS.
bool canSendTestReminder(const NotificationState& state);

// The page acts at once through the notification state controller and follows each of its
// states with the widgets it has (a notice's line comes and goes with the notice).
class NotificationsPage : public QWidget {
    Q_OBJECT
public:
    NotificationsPage(std::shared_ptr<NotificationStateController> notifications, QWidget* parent = nullptr);
    ~NotificationsPage() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    std::shared_ptr<NotificationStateController> m_notifications;
    std::optional<int> m_listener;
    QVBoxLayout* m_layout = nullptr;
    QvButton* m_test = nullptr;
    QvSettingsRow* m_testRow = nullptr;
    OvText* m_zone = nullptr;
    QvSettingsRow* m_zoneRow = nullptr;
    QWidget* m_noticeGap = nullptr;
    // The notice lines shown now, in their order; a line stays while its notice does.
    std::vector<SettingsNoticeLine*> m_noticeLines;
};

} // namespace orvanta
