/*
 * Keeps the sidebar's account card up to date and builds its menu. Changes of the profile, of the
 * sync status and of the first sync all lead to render, which fills one lasting card widget from
 * the stored profile and the current status. Signed out, a tap opens the sign-in dialog; signed
 * in, it opens a menu built at that moment, so the entries fit the status of the tap and not of
 * the last render. An event filter on the card notes whether a key or the pointer was used last,
 * which decides how that menu opens.
 */
#include "sync/ui/account_card.h"

#include "design/lists/qv_list_rows.h"
#include "design/overlays/qv_context_menu.h"
#include "design/overlays/qv_menu_surface.h"
#include "events/clock.h"
#include "l10n/app_localizations.h"
#include "l10n/veradyne_sync_localizations.h"
#include "sync/coordinator/home_sync_status_controller.h"
#include "sync/ui/account_actions.h"
#include "sync/ui/account_avatar.h"
#include "sync/ui/account_sync_port.h"
#include "sync/ui/account_texts.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvanta {

// Builds the entries in display order. A pending account switch or a needed update puts its own
// entry and a divider on top; the rest is the same for each state. `asking` is handed to the
// actions as a QPointer, so they can notice when the widget has gone.
std::vector<MenuEntry> accountMenuItems(const QWidget* context, std::optional<SyncState> state,
                                        const AccountCardServices& services, QPointer<QWidget> asking)
{
    const auto app = AppLocalizations::of(context);
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(context);
    // The entries hold this pointer by value, so the actions stay alive for as long as a menu that
    // can call them.
    const std::shared_ptr<AccountActions> actions = services.actions;
    const auto item = [](QString label, std::function<void()> run, std::optional<ShortcutPair> shortcut = std::nullopt,
                         std::optional<OvIcons> icon = std::nullopt) {
        MenuItemSpec spec;
        spec.label = std::move(label);
        spec.onSelected = std::move(run);
        spec.shortcut = std::move(shortcut);
        spec.icon = icon;
        return spec;
    };
    std::vector<MenuEntry> items;
    if (state == SyncState::accountSwitchPending) {
        items.emplace_back(item(sync->decideNow(), [actions, asking] {
            actions->resolvePendingSwitch(asking); // runs on by itself
        }));
        items.emplace_back(MenuDividerSpec{});
    }
    if (state == SyncState::needsUpdate) {
        items.emplace_back(item(sync->updateApp(), [actions, asking] {
            actions->showInfo(asking); // runs on by itself
        }));
        items.emplace_back(MenuDividerSpec{});
    }
    items.emplace_back(
        item(sync->syncNow(), [actions] { actions->syncNow(); }, services.syncNowShortcut, OvIcons::reload));
    // Copied out of `services`, which is only a reference and may be gone by the time the entry is
    // chosen. The copy may be empty, and calling an empty std::function throws, hence the check
    // inside the entry.
    const std::function<void()> openAccount = services.onOpenAccount;
    items.emplace_back(item(
        app->account(),
        [openAccount] {
            if (openAccount)
                openAccount();
        },
        std::nullopt, OvIcons::person));
    const std::function<void()> openSettings = services.onOpenSettings;
    items.emplace_back(item(
        app->settings(),
        [openSettings] {
            if (openSettings)
                openSettings();
        },
        services.settingsShortcut, OvIcons::settings2));
    items.emplace_back(MenuDividerSpec{});
    items.emplace_back(item(app->menuSignOutOfThisComputer(), [actions, asking] {
        actions->signOut(asking); // runs on by itself
    }));
    return items;
}

AccountCard::AccountCard(AccountCardServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_card = new QvAccountCard({}, std::nullopt, {}, this);
    m_card->setObjectName(QStringLiteral("sidebar-account-card"));
    m_card->installEventFilter(this);
    layout->addWidget(m_card);

    AccountService& account = m_services.actions->account();
    m_profile = account.profile();
    // The new profile is stored before render runs, because render and signedIn read the member.
    connect(&account, &AccountService::profileChanges, this, [this](const std::optional<AccountProfile>& profile) {
        m_profile = profile;
        render();
    });
    const std::shared_ptr<AccountSyncPort>& port = m_services.actions->sync();
    // The port may have no feed. m_home then stays null, the detail line can only tell of the
    // first sync, and the menu has no entry for a blocked one.
    if (const std::shared_ptr<SyncStatusFeed> feed = port->statusFeed()) {
        m_home = new HomeSyncStatusController(feed, m_services.timers, this);
        connect(m_home, &HomeSyncStatusController::changed, this, &AccountCard::render);
    }
    connect(port.get(), &AccountSyncPort::initialSyncChanged, this, &AccountCard::render);
    render();
}

