#pragma once
// The account at the bottom of the sidebar: signed out, an invitation to sign in; signed in, the
// avatar, the name and a one-line sync state, and the account menu (sync now, the account and
// the settings, sign out, and what a blocked sync needs). The card and its widgets are made once
// and updated in place.
#include "design/interaction/qv_shortcut_pair.h"
#include "design/overlays/qv_menu_model.h"
#include "sync/account/account_service.h"
#include "sync/engine/sync_status.h"
#include "sync/ui/sign_in_dialog.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AccountActions;
class AccountAvatar;
class AvatarCache;
class HomeSyncStatusController;
class QvAccountCard;
class TimerFactory;

struct AccountCardServices {
    std::shared_ptr<AccountActions> actions;
    std::shared_ptr<AvatarCache> avatars;
    SignInDialogServices signIn;
    std::function<void()> onOpenAccount;  // the settings at the account section
    std::function<void()> onOpenSettings; // the settings at their first section
    std::optional<ShortcutPair> syncNowShortcut;
    std::optional<ShortcutPair> settingsShortcut;
    std::function<FloatingDateTime()> now; // none: the system clock
    std::shared_ptr<TimerFactory> timers;  // of the status view; none: the event loop's
};

// The account menu for a sync state (none while no status shows).
std::vector<MenuEntry> accountMenuItems(const QWidget* context, std::optional<SyncState> state,
                                        const AccountCardServices& services, QPointer<QWidget> asking);

class AccountCard : public QWidget {
    Q_OBJECT
public:
    explicit AccountCard(AccountCardServices services, QWidget* parent = nullptr);
    ~AccountCard() override;

    QvAccountCard* card() const { return m_card; }
    bool signedIn() const { return m_profile.has_value(); }
    // The menu the card opens now.
    std::vector<MenuEntry> menuItems() const;
    HomeSyncStatusController* homeStatus() const { return m_home; }

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    FloatingDateTime now() const;

    AccountCardServices m_services;
    std::optional<AccountProfile> m_profile;
    QvAccountCard* m_card;
    AccountAvatar* m_avatar = nullptr;
    HomeSyncStatusController* m_home = nullptr;
    // Whether the card's last activation came from a key (Enter, Space) rather than the pointer.
    bool m_keyActivation = false;
};

} // namespace orvanta
