/*
 * Builds the content of the settings dialog and connects three parts: the layout with the section
 * list, the state that knows the selected section and unsaved pages, and the frame around them. A
 * choice in the layout goes to the state, whose signal makes showSection() build the page and
 * footer; page changes come back the same way to refreshFooter(). Closing passes through the
 * frame's guard and the state's closeRequested signal. openSettings() must set the frame's
 * content, attach the frame and show it in that order, then waits on a route.
 */
#include "settings/dialog/settings_dialog.h"

#include "design/controls/ov_flag_text.h"
#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_confirm_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_route.h"
#include "design/overlays/qv_settings_dialog.h"
#include "design/lists/qv_settings_layout.h"
#include "reminders/notification_state.h"
#include "design/overlays/toast_center.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "settings/app_settings.h"
#include "settings/settings_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The dialog's view of the reminders' notification state.
class NotificationStateSource final : public SettingsNotificationSource {
public:
    // Shares ownership of the controller, so it stays alive as long as the dialog's state holds
    // this source.
    explicit NotificationStateSource(std::shared_ptr<NotificationStateController> controller)
        : m_controller(std::move(controller))
    {
    }
    int addStateListener(std::function<void()> listener) override { return m_controller->listen(std::move(listener)); }
    void removeStateListener(int id) override { m_controller->unlisten(id); }
    QCoro::Task<> refresh() override { return m_controller->refresh(); }
    QCoro::Task<> setRemindOnThisDevice(bool on) override { return m_controller->setRemindOnThisDevice(on); }

private:
    std::shared_ptr<NotificationStateController> m_controller;
};

} // namespace

SettingsDialog::SettingsDialog(SettingsSectionId initialSection, SettingsController* settings,
                               SettingsDialogServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_settings(settings), m_layout(new QvSettingsLayout(this))
{
    setObjectName(QStringLiteral("settings-dialog-content"));
    // A copy: the defaults filled in below reach the state but not m_services.hooks, which keeps
    // what the caller supplied.
    SettingsDialogHooks hooks = m_services.hooks;
    // The hooks can outlive the dialog inside the state's pending work, so each default goes
    // through this guarded pointer. With the dialog gone, the discard question answers false and a
    // toast is dropped.
    QPointer<SettingsDialog> self(this);
    if (!hooks.askDiscardChanges)
        hooks.askDiscardChanges = [self]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            QCoro::Task<bool> asking = showDiscardChangesDialog(self);
            co_return co_await asking;
        };
    // The toast center is made once and held by the hook, so copies of the hook share it. Any kind
    // other than success is shown as an error.
    if (!hooks.showToast)
        hooks.showToast = [self, toasts = std::make_shared<ToastCenter>()](SettingsToastKind kind, const QString& message) {
            if (self && self->window())
                toasts->show(self->window(), message,
                             kind == SettingsToastKind::success ? QvToastKind::success : QvToastKind::error);
        };
    if (!hooks.texts)
        hooks.texts = [self] { return AppLocalizations::of(self); };
    std::shared_ptr<SettingsNotificationSource> notifications;
    // Without a controller the state gets a null source.
    if (m_services.notifications)
        notifications = std::make_shared<NotificationStateSource>(m_services.notifications);
    m_state = std::make_unique<SettingsDialogState>(initialSection, settings, m_services.preferences,
                                                    std::move(notifications), hooks);
    m_state->rememberLocale(LocalizationScope::nearest(this).locale());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_layout);
    m_layout->setObjectName(QStringLiteral("settings-dialog"));
    // The layout does not switch pages by itself: the state takes the choice first, and the page
    // changes when selectedSectionChanged arrives.
    m_layout->setOnSelect([this](const QString& id) { m_state->selectSection(id); });
    m_layout->setOnClose([this] {
        // The frame is unset until attachFrame(), so a close before that does nothing.
        if (m_frame)
            m_frame->requestClose();
    });
    connect(m_state.get(), &SettingsDialogState::selectedSectionChanged, this, [this] { showSection(); });
    connect(m_state.get(), &SettingsDialogState::pageChanged, this, [this] { refreshFooter(); });
    // The state has settled any unsaved changes by its own close path when it asks for this, so
    // the frame closes without going through the guard again.
    connect(m_state.get(), &SettingsDialogState::closeRequested, this, [this] {
        if (m_frame)
            m_frame->closeNow();
    });
    // The sections must be in the layout before showSection() marks one as current. The first page
    // is shown by a direct call because the state got its initial section before the signals were
    // connected.
    retext();
    showSection();
}

SettingsDialog::~SettingsDialog()
{
    // Child widgets are destroyed later, in QWidget's own destructor, so the state is told to stop
    // while the current page still exists.
    m_state->dispose();
}

// Null while the selected section has no page that saves later; showSection() makes a new button
// for each section that needs one, so do not keep the pointer across a section change.
QvButton* SettingsDialog::updateButton() const
{
    return m_update.data();
}

QWidget* SettingsDialog::page() const
{
    return m_page.data();
}

