/*
 * Sets up everything an account screen test needs in one process. AccountUiHarness::start brings
 * up the local server, puts the account service over it, gives that same service to the scripted
 * sync port and to the actions, and shows a themed window. A test sets the answers of the provider
 * or the port, opens a dialog, and then finds and answers it through the window's overlay layer.
 * Because port and harness share one service, a sign-out through the port ends the session the
 * test looks at. The service, actions and window are null until start has run.
 */
#pragma once
// What the account screen tests share: the account service over the local cloud server, the
// actions over a sync port, a themed window with its overlay layer, and helpers that find and
// answer the dialog on top.
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/toast_center.h"
#include "design/theme/ov_theme.h"
#include "l10n/localization_scope.h"
#include "l10n/localizations.h"
#include "sync/account/account_service.h"
#include "sync/account/file_session_store.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/ui/account_actions.h"
#include "sync/ui/account_sync_port.h"
#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/fake_timers.h"
#include "tests/support/test_support.h"
#include "tests/sync/account/account_test_support.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <deque>
#include <memory>

namespace orvanta::testing {

// Runs pending events and deletions a few times.
inline void settle()
{
    // Handling one event can post further events or deletions, so a single pass may leave work
    // behind. Four passes are a fixed bound: code that waits for timers or the network needs
    // waitUntil instead.
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        // processEvents leaves objects released with deleteLater alive here, so their deletion is
        // delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A sync port whose answers the test sets: what the sync engine would answer in each case.
class ScriptedSyncPort final : public AccountSyncPort {
public:
    SyncStatus current;
    bool firstSync = false;
    // Taken from the front, one per sign-out, so a test can queue unsentChanges first and the
    // answer to the second try behind it.
    std::deque<SignOutResult> signOutAnswers; // empty: signedOut through the account service
    // One entry per signOut call, in order. It is recorded before the gate and before a throw, so
    // held and failed calls show up too.
    std::vector<bool> signOutDiscards;
    // Stays on until the test clears it, and wins over signOutAnswers, whose queue is then left
    // untouched.
    bool signOutThrows = false;
    std::optional<PendingAccountSwitch> pending;
    int accepted = 0;
    int dropped = 0;
    int syncRequests = 0;
    std::optional<SharedOutcome<bool>> syncGate; // while set, a requested sync waits for it
    std::optional<SharedOutcome<bool>> signOutGate; // while set, a sign-out waits for it before it answers
    // Must be set before signOut, deleteAccount or dropPendingSwitch runs, since they call through
    // it. AccountUiHarness::start does this.
    std::shared_ptr<AccountService> account;
    std::vector<QString> deletions;

    SyncStatus status() const override { return current; }
    bool initialSyncBusy() const override { return firstSync; }
    std::shared_ptr<SyncStatusFeed> statusFeed() override { return portStatusFeed(*this); }
    void setStatus(SyncStatus status)
    {
        // Stored before the signal, so a slot that reads status() gets the new value.
        current = status;
        emit statusChanged();
    }
    void setFirstSync(bool busy)
    {
        firstSync = busy;
        emit initialSyncChanged();
    }
    QCoro::Task<> requestSync() override
    {
        // Counted before the gate, so a test can see that a sync was requested while it is still
        // held.
        ++syncRequests;
        if (syncGate) {
            // The coroutine waits on its own copy, so the test may reset or replace syncGate in
            // the meantime.
            const SharedOutcome<bool> gate = *syncGate;
            co_await gate;
        }
    }
    QCoro::Task<SignOutResult> signOut(bool discard) override
    {
        signOutDiscards.push_back(discard);
        if (signOutGate) {
            const SharedOutcome<bool> gate = *signOutGate;
            co_await gate;
        }
        // Checked after the gate, so a test can hold a sign-out, look at the busy state, and have
        // it fail on release.
        if (signOutThrows)
            throw SyncNetworkException(QStringLiteral("network"), QStringLiteral("down"));
        if (!signOutAnswers.empty()) {
            // Copied out because pop_front destroys the element that front() refers to.
            const SignOutResult answer = signOutAnswers.front();
            signOutAnswers.pop_front();
            // With unsentChanges the user still has to decide, so the session stays. Every other
            // queued answer ends the real session first, which keeps the service in step with what
            // the port reports.
            if (answer.status != SignOutStatus::unsentChanges) {
                QCoro::Task<> out = account->signOut();
                co_await std::move(out);
            }
            co_return SignOutResult(answer);
        }
        QCoro::Task<> out = account->signOut();
        co_await std::move(out);
        co_return SignOutResult{SignOutStatus::signedOut, 0, false, true};
    }
    QCoro::Task<QString> deleteAccount(QString confirmation) override
    {
        // Noted before the service is asked, so a confirmation that the service refuses is listed
        // as well.
        deletions.push_back(confirmation);
        QCoro::Task<QString> deleting = account->deleteAccount(confirmation);
        co_return co_await std::move(deleting);
    }
    QCoro::Task<std::optional<PendingAccountSwitch>> readPendingSwitch() override
    {
        // Reading does not use the switch up; it stays until it is accepted or dropped.
        co_return std::optional<PendingAccountSwitch>(pending);
    }
    QCoro::Task<> acceptAccountSwitch() override
    {
        ++accepted;
        pending.reset();
        co_return;
    }
    QCoro::Task<> dropPendingSwitch() override
    {
        ++dropped;
        // Unlike accepting, which keeps the session, dropping also signs the account out again.
        pending.reset();
        QCoro::Task<> out = account->signOut();
        co_await std::move(out);
    }
};

// The account service over the local cloud server, the actions over a scripted port, and a
// themed window whose overlay layer shows the dialogs and toasts.
struct AccountUiHarness {
    // Declared first and so destroyed last, after the window and the harness's own references to
    // the service and actions.
    LocalCloudServer server;
    std::shared_ptr<CloudApiClient> cloud;
    std::shared_ptr<ScriptedProvider> google = std::make_shared<ScriptedProvider>();
    std::shared_ptr<AccountService> account;
    std::shared_ptr<ScriptedSyncPort> port = std::make_shared<ScriptedSyncPort>();
    std::shared_ptr<FakeTimers> toastTimers = std::make_shared<FakeTimers>();
    std::shared_ptr<ToastCenter> toasts = std::make_shared<ToastCenter>(toastTimers);
    // Null unless a test sets it. makeActions copies the pointer, so set it before start or call
    // makeActions again afterwards.
    std::shared_ptr<UnsavedEditGuard> editGuard;
    std::shared_ptr<AccountActions> actions;
    std::unique_ptr<QWidget> window;
    // The session store (set before start); none: a session file in the test's home.
    std::shared_ptr<SessionStore> store;

    bool start(OvBrightness brightness = OvBrightness::light, QSize size = {900, 760})
    {
        if (!server.start())
            return false;
        cloud = std::make_shared<CloudApiClient>(server.baseUrl().toString());
        AccountService::Services services;
        services.cloud = cloud;
        if (!store)
            store = std::make_shared<FileSessionStore>(QDir(testHome()).filePath(QStringLiteral("session.json")));
        services.store = store;
        services.google = google;
        services.apple = std::make_shared<ScriptedProvider>();
        services.identity = ClientIdentity{QStringLiteral("orvanta"), DevicePlatform::linux, QStringLiteral("0.1.0"),
                                           QStringLiteral("Ana's laptop")};
        // Separate from toastTimers, so moving the toast clock does not move the service's clock.
        services.timers = std::make_shared<FakeTimers>();
        account = std::make_shared<AccountService>(std::move(services));
        port->account = account;
        makeActions();
        window = std::make_unique<QWidget>();
        window->resize(size);
        // Theme and localization go on the window before it is shown, so its first paint already
        // has both.
        OvTheme::install(window.get(), {brightness, brightness == OvBrightness::dark ? OvThemeTokens::defaultDark()
                                                                                     : OvThemeTokens::defaultLight()});
        LocalizationScope::install(window.get(), Locale(QStringLiteral("en")), standardLocalizationDelegates());
        window->show();
        // The result of the wait below is ignored: start still succeeds where the window never
        // becomes active, and a test that checks focus has to see to that itself.
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        return true;
    }

    void makeActions()
    {
        AccountActions::Services services;
        services.account = account;
        services.sync = port;
        services.toasts = toasts;
        services.editGuard = editGuard;
        actions = std::make_shared<AccountActions>(std::move(services));
    }

    // Signs in through the service as the given test user.
    void signIn(const QString& sub = QStringLiteral("ana"), const QString& email = QStringLiteral("ana@example.org"),
                const QString& name = QStringLiteral("Ana"), std::optional<QString> photo = std::nullopt)
    {
        google->next = ScriptedProvider::google(QStringLiteral("test:%1:%2:%3").arg(sub, email, name), photo);
        const SignInResult result = waitForTask(account->signIn(*google));
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(result.status, SignInStatus::ok);
    }

    QvDialog* dialog() const
    {
        QvOverlayLayer* layer = QvOverlayLayer::existing(window.get());
        if (!layer)
            return nullptr;
        // Searched from the last entry back, so when one dialog lies over another the upper one is
        // found. Entries without a visible dialog are passed over.
        const QList<QvOverlayEntry*> entries = layer->entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (auto* found = (*it)->findChild<QvDialog*>(); found && found->isVisible())
                return found;
        return nullptr;
    }
    // Waits for a dialog titled `title` and presses its action labelled `label`.
    bool answer(const QString& title, const QString& label)
    {
        // Waiting for the title matters when one dialog follows another, since the earlier one may
        // still be on top.
        if (!waitUntil([&] { return dialog() && dialog()->title() == title; }, 5000))
            return false;
        for (QvButton* button : dialog()->actionButtons()) {
            if (button->label() == label) {
                // Pressing may close the dialog and settle may delete it, so neither the button
                // nor the list is touched after this.
                button->activate();
                settle();
                return true;
            }
        }
        return false;
    }
    // Saves the window (or one widget of it) under build/screenshots/account/ as
    // <name>-<theme>.png and, drawn at a device pixel ratio of 2, <name>-<theme>@2x.png.
    void picture(const QString& name, QWidget* of = nullptr) const
    {
        QWidget* target = of ? of : window.get();
        settle();
        const QString theme = OvThemeTokens::of(target)->isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        for (const double dpr : {1.0, 2.0}) {
            // The size is in device pixels: a 900 by 760 window at ratio 2 gives an image of 1800
            // by 1520. The ratio set next lets the painter keep using the window's own
            // coordinates.
            QImage image((QSizeF(target->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            // DrawChildren alone does not paint the target's own background, so the theme's colour
            // is laid down first.
            image.fill(OvThemeTokens::of(target)->background.toQColor());
            QPainter painter(&image);
            target->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.end();
            const QString path = screenshotDir(QStringLiteral("account")) + u'/' + name + u'-' + theme
                + (dpr > 1 ? QStringLiteral("@2x") : QString()) + QStringLiteral(".png");
            EXPECT_TRUE(image.save(path)) << path.toStdString();
        }
    }
    QStringList toastTexts() const
    {
        QStringList texts;
        for (const QvToast& toast : toasts->toasts())
            texts << toast.message;
        return texts;
    }
};

} // namespace orvanta::testing
