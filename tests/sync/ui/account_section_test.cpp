// The settings dialog's account page against the local cloud server: the two faces and the
// switch between them, the device list's four forms with its order, filter, badges and
// sign-out buttons, the status row by sync state, the buttons while busy or needing an update,
// the newest device read winning over an older one, and pictures of both faces.
#include "sync/ui/account_section.h"

#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/icons/ov_icon.h"
#include "design/interaction/qv_interactive.h"
#include "design/lists/qv_settings_row.h"
#include "events/clock.h"
#include "sync/ui/account_avatar.h"
#include "tests/support/task_wait.h"
#include "tests/sync/ui/account_ui_support.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTest>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::AccountUiHarness;
using testing::CloudFault;
using testing::settle;
using testing::waitForTask;
using testing::waitUntil;

// Drives one AccountSection through a fixture that holds the harness (local server, account, sync
// port, window), a fixed time and the section itself. Tests prepare the server first, with devices
// or queued faults, because a section that has a user starts a device read by itself; then they
// sign in, open the section and wait on its state before they look at widgets. Sync states are
// pushed through the harness port and checked after settle(). Presses go through the real buttons,
// and questions are answered by title and button label. The count of device requests at the server
// shows whether a read took place.
constexpr char phoneId[] = "0123456789abcdef0123456789abcdef";
// Device ids come back as the tail of object names, both for the rows and for their revoke
// buttons, so the expected keys below are built from these constants.
constexpr char oldId[] = "fedcba9876543210fedcba9876543210";

// Entries are pasted in unchanged, so each must be a complete JSON object. The comma goes before
// the second and later entries, so none trails: one entry gives an array of one, no entries an
// empty array.
QByteArray devicesBody(std::initializer_list<const char*> entries)
{
    QByteArray body = "{\"devices\": [";
    bool first = true;
    for (const char* e : entries) {
        if (!first)
            body += ',';
        body += e;
        first = false;
    }
    return body + "]}";
}

// The section is built on services that belong to the harness and is handed the harness window, so
// it must go first. TearDown() resets it explicitly, and the member order (h before section) gives
// the same order on plain destruction.
class AccountSectionTest : public ::testing::Test {
protected:
    // brightness() is asked here and not in a constructor, where a virtual call would not reach
    // the override of a derived fixture. A failed start is fatal, so the test body is then
    // skipped.
    void SetUp() override { ASSERT_TRUE(h.start(brightness())); }
    void TearDown() override
    {
        // A test may end with a question or dialog still open. Those are closed before the section
        // they were opened from is destroyed; the layer is used only if one exists.
        if (auto* layer = QvOverlayLayer::existing(h.window.get()))
            layer->popAll();
        section.reset();
        settle();
    }
    virtual OvBrightness brightness() const { return OvBrightness::light; }

