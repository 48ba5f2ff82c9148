// The page each section of the settings dialog shows. A section's page is registered here and
// nowhere else: its factory builds the page widget from the dialog's state and services, with the
// dialog as its first parent so that its texts and theme are the window's from the start.
#include "settings/dialog/settings_dialog.h"

#include "app/startup/service_registry.h"
#include "design/lists/qv_empty_state.h"
#include "settings/dialog/data_page.h"
#include "settings/dialog/more_page.h"
#include "l10n/app_localizations.h"
#include "settings/settings_controller.h"

namespace orvanta {

namespace {

// A section whose page does not exist yet: the kit's empty state under the section's own title.
SettingsPageFactory notYetAvailable(SettingsSectionId section)
{
    return [section](const SettingsPageContext& context) -> QWidget* {
        const auto texts = AppLocalizations::of(&context.dialog);
        return new QvEmptyState(settingsSectionLabel(*texts, section), texts->comingInFutureVersion(),
                                settingsSectionIcon(section), {}, &context.dialog);
    };
}

} // namespace

SettingsPageFactory settingsPageFactory(SettingsSectionId section)
{
    switch (section) {
    case SettingsSectionId::appearance:
        return [](const SettingsPageContext& c) -> QWidget* { return new AppearancePage(c.state.appearancePage(), &c.dialog); };
    case SettingsSectionId::formats:
        return [](const SettingsPageContext& c) -> QWidget* { return new FormatsPage(c.state.formatsPage(), &c.dialog); };
    case SettingsSectionId::events:
        return [](const SettingsPageContext& c) -> QWidget* {
            // The all-day time field follows the stored clock format, not the one being edited.
            const QPointer<SettingsController> settings = c.settings;
            return new EventDefaultsPage(c.state.eventsPage(), [settings] {
                return settings ? settings->state().clockFormat() : TimeFormat::full;
            }, &c.dialog);
        };
    case SettingsSectionId::notifications:
        return [](const SettingsPageContext& c) -> QWidget* { return new NotificationsPage(c.services.notifications, &c.dialog); };
    case SettingsSectionId::data:
        return [](const SettingsPageContext& c) -> QWidget* {
            if (!c.services.backups)
                return notYetAvailable(SettingsSectionId::data)(c);
            ServiceRegistry& registry = c.services.registry ? *c.services.registry : ServiceRegistry::instance();
            return new DataPage(*c.services.backups, defaultDataPageActions(*c.services.backups, registry), &c.dialog);
        };
    case SettingsSectionId::more:
        return [](const SettingsPageContext& c) -> QWidget* {
            ServiceRegistry& registry = c.services.registry ? *c.services.registry : ServiceRegistry::instance();
            return new MorePage(defaultMorePageActions(registry), &c.dialog);
        };
    case SettingsSectionId::ai:      // with the AI features
    case SettingsSectionId::account: // with the account sign-in
        return notYetAvailable(section);
    }
    return notYetAvailable(section);
}

} // namespace orvanta
