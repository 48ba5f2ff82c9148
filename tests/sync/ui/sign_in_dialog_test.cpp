// The sign-in dialog against the local cloud server: one dialog at a time, the outcomes of an
// attempt as messages (cancelled, offline, failed, the keyring refusing the session), the busy
// face, a build without a cloud service, and pictures of every account dialog.
#include "sync/ui/sign_in_dialog.h"

#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_icon_button.h"
#include "design/fields/qv_text_field.h"
#include "settings/keychain_backend.h"
#include "sync/signin/browser_opener.h"
#include "sync/signin/google_loopback_sign_in.h"
#include "tests/support/task_wait.h"
#include "tests/sync/ui/account_ui_support.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTest>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::AccountUiHarness;
using testing::CloudFault;
using testing::ScriptedProvider;
using testing::settle;
using testing::waitForTask;
using testing::waitUntil;

// A provider whose sign-in waits until the test lets it answer.
class GatedProvider final : public SignInProvider {
public:
    // The test resolves this to let the attempt finish. Until then the dialog stays busy.
    SharedOutcome<SignInAttempt> answer;
    int signIns = 0;
    QCoro::Task<SignInAttempt> signIn() override
    {
        // Counted before the wait, so a test can check during the wait that a second press started
        // nothing.
        ++signIns;
        // The copy shares its outcome with the member, so resolving answer wakes the coroutine
        // that waits here.
        const SharedOutcome<SignInAttempt> waiting = answer;
        co_return co_await waiting;
    }
    QCoro::Task<> signOut() override { co_return; }
    bool isConfigured() const override { return true; }
};

// The keyring of a desktop that has none: every write is refused.
class RefusingKeyringStore final : public SessionStore {
public:
    // No stored session, so the service starts signed out. Reading, removing and the device id all
    // work; write is the one call that throws.
    QCoro::Task<std::optional<AccountSession>> read() override { co_return std::nullopt; }
    QCoro::Task<> write(AccountSession) override
    {
        // The co_return below is never reached, but it makes this function a coroutine. The error
        // is therefore kept in the task and appears where the task is awaited, not at the call
        // itself.
        throw KeychainError(QStringLiteral("NoBackendAvailable"), true);
        co_return;
    }
    QCoro::Task<> remove() override { co_return; }
    QCoro::Task<QString> deviceId() override { co_return QStringLiteral("0123456789abcdef0123456789abcdef"); }
};

// The answer of a dialog started in the background. The value lives on the heap: a dialog still
// open when the test ends answers after the test's frame is gone.
struct Answer {
    // Must stay above value, which is bound to what this points to.
    std::shared_ptr<std::optional<bool>> shared = std::make_shared<std::optional<bool>>();
    std::optional<bool>& value = *shared;
    // Static, with both parameters taken by value: they live in the coroutine frame, so nothing
    // here reaches back into an Answer that may already be gone.
    static QCoro::Task<> store(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> into)
    {
        *into = co_await std::move(task);
    }
    // The returned task is dropped on purpose of running in the background: the coroutine goes on
    // and fills the value when the dialog answers. Until then value is empty, which the tests read
    // as "still open".
    void run(QCoro::Task<bool> task) { store(std::move(task), shared); }
};

class SignInDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.start()); }
    void TearDown() override
    {
        // The open count is shared by the whole process, and a dialog left open would keep the
        // next test's dialog from opening. So every overlay is closed and the count has to reach
        // zero before the fixture goes.
        if (auto* layer = QvOverlayLayer::existing(h.window.get()))
            layer->popAll();
        settle();
        EXPECT_TRUE(waitUntil([] { return SignInDialogState::openCount() == 0; }));
    }
    // Without a provider the harness's scripted Google provider is used, whose next answer the
    // test sets.
    SignInDialogServices services(std::shared_ptr<SignInProvider> provider = nullptr)
    {
        SignInDialogServices s;
        s.account = h.account;
        s.provider = provider ? provider : h.google;
        // Counts the call and then asks the real question through the actions. A test can so tell
        // an attempt that got past signing in (1) from one that ended earlier (0).
        s.resolvePendingSwitch = [this](QPointer<QWidget> context) -> QCoro::Task<bool> {
            ++resolves;
            QCoro::Task<bool> resolving = h.actions->resolvePendingSwitch(context);
            co_return co_await std::move(resolving);
        };
        return s;
    }
    // Looked up anew on each call because the dialog can be deleted between two checks. Null also
    // when another dialog, such as the account switch question, is on top.
    SignInDialogState* state() const
    {
        QvDialog* d = h.dialog();
        return d ? d->findChild<SignInDialogState*>() : nullptr;
    }
    bool opened() { return waitUntil([this] { return state() != nullptr; }); }

    AccountUiHarness h;
    int resolves = 0;
};

