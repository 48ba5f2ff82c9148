#pragma once
// The pages of the settings dialog that belong to the settings: appearance, formats, events and
// notifications. Each draws the state of its page controller (or of the notification state) and
// is updated in place with each new state; every control edits the controller's value only.
#include "design/ov_theme.h"
#include "design/qv_interactive.h"
#include "settings/dialog/settings_dialog_state.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace orvanta {

class OvText;
class QvButton;
class QvSelect;
class QvSwitch;
class QvTimeField;
class SettingsController;

// A row of a settings page: a title with an optional subtitle (small muted, 2 below it) and a
// control; side by side 16 apart from 440 px on (the control at most half the width, or after a
// title column of a fixed width), the control 8 under the title when narrower.
class SettingsPageRow : public QWidget {
    Q_OBJECT
public:
    SettingsPageRow(const QString& title, std::optional<QString> subtitle, QWidget* control,
                    std::optional<int> titleWidth = std::nullopt, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setSubtitle(std::optional<QString> subtitle);
    QWidget* control() const { return m_control; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int arrange(int width, bool apply) const;
    OvText* m_title;
    OvText* m_subtitle;
    QWidget* m_control;
    std::optional<int> m_titleWidth;
};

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
    SettingsPageRow* m_themeRow;
    QvSelect* m_theme;
    OvText* m_lightHeading;
    OvText* m_darkHeading;
    QWidget* m_lightGroup;
    QWidget* m_darkGroup;
    ThemeVariantPicker* m_lightPicker;
    ThemeVariantPicker* m_darkPicker;
    SettingsPageRow* m_fontRow;
    QvSelect* m_font;
    OvText* m_sample;
    SettingsPageRow* m_languageRow;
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
    SettingsPageRow* m_timeRow;
    QvSelect* m_time;
    SettingsPageRow* m_firstDayRow;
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
    SettingsPageRow* m_timedRow;
    QvSelect* m_timed;
    SettingsPageRow* m_allDayRow;
    QvSelect* m_allDay;
    SettingsPageRow* m_timeRow;
    QvTimeField* m_time;
    SettingsPageRow* m_remindRow;
    QvSwitch* m_remind;
};

// What the notifications page shows of the notification state.
struct SettingsNotificationView {
    bool onLinux = true;
    bool remindHere = true;
    std::optional<bool> lastRunFailed;
    int planned = 0;
    int notScheduled = 0;
    bool truncated = false;
    bool showsButtons = true;
    QString timeZoneName;
    bool operator==(const SettingsNotificationView&) const = default;
};

// The notifications page acts at once through these; an absent action shows its button disabled.
struct SettingsNotificationActions {
    std::function<SettingsNotificationView()> view;
    std::function<void()> sendTest;
    std::function<void()> turnOnHere;
    std::function<void()> retry;
};

class NotificationsPage : public QWidget {
    Q_OBJECT
public:
    NotificationsPage(SettingsNotificationActions actions, QWidget* parent = nullptr);
    // Draws the current view again (the notification state changed).
    void render();

protected:
    void changeEvent(QEvent* event) override;

private:
    SettingsNotificationActions m_actions;
    QWidget* m_body = nullptr;
};

} // namespace orvanta
