// The settings dialog as a person sees it: opened once over the window, the appearance page's
// groups and sample, the events page's choices, the notifications page's notices on Linux, the
// update button, closing with and without edits; pictures of every page in light and dark and of
// the appearance page in German and Japanese (build/screenshots/settings/).
#include "settings/dialog/settings_dialog.h"

#include "design/ov_text.h"
#include "design/ov_theme.h"
#include "design/qv_button.h"
#include "design/qv_overlay_layer.h"
#include "design/qv_menu_surface.h"
#include "design/qv_select.h"
#include "design/qv_settings_dialog.h"
#include "design/qv_settings_layout.h"
#include "design/qv_switch.h"
#include "design/qv_time_field.h"
#include "l10n/localizations.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "settings/settings_controller.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitForTask;

void settle()
{
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

class DialogViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPlatformAnimationsDisabled(true);
        waitForTask(settings.post(SettingsReloadRequested{}));
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        OvTheme::install(window.get(), {OvBrightness::light, OvThemeTokens::defaultLight()});
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    void TearDown() override
    {
        if (auto* layer = QvOverlayLayer::existing(window.get()))
            layer->popAll();
        window.reset();
        settle();
        setPlatformAnimationsDisabled(false);
    }

    SettingsDialogServices services()
    {
        SettingsDialogServices s;
        s.preferences = prefs.store;
        s.notificationActions.view = [this] { return view; };
        s.notificationActions.sendTest = [this] { ++tests; };
        s.notificationActions.turnOnHere = [this] { view.remindHere = true; };
        s.hooks.askDiscardChanges = [this]() -> QCoro::Task<bool> {
            ++asked;
            co_return discard;
        };
        s.hooks.showToast = [this](SettingsToastKind, const QString& message) { toasts << message; };
        return s;
    }

    SettingsDialog* open(SettingsSectionId section = SettingsSectionId::appearance)
    {
        openSettings(window.get(), &settings, services(), section);
        settle();
        return window->findChild<SettingsDialog*>();
    }

    testing::PreferencesFixture prefs;
    SettingsController settings{prefs.store, [] { return QTime(12, 0); }};
    std::unique_ptr<QWidget> window;
    SettingsNotificationView view;
    int tests = 0;
    int asked = 0;
    bool discard = true;
    QStringList toasts;
};

template <class T> T* find(QWidget* root, const char* key)
{
    return root->findChild<T*>(QLatin1String(key));
}

TEST_F(DialogViewTest, OpensOnceAtItsSectionInTheFrame)
{
    SettingsDialog* dialog = open(SettingsSectionId::formats);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(SettingsDialogState::openDialogCount(), 1);
    EXPECT_EQ(dialog->layout()->currentId(), QStringLiteral("formats"));
    auto* frame = window->findChild<QvSettingsDialog*>();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(880, 600));
    EXPECT_EQ(dialog->layout()->sections().size(), 8u);
    EXPECT_EQ(dialog->layout()->sections().front().id, QStringLiteral("appearance"));
    EXPECT_EQ(dialog->layout()->sections().back().id, QStringLiteral("more"));

    // A second open does nothing, not even a change of section.
    open(SettingsSectionId::data);
    EXPECT_EQ(window->findChildren<SettingsDialog*>().size(), 1);
    EXPECT_EQ(dialog->layout()->currentId(), QStringLiteral("formats"));
}

TEST_F(DialogViewTest, AppearanceGroupsFollowTheModeAndTheSampleTheLanguage)
{
    SettingsDialog* dialog = open();
    auto* page = qobject_cast<AppearancePage*>(dialog->page());
    ASSERT_TRUE(page);
    auto* theme = find<QvSelect>(page, "settings-theme");
    auto* sample = find<OvText>(page, "settings-font-sample");
    ASSERT_TRUE(theme && sample);
    auto groupShown = [&](OvBrightness b) { return page->picker(b)->isVisibleTo(page); };
    EXPECT_TRUE(groupShown(OvBrightness::light) && groupShown(OvBrightness::dark)) << "system shows both";
    EXPECT_LT(page->picker(OvBrightness::light)->mapTo(page, QPoint()).y(),
              page->picker(OvBrightness::dark)->mapTo(page, QPoint()).y()) << "light first";

    dialog->state().appearancePage().edit([](AppearanceSettings v) {
        v.themeMode = OvThemeMode::dark;
        return v;
    });
    EXPECT_FALSE(groupShown(OvBrightness::light));
    EXPECT_TRUE(groupShown(OvBrightness::dark));
    EXPECT_EQ(page->picker(OvBrightness::dark)->tile(OvThemeVariant::midnight)->objectName(),
              QStringLiteral("settings-variant-dark-midnight"));

    struct Case {
        AppLanguages language;
        const char* sample;
    };
    for (const Case& c : {Case{AppLanguages::brazillianPortuguese, "A raposa marrom pula sobre o cachorro preguiçoso."},
                          Case{AppLanguages::japanese, "いろはにほへと ちりぬるを わかよたれそ つねならむ"},
                          Case{AppLanguages::deutsch, "Der schnelle braune Fuchs springt über den faulen Hund."}}) {
        dialog->state().appearancePage().edit([&](AppearanceSettings v) {
            v.language = c.language;
            return v;
        });
        EXPECT_EQ(sample->text(), QString::fromUtf8(c.sample));
    }
    // The Esperanto sample uses every letter with a diacritic.
    for (QChar letter : QStringLiteral("ĉĝĥĵŝŭ"))
        EXPECT_TRUE(fontSampleText(AppLanguages::esperanto).toLower().contains(letter)) << int(letter.unicode());

    // Choosing the variant already selected leaves nothing to save.
    auto* update = dialog->updateButton();
    ASSERT_TRUE(update);
    dialog->state().appearancePage().dropChanges();
    page->picker(OvBrightness::light)->tile(OvThemeVariant::standard)->activate();
    EXPECT_FALSE(dialog->state().appearancePage().isModified());
    EXPECT_FALSE(update->hasOnPressed());
    page->picker(OvBrightness::light)->tile(OvThemeVariant::ocean)->activate();
    EXPECT_TRUE(update->hasOnPressed());
}