TEST_F(SignInDialogTest, OneDialogAtATimeAndCancelAnswersFalse)
{
    // The task of showSignInDialog ends only when the dialog closes, so it runs in the background
    // while the test works on the open dialog.
    Answer first;
    first.run(showSignInDialog(h.window.get(), services()));
    ASSERT_TRUE(opened());
    EXPECT_EQ(SignInDialogState::openCount(), 1);
    EXPECT_EQ(h.dialog()->title(), QStringLiteral("Sign in to Veradyne"));
    EXPECT_EQ(h.dialog()->dialogSize(), QvDialogSize::medium);
    EXPECT_EQ(state()->googleButton()->objectName(), QStringLiteral("sign-in-google"));
    EXPECT_EQ(state()->googleButton()->label(), QStringLiteral("Sign in with Google"));
    EXPECT_TRUE(state()->googleButton()->hasOnPressed());
    auto* note = state()->findChild<OvText*>(QStringLiteral("sign-in-apple-note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("On this computer, sign in with Google.\nIf you signed in on your phone with Apple, use the same email with Google."));
    // The second line starts on a line of its own even where both would fit on one.
    const double line = QFontMetricsF(note->textStyle().font).height();
    // The width of 2000 leaves room for both sentences on one line, so only the line break can
    // make the note two lines high. With a line height of 17.5, heights from 35 to 52 pass, while
    // a single line of 18 fails.
    EXPECT_GE(note->heightForWidth(2000), qFloor(2 * line));
    EXPECT_LT(note->heightForWidth(2000), qCeil(3 * line));
    // Both texts exist from the start and are merely hidden, so they are looked up without
    // waiting.
    EXPECT_FALSE(state()->findChild<OvText*>(QStringLiteral("sign-in-unavailable"))->isVisible());
    EXPECT_FALSE(state()->messageText()->isVisible());

    // A second one does not open.
    EXPECT_EQ(waitForTask(showSignInDialog(h.window.get(), services())), false);
    // The refused call returned false at once and left the first dialog as it was.
    EXPECT_EQ(SignInDialogState::openCount(), 1);

    ASSERT_TRUE(h.answer(QStringLiteral("Sign in to Veradyne"), QStringLiteral("Cancel")));
    ASSERT_TRUE(waitUntil([&] { return first.value.has_value(); }));
    // An empty optional does not equal false, so this holds only for a real answer of false.
    EXPECT_EQ(first.value, false);
    EXPECT_TRUE(waitUntil([] { return SignInDialogState::openCount() == 0; }));
    EXPECT_EQ(h.google->signIns, 0);
}

TEST_F(SignInDialogTest, OutcomesOtherThanSuccessStayInTheDialogAsMessages)
{
    Answer answer;
    answer.run(showSignInDialog(h.window.get(), services()));
    ASSERT_TRUE(opened());
    // The cases run in this order in one dialog and on one server, so whatever a case sets up
    // stays until a later one changes it.
    struct Case {
        std::function<void()> arrange;
        const char* message;
    } const cases[] = {
        {[&] { h.google->next = SignInAttempt::failed(SignInFailure::canceled); }, "Sign-in canceled."},
        {[&] { h.google->next = SignInAttempt::failed(SignInFailure::failed); }, "Could not sign in. Please try again."},
        {[&] {
             h.google->next = ScriptedProvider::google(QStringLiteral("test:ana:ana@example.org:Ana"));
             // The provider succeeds here and the connection breaks at the exchange with the
             // server, so the message comes from the network error and not from the provider.
             h.server.addFault(CloudFault::dropConnection("POST", "/v1/auth/google").withTimes(-1));
         },
         "No connection. Try again when you are back online."},
        {[&] {
             // Takes away the dropped connection of the case before. Otherwise this attempt would
             // fail as offline too and the bad token would never be judged.
             h.server.clearFaults();
             h.google->next = ScriptedProvider::google(QStringLiteral("not-a-test-token"));
         },
         "Could not sign in. Please try again."},
    };
    for (const Case& c : cases) {
        c.arrange();
        state()->googleButton()->activate();
        ASSERT_TRUE(waitUntil([&] { return state() && !state()->busy(); }, 8000)) << c.message;
        EXPECT_EQ(state()->message(), QString::fromUtf8(c.message));
        EXPECT_TRUE(state()->messageText()->isVisible());
        EXPECT_EQ(state()->messageText()->objectName(), QStringLiteral("sign-in-message"));
        // The button has to be usable again after each failure; the next round of the loop presses
        // it.
        EXPECT_TRUE(state()->googleButton()->hasOnPressed()) << c.message;
        // Still empty: a failed attempt leaves the dialog open and does not count as an answer of
        // false.
        EXPECT_FALSE(answer.value.has_value());
    }
    EXPECT_FALSE(h.account->currentSession().has_value());
    // The question about another account's data comes only after a successful sign-in, and none of
    // the cases got that far.
    EXPECT_EQ(resolves, 0);
}

TEST_F(SignInDialogTest, WhileBusyTheButtonSaysSoAndTheDialogCannotBeLeftThenSuccessCloses)
{
    // With the gate closed the attempt cannot finish, so the busy face can be checked without a
    // race.
    auto gated = std::make_shared<GatedProvider>();
    Answer answer;
    answer.run(showSignInDialog(h.window.get(), services(gated)));
    ASSERT_TRUE(opened());
    state()->googleButton()->activate();
    settle();
    EXPECT_TRUE(state()->busy());
    EXPECT_EQ(state()->googleButton()->label(), QStringLiteral("Signing in…"));
    EXPECT_FALSE(state()->googleButton()->hasOnPressed());
    EXPECT_FALSE(h.dialog()->closeButton()->isVisible());
    EXPECT_FALSE(h.dialog()->actionButtons().first()->hasOnPressed()); // Cancel, with a provider that cannot be stopped
    QTest::keyClick(h.dialog(), Qt::Key_Escape);
    settle();
    EXPECT_NE(state(), nullptr); // still open
    // Pressed again while busy: the count of one shows that no second attempt began.
    state()->googleButton()->activate();
    EXPECT_EQ(gated->signIns, 1);

    // The token names a user the local server accepts, so the rest of the sign-in runs for real
    // from here.
    gated->answer.resolve(ScriptedProvider::google(QStringLiteral("test:ana:ana@example.org:Ana")));
    ASSERT_TRUE(waitUntil([&] { return answer.value.has_value(); }, 8000));
    EXPECT_EQ(answer.value, true);
    // Asked once even though nothing is pending. With no switch to settle the question answers
    // true, and so does the dialog.
    EXPECT_EQ(resolves, 1);
    ASSERT_TRUE(h.account->currentSession().has_value());
    EXPECT_EQ(h.account->currentSession()->user.id, QStringLiteral("ana"));
}

// A browser that opens and is never heard of again.
class SilentBrowser final : public BrowserOpener {
public:
    int opened = 0;
    bool openInBrowser(const QUrl&) override
    {
        ++opened;
        // Reporting success keeps the sign-in waiting for a redirect that does not come, which
        // holds the dialog in its browser wait.
        return true;
    }
};

TEST_F(SignInDialogTest, TheKeyboardFocusFollowsTheBrowserWaitAndItsCancellation)
{
    auto browser = std::make_shared<SilentBrowser>();
    GoogleLoopbackSignIn::Services loopbackServices;
    // Both endpoints lie on this computer. The silent browser loads no page, and without a
    // redirect there is no code to exchange, so the test depends on no outside service.
    loopbackServices.client = GoogleOAuthClient{QStringLiteral("client"), QString(),
                                                QUrl(QStringLiteral("https://127.0.0.1:9/authorize")),
                                                QUrl(QStringLiteral("https://127.0.0.1:9/token"))};
    loopbackServices.opener = browser;
    auto loopback = std::make_shared<GoogleLoopbackSignIn>(std::move(loopbackServices));
    // focusWidget() is null while no window of the application is active, and the harness does not
    // insist on activation, so it is forced here.
    QApplication::setActiveWindow(h.window.get());
    Answer answer;
    answer.run(showSignInDialog(h.window.get(), services(loopback)));
    ASSERT_TRUE(opened());

    // The dialog opens on the Google button, so Enter signs in.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == state()->googleButton(); }));
    QTest::keyClick(state()->googleButton(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return state()->waitingForBrowser(); }));
    settle();
    EXPECT_EQ(browser->opened, 1);
    EXPECT_TRUE(state()->waitingRow()->isVisible());
    EXPECT_FALSE(state()->googleButton()->isVisible());
    EXPECT_FALSE(h.dialog()->closeButton()->isVisible());
    // The Google button went away with the waiting face: Cancel, the one way out, has the focus.
    QvButton* cancel = h.dialog()->actionButtons().first();
    // Unlike the gated provider, this one can be stopped, so Cancel keeps its handler. The pointer
    // is kept to compare with the button after the wait.
    EXPECT_TRUE(cancel->hasOnPressed());
    EXPECT_EQ(QApplication::focusWidget(), cancel);

    // Escape ends the browser wait as cancelled; the dialog stays with the focus back on Google.
    QTest::keyClick(cancel, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return state() && !state()->busy(); }, 5000));
    settle();
    EXPECT_EQ(state()->message(), QStringLiteral("Sign-in canceled."));
    // The provider itself must have stopped waiting, not just the dialog's face.
    EXPECT_FALSE(loopback->isWaiting());
    EXPECT_EQ(h.dialog()->actionButtons().first(), cancel); // the same button, not a new one
    EXPECT_EQ(QApplication::focusWidget(), state()->googleButton());
    // Escape ended the attempt, not the dialog, so there is no answer yet.
    EXPECT_FALSE(answer.value.has_value());
}