    // Builds a fresh section and replaces an earlier one. With a user signed in this starts the
    // first device read, so devices and faults meant for that read must be in place before the
    // call. It does not wait for a slow answer: tests call devicesShown() for that.
    AccountSection* open()
    {
        AccountSectionServices services;
        services.actions = h.actions;
        services.signIn.account = h.account;
        services.signIn.provider = h.google;
        // The callback reads the fixture's member, which stays fixed during a test. A last sync
        // set to now minus 30 seconds is therefore exactly 30 seconds old for the section, however
        // slowly the test runs.
        services.now = [this] { return now; };
        section.reset(new AccountSection(services, h.window.get()));
        section->setGeometry(24, 24, 640, 700);
        section->show();
        settle();
        return section.get();
    }
    // Times are relative to the server's clock: the phone one hour ahead, the old Mac one day
    // back, the other app's iPad two hours ahead. Sorting by time alone would put the iPad and the
    // phone above this computer, so the expected order holds only if the app filter and the
    // current-first rule both work. The devices belong to user "ana", the one h.signIn() uses by
    // default.
    void addDevices()
    {
        const qint64 nowMs = h.server.clock().nowMs();
        h.server.service().putDevice(QStringLiteral("ana"), {QString::fromLatin1(phoneId), QStringLiteral("orvanta"),
                                                              QStringLiteral("android"), QStringLiteral("Ana's phone"),
                                                              QStringLiteral("1.0"), 0, nowMs + 3600000});
        h.server.service().putDevice(QStringLiteral("ana"), {QString::fromLatin1(oldId), QStringLiteral("orvanta"),
                                                              QStringLiteral("macos"), QStringLiteral("Old Mac"),
                                                              QStringLiteral("1.0"), 0, nowMs - 86400000});
        h.server.service().putDevice(QStringLiteral("ana"), {QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"),
                                                              QStringLiteral("veradyne-notes"), QStringLiteral("ios"),
                                                              QStringLiteral("Notes on iPad"), QStringLiteral("1.0"), 0,
                                                              nowMs + 7200000});
    }
    // Signed in, the section open and its three rows listed: this one, the phone and the old Mac.
    void openWithDevices()
    {
        // The devices are stored before the sign-in and the opening, so that the first read
        // already finds them.
        addDevices();
        h.signIn();
        open();
        // A fatal assertion leaves just this helper, not the test that called it. Callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE so that they do not go on to index rows that are
        // missing.
        ASSERT_TRUE(devicesShown());
        // Two of the three stored devices belong to this app. The third row is this computer,
        // which comes from the sign-in and not from addDevices().
        ASSERT_EQ(section->deviceRows().size(), 3u);
    }
    // Ends as soon as a read has given either a list or a failure, so a true result does not tell
    // which; tests that care check it afterwards. Signed out neither is set, and the wait would
    // run to its timeout.
    bool devicesShown() const
    {
        return waitUntil([this] { return section->state().devices().has_value() || section->state().devicesFailed(); });
    }
    // Keys in the order shown. The order test drops the first with mid(1), because this computer's
    // id is not one of the constants above.
    QStringList rowKeys() const
    {
        QStringList keys;
        for (AccountDeviceRow* row : section->deviceRows())
            keys << row->objectName();
        return keys;
    }
    // Counted at the server and not in the section's state, so a test can also show that no
    // request was sent.
    int deviceReads() const { return h.server.requestsTo(QStringLiteral("/v1/me/devices")).size(); }

    AccountUiHarness h;
    FloatingDateTime now = SystemClock().now();
    std::unique_ptr<AccountSection> section;
};

TEST_F(AccountSectionTest, SignedOutItOffersTheSignInAndSwitchesFaceWhenSomeoneSignsIn)
{
    open();
    EXPECT_FALSE(section->showsSignedIn());
    EXPECT_TRUE(section->signedOutFace()->isVisible());
    EXPECT_EQ(section->signInButton()->objectName(), QStringLiteral("settings-account-sign-in"));
    EXPECT_EQ(section->signInButton()->label(), QStringLiteral("Sign in"));
    EXPECT_EQ(section->signInButton()->kind(), QvButtonKind::primary);
    // Without a user there is nobody whose devices could be read, so opening the section must not
    // send a request.
    EXPECT_EQ(deviceReads(), 0);
    h.picture(QStringLiteral("section-signed-out"));

    // The section is already open here. The devices still have to be stored before the sign-in,
    // since the arrival of the user is what starts the read.
    addDevices();
    h.signIn();
    ASSERT_TRUE(waitUntil([&] { return section->showsSignedIn(); }));
    EXPECT_TRUE(section->signedInFace()->isVisible());
    ASSERT_TRUE(devicesShown());
    // Exactly one: the switch of face and the arrival of the user must not each start a read of
    // their own.
    EXPECT_EQ(deviceReads(), 1);
    EXPECT_EQ(section->nameLine()->text(), QStringLiteral("Ana"));
    EXPECT_TRUE(section->emailLine()->isVisible());
    EXPECT_EQ(section->emailLine()->text(), QStringLiteral("ana@example.org"));

    waitForTask(h.account->signOut());
    ASSERT_TRUE(waitUntil([&] { return !section->showsSignedIn(); }));
    // Signing out drops the list and the failure flag together, so the next user does not begin
    // with the former one's devices or error.
    EXPECT_FALSE(section->state().devices().has_value());
    EXPECT_FALSE(section->state().devicesFailed());
}

