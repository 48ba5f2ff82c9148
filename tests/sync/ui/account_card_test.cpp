// The sidebar's account card and the status bar against the local cloud server: the signed-out
// invitation, the name and the one-line sync state through the main window's status view, the
// first-sync text, the account menu by sync state, the status bar's notices and sync item, and
// pictures of both, light and dark.
#include "sync/ui/account_card.h"

#include "design/interaction/qv_shortcut_hint.h"
#include "design/lists/qv_list_rows.h"
#include "design/theme/ov_theme_tokens.h"
#include "events/clock.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "l10n/veradyne_sync_localizations.h"
#include "sync/coordinator/home_sync_status_controller.h"
#include "sync/ui/account_avatar.h"
#include "sync/ui/main_status_bar.h"
#include "tests/support/task_wait.h"
#include "tests/sync/ui/account_ui_support.h"

#include "design/overlays/qv_menu_surface.h"
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::AccountUiHarness;
using testing::settle;
using testing::waitForTask;
using testing::waitUntil;

QStringList labels(const std::vector<MenuEntry>& items)
{
    QStringList out;
    for (const MenuEntry& e : items)
        out << (e.isDivider() ? QStringLiteral("-") : e.item()->label);
    return out;
}

class AccountCardTest : public ::testing::TestWithParam<OvBrightness> {
protected:
    void SetUp() override { ASSERT_TRUE(h.start(GetParam(), {320, 200})); }
    void TearDown() override
    {
        if (auto* layer = QvOverlayLayer::existing(h.window.get()))
            layer->popAll();
        card.reset();
        bar.reset();
        settle();
        EXPECT_TRUE(waitUntil([] { return SignInDialogState::openCount() == 0; }));
    }
    AccountCard* openCard()
    {
        AccountCardServices services;
        services.actions = h.actions;
        services.signIn.account = h.account;
        services.signIn.provider = h.google;
        services.onOpenAccount = [this] { ++accountOpened; };
        services.onOpenSettings = [this] { ++settingsOpened; };
        services.now = [this] { return now; };
        services.timers = timers;
        card.reset(new AccountCard(services, h.window.get()));
        card->setGeometry(8, 8, 260, card->sizeHint().height());
        card->show();
        settle();
        return card.get();
    }
    MainStatusBar* openBar()
    {
        MainStatusBarServices services;
        services.actions = h.actions;
        services.onOpenAccount = [this] { ++accountOpened; };
        services.now = [this] { return now; };
        services.timers = timers;
        bar.reset(new MainStatusBar(services, h.window.get()));
        bar->setGeometry(0, 160, 320, bar->sizeHint().height());
        bar->show();
        settle();
        return bar.get();
    }
    void setState(SyncState state, int pending = 0)
    {
        SyncStatus status;
        status.state = state;
        status.pending = pending;
        h.port->setStatus(status);
        settle();
    }

    AccountUiHarness h;
    std::shared_ptr<testing::FakeTimers> timers = std::make_shared<testing::FakeTimers>();
    FloatingDateTime now = SystemClock().now();
    std::unique_ptr<AccountCard> card;
    std::unique_ptr<MainStatusBar> bar;
    int accountOpened = 0;
    int settingsOpened = 0;
};

TEST_P(AccountCardTest, SignedOutTheCardInvitesToSignInAndTheBarSaysOnlyHere)
{
    openCard();
    openBar();
    EXPECT_FALSE(card->signedIn());
    EXPECT_EQ(card->card()->objectName(), QStringLiteral("sidebar-account-card"));
    EXPECT_EQ(card->card()->name(), QStringLiteral("Sign in to Veradyne"));
    EXPECT_EQ(card->card()->detail(), std::nullopt);
    EXPECT_EQ(card->card()->avatar(), nullptr);
    ASSERT_EQ(bar->bar()->trailingLine()->items().size(), 1);
    QvStatusItem* sync = bar->bar()->trailingLine()->items().first();
    EXPECT_EQ(sync->entry().text, QStringLiteral("Only on this computer"));
    EXPECT_FALSE(sync->hasOnPressed());
    h.picture(QStringLiteral("card-and-bar-signed-out"));

    card->card()->activate();
    ASSERT_TRUE(waitUntil([&] { return h.dialog() && h.dialog()->title() == QStringLiteral("Sign in to Veradyne"); }));
}