TEST_F(SignInDialogTest, AFoundAccountSwitchThatTheUserRefusesClosesWithFalse)
{
    // Set before the sign-in, so the check that follows a successful one finds it.
    h.port->pending = PendingAccountSwitch{2};
    h.google->next = ScriptedProvider::google(QStringLiteral("test:ana:ana@example.org:Ana"));
    Answer answer;
    answer.run(showSignInDialog(h.window.get(), services()));
    ASSERT_TRUE(opened());
    state()->googleButton()->activate();
    // Both dialogs have a Cancel button. Matching the title makes sure that the switch question is
    // answered and not the sign-in dialog under it.
    ASSERT_TRUE(h.answer(QStringLiteral("Data from another account"), QStringLiteral("Cancel")));
    ASSERT_TRUE(waitUntil([&] { return answer.value.has_value(); }, 8000));
    // The sign-in itself went through, but refusing the switch undoes it: the port drops the
    // switch and signs out, so the caller is told false.
    EXPECT_EQ(answer.value, false);
    EXPECT_EQ(h.port->dropped, 1);
    EXPECT_EQ(h.toastTexts(), QStringList{QStringLiteral("Sign-in undone. The other account’s data is still on this device.")});
}

TEST_F(SignInDialogTest, WithoutACloudServiceSignInIsNotOfferedAndNothingIsSent)
{
    SignInDialogServices s = services();
    // Only the dialog is told that there is no service. The server is running all the same, so its
    // empty request list at the end means something.
    s.cloudConfigured = false;
    Answer answer;
    answer.run(showSignInDialog(h.window.get(), s));
    ASSERT_TRUE(opened());
    EXPECT_FALSE(state()->googleButton()->hasOnPressed());
    auto* unavailable = state()->findChild<OvText*>(QStringLiteral("sign-in-unavailable"));
    EXPECT_TRUE(unavailable->isVisible());
    EXPECT_EQ(unavailable->text(), QStringLiteral("Signing in with Google is not available in this version yet."));
    state()->googleButton()->activate();
    // Calls the attempt directly, past the button that has no handler, to check that signIn itself
    // holds back as well.
    waitForTask(state()->signIn());
    EXPECT_EQ(h.google->signIns, 0);
    EXPECT_TRUE(h.server.requests().isEmpty());
}