TEST_F(AccountSectionTest, DevicesOfThisAppCurrentFirstWithBadgeAndSignOutButtons)
{
    ASSERT_NO_FATAL_FAILURE(openWithDevices());
    // Current first though the phone was seen later; then latest seen; the other app's left out.
    EXPECT_EQ(rowKeys().mid(1), (QStringList{QStringLiteral("settings-account-device-") + phoneId,
                                             QStringLiteral("settings-account-device-") + oldId}));
    AccountDeviceRow* me = section->deviceRows()[0];
    EXPECT_TRUE(me->device().current);
    EXPECT_TRUE(me->hasBadge());
    EXPECT_EQ(me->badge()->text(), QStringLiteral("This computer"));
    // The current device's row has a revoke button too, but hidden. This computer is signed out
    // with the section's own sign-out button.
    EXPECT_FALSE(me->revokeButton()->isVisible());
    EXPECT_EQ(me->icon()->icon(), OvIcons::laptop);
    // The platform here is the one the running program reports, so this expectation ties the test
    // to Linux.
    EXPECT_TRUE(me->subtitle()->text().startsWith(QStringLiteral("Linux · Seen on ")));

    AccountDeviceRow* phone = section->deviceRows()[1];
    EXPECT_EQ(phone->icon()->icon(), OvIcons::smartphoneMobilePhone);
    EXPECT_FALSE(phone->hasBadge());
    EXPECT_TRUE(phone->revokeButton()->isVisible());
    EXPECT_EQ(phone->revokeButton()->objectName(), QStringLiteral("settings-account-revoke-") + phoneId);
    // A phone's subtitle starts directly with the time, while desktop platforms are named first,
    // as in "Mac · " for the next row.
    EXPECT_TRUE(phone->subtitle()->text().startsWith(QStringLiteral("Seen on ")));
    EXPECT_TRUE(section->deviceRows()[2]->subtitle()->text().startsWith(QStringLiteral("Mac · ")));
    EXPECT_FALSE(section->devicesLoading()->isVisible());
    EXPECT_FALSE(section->noDevicesText()->isVisible());
    h.picture(QStringLiteral("section-signed-in"));

    // Signing the phone out reloads the list; the rows that stay are the same widgets.
    AccountDeviceRow* oldRow = section->deviceRows()[2];
    phone->revokeButton()->activate();
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out of Ana's phone?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(waitUntil([&] { return section->deviceRows().size() == 2u; }));
    // A comparison of pointers: the row moved from index 2 to index 1 without being rebuilt.
    // Keeping the focus across a reload depends on this reuse.
    EXPECT_EQ(section->deviceRows()[1], oldRow);
    // One read from opening the section and one after the phone was signed out.
    EXPECT_EQ(deviceReads(), 2);
}

TEST_F(AccountSectionTest, TheKeyboardFocusStaysInTheDeviceListWhileItReloads)
{
    ASSERT_NO_FATAL_FAILURE(openWithDevices());
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus checks need this first.
    QApplication::setActiveWindow(h.window.get());
    // Taken while the old Mac is at index 2 and used after the phone's row has gone. The pointer
    // stays valid because rows that remain are reused.
    QvButton* oldRevoke = section->deviceRows()[2]->revokeButton();

    // The phone signed out from its focused button: the next device's button takes the focus.
    section->deviceRows()[1]->revokeButton()->setFocus(Qt::TabFocusReason);
    section->deviceRows()[1]->revokeButton()->activate();
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out of Ana's phone?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(waitUntil([&] { return section->deviceRows().size() == 2u; }));
    // The row count can change before the focus has moved, so pending work is finished before the
    // focus is read.
    settle();
    EXPECT_EQ(QApplication::focusWidget(), oldRevoke);

    // The last other device: nothing is left to sign out, and the control after the list has it.
    oldRevoke->activate();
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out of Old Mac?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(waitUntil([&] { return section->deviceRows().size() == 1u; }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), section->signOutButton());
    EXPECT_EQ(section->deviceList()->accessibleName(), QStringLiteral("Devices"));

    // A retry that fails again leaves the focus on the retry button; one that works, on the list.
    h.server.addFault(CloudFault::apiError("GET", "/v1/me/devices", 500, "internal", "boom").withTimes(2));
    // Takes the first of the two queued failures. The first retry takes the second, and the next
    // retry reaches the service and succeeds.
    waitForTask(section->state().loadDevices());
    ASSERT_TRUE(section->state().devicesFailed());
    auto* retry = section->devicesFailedRow()->findChild<QvButton*>(QStringLiteral("settings-account-devices-retry"));
    ASSERT_NE(retry, nullptr);
    retry->setFocus(Qt::TabFocusReason);
    retry->activate();
    ASSERT_TRUE(waitUntil([&] { return section->state().devicesFailed(); }));
    settle();
    // The same button as before the retry: the failed row was kept, not rebuilt, or this pointer
    // would no longer be the focused widget.
    EXPECT_EQ(QApplication::focusWidget(), retry);
    retry->activate();
    ASSERT_TRUE(waitUntil([&] { return section->state().devices().has_value(); }));
    settle();
    // Both other devices were signed out above, so the list holds just this computer, whose revoke
    // button is hidden. With no button in the list to take the focus, it goes to the first control
    // after the list.
    EXPECT_EQ(QApplication::focusWidget(), section->signOutButton());
}

