// The AI assistance in the running app: Event ▸ Interpret with AI follows the AI gate and goes
// through the dictation controller to the open panel, whose first interpretation shows the
// disclaimer; a missing provider then opens the provider-problem dialog, whose button opens the
// settings at the AI section.
#include "ai/ai_gate.h"
#include "ai/dictation/dictation_controller.h"
#include "ai/ui/ai_settings_section.h"
#include "calendar/window/calendar_window.h"
#include "design/fields/qv_text_field.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_menu_bar.h"
#include "design/overlays/qv_overlay_layer.h"
#include "editor/event_panel.h"
#include "editor/event_panel_controller.h"
#include "editor/event_panel_host.h"
#include "settings/backup/backup_entry_points.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/dialog/settings_dialog_state.h"
#include "settings/preferences_backend.h"
#include "tests/app/startup_fixture.h"
#include "tests/support/test_support.h"

#include <QTest>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitUntil;

const MenuItemSpec* findItem(const std::vector<MenuEntry>& entries, const QString& label)
{
    for (const MenuEntry& entry : entries) {
        if (const MenuItemSpec* item = entry.item(); item && item->label == label)
            return item;
        if (const MenuSpec* menu = entry.menu())
            if (const MenuItemSpec* found = findItem(menu->items, label))
                return found;
    }
    return nullptr;
}

// The same start-up fixture under a name of this file's own.
class AppStartupAi : public ApplicationStartup {};

TEST_F(AppStartupAi, InterpretWithAiReachesThePanelThroughTheDictationController)
{
    ASSERT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    auto* calendar = root()->currentHome()->findChild<CalendarWindow*>(QStringLiteral("calendar-window"));
    ASSERT_NE(calendar, nullptr);
    auto* host = calendar->findChild<EventPanelHost*>();
    ASSERT_NE(host, nullptr);
    const auto interpreting = registry_.get<DictationController>();
    EXPECT_TRUE(interpreting->hasInterpretAction());

    // Without a provider the gate offers no interpretation: the menu item is disabled.
    // A copy: the entries it is found in go when the lambda returns.
    const auto interpretItem = [&]() -> std::optional<MenuItemSpec> {
        std::vector<MenuEntry> all;
        for (const MenuSpec& menu : calendar->menuBar()->spec().menus)
            all.push_back(MenuEntry(menu));
        const MenuItemSpec* found = findItem(all, QStringLiteral("Interpret with AI"));
        return found ? std::optional<MenuItemSpec>(*found) : std::nullopt;
    };
    ASSERT_TRUE(interpretItem().has_value());
    EXPECT_FALSE(interpretItem()->onSelected);
    EXPECT_FALSE(registry_.get<AiGate>()->state().parseEvent);

    QCoro::waitFor(calendar->newEvent());
    ASSERT_TRUE(waitUntil([&] { return host->controller().state().status == PanelStatus::ready; }));
    QApplication::processEvents();
    QWidget* title = host->panel()->titleField()->editor();
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Dentist Friday at 3pm for an hour"));
    // Offered as the gate would with a provider (none can be stored without a keyring here).
    EventPanelAiOffer offer;
    offer.interpret = true;
    host->panel()->setAiOffer(offer);

    QCoro::waitFor(interpreting->interpret());
    QvOverlayLayer* layer = QvOverlayLayer::existing(calendar->window());
    ASSERT_NE(layer, nullptr);
    const auto topDialog = [&]() -> QvDialog* {
        const QList<QvOverlayEntry*> entries = layer->entries();
        return entries.isEmpty() ? nullptr : entries.last()->findChild<QvDialog*>();
    };
    ASSERT_TRUE(waitUntil([&] { return topDialog() != nullptr; }));
    EXPECT_EQ(topDialog()->title(), QStringLiteral("Use of Artificial Intelligence"));
    topDialog()->actionButtons().first()->activate();
    // No provider: the problem dialog, whose button opens the settings at the AI section.
    ASSERT_TRUE(waitUntil([&] { return topDialog() && topDialog()->title() == QStringLiteral("No AI provider ready"); }));
    EXPECT_EQ(QCoro::waitFor(registry_.get<PreferencesBackend>()->read(QStringLiteral("ai_disclaimer_seen"))),
              std::optional<QString>(QStringLiteral("true")));
    topDialog()->actionButtons().last()->activate();
    ASSERT_TRUE(waitUntil([&] { return calendar->window()->findChild<SettingsDialog*>() != nullptr; }));
    auto* dialog = calendar->window()->findChild<SettingsDialog*>();
    EXPECT_EQ(dialog->state().selectedSection(), SettingsSectionId::ai);
    EXPECT_NE(qobject_cast<AiSettingsSection*>(dialog->page()), nullptr);
    layer->popAll();
    ASSERT_TRUE(waitUntil([&] { return SettingsDialogState::openDialogCount() == 0; }));
}

} // namespace
} // namespace orvanta