void SettingsDialog::attachFrame(QvSettingsDialog* frame)
{
    m_frame = frame;
    m_layout->setCornerRadius(QvSettingsDialog::style().radius);
    // The first callback tells the frame whether it may close, true when no page has unsaved
    // changes; the second hands the close to the state.
    frame->setCloseGuard([this] { return !m_state->anyPageModified(); }, [this] { m_state->close(); });
    if (!m_services.windowKeys.empty()) {
        // Over the whole frame, which holds the focus when no control inside does; behind the
        // discard question the keys rest.
        auto* scope = new QvShortcutScope(frame);
        std::vector<QvShortcutBinding> bindings;
        QHash<QString, std::function<void()>> actions;
        for (const auto& [binding, action] : m_services.windowKeys) {
            bindings.push_back(binding);
            // Actions are stored by intent, so several keys may share one. If two entries give the
            // same intent different actions, the later one replaces the earlier for both keys.
            actions.insert(binding.intent, action);
        }
        scope->setBindings(std::move(bindings));
        scope->setActions(std::move(actions));
    }
}

void SettingsDialog::retext()
{
    const auto texts = AppLocalizations::of(this);
    m_layout->setTitle(texts->settings());
    std::vector<QvSettingsSection> sections;
    for (SettingsSectionId section : allSettingsSections()) {
        QvSettingsSection entry;
        // The id comes from the enum and not from the translated label, so it stays the same in
        // every language and still matches setCurrentId() and selectSection().
        entry.id = enumName(section);
        entry.label = settingsSectionLabel(*texts, section);
        entry.icon = settingsSectionIcon(section);
        sections.push_back(std::move(entry));
    }
    m_layout->setSections(std::move(sections));
    // Unset when the constructor calls this; the frame then has its label from openSettings()
    // already.
    if (m_frame)
        m_frame->setLabel(texts->settings());
}

void SettingsDialog::showSection()
{
    const SettingsSectionId section = m_state->selectedSection();
    m_layout->setCurrentId(enumName(section));
    const auto supplied = m_services.pages.find(section);
    // A page supplied by the caller wins over the built-in one, but an entry with an empty
    // function counts as not supplied.
    const SettingsPageFactory factory =
        supplied != m_services.pages.end() && supplied->second ? supplied->second : settingsPageFactory(section);
    QWidget* page = factory({*this, *m_state, m_services, m_settings.data()});
    // A page that named itself keeps its name; the others are named after their section.
    page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("settings-page-") + enumName(section)
                                                     : page->objectName());
    m_page = page;
    m_layout->setContent(page);

    // The footer: the update button of the pages that save later, the made-in line of more.
    m_update = nullptr;
    if (m_state->pageFor(section)) {
        auto* footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(0, 0, 0, 0);
        auto* update = new QvButton(AppLocalizations::of(this)->settingsUpdate(), {}, QvButtonKind::primary, footer);
        update->setObjectName(QStringLiteral("settings-update"));
        row->addWidget(update);
        m_update = update;
        m_layout->setFooter(footer);
    } else if (section == SettingsSectionId::more) {
        auto* made = new OvFlagText(AppLocalizations::of(this)->madeInBrazil());
        made->setObjectName(QStringLiteral("settings-made-in-brazil"));
        m_layout->setFooter(made);
    } else {
        m_layout->setFooter(nullptr);
    }
    // The button was made without an action; this gives it one if the page already has unsaved
    // changes from an earlier visit.
    refreshFooter();
}

void SettingsDialog::refreshFooter()
{
    if (!m_update)
        return;
    SettingsPageNotifier* page = m_state->pageFor(m_state->selectedSection());
    if (!page)
        return;
    // While a save runs the action is empty, so a second press cannot start another save. The next
    // pageChanged signal brings this back here to decide again.
    const bool enabled = page->isModified() && page->status() != SettingsSaveStatus::saving;
    m_update->setOnPressed(enabled ? std::function<void()>([page] { page->save(); }) : std::function<void()>());
}

void SettingsDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_state->rememberLocale(LocalizationScope::nearest(this).locale());
        retext();
        if (m_update)
            m_update->setLabel(AppLocalizations::of(this)->settingsUpdate());
        // The footer may be the button's container, the made-in line or nothing; the cast gives
        // null for the other two. The page itself is not rebuilt here, so edits in progress are
        // kept.
        if (auto* made = qobject_cast<OvFlagText*>(m_layout->footer()))
            made->setText(AppLocalizations::of(this)->madeInBrazil());
    }
}

QCoro::Task<> openSettings(QWidget* context, SettingsController* settings, SettingsDialogServices services,
                           SettingsSectionId section)
{
    // A dialog already open makes this a no-op: the call finishes at once and the requested
    // section is not selected in the open one.
    if (!context || SettingsDialogState::openDialogCount() >= 1)
        co_return;
    const auto texts = AppLocalizations::of(context);
    auto* frame = new QvSettingsDialog(texts->settings());
    // The content is built inside the window (not shown until the overlay shows it), so that its
    // texts, theme and remembered locale are the window's from the start.
    frame->setParent(context->window());
    // Copied out first, because the services are moved into the dialog on the next line.
    const std::function<void(SettingsDialog&)> opened = services.opened;
    auto* dialog = new SettingsDialog(section, settings, std::move(services), frame);
    frame->setContent(dialog);
    dialog->attachFrame(frame);
    QvOverlayEntry* entry = showQvSettingsDialog(context, frame);
    if (!entry)
        co_return;
    // Called once the dialog is shown and before the wait, so the caller can reach the live
    // dialog.
    if (opened)
        opened(*dialog);
    QvRoute<bool> route;
    // The dialog is already on screen, so the route is tied to its entry afterwards; the task then
    // finishes when the route does.
    route.core()->attach(entry);
    co_await route;
}

} // namespace orvanta