TEST_F(AccountSectionTest, TabGoesThroughTheFaceInReadingOrderDevicesIncluded)
{
    ASSERT_NO_FATAL_FAILURE(openWithDevices());
    QApplication::setActiveWindow(h.window.get());
    // This computer's row is missing because its revoke button is hidden, and so is the resolve
    // button because no switch is waiting. Qt chains widgets in the order they are created, so
    // rows that arrive with a later answer have to be placed in front of the sign-out and delete
    // buttons for this order to hold.
    const std::vector<QWidget*> expected = {section->avatarButton(), section->syncNowButton(),
                                            section->deviceRows()[1]->revokeButton(),
                                            section->deviceRows()[2]->revokeButton(), section->signOutButton(),
                                            section->deleteButton()};
    section->avatarButton()->setFocus(Qt::TabFocusReason);
    for (size_t i = 1; i < expected.size(); ++i) {
        // The key goes to whatever has the focus now, not to the expected widget, so the walk
        // follows the real tab chain and the message names the stop where it first differs.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[i]) << "stop " << i;
    }
    // A list read again keeps the order.
    waitForTask(section->state().loadDevices());
    // The step from the status row into the list is where the rows join the tab chain, so that is
    // the step checked again after the reload.
    section->syncNowButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(section->syncNowButton(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), section->deviceRows()[1]->revokeButton());
}

TEST_F(AccountSectionTest, AfterSigningInFromTheSectionTheFocusIsOnTheSignedInFace)
{
    // The provider's scripted answer has to be ready before the Google button is pressed further
    // down.
    h.google->next = testing::ScriptedProvider::google(QStringLiteral("test:ana:ana@example.org:Ana"));
    open();
    QApplication::setActiveWindow(h.window.get());
    section->signInButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(section->signInButton(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return h.dialog() != nullptr; }));
    auto* google = h.dialog()->findChild<QvButton*>(QStringLiteral("sign-in-google"));
    ASSERT_NE(google, nullptr);
    google->activate();
    // Both conditions are needed: the face may switch while the dialog is still open, and the
    // focus can be judged only once the dialog has gone. Sign-in passes through several steps,
    // hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return section->showsSignedIn() && h.dialog() == nullptr; }, 8000));
    settle();
    // The dialog was opened from the sign-in button, which is now hidden with its face. The focus
    // cannot go back there, so the first control of the signed-in face takes it.
    EXPECT_EQ(QApplication::focusWidget(), section->avatarButton());
}

TEST_F(AccountSectionTest, TheStatusRowKeepsTheFocusThroughARunAndASwitchDecision)
{
    h.signIn();
    open();
    ASSERT_TRUE(devicesShown());
    QApplication::setActiveWindow(h.window.get());

    // Space on "Sync now": while the run lasts the button cannot be pressed and the status text
    // holds the focus; afterwards the button has it again.
    SharedOutcome<bool> gate;
    // The port holds the sync run open until the gate is resolved. The copy stored here and the
    // local one share a single outcome, so resolving the local one ends the run.
    h.port->syncGate = gate;
    section->syncNowButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(section->syncNowButton(), Qt::Key_Space);
    settle();
    ASSERT_TRUE(section->state().busy());
    // A button without a press handler counts as disabled, and this is how these tests tell it
    // throughout.
    EXPECT_FALSE(section->syncNowButton()->hasOnPressed());
    EXPECT_EQ(QApplication::focusWidget(), section->statusLine());
    gate.resolve(true);
    ASSERT_TRUE(waitUntil([&] { return !section->state().busy(); }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), section->syncNowButton());

    // A switch that starts waiting swaps the button, and the focus goes along.
    SyncStatus pending;
    pending.state = SyncState::accountSwitchPending;
    h.port->setStatus(pending);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), section->resolveButton());
    // Deciding from the keyboard: the question, then the focus on the row's button again.
    h.port->pending = PendingAccountSwitch{2};
    QTest::keyClick(section->resolveButton(), Qt::Key_Return);
    ASSERT_TRUE(h.answer(QStringLiteral("Data from another account"), QStringLiteral("Continue and lose them")));
    // The test plays the sync engine: it reports idle after the answer, and that status swaps the
    // resolve button for "Sync now" again.
    SyncStatus idle;
    idle.state = SyncState::idle;
    h.port->setStatus(idle);
    ASSERT_TRUE(waitUntil([&] { return section->syncNowButton()->isVisible(); }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), section->syncNowButton());
}