class KeyringRefusalTest : public SignInDialogTest {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp: start falls back to a session file when no store is
        // set, and the service takes its store when it is made.
        h.store = std::make_shared<RefusingKeyringStore>();
        SignInDialogTest::SetUp();
    }
};

TEST_F(KeyringRefusalTest, TheServiceHandsTheRefusalOn)
{
    h.google->next = ScriptedProvider::google(QStringLiteral("test:ana:ana@example.org:Ana"));
    // Goes to the service without a dialog. The error must arrive with its type intact, since the
    // dialog in the next test has its own message for it.
    EXPECT_THROW(waitForTask(h.account->signIn(*h.google)), KeychainError);
}

TEST_F(KeyringRefusalTest, ASessionTheKeyringRefusesAsksForAKeyring)
{
    h.google->next = ScriptedProvider::google(QStringLiteral("test:ana:ana@example.org:Ana"));
    Answer answer;
    answer.run(showSignInDialog(h.window.get(), services()));
    ASSERT_TRUE(opened());
    state()->googleButton()->activate();
    // Not being busy is also true before an attempt has begun, so the wait asks for a message as
    // well.
    ASSERT_TRUE(waitUntil([&] { return state() && !state()->busy() && state()->message().has_value(); }, 8000));
    EXPECT_EQ(state()->message(),
              QStringLiteral("To keep your session, Orvanta needs a system keyring (GNOME Keyring or KWallet). Install one and try again."));
    EXPECT_FALSE(answer.value.has_value());
    EXPECT_EQ(resolves, 0);
}

