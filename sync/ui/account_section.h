#pragma once
// The account page of the settings dialog. Signed out it explains the account and offers the
// sign-in; signed in it shows who is signed in, the sync status with "Sync now" (or "Decide now"
// while an account switch waits), the account's devices with a sign-out for each other device,
// and the sign-out and deletion of the account. Every action goes through AccountActions; the
// page shows state, keeps the device list fresh and disables what must not run twice.
#include "sync/account/account_api.h"
#include "sync/account/account_service.h"
#include "sync/ui/account_sync_port.h"
#include "sync/ui/sign_in_dialog.h"

#include "events/floating_time.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QStackedLayout;
class QVBoxLayout;

namespace orvanta {

class AccountActions;
class AccountAvatar;
class AvatarCache;
class OvIcon;
class OvText;
class QvButton;
class QvInteractive;
class QvSettingsRow;
class QvSkeletonList;

// The page's state, free of widgets: the profile shown, the sync status, the devices and the
// flags of the running work. Tells its listener after every change.
class AccountSectionState : public QObject {
    Q_OBJECT
public:
    AccountSectionState(std::shared_ptr<AccountActions> actions, QObject* parent = nullptr);

    const std::optional<AccountProfile>& profile() const { return m_profile; }
    const SyncStatus& status() const { return m_status; }
    bool initialSyncBusy() const;
    // Null while loading (and while signed out).
    const std::optional<std::vector<AccountDevice>>& devices() const { return m_devices; }
    bool devicesFailed() const { return m_devicesFailed; }
    bool busy() const { return m_busy; }
    // Device reads that have ended, shown or dropped as outdated.
    int settledLoads() const { return m_settledLoads; }
    AccountActions& actions() const { return *m_actions; }

    // Reads the devices again. When loads overlap, only the newest one's answer is shown.
    QCoro::Task<> loadDevices();
    // "Sync now": busy until the run ends, then the devices again.
    QCoro::Task<> syncNow();
    QCoro::Task<> decideNow(QPointer<QWidget> context);
    QCoro::Task<> revokeDevice(QPointer<QWidget> context, AccountDevice device);
    void togglePhoto();

signals:
    void changed();

private:
    void onProfile(const std::optional<AccountProfile>& profile);

    std::shared_ptr<AccountActions> m_actions;
    std::optional<AccountProfile> m_profile;
    SyncStatus m_status;
    std::optional<std::vector<AccountDevice>> m_devices;
    bool m_devicesFailed = false;
    bool m_busy = false;
    quint64 m_devicesRequest = 0;
    int m_settledLoads = 0;
    std::shared_ptr<bool> m_alive;

public:
    ~AccountSectionState() override;
};

// One device of the list: icon, name over its subtitle, and the sign-out button or the badge.
class AccountDeviceRow : public QWidget {
    Q_OBJECT
public:
    AccountDeviceRow(std::function<void(const AccountDevice&)> revoke, QWidget* parent = nullptr);
    void setDevice(const AccountDevice& device);
    const AccountDevice& device() const { return m_device; }
    QvButton* revokeButton() const { return m_revoke; }
    OvText* badge() const { return m_badge; }
    bool hasBadge() const { return !m_badgeBox->isHidden(); }
    OvText* subtitle() const { return m_subtitle; }
    OvIcon* icon() const { return m_icon; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    AccountDevice m_device;
    std::function<void(const AccountDevice&)> m_onRevoke;
    OvIcon* m_icon;
    OvText* m_name;
    OvText* m_subtitle;
    QvButton* m_revoke;
    QWidget* m_badgeBox;
    OvText* m_badge;
};

struct AccountSectionServices {
    std::shared_ptr<AccountActions> actions;
    std::shared_ptr<AvatarCache> avatars;
    SignInDialogServices signIn;
    std::function<FloatingDateTime()> now; // none: the system clock
};

class AccountSection : public QWidget {
    Q_OBJECT
public:
    explicit AccountSection(AccountSectionServices services, QWidget* parent = nullptr);
    ~AccountSection() override;