TEST_F(AccountSectionTest, AnAccountWithOnlyOtherAppsDevicesShowsNoDevices)
{
    h.signIn();
    // A canned answer is needed because the service would also list this computer, which the
    // sign-in registers. The single entry has another app_id, so the filter leaves nothing.
    h.server.addFault(CloudFault::answer(
        "GET", "/v1/me/devices", 200,
        devicesBody({R"({"id":"a","app_id":"notes","platform":"ios","name":"iPad","app_version":"1","created_at":"2026-03-14T09:00:00.000Z","last_seen_at":"2026-03-14T09:00:00.000Z","current":false})"})));
    open();
    ASSERT_TRUE(devicesShown());
    // An empty list is a result and differs from having no list yet: it shows the "No devices"
    // text and not the placeholders or the retry.
    EXPECT_TRUE(section->state().devices()->empty());
    EXPECT_TRUE(section->noDevicesText()->isVisible());
    EXPECT_EQ(section->noDevicesText()->text(), QStringLiteral("No devices"));
    EXPECT_TRUE(section->deviceRows().empty());
}

TEST_F(AccountSectionTest, AFailedReadOffersARetryAndWhileLoadingTwoPlaceholderRows)
{
    h.signIn();
    CloudFault failing = CloudFault::apiError("GET", "/v1/me/devices", 500, "internal", "boom");
    // The delay outlasts the settle() inside open(), so the loading form can still be seen when
    // the checks begin.
    failing.delay = std::chrono::milliseconds(300);
    h.server.addFault(failing);
    open();
    EXPECT_TRUE(section->devicesLoading()->isVisible()); // before the answer
    EXPECT_EQ(section->deviceRows().size(), 0u);
    ASSERT_TRUE(devicesShown());
    EXPECT_TRUE(section->state().devicesFailed());
    EXPECT_TRUE(section->devicesFailedRow()->isVisible());
    EXPECT_FALSE(section->devicesLoading()->isVisible());
    auto* retry = section->devicesFailedRow()->findChild<QvButton*>(QStringLiteral("settings-account-devices-retry"));
    ASSERT_NE(retry, nullptr);
    // The fault was queued for a single request, so this read reaches the service and succeeds.
    retry->activate();
    ASSERT_TRUE(waitUntil([&] { return section->state().devices().has_value(); }));
    EXPECT_FALSE(section->devicesFailedRow()->isVisible());
    // No other devices were stored in this test, so the one row is this computer.
    EXPECT_EQ(section->deviceRows().size(), 1u);
}

TEST_F(AccountSectionTest, TheNewestDeviceReadWinsOverAnOlderOneThatFinishesLater)
{
    h.signIn();
    CloudFault slow = CloudFault::answer(
        "GET", "/v1/me/devices", 200,
        devicesBody({R"({"id":"old","app_id":"orvanta","platform":"linux","name":"Stale","app_version":"1","created_at":"2026-03-14T09:00:00.000Z","last_seen_at":"2026-03-14T09:00:00.000Z","current":true})"}));
    slow.delay = std::chrono::milliseconds(400);
    // Faults for the same path are used up in the order they were added: the first request gets
    // the slow "Stale" answer, the second the immediate "Fresh" one.
    h.server.addFault(slow);
    h.server.addFault(CloudFault::answer(
        "GET", "/v1/me/devices", 200,
        devicesBody({R"({"id":"new","app_id":"orvanta","platform":"linux","name":"Fresh","app_version":"1","created_at":"2026-03-14T09:00:00.000Z","last_seen_at":"2026-03-14T09:00:00.000Z","current":true})"})));
    open(); // the first, slow read
    // The slow request must have reached the server before the second starts. Otherwise the two
    // could take each other's answers and the test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return deviceReads() == 1; }));
    waitForTask(section->state().loadDevices()); // the second, answered at once
    ASSERT_EQ(section->deviceRows().size(), 1u);
    EXPECT_EQ(section->deviceRows()[0]->device().name, QStringLiteral("Fresh"));
    // The slow answer arrives and is dropped.
    ASSERT_TRUE(waitUntil([&] { return section->state().settledLoads() == 2; }, 5000));
    // At 2 both loads are over, the dropped one included. Without that wait the next check could
    // run before the stale answer had arrived and pass for the wrong reason.
    settle();
    EXPECT_EQ(section->deviceRows()[0]->device().name, QStringLiteral("Fresh"));
}