TEST_F(DialogViewTest, TheScheduledDescriptionUsesTheLocaleClock)
{
    const auto en = lookupAppLocalizations(Locale(QStringLiteral("en")));
    const QString us = themeModeDescription(*en, OvThemeMode::scheduled, QStringLiteral("en_US"));
    EXPECT_TRUE(us.contains(QStringLiteral("AM")) && us.contains(QStringLiteral("PM"))) << us.toStdString();
    const QString de = themeModeDescription(*en, OvThemeMode::scheduled, QStringLiteral("de"));
    EXPECT_TRUE(de.contains(QStringLiteral("18:00"))) << de.toStdString();
}

TEST_F(DialogViewTest, UpdateSavesAndTheToastFollows)
{
    SettingsDialog* dialog = open(SettingsSectionId::formats);
    QvButton* update = dialog->updateButton();
    ASSERT_TRUE(update);
    EXPECT_FALSE(update->hasOnPressed()) << "nothing to save yet";
    auto* time = find<QvSelect>(dialog->page(), "settings-time-format");
    ASSERT_TRUE(time);
    ASSERT_EQ(time->options().size(), 2);
    time->setValue(int(TimeFormat::half));
    dialog->state().formatsPage().edit([](FormatSettings v) {
        v.timeFormat = TimeFormat::half;
        return v;
    });
    ASSERT_TRUE(update->hasOnPressed());
    update->activate();
    settle();
    EXPECT_EQ(prefs.backend->values.value(QStringLiteral("time_format")), QStringLiteral("half"));
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_FALSE(update->hasOnPressed());
    EXPECT_EQ(settings.state().timeFormat, TimeFormat::half);
}

TEST_F(DialogViewTest, EventsPageChoicesFollowTheEditedTime)
{
    SettingsDialog* dialog = open(SettingsSectionId::events);
    auto* timed = find<QvSelect>(dialog->page(), "settings-default-timed");
    auto* allDay = find<QvSelect>(dialog->page(), "settings-default-all-day");
    auto* time = find<QvTimeField>(dialog->page(), "settings-all-day-time");
    ASSERT_TRUE(timed && allDay && time);
    const auto core = lookupOrvantaCoreLocalizations(Locale(QStringLiteral("en")));
    ASSERT_EQ(timed->options().size(), 9);
    EXPECT_EQ(timed->options().front().label, core->reminderNone());
    ASSERT_EQ(allDay->options().size(), 4);
    EXPECT_EQ(allDay->options().front().label, core->reminderNone());
    EXPECT_EQ(time->value(), (QvTimeValue{8, 0, 0})) << "480 minutes";
    EXPECT_TRUE(time->use24HourFormat());
    dialog->state().eventsPage().edit([](EventDefaults v) {
        v.allDayReminderMinute = 9 * 60 + 30;
        return v;
    });
    EXPECT_TRUE(allDay->options()[2].label.contains(QStringLiteral("09:30"))) << allDay->options()[2].label.toStdString();
    EXPECT_EQ(time->value(), (QvTimeValue{9, 30, 0}));
    // The remind switch edits the page value.
    auto* remind = find<QvSwitch>(dialog->page(), "settings-remind-here");
    ASSERT_TRUE(remind);
    EXPECT_TRUE(remind->value());
}