// Pictures of every account dialog, in the light and the dark theme.
class AccountDialogPictures : public ::testing::TestWithParam<OvBrightness> {};

TEST_P(AccountDialogPictures, EveryDialog)
{
    AccountUiHarness h;
    ASSERT_TRUE(h.start(GetParam(), {760, 620}));
    // The sign-out and deletion dialogs below concern a signed-in account, so the session has to
    // last through them.
    h.signIn();
    const QPointer<QWidget> context = h.window.get();
    // Opens a dialog, takes its picture and closes it by the label in close. That label should be
    // the one that changes nothing, as the following pictures use the same account. A failed
    // assertion leaves only this lambda, so the remaining pictures are still tried.
    auto shoot = [&](const QString& name, const std::function<void()> open, const QString& title,
                     const QString& close) {
        // A sign-in dialog that is still closing would keep the next one from opening.
        ASSERT_TRUE(waitUntil([] { return SignInDialogState::openCount() == 0; }));
        open();
        ASSERT_TRUE(waitUntil([&] { return h.dialog() && h.dialog()->title() == title; })) << name.toStdString();
        testing::waitPastTimers(std::chrono::milliseconds(400)); // the fade
        h.picture(QStringLiteral("dialog-") + name);
        ASSERT_TRUE(h.answer(title, close)) << name.toStdString();
        settle();
    };
    // No resolvePendingSwitch is set, as neither sign-in picture gets as far as a successful
    // sign-in.
    SignInDialogServices signIn;
    signIn.account = h.account;
    signIn.provider = h.google;
    shoot(QStringLiteral("sign-in"), [&] { showSignInDialog(context, signIn); }, QStringLiteral("Sign in to Veradyne"),
          QStringLiteral("Cancel"));
    h.google->next = SignInAttempt::failed(SignInFailure::canceled);
    shoot(QStringLiteral("sign-in-canceled"),
          [&] {
              showSignInDialog(context, signIn);
              waitUntil([&] { return h.dialog() && h.dialog()->findChild<SignInDialogState*>(); });
              auto* state = h.dialog()->findChild<SignInDialogState*>();
              // Waits for the attempt to end, so the cancelled message is already in the dialog
              // when the picture is taken.
              waitForTask(state->signIn());
          },
          QStringLiteral("Sign in to Veradyne"), QStringLiteral("Cancel"));
    shoot(QStringLiteral("sign-out"), [&] { h.actions->signOut(context); }, QStringLiteral("Sign out on this computer?"),
          QStringLiteral("Stay"));
    // Opened directly and not through the actions, so the port needs no queued answer and no
    // sign-out follows.
    shoot(QStringLiteral("unsent-changes"), [&] { confirmSignOutWithUnsent(context, 2); }, QStringLiteral("Unsent changes"),
          QStringLiteral("Cancel"));
    // Made up for the picture. The question is cancelled, so the account needs no such device.
    AccountDevice phone;
    phone.id = QStringLiteral("p");
    phone.name = QStringLiteral("Ana's phone");
    shoot(QStringLiteral("revoke-device"), [&] { h.actions->revokeDevice(context, phone); },
          QStringLiteral("Sign out of Ana's phone?"), QStringLiteral("Cancel"));
    shoot(QStringLiteral("delete-account"),
          [&] {
              h.actions->deleteAccount(context);
              waitUntil([&] { return h.dialog() && h.dialog()->findChild<QvTextField*>(); });
              // The field wraps its editor, and the keys have to go to the inner line edit.
              auto* edit = qobject_cast<QLineEdit*>(h.dialog()->findChild<QvTextField*>()->editor());
              // The address that signIn uses by default, so the picture shows the confirmation
              // filled in as the account's owner would.
              QTest::keyClicks(edit, QStringLiteral("ana@example.org"));
          },
          QStringLiteral("Delete the account?"), QStringLiteral("Keep the account"));
    shoot(QStringLiteral("update"), [&] { h.actions->showInfo(context); }, QStringLiteral("Update Orvanta"),
          QStringLiteral("OK"));
    // Kept for last: Cancel drops the switch, and the port then signs the account out, which would
    // leave later dialogs without a session.
    h.port->pending = PendingAccountSwitch{3};
    shoot(QStringLiteral("account-switch"), [&] { h.actions->resolvePendingSwitch(context); },
          QStringLiteral("Data from another account"), QStringLiteral("Cancel"));
}