TEST_F(AccountSectionTest, TheStatusRowFollowsTheSyncState)
{
    h.signIn();
    open();
    ASSERT_TRUE(devicesShown());
    // An absent subtitle means that the row has no description at all. The count shows when idle
    // or offline and not zero, so offline with 2 gives "2 changes to send", while a waiting switch
    // with 2 gives none. Needing an update leaves the button visible but disabled; a waiting
    // switch replaces it with the resolve button.
    struct Case {
        SyncState state;
        int pending;
        std::optional<QString> subtitle;
        bool syncShown;
        bool syncEnabled;
        bool resolveShown;
    } const cases[] = {
        {SyncState::idle, 3, QStringLiteral("3 changes to send"), true, true, false},
        {SyncState::idle, 1, QStringLiteral("1 change to send"), true, true, false},
        {SyncState::idle, 0, std::nullopt, true, true, false},
        {SyncState::accountSwitchPending, 2, std::nullopt, false, false, true},
        {SyncState::needsUpdate, 0, std::nullopt, true, false, false},
        {SyncState::offline, 2, QStringLiteral("2 changes to send"), true, true, false},
    };
    // One section goes through the cases in turn, so each status must also clear what the one
    // before it left: 3 changes become 1, then the description disappears.
    for (const Case& c : cases) {
        SyncStatus status;
        status.state = c.state;
        status.pending = c.pending;
        h.port->setStatus(status);
        settle();
        EXPECT_EQ(section->statusRow()->description(), c.subtitle) << int(c.state);
        EXPECT_EQ(section->syncNowButton()->isVisible(), c.syncShown) << int(c.state);
        EXPECT_EQ(section->syncNowButton()->hasOnPressed(), c.syncEnabled) << int(c.state);
        EXPECT_EQ(section->resolveButton()->isVisible(), c.resolveShown) << int(c.state);
    }
    SyncStatus synced;
    synced.state = SyncState::idle;
    synced.lastSyncAt = now - std::chrono::seconds(30);
    h.port->setStatus(synced);
    settle();
    EXPECT_EQ(section->statusLine()->text(), QStringLiteral("Synced just now"));
    EXPECT_EQ(section->statusLine()->objectName(), QStringLiteral("settings-account-status"));
    // The state is still idle with a sync 30 seconds ago, yet the first-sync text wins over
    // "Synced just now".
    h.port->setFirstSync(true);
    settle();
    EXPECT_EQ(section->statusLine()->text(), QStringLiteral("Bringing in your account's events…"));
}

TEST_F(AccountSectionTest, SyncNowIsDisabledWhileItsRunLastsThenTheDevicesAreReadAgain)
{
    h.signIn();
    SyncStatus idle;
    idle.state = SyncState::idle;
    h.port->setStatus(idle);
    open();
    ASSERT_TRUE(devicesShown());
    // A baseline taken after the opening read has ended, so the last check counts only what the
    // run adds.
    const int reads = deviceReads();
    SharedOutcome<bool> gate;
    h.port->syncGate = gate;
    section->syncNowButton()->activate();
    settle();
    EXPECT_TRUE(section->state().busy());
    EXPECT_FALSE(section->syncNowButton()->hasOnPressed());
    EXPECT_EQ(h.port->syncRequests, 1);
    section->syncNowButton()->activate(); // disabled: nothing
    EXPECT_EQ(h.port->syncRequests, 1);
    gate.resolve(true);
    // Busy ends with the gate, and the button gets its handler back. The device read that follows
    // is waited for separately below.
    ASSERT_TRUE(waitUntil([&] { return !section->state().busy(); }));
    EXPECT_TRUE(section->syncNowButton()->hasOnPressed());
    EXPECT_TRUE(waitUntil([&] { return deviceReads() == reads + 1; }));
}