TEST_F(DialogViewTest, NotificationsPageOnLinux)
{
    view.remindHere = false;
    view.timeZoneName = QStringLiteral("Etc/Unknown");
    view.showsButtons = false;
    SettingsDialog* dialog = open(SettingsSectionId::notifications);
    const auto en = lookupAppLocalizations(Locale(QStringLiteral("en")));
    auto texts = [&] {
        QStringList all;
        for (OvText* text : dialog->page()->findChildren<OvText*>())
            all << text->text();
        return all;
    };
    EXPECT_TRUE(texts().contains(en->reminderTimeZoneSystem()));
    EXPECT_TRUE(texts().contains(en->remindersOffOnThisComputer()));
    EXPECT_TRUE(texts().contains(en->linuxRemindersWhileOpen()));
    EXPECT_TRUE(texts().contains(en->remindersNoSnoozeButton()));
    EXPECT_EQ(dialog->page()->findChild<QvButton*>(QStringLiteral("settings-permission-action")), nullptr)
        << "no permission row on Linux";
    auto* test = find<QvButton>(dialog->page(), "settings-test-reminder");
    ASSERT_TRUE(test);
    EXPECT_FALSE(test->hasOnPressed()) << "off on this device: no test";

    view = SettingsNotificationView{};
    view.timeZoneName = QStringLiteral("Europe/Lisbon");
    view.lastRunFailed = false;
    view.truncated = true;
    static_cast<NotificationsPage*>(dialog->page())->render();
    settle();
    EXPECT_TRUE(texts().contains(QStringLiteral("Europe/Lisbon")));
    EXPECT_FALSE(texts().contains(en->remindersOffOnThisComputer()));
    EXPECT_TRUE(texts().contains(en->remindersScheduleCap(200)));
    test = find<QvButton>(dialog->page(), "settings-test-reminder");
    ASSERT_TRUE(test->hasOnPressed());
    test->activate();
    EXPECT_EQ(tests, 1);
}

TEST_F(DialogViewTest, ClosingAsksOnlyWithEdits)
{
    SettingsDialog* dialog = open();
    auto* frame = window->findChild<QvSettingsDialog*>();
    ASSERT_TRUE(frame);
    dialog->state().appearancePage().edit([](AppearanceSettings v) {
        v.font = OvFontFamily::manrope;
        return v;
    });
    discard = false;
    frame->requestClose();
    settle();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(frame->entry()) << "kept editing";
    discard = true;
    frame->requestClose();
    settle();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(frame->entry());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_EQ(SettingsDialogState::openDialogCount(), 0);

    // Without edits it closes at once.
    open();
    frame = window->findChild<QvSettingsDialog*>();
    frame->requestClose();
    settle();
    EXPECT_EQ(asked, 2);
}

TEST_F(DialogViewTest, Pictures)
{
    struct Shot {
        const char* name;
        SettingsSectionId section;
        OvBrightness brightness;
        AppLanguages language;
    };
    std::vector<Shot> shots;
    for (auto [name, section] : {std::pair{"appearance", SettingsSectionId::appearance},
                                 std::pair{"formats", SettingsSectionId::formats},
                                 std::pair{"events", SettingsSectionId::events},
                                 std::pair{"notifications", SettingsSectionId::notifications},
                                 std::pair{"more", SettingsSectionId::more}}) {
        shots.push_back({name, section, OvBrightness::light, AppLanguages::english});
        shots.push_back({name, section, OvBrightness::dark, AppLanguages::english});
    }
    shots.push_back({"appearance", SettingsSectionId::appearance, OvBrightness::light, AppLanguages::deutsch});
    shots.push_back({"appearance", SettingsSectionId::appearance, OvBrightness::light, AppLanguages::japanese});
    for (const Shot& shot : shots) {
        auto* scope = LocalizationScope::install(window.get(), appLanguageLocale(shot.language),
                                                 standardLocalizationDelegates());
        Q_UNUSED(scope);
        OvTheme::install(window.get(), {shot.brightness, shot.brightness == OvBrightness::light
                                                             ? OvThemeTokens::defaultLight()
                                                             : OvThemeTokens::defaultDark()});
        prefs.backend->values.insert(QStringLiteral("app_language"), appLanguageName(shot.language));
        waitForTask(settings.post(SettingsReloadRequested{}));
        SettingsDialog* dialog = open(shot.section);
        ASSERT_TRUE(dialog);
        settle();
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(OvThemeTokens::of(window.get())->background.toQColor());
        QPainter p(&image);
        window->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.end();
        const QString path = testing::screenshotDir(QStringLiteral("settings")) +
            QStringLiteral("/%1-%2-%3.png")
                .arg(QLatin1String(shot.name), shot.brightness == OvBrightness::light ? QStringLiteral("light") : QStringLiteral("dark"),
                     appLanguageLocale(shot.language).toString());
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        window->findChild<QvSettingsDialog*>()->closeNow();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        ASSERT_EQ(SettingsDialogState::openDialogCount(), 0);
    }
}

} // namespace
} // namespace orvanta