// Each theme runs the whole test with a harness of its own. The theme is part of the picture's
// file name, so the two runs do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Themes, AccountDialogPictures, ::testing::Values(OvBrightness::light, OvBrightness::dark));

// The sign-in dialog (its two-line note) and the unsent-changes question in German, Russian and
// Japanese, with no English left in them, and their pictures for a reviewer to look at.
TEST(AccountDialogLanguagePictures, SignInAndUnsentChanges)
{
    AccountUiHarness h;
    ASSERT_TRUE(h.start(OvBrightness::light, {760, 620}));
    h.signIn();
    const QPointer<QWidget> context = h.window.get();
    SignInDialogServices signIn;
    signIn.account = h.account;
    signIn.provider = h.google;
    for (const char* language : {"de", "ru", "ja"}) {
        // Changes the language of the window that is already open; the dialogs opened after this
        // use it.
        LocalizationScope::on(h.window.get())->setLocale(Locale(QString::fromLatin1(language)));
        // The first part begins the picture's name: dialog-sign-in- with de in the light theme is
        // saved as dialog-sign-in-de-light.png.
        const std::pair<const char*, std::function<void()>> dialogs[] = {
            {"dialog-sign-in-", [&] { showSignInDialog(context, signIn); }},
            {"dialog-unsent-changes-", [&] { confirmSignOutWithUnsent(context, 2); }},
        };
        for (const auto& [name, open] : dialogs) {
            ASSERT_TRUE(waitUntil([] { return SignInDialogState::openCount() == 0; }));
            open();
            // Titles differ by language, so any dialog will do here. This relies on the one before
            // having been closed at the end of the last round.
            ASSERT_TRUE(waitUntil([&] { return h.dialog() != nullptr; })) << name;
            testing::waitPastTimers(std::chrono::milliseconds(400)); // the fade
            // Gathers leftovers so that a failure can list them all: visible texts containing
            // "sign in" in any case, and visible buttons whose whole label is one of two English
            // ones.
            QStringList english;
            for (OvText* text : h.dialog()->findChildren<OvText*>())
                if (text->isVisible() && text->text().contains(QStringLiteral("sign in"), Qt::CaseInsensitive))
                    english << text->text();
            for (QvButton* button : h.dialog()->findChildren<QvButton*>())
                if (button->isVisible() && (button->label() == QStringLiteral("Cancel") || button->label() == QStringLiteral("Sign in with Google")))
                    english << button->label();
            EXPECT_TRUE(english.isEmpty()) << name << language << " " << english.join(QStringLiteral(" | ")).toStdString();
            h.picture(QLatin1String(name) + QLatin1String(language));
            // Closed through the layer and not with answer(), which would need the translated
            // title and label.
            QvOverlayLayer::existing(h.window.get())->popAll();
            settle();
        }
    }
}

} // namespace
} // namespace orvanta