TEST_P(AccountCardTest, SignedInTheCardShowsTheNameAndWhatTheStatusViewShows)
{
    h.signIn();
    openCard();
    openBar();
    EXPECT_TRUE(card->signedIn());
    EXPECT_EQ(card->card()->name(), QStringLiteral("Ana"));
    ASSERT_NE(card->card()->avatar(), nullptr);
    EXPECT_NE(qobject_cast<AccountAvatar*>(card->card()->avatar()), nullptr);
    // All well: the status view shows nothing, so no detail and no sync item.
    setState(SyncState::idle);
    EXPECT_EQ(card->card()->detail(), std::nullopt);
    EXPECT_TRUE(bar->bar()->trailingLine()->items().isEmpty());
    // A problem shows at once, on both, and the bar's item opens the account.
    setState(SyncState::offline);
    EXPECT_EQ(card->card()->detail(), QStringLiteral("No connection. We will sync when it is back."));
    ASSERT_EQ(bar->bar()->trailingLine()->items().size(), 1);
    QvStatusItem* item = bar->bar()->trailingLine()->items().first();
    EXPECT_EQ(item->entry().text, QStringLiteral("No connection. We will sync when it is back."));
    EXPECT_EQ(item->entry().tooltip, item->entry().text);
    EXPECT_TRUE(item->entry().live);
    item->activate();
    EXPECT_EQ(accountOpened, 1);
    h.picture(QStringLiteral("card-and-bar-offline"));
    // A run shows as syncing once it has lasted.
    setState(SyncState::syncing);
    timers->fire(HomeSyncStatusController::showDelay);
    settle();
    EXPECT_EQ(card->card()->detail(), QStringLiteral("Syncing…"));
    // The first sync of the account: its own text, whatever the engine says.
    h.port->setFirstSync(true);
    setState(SyncState::error);
    EXPECT_EQ(card->card()->detail(), QStringLiteral("Bringing in your account's events…"));
    ASSERT_EQ(bar->bar()->trailingLine()->items().size(), 1);
    EXPECT_EQ(bar->bar()->trailingLine()->items().first()->entry().text, QStringLiteral("Bringing in your account's events…"));
    EXPECT_EQ(bar->bar()->trailingLine()->items().first()->entry().icon, OvIcons::reload);
    h.picture(QStringLiteral("card-and-bar-first-sync"));

    waitForTask(h.account->signOut());
    settle();
    EXPECT_FALSE(card->signedIn());
    EXPECT_EQ(card->card()->name(), QStringLiteral("Sign in to Veradyne"));
}

TEST_P(AccountCardTest, TheMenuStartsWithWhatABlockedSyncNeeds)
{
    h.signIn();
    openCard();
    const QStringList usual = {"Sync now", "Account", "Settings", "-", "Sign out of this computer…"};
    EXPECT_EQ(labels(card->menuItems()), usual);
    setState(SyncState::accountSwitchPending);
    EXPECT_EQ(labels(card->menuItems()), (QStringList{"Decide now", "-"} + usual));
    setState(SyncState::needsUpdate);
    EXPECT_EQ(labels(card->menuItems()), (QStringList{"Update Orvanta", "-"} + usual));
    for (const MenuEntry& e : card->menuItems()) {
        if (const MenuItemSpec* item = e.item()) {
            EXPECT_TRUE(bool(item->onSelected)) << item->label.toStdString();
        }
    }

    const std::vector<MenuEntry> items = card->menuItems();
    items[2].item()->onSelected(); // Sync now
    settle();
    EXPECT_EQ(h.port->syncRequests, 1);
    items[3].item()->onSelected(); // Account
    items[4].item()->onSelected(); // Settings
    EXPECT_EQ(accountOpened, 1);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(items[2].item()->icon, OvIcons::reload);
    EXPECT_EQ(items[3].item()->icon, OvIcons::person);
    EXPECT_EQ(items[4].item()->icon, OvIcons::settings2);
    items[6].item()->onSelected(); // Sign out
    EXPECT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Stay")));
}

