// Pictures of the event panel in light, dark and high contrast (and at twice the pixel ratio in
// light): closed, a new event, a stored repeating event with every field set, a form showing its
// errors, a failed save, and the changed-elsewhere conflict; written to build/screenshots/editor/.
#include "tests/editor/panel_view_fixture.h"

#include "calendar/views/date_picker_popover.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace orvanta {
namespace {

using namespace orvanta::testing;

struct Theme {
    const char* name;
    OvBrightness brightness;
    OvThemeTokensPtr tokens;
};

QImage render(QWidget* widget, double dpr)
{
    QImage image((QSizeF(widget->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    widget->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class PanelRender : public PanelViewFixture {
public:
    void picture(const QString& name)
    {
        QApplication::processEvents();
        const QString dir = screenshotDir(QStringLiteral("editor"));
        for (const Theme& theme : {Theme{"light", OvBrightness::light, OvThemeTokens::defaultLight()},
                                   Theme{"dark", OvBrightness::dark, OvThemeTokens::defaultDark()},
                                   Theme{"contrast", OvBrightness::light, OvThemeTokens::highContrastSet()}}) {
            OvTheme::install(window.get(), {theme.brightness, theme.tokens});
            QApplication::processEvents();
            for (double dpr : {1.0, 2.0}) {
                if (dpr > 1 && QLatin1String(theme.name) != QLatin1String("light"))
                    continue;
                const QImage image = render(view, dpr);
                const QString path = QStringLiteral("%1/panel-%2-%3%4.png")
                                         .arg(dir, name, QLatin1String(theme.name), dpr > 1 ? QStringLiteral("@2x") : QString());
                ASSERT_TRUE(image.save(path)) << path.toStdString();
                // The panel is painted in the theme's panel colour edge to edge.
                const QPoint corner(view->width() - 2, view->height() / 2);
                EXPECT_EQ(image.pixel(corner * dpr) & 0xFFFFFF, theme.tokens->panelBackground.toQColor().rgb() & 0xFFFFFF)
                    << path.toStdString();
            }
        }
        OvTheme::install(window.get(), {OvBrightness::light, OvThemeTokens::defaultLight()});
    }
};

TEST_F(PanelRender, EveryLayoutInEveryTheme)
{
    picture(QStringLiteral("closed"));

    begin(PanelNewEventRequested{at(2024, 5, 20)});
    picture(QStringLiteral("new"));

    EventDraft full = timedDraft(QStringLiteral("Team retrospective and planning for the next sprint"),
                                 at(2024, 5, 13, 15, 30), at(2024, 5, 13, 17));
    full.repeat = WeeklyRepeat{{1, 3, 5}, at(2024, 8, 30)};
    full.reminder = MinutesBeforeReminder{30};
    full.color = EventColor::fromKey(QStringLiteral("lilac"));
    full.location = QStringLiteral("Room 4B, second floor");
    full.notes = QStringLiteral("Bring the board photos.\nAsk about the release date.\nOrder lunch for eight.");
    AppSettings colors = view->settings();
    colors.recentColors = {QStringLiteral("#E4572E"), QStringLiteral("#17BEBB"), QStringLiteral("#FFC914")};
    colors.savedColors = {QStringLiteral("#2E282A")};
    view->applySettings(colors);
    const int id = storeEvent(full);
    openStored(id, at(2024, 5, 15, 15, 30));
    picture(QStringLiteral("existing"));

    // Errors: an empty title after a save attempt, a last day before the first, no weekdays, a
    // repeat end before the start.
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    controller->add(PanelAllDayChanged{true});
    controller->add(PanelLastDayChanged{at(2024, 5, 18)});
    controller->add(PanelRepeatChanged{RepeatKind::weekly});
    controller->add(PanelWeekdaysChanged{{}});
    controller->add(PanelUntilChanged{at(2024, 5, 1)});
    ASSERT_EQ(awaitTask(controller->save()), PanelSaveResult::invalid);
    ASSERT_TRUE(current().showProblems);
    picture(QStringLiteral("errors"));

    // A write that failed: the banner at the end of the form, scrolled into view.
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    controller->add(PanelTitleChanged{QStringLiteral("Dentist")});
    exec(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON event_model BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ASSERT_EQ(awaitTask(controller->save()), PanelSaveResult::failed);
    exec(QStringLiteral("DROP TRIGGER refuse_insert"));
    QApplication::processEvents();
    QScrollBar* bar = find<QScrollArea>(QStringLiteral("event-panel-form"))->verticalScrollBar();
    bar->setValue(bar->maximum());
    picture(QStringLiteral("save-failed"));

    // The date picker over the panel (the whole window: the popover lies in its overlay).
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    QTest::mouseClick(find(QStringLiteral("event-panel-day")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window->findChild<DatePickerPopover*>() != nullptr; }));
    waitPastTimers(std::chrono::milliseconds(300));
    for (const char* theme : {"light", "dark"}) {
        const bool dark = QLatin1String(theme) == QLatin1String("dark");
        OvTheme::install(window.get(), {dark ? OvBrightness::dark : OvBrightness::light,
                                        dark ? OvThemeTokens::defaultDark() : OvThemeTokens::defaultLight()});
        QApplication::processEvents();
        const QString path = screenshotDir(QStringLiteral("editor")) + QStringLiteral("/panel-date-picker-%1.png").arg(QLatin1String(theme));
        ASSERT_TRUE(render(window.get(), 1).save(path));
    }
    OvTheme::install(window.get(), {OvBrightness::light, OvThemeTokens::defaultLight()});
    QTest::keyClick(window->findChild<DatePickerPopover*>(), Qt::Key_Escape);

    // Changed on another device under unsaved edits.
    openStored(id);
    controller->add(PanelTitleChanged{QStringLiteral("Retro")});
    changeElsewhere(id, timedDraft(QStringLiteral("Retro (moved)"), at(2024, 5, 13, 16), at(2024, 5, 13, 17)));
    ASSERT_TRUE(waitUntil([&] { return current().notice == PanelNotice::changedElsewhere; }));
    picture(QStringLiteral("conflict"));
}

} // namespace
} // namespace orvanta