AccountCard::~AccountCard()
{
    // Disposed while the card is still whole; as a child object the controller is deleted only
    // later, by the base class's destructor.
    if (m_home)
        m_home->dispose();
}

FloatingDateTime AccountCard::now() const
{
    return m_services.now ? m_services.now() : SystemClock().now();
}

QSize AccountCard::sizeHint() const
{
    return m_card->sizeHint();
}

void AccountCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

// Only watches: the event goes on to the card, whose tap callback reads the flag afterwards. A key
// other than Enter, Return or Space sets it back to false, as a mouse press does.
bool AccountCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_card) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            m_keyActivation = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        } else if (event->type() == QEvent::MouseButtonPress) {
            m_keyActivation = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AccountCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        render();
}

// Passes a state only while the controller has a status to show; without one the menu has just its
// common entries.
std::vector<MenuEntry> AccountCard::menuItems() const
{
    std::optional<SyncState> state;
    if (m_home && m_home->value().shown)
        state = m_home->value().shown->state;
    return accountMenuItems(this, state, m_services, QPointer<QWidget>(const_cast<AccountCard*>(this)));
}

// Safe to call at any time and as often as needed, since it sets the name, the detail, the menu
// and the tap handler anew from the current state. The two branches install different tap
// handlers, so each must set its own.
void AccountCard::render()
{
    const auto app = AppLocalizations::of(this);
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(this);
    if (!m_profile) {
        m_card->setAvatar(nullptr);
        // Forgotten together with the card's avatar, so that the next sign-in makes a new one
        // instead of using the old pointer.
        m_avatar = nullptr;
        m_card->setPlaceholderIcon(OvIcons::person);
        m_card->setName(app->signInToVeradyne());
        m_card->setDetail(std::nullopt);
        m_card->setMenuItems({});
        const SignInDialogServices signIn = m_services.signIn;
        const QPointer<QWidget> self = this;
        m_card->setOnTap([self, signIn](QPoint) {
            if (self)
                showSignInDialog(self, signIn); // runs on by itself
        });
        return;
    }
    // Made once per sign-in and kept by later renders; the avatar follows the profile by itself.
    if (!m_avatar) {
        m_avatar = new AccountAvatar(m_services.actions->accountService(), m_services.avatars,
                                     QvAccountCard::style().avatar);
        m_avatar->setAccessibleName(QString());
        m_card->setAvatar(m_avatar);
    }
    m_card->setName(accountNameLine(m_profile->user));
    // The first sync's text goes ahead of the ordinary status, and with neither of them the detail
    // line is removed.
    std::optional<QString> detail;
    if (m_services.actions->sync()->initialSyncBusy())
        detail = app->importingAccountEvents();
    else if (m_home && m_home->value().shown)
        detail = syncStatusText(*sync, *m_home->value().shown, now());
    m_card->setDetail(detail);
    const std::vector<MenuEntry> items = menuItems();
    m_card->setMenuItems(items);
    const QPointer<AccountCard> self = this;
    // The handler stays in the card after render returns, so it holds a QPointer and asks for the
    // menu anew at each tap.
    m_card->setOnTap([self](QPoint at) {
        if (!self)
            return;
        if (!self->m_keyActivation) {
            QvContextMenu::show(self, self->menuItems(), at); // runs on by itself
            return;
        }
        // Opened from the keyboard, the menu starts on its first item, as menus do.
        QvMenuOptions options;
        options.anchor = self->m_card;
        options.focusRow = 0;
        QvMenuSurface::open(self, self->menuItems(), at, std::move(options));
    });
}

} // namespace orvanta