TEST_P(AccountCardTest, FromTheKeyboardTheMenuOpensOnItsFirstItemAndFromThePointerOnNone)
{
    h.signIn();
    openCard();
    QApplication::setActiveWindow(h.window.get());
    const auto openMenu = [this] {
        return waitUntil([] { return qobject_cast<QvMenuSurface*>(QApplication::focusWidget()) ||
                                     qobject_cast<QvMenuRow*>(QApplication::focusWidget()); });
    };
    const auto closeMenu = [this] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        return waitUntil([this] { return QApplication::focusWidget() == card->card(); });
    };
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        card->card()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card->card(), key);
        ASSERT_TRUE(openMenu()) << key;
        auto* row = qobject_cast<QvMenuRow*>(QApplication::focusWidget());
        ASSERT_NE(row, nullptr) << key;
        EXPECT_EQ(row->accessibleText(), QStringLiteral("Sync now")) << key;
        // Escape closes it and the focus is back on the card.
        ASSERT_TRUE(closeMenu()) << key;
    }
    // A click opens it with no item chosen.
    QTest::mouseClick(card->card(), Qt::LeftButton, {}, card->card()->rect().center());
    ASSERT_TRUE(openMenu());
    EXPECT_NE(qobject_cast<QvMenuSurface*>(QApplication::focusWidget()), nullptr);
    ASSERT_TRUE(closeMenu());
}

// The detail line stays one line: where the card's width cuts it (the offline text is long in
// most languages), a tooltip shows it whole; assistive technology hears it whole anyway.
TEST_P(AccountCardTest, ADetailCutShortShowsWholeInATooltip)
{
    h.signIn();
    openCard();
    setState(SyncState::offline, 2);
    for (const char* language : {"de", "ru", "fi", "ja"}) {
        SCOPED_TRACE(language);
        LocalizationScope::on(h.window.get())->setLocale(Locale(QString::fromLatin1(language)));
        settle();
        QvAccountCard* shown = card->card();
        ASSERT_TRUE(shown->detail().has_value());
        const QString detail = *shown->detail();
        EXPECT_NE(detail, QStringLiteral("No connection. We will sync when it is back.")) << "no English left";
        ASSERT_NE(shown->cutTextHint(), nullptr) << detail.toStdString();
        EXPECT_EQ(shown->cutTextHint()->message(), detail);
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Name).endsWith(detail));
        // Shown on the pointer's rest, in the window.
        shown->cutTextHint()->showNow();
        ASSERT_NE(shown->cutTextHint()->bubble(), nullptr);
        EXPECT_EQ(shown->cutTextHint()->bubble()->window(), h.window.get());
        EXPECT_TRUE(h.window->rect().contains(shown->cutTextHint()->bubble()->geometry())) << "whole in the window";
        h.picture(QStringLiteral("card-offline-tooltip-") + QLatin1String(language));
        shown->cutTextHint()->hide();
        // Wide enough for the whole line: no tooltip.
        card->setGeometry(8, 8, 900, card->height());
        settle();
        EXPECT_EQ(shown->cutTextHint(), nullptr);
        card->setGeometry(8, 8, 260, card->height());
        settle();
    }
    LocalizationScope::on(h.window.get())->setLocale(Locale(QStringLiteral("en")));
}

INSTANTIATE_TEST_SUITE_P(Themes, AccountCardTest, ::testing::Values(OvBrightness::light, OvBrightness::dark));