    AccountSectionState& state() const { return *m_state; }
    bool showsSignedIn() const;
    QWidget* signedOutFace() const { return m_signedOut; }
    QWidget* signedInFace() const { return m_signedIn; }
    QvButton* signInButton() const { return m_signIn; }
    QvInteractive* avatarButton() const { return m_avatarButton; }
    AccountAvatar* avatar() const { return m_avatar; }
    OvText* nameLine() const { return m_name; }
    OvText* emailLine() const { return m_email; }
    QvSettingsRow* statusRow() const { return m_statusRow; }
    OvText* statusLine() const { return m_statusLine; }
    QvButton* syncNowButton() const { return m_syncNow; }
    QvButton* resolveButton() const { return m_resolve; }
    QWidget* deviceList() const { return m_devicesBox; }
    const std::vector<AccountDeviceRow*>& deviceRows() const { return m_rows; }
    QWidget* devicesLoading() const;
    QWidget* devicesFailedRow() const { return m_failedRow; }
    OvText* noDevicesText() const { return m_noDevices; }
    QvButton* signOutButton() const { return m_signOut; }
    QvButton* deleteButton() const { return m_delete; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildSignedOut();
    QWidget* buildSignedIn();
    void render();
    void renderDevices();
    // Before the list hides or drops what holds the focus: the list keeps it, and remembers where.
    void parkDeviceFocus(bool rowsGoing);
    // Once the list shows again: the focus goes back to the same device, else the nearest one.
    void restoreDeviceFocus();
    // Signs in from the signed-out face; the focus then goes to the face that replaced it.
    QCoro::Task<> signInFromHere();
    // Signs out from the signed-in face; the focus then goes to the face shown after it.
    QCoro::Task<> signOutFromHere();
    // When the focus was left on what encloses the section (its control went away under it):
    // `preferred` takes it.
    void focusIfLost(QWidget* preferred);
    // Settles a pending account switch; the focus then goes to the status row's button.
    QCoro::Task<> decideFromHere();
    // The status row's button usable now: "Decide now" while a switch waits, else "Sync now";
    // none while neither can be pressed.
    QWidget* statusButton() const;
    FloatingDateTime now() const;

    AccountSectionServices m_services;
    std::unique_ptr<AccountSectionState> m_state;
    QStackedLayout* m_faces;
    QWidget* m_signedOut;
    QWidget* m_signedIn;
    OvText* m_signedOutPitch = nullptr;
    QvSettingsRow* m_signedOutRow = nullptr;
    QvButton* m_signIn = nullptr;
    QvInteractive* m_avatarButton = nullptr;
    AccountAvatar* m_avatar = nullptr;
    OvText* m_name = nullptr;
    OvText* m_email = nullptr;
    OvText* m_intro = nullptr;
    OvText* m_syncHeading = nullptr;
    QvSettingsRow* m_statusRow = nullptr;
    OvText* m_statusLine = nullptr;
    QvButton* m_syncNow = nullptr;
    QvButton* m_resolve = nullptr;
    OvText* m_devicesHeading = nullptr;
    OvText* m_devicesText = nullptr;
    QWidget* m_devicesBox = nullptr;
    QVBoxLayout* m_devicesColumn = nullptr;
    QvSkeletonList* m_loading = nullptr;
    QWidget* m_failedRow = nullptr;
    OvText* m_failedText = nullptr;
    QvButton* m_retry = nullptr;
    OvText* m_noDevices = nullptr;
    std::vector<AccountDeviceRow*> m_rows;
    // The device (and its place in the list) whose control had the focus when the list went away.
    struct ParkedFocus {
        QString deviceId;
        int index = 0;
    };
    std::optional<ParkedFocus> m_parkedFocus;
    OvText* m_optionsHeading = nullptr;
    QvSettingsRow* m_signOutRow = nullptr;
    QvButton* m_signOut = nullptr;
    QvSettingsRow* m_deleteRow = nullptr;
    QvButton* m_delete = nullptr;
};

} // namespace orvanta