TEST_F(AccountSectionTest, OnlyAnotherUserReadsTheDevicesAgain)
{
    h.signIn();
    open();
    ASSERT_TRUE(devicesShown());
    EXPECT_EQ(deviceReads(), 1);
    // The same user with the photo hidden: a new profile, no new read; the avatar toggles it.
    section->avatarButton()->activate();
    settle();
    ASSERT_TRUE(h.account->profile().has_value());
    EXPECT_TRUE(h.account->profile()->photoHidden);
    EXPECT_TRUE(section->state().profile()->photoHidden);
    // An unwanted read would need a moment to reach the server, so the count is checked after a
    // pause and not at once.
    testing::waitPastTimers(std::chrono::milliseconds(50));
    EXPECT_EQ(deviceReads(), 1);
    section->avatarButton()->activate();
    settle();
    EXPECT_FALSE(h.account->profile()->photoHidden);

    waitForTask(h.account->signOut());
    // Another user id is what makes the section read again; the changed photo setting above did
    // not. The name is three spaces on purpose, for the checks at the end.
    h.signIn(QStringLiteral("bia"), QStringLiteral("bia@example.org"), QStringLiteral("   "));
    ASSERT_TRUE(waitUntil([&] { return deviceReads() == 2; }));
    ASSERT_TRUE(devicesShown());
    // A name of spaces counts as none: the e-mail is the name and no second line shows.
    EXPECT_EQ(section->nameLine()->text(), QStringLiteral("bia@example.org"));
    EXPECT_FALSE(section->emailLine()->isVisible());
}