// The reminder notices are long in most languages. The bar is as wide as the calendar's column:
// 1,020 px in a 1,280-px window, 700 at 960 px, 540 at 960 px with the event panel open. Where the
// notice does not fit on one line it wraps at word boundaries onto a second line and the bar grows
// to hold it, so every word (and the "Turn on" at its end) stays in sight; where it fits, the bar
// keeps its height.
TEST(StatusBarItems, ALongNoticeWrapsAtWordsWithinTheBarAndTheBarGrowsToHoldIt)
{
    const FloatingDateTime now = SystemClock().now();
    NotificationState off;
    off.ready = true;
    off.remindHere = false;
    off.system = DesktopReminderSystem::linux;
    NotificationState linux = off;
    linux.remindHere = true;
    QWidget window;
    OvTheme::install(&window, {OvBrightness::light, OvThemeTokens::defaultLight()});
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* above = new QWidget(&window); // the calendar above the bar
    column->addWidget(above, 1);
    auto* bar = new QvFooterBar({}, {}, &window);
    column->addWidget(bar);
    window.resize(540, 400);
    window.show();
    const int oneLine = bar->sizeHint().height();
    const QvStatusItemStyle& style = QvStatusItem::style();
    int wrapped = 0;
    for (const int width : {1020, 700, 540}) {
        for (const AppLanguages language : allAppLanguages()) {
            for (const NotificationState& state : {off, linux}) {
                const Locale locale = appLanguageLocale(language);
                const StatusBarItems items =
                    statusBarItems(*lookupAppLocalizations(locale), *lookupVeradyneSyncLocalizations(locale), state, false,
                                   false, std::nullopt, now, [] {}, {});
                ASSERT_EQ(items.notices.size(), 1);
                const QString text = items.notices[0].text;
                SCOPED_TRACE(QStringLiteral("%1 px, %2: %3").arg(width).arg(appLanguageName(language), text).toStdString());
                bar->setLeading(items.notices);
                bar->setTrailing(items.syncItems);
                window.resize(width, 400);
                column->activate();
                QvStatusItem* notice = bar->leadingLine()->items()[0];
                const QStringList lines = notice->shownText().split(QLatin1Char('\n'));
                // Every word shown, broken only between words (Japanese has no spaces to keep).
                const QString separator = language == AppLanguages::japanese ? QString() : QStringLiteral(" ");
                EXPECT_EQ(lines.join(separator).toStdString(), text.toStdString());
                EXPECT_LE(lines.size(), 2);
                const QFontMetricsF metrics(textStyle12(notice).font);
                const double padding = notice->entry().onPressed ? 2 * style.paddingHorizontal : 0;
                const double room = notice->width() - padding - style.iconSize - style.iconGap;
                for (const QString& line : lines)
                    EXPECT_LE(metrics.horizontalAdvance(line), room + 0.5) << line.toStdString();
                // The bar holds its lines and the calendar ends where the bar begins.
                EXPECT_GE(notice->height(), qFloor(metrics.height() * double(lines.size())));
                const QRect inBar = notice->geometry().translated(bar->leadingLine()->pos());
                EXPECT_TRUE(QRect(QPoint(), bar->size()).contains(inBar));
                EXPECT_EQ(bar->geometry().bottom(), window.height() - 1);
                EXPECT_EQ(above->geometry().bottom() + 1, bar->y());
                if (lines.size() == 1) {
                    EXPECT_EQ(bar->height(), oneLine) << "a line that fits keeps the bar at its height";
                } else {
                    EXPECT_GT(bar->height(), oneLine);
                }
                if (width == 1020) {
                    EXPECT_EQ(lines.size(), 1);
                }
                wrapped += lines.size() > 1 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(wrapped, 0) << "some notices wrap at 540 px";
    // Where two lines are too few the second ends in an ellipsis, and the whole text is in the
    // kit's tooltip of the entry (one that has none of its own) until the text fits again.
    const QString longest = QStringLiteral("Reminders on this computer are off and stay off until you turn them on "
                                           "again here or in the settings. Turn on");
    bar->setLeading({QvStatusEntry{.text = longest}});
    bar->setTrailing({});
    window.resize(300, 400);
    column->activate();
    QvStatusItem* notice = bar->leadingLine()->items()[0];
    const QStringList cut = notice->shownText().split(QLatin1Char('\n'));
    ASSERT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut[1].endsWith(QStringLiteral("…")));
    ASSERT_NE(notice->hint(), nullptr);
    EXPECT_EQ(notice->hint()->message(), longest);
    window.resize(1020, 400);
    column->activate();
    EXPECT_EQ(notice->shownText(), longest);
    EXPECT_EQ(notice->hint(), nullptr);
}

TEST(StatusBarItems, NoticesAndTheSyncItemByState)
{
    const auto app = lookupAppLocalizations(Locale(QStringLiteral("en")));
    const auto sync = lookupVeradyneSyncLocalizations(Locale(QStringLiteral("en")));
    const FloatingDateTime now = SystemClock().now();
    NotificationState off;
    off.ready = true;
    off.remindHere = false;
    off.system = DesktopReminderSystem::linux;
    NotificationState linux;
    linux.ready = true;
    linux.system = DesktopReminderSystem::linux;
    NotificationState mac;
    mac.ready = true;
    mac.system = DesktopReminderSystem::macos;
    NotificationState loading;
    loading.system = DesktopReminderSystem::linux;
    loading.remindHere = false;

    int turnedOn = 0;
    const StatusBarItems offItems = statusBarItems(*app, *sync, off, false, false, std::nullopt, now,
                                                   [&] { ++turnedOn; }, {});
    ASSERT_EQ(offItems.notices.size(), 1);
    EXPECT_EQ(offItems.notices[0].text, QStringLiteral("Reminders on this computer are off. Turn on"));
    EXPECT_EQ(offItems.notices[0].tooltip, offItems.notices[0].text);
    EXPECT_EQ(offItems.notices[0].icon, OvIcons::notifications);
    EXPECT_TRUE(offItems.notices[0].live);
    offItems.notices[0].onPressed();
    EXPECT_EQ(turnedOn, 1);

    const StatusBarItems linuxItems = statusBarItems(*app, *sync, linux, false, false, std::nullopt, now, {}, {});
    ASSERT_EQ(linuxItems.notices.size(), 1);
    EXPECT_EQ(linuxItems.notices[0].text, QStringLiteral("On Linux, reminders only ring while Orvanta is open."));
    EXPECT_FALSE(bool(linuxItems.notices[0].onPressed));
    EXPECT_FALSE(linuxItems.notices[0].live);
    EXPECT_TRUE(statusBarItems(*app, *sync, mac, false, false, std::nullopt, now, {}, {}).notices.isEmpty());
    EXPECT_TRUE(statusBarItems(*app, *sync, loading, false, false, std::nullopt, now, {}, {}).notices.isEmpty());

    // Signed in with nothing shown: no sync item, the notices take the width.
    EXPECT_TRUE(statusBarItems(*app, *sync, linux, true, false, std::nullopt, now, {}, {}).syncItems.isEmpty());
    SyncStatus idle;
    idle.state = SyncState::idle;
    idle.lastSyncAt = now - std::chrono::minutes(5);
    const StatusBarItems shown = statusBarItems(*app, *sync, linux, true, false, idle, now, {}, [] {});
    ASSERT_EQ(shown.syncItems.size(), 1);
    EXPECT_EQ(shown.syncItems[0].text, QStringLiteral("Synced 5 min ago"));
    EXPECT_TRUE(bool(shown.syncItems[0].onPressed));
    // The first sync wins over whatever is shown.
    const StatusBarItems first = statusBarItems(*app, *sync, linux, true, true, std::nullopt, now, {}, [] {});
    ASSERT_EQ(first.syncItems.size(), 1);
    EXPECT_EQ(first.syncItems[0].text, QStringLiteral("Bringing in your account's events…"));
    EXPECT_EQ(first.syncItems[0].tooltip, std::nullopt);
}

} // namespace
} // namespace orvanta