TEST_F(AccountSectionTest, EveryControlHasItsKeyAndTheAvatarItsLabel)
{
    h.signIn();
    open();
    ASSERT_TRUE(devicesShown());
    // findChild() also finds hidden widgets, so the resolve button is found although no switch is
    // waiting.
    for (const char* key : {"settings-account-avatar", "settings-account-status", "settings-account-sync-now",
                            "settings-account-resolve", "settings-account-devices", "settings-account-sign-out",
                            "settings-account-delete"}) {
        EXPECT_NE(section->findChild<QWidget*>(QString::fromLatin1(key)), nullptr) << key;
    }
    EXPECT_EQ(section->avatarButton()->semanticLabel(), QStringLiteral("Profile image"));
    EXPECT_TRUE(section->avatarButton()->isButton());
    EXPECT_EQ(section->avatarButton()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(section->signOutButton()->label(), QStringLiteral("Sign out"));
    EXPECT_EQ(section->deleteButton()->label(), QStringLiteral("Delete"));
    // The buttons below go through the actions: the sign-out question opens.
    section->signOutButton()->activate();
    // The question is declined, so the user stays signed in and the delete button can be tried
    // next.
    EXPECT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Stay")));
    section->deleteButton()->activate();
    EXPECT_TRUE(h.answer(QStringLiteral("Delete the account?"), QStringLiteral("Keep the account")));
}

// The widest piece of `text` that a line cannot break inside (a word, in languages with spaces).
double widestUnbreakable(const QString& text, const QFont& font)
{
    // Finds the places where a line may break, which also works for languages without spaces
    // between words.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    const QFontMetricsF metrics(font);
    double widest = 0;
    qsizetype start = 0;
    // The finder starts at 0 and its last boundary is the end of the text, so the final piece is
    // measured too. Empty text gives 0.
    while (breaks.toNextBoundary() != -1) {
        const qsizetype end = breaks.position();
        // A break comes after the space, so "Synced just now" splits into "Synced ", "just " and
        // "now". Trimming takes off the space, which may hang over the edge of a line.
        widest = qMax(widest, metrics.horizontalAdvance(text.mid(start, end - start).trimmed()));
        start = end;
    }
    return widest;
}

// The status row at the width the settings dialog gives its pages (about 600 px in windows from
// 960 px on) and a little wider, in languages with long words and long sentences: the status line
// wraps only between words, never under its button, over at most two lines, and the title keeps
// its whole width.
TEST_F(AccountSectionTest, TheStatusLineWrapsBetweenWordsBesideItsButtonInEveryLanguage)
{
    h.signIn();
    open();
    ASSERT_TRUE(devicesShown());
    struct Status {
        const char* name;
        SyncState state;
        int pending;
        bool syncedJustNow;
    } const statuses[] = {
        {"synced just now", SyncState::idle, 0, true},
        {"offline with unsent changes", SyncState::offline, 3, false},
        {"failed", SyncState::error, 1, false},
        {"switch pending", SyncState::accountSwitchPending, 2, false},
    };
    for (const char* language : {"en", "de", "ru", "fi", "ja"}) {
        LocalizationScope::on(h.window.get())->setLocale(Locale(QString::fromLatin1(language)));
        for (const int width : {600, 640}) {
            section->resize(width, section->height());
            for (const Status& st : statuses) {
                SCOPED_TRACE(std::string(language) + " " + std::to_string(width) + " " + st.name);
                SyncStatus status;
                status.state = st.state;
                status.pending = st.pending;
                // The other statuses leave the last sync unset, so the row shows their own text.
                if (st.syncedJustNow)
                    status.lastSyncAt = now - std::chrono::seconds(30);
                h.port->setStatus(status);
                settle();
                OvText* line = section->statusLine();
                // Exactly one of the two buttons is expected in the row, depending on the status.
                // The casts give both branches the same pointer type.
                QWidget* button = section->resolveButton()->isVisible() ? static_cast<QWidget*>(section->resolveButton())
                                                                        : static_cast<QWidget*>(section->syncNowButton());
                ASSERT_TRUE(button->isVisible());
                const QFont font = line->textStyle().font;
                // Widget widths are whole pixels and text widths are fractions, so one pixel is
                // allowed for rounding. A line narrower than its widest piece would have to break
                // inside a word.
                EXPECT_GE(line->width() + 1, widestUnbreakable(line->text(), font)) << line->text().toStdString();
                EXPECT_FALSE(line->geometry().intersects(button->geometry())) << "the text runs under the button";
                // Two lines rounded up, plus one pixel: with a font height of 16.5 the limit is 33
                // + 1 = 34.
                EXPECT_LE(line->height(), qCeil(2 * QFontMetricsF(font).height()) + 1)
                    << line->text().toStdString() << " in " << line->width() << " px";
                QWidget* control = section->statusRow()->control();
                EXPECT_LE(control->geometry().right(), section->statusRow()->width());
                EXPECT_GE(section->statusRow()->label()->width() + 1,
                          QFontMetricsF(textStyle14(section.get()).font).horizontalAdvance(section->statusRow()->title()));
            }
        }
    }
    LocalizationScope::on(h.window.get())->setLocale(Locale(QStringLiteral("en")));
}

// Pictures of the long statuses in German and Russian, at the width the settings dialog gives:
// offline with unsent changes, and synced just now beside "Sync now".
TEST_F(AccountSectionTest, PicturesOfTheLongStatusesInGermanAndRussian)
{
    addDevices();
    h.signIn();
    open();
    ASSERT_TRUE(devicesShown());
    section->resize(600, section->height());
    for (const char* language : {"de", "ru"}) {
        LocalizationScope::on(h.window.get())->setLocale(Locale(QString::fromLatin1(language)));
        SyncStatus offline;
        offline.state = SyncState::offline;
        offline.pending = 3;
        h.port->setStatus(offline);
        h.picture(QStringLiteral("section-offline-unsent-") + QLatin1String(language), section.get());
        // A new status object, so the three unsent changes of the offline picture do not carry
        // over into this one.
        SyncStatus synced;
        synced.state = SyncState::idle;
        synced.lastSyncAt = now - std::chrono::seconds(30);
        h.port->setStatus(synced);
        h.picture(QStringLiteral("section-synced-") + QLatin1String(language), section.get());
    }
    LocalizationScope::on(h.window.get())->setLocale(Locale(QStringLiteral("en")));
}

// Inherits the whole fixture and changes just the brightness, which SetUp() passes to the harness
// before a window or section is used.
class AccountSectionDarkTest : public AccountSectionTest {
protected:
    OvBrightness brightness() const override { return OvBrightness::dark; }
};

TEST_F(AccountSectionDarkTest, PicturesOfBothFacesInTheDarkTheme)
{
    // Opened signed out first, so one section gives both pictures and the second also covers the
    // change of face in the dark theme.
    open();
    h.picture(QStringLiteral("section-signed-out"));
    addDevices();
    h.signIn();
    ASSERT_TRUE(waitUntil([&] { return section->showsSignedIn(); }));
    ASSERT_TRUE(devicesShown());
    EXPECT_EQ(section->deviceRows().size(), 3u);
    h.picture(QStringLiteral("section-signed-in"));
}

} // namespace
} // namespace orvanta
