// The account actions with their dialogs, against the local cloud server: the sign-out loop over
// unsent changes, the editor's say before it, the device sign-out, the deletion with its typed
// e-mail, the account-switch decision, and the toasts and outcomes of each, also when the
// asking window goes away.
#include "sync/ui/account_actions.h"

#include "app/window/unsaved_edit_guard.h"
#include "design/controls/qv_button.h"
#include "design/fields/qv_text_field.h"
#include "tests/support/task_wait.h"
#include "tests/sync/ui/account_ui_support.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::AccountUiHarness;
using testing::settle;
using testing::waitUntil;
using testing::waitForTask;

// Starts an action and keeps its outcome (on the heap: an action still open when a test ends
// answers after the test's frame is gone).
struct Outcome {
    // Empty while the action is still open, then true or false once it has answered, so an answer
    // of false can be told from no answer yet. The pointer is declared before the reference below,
    // which is bound to what it points to.
    std::shared_ptr<std::optional<bool>> shared = std::make_shared<std::optional<bool>>();
    std::optional<bool>& value = *shared;
    // Static and given its own copy of the pointer, so the coroutine never touches the Outcome
    // object and can finish after that object is gone.
    static QCoro::Task<> store(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> into)
    {
        *into = co_await std::move(task);
    }
    // The returned task is dropped on purpose. A QCoro task starts at once and runs on without its
    // handle, so the test is free to answer dialogs while the action waits for them.
    void run(QCoro::Task<bool> task) { store(std::move(task), shared); }
    // Keeps events running until the answer arrives, for at most five seconds. A result of false
    // means it never came, not that the action answered false, so tests assert this before they
    // look at the value.
    bool wait() { return waitUntil([this] { return value.has_value(); }, 5000); }
};

// Plays the user's part in each account action and checks what the action leaves behind. A test
// scripts the port's answers, starts an action through Outcome with the window as context, and
// answers the dialogs by title and button label. It then compares the outcome, the calls recorded
// by the port, the session and the toasts. Those records add up over a test, so a second run is
// checked against the history of both.
class AccountActionsTest : public ::testing::Test {
protected:
    // Every test begins with a user signed in. Tests that need another user, or none, sign this
    // one out first.
    void SetUp() override
    {
        ASSERT_TRUE(h.start());
        h.signIn();
    }
    // Closes dialogs a test has left open, so that actions waiting on them can end, and lets the
    // pending work run while the harness still exists. The window may be gone already, as in the
    // last test, hence the check.
    void TearDown() override
    {
        if (h.window)
            if (auto* layer = QvOverlayLayer::existing(h.window.get()))
                layer->popAll();
        settle();
    }
    // A guarded pointer that turns null when the window is destroyed, which lets an action notice
    // that its window has gone away.
    QPointer<QWidget> context() const { return h.window.get(); }
    // Needs an open dialog, since it reads the dialog's buttons without a null check. The result
    // is null if no button has that label.
    QvButton* action(const QString& label) const
    {
        for (QvButton* button : h.dialog()->actionButtons())
            if (button->label() == label)
                return button;
        return nullptr;
    }

    AccountUiHarness h;
};

TEST_F(AccountActionsTest, SignOutWithUnsentChangesAsksUntilTheUserDecides)
{
    // Two scripted answers: one for the call after the first confirmation, one for the call that
    // "Try sending now" makes. The 2 in them is the number shown in the messages.
    h.port->signOutAnswers = {{SignOutStatus::unsentChanges, 2, true, false}, {SignOutStatus::unsentChanges, 2, true, false}};
    Outcome first;
    first.run(h.actions->signOut(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(waitUntil([&] { return h.dialog() && h.dialog()->title() == QStringLiteral("Unsent changes"); }));
    EXPECT_EQ(h.dialog()->message(), QStringLiteral("2 changes haven’t been sent yet. Connect to the internet to send them before signing out."));
    EXPECT_EQ(h.dialog()->dialogSize(), QvDialogSize::medium);
    QStringList labels;
    for (QvButton* b : h.dialog()->actionButtons())
        labels << b->label();
    // The order of the buttons matters as well as their labels, and the default one is the choice
    // that loses nothing.
    EXPECT_EQ(labels, (QStringList{"Cancel", "Sign out anyway", "Try sending now"}));
    EXPECT_TRUE(action(QStringLiteral("Try sending now"))->isDefault());
    // Trying again asks the engine again, which still has them.
    ASSERT_TRUE(h.answer(QStringLiteral("Unsent changes"), QStringLiteral("Try sending now")));
    ASSERT_TRUE(h.answer(QStringLiteral("Unsent changes"), QStringLiteral("Sign out anyway")));
    ASSERT_TRUE(waitUntil([&] { return h.dialog() && h.dialog()->title() == QStringLiteral("Lose the changes?"); }));
    EXPECT_EQ(h.dialog()->message(),
              QStringLiteral("2 unsent changes will be lost and can’t be recovered. Everything else stays in your account."));
    // Backing out of the last question ends the action with false and without another call, so the
    // port has seen just the first attempt and the retry, neither of them discarding.
    ASSERT_TRUE(h.answer(QStringLiteral("Lose the changes?"), QStringLiteral("Go back")));
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.value, false);
    EXPECT_TRUE(h.account->currentSession().has_value());
    EXPECT_EQ(h.port->signOutDiscards, (std::vector<bool>{false, false}));
    EXPECT_TRUE(h.toastTexts().isEmpty());

    // Again, now losing them: the last call discards.
    h.port->signOutAnswers = {{SignOutStatus::unsentChanges, 1, true, false}};
    Outcome second;
    second.run(h.actions->signOut(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(waitUntil([&] { return h.dialog() && h.dialog()->title() == QStringLiteral("Unsent changes"); }));
    EXPECT_EQ(h.dialog()->message(), QStringLiteral("1 change hasn’t been sent yet. Connect to the internet to send it before signing out."));
    ASSERT_TRUE(h.answer(QStringLiteral("Unsent changes"), QStringLiteral("Sign out anyway")));
    ASSERT_TRUE(h.answer(QStringLiteral("Lose the changes?"), QStringLiteral("Sign out and lose them")));
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(second.value, true);
    EXPECT_FALSE(h.account->currentSession().has_value());
    // The first two entries are from the run before. This run adds the plain attempt and then the
    // discarding one, which comes only after both the unsent dialog and the question about losing
    // the changes.
    EXPECT_EQ(h.port->signOutDiscards, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(h.toastTexts(), QStringList{QStringLiteral("You signed out on this computer. Your events stay in your account.")});
}

TEST_F(AccountActionsTest, TheSignOutShowsItIsBusyFromEachConfirmationUntilTheEngineAnswers)
{
    const QString busyTitle = QStringLiteral("Sign out on this computer");
    // The busy dialog's title lacks the question mark of the confirmation's title. Comparing the
    // whole title and the message keeps the two from being mistaken for each other.
    auto busyShown = [&] {
        return h.dialog() && h.dialog()->title() == busyTitle && h.dialog()->message() == QStringLiteral("Signing out…");
    };
    h.port->signOutAnswers = {{SignOutStatus::unsentChanges, 1, true, false}};
    // Holds back the port's answer until the gate is resolved. Without it the busy state could be
    // over before the test has a chance to see it.
    h.port->signOutGate = SharedOutcome<bool>();
    Outcome out;
    out.run(h.actions->signOut(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Sign out")));
    // The engine tries to send the change and has not answered yet.
    ASSERT_TRUE(waitUntil(busyShown));
    testing::waitPastTimers(std::chrono::milliseconds(400)); // the fade
    h.picture(QStringLiteral("dialog-sign-out-busy"));
    h.port->signOutGate->resolve(true);
    ASSERT_TRUE(waitUntil([&] { return h.dialog() && h.dialog()->title() == QStringLiteral("Unsent changes"); }));
    EXPECT_FALSE(busyShown());

    // The previous gate is already resolved and would hold nothing, so a new one is needed. It has
    // to be in place before the last confirmation, which starts the next call.
    h.port->signOutGate = SharedOutcome<bool>();
    ASSERT_TRUE(h.answer(QStringLiteral("Unsent changes"), QStringLiteral("Sign out anyway")));
    ASSERT_TRUE(h.answer(QStringLiteral("Lose the changes?"), QStringLiteral("Sign out and lose them")));
    ASSERT_TRUE(waitUntil(busyShown)) << "busy after the last confirmation, before the engine answers";
    // The discarding call is recorded already while the action has no outcome yet, so the busy
    // dialog is seen during the call itself and not before or after it.
    EXPECT_EQ(h.port->signOutDiscards, (std::vector<bool>{false, true}));
    EXPECT_FALSE(out.value.has_value());
    h.port->signOutGate->resolve(true);
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.value, true);
    settle();
    EXPECT_EQ(h.dialog(), nullptr);
    EXPECT_FALSE(h.account->currentSession());

    // A failure ends the busy state too.
    h.signIn();
    h.port->signOutGate.reset();
    h.port->signOutThrows = true;
    Outcome failed;
    failed.run(h.actions->signOut(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.value, false);
    settle();
    // A dialog left here would block the window after a failure, with nothing more to come that
    // could close it.
    EXPECT_EQ(h.dialog(), nullptr);
}

TEST_F(AccountActionsTest, ASessionGoneMeanwhileEndsTheSignOutWithoutAQuestion)
{
    h.port->signOutAnswers = {{SignOutStatus::notSignedIn, 0, false, false}};
    Outcome out;
    out.run(h.actions->signOut(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(out.wait());
    // The engine's answer that nobody is signed in counts as success, because the user has what
    // they asked for. The action gives true and the usual toast after a single call that discards
    // nothing.
    EXPECT_EQ(out.value, true);
    EXPECT_EQ(h.port->signOutDiscards, std::vector<bool>{false});
    EXPECT_EQ(h.toastTexts(), QStringList{QStringLiteral("You signed out on this computer. Your events stay in your account.")});
}

TEST_F(AccountActionsTest, DismissingTheQuestionsKeepsTheAccount)
{
    // "Stay" on the first question: the engine is never asked.
    Outcome stay;
    stay.run(h.actions->signOut(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Stay")));
    ASSERT_TRUE(stay.wait());
    EXPECT_EQ(stay.value, false);
    EXPECT_TRUE(h.port->signOutDiscards.empty());

    // Cancel on the unsent dialog: nothing discarded.
    h.port->signOutAnswers = {{SignOutStatus::unsentChanges, 3, false, false}};
    Outcome cancel;
    cancel.run(h.actions->signOut(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(h.answer(QStringLiteral("Unsent changes"), QStringLiteral("Cancel")));
    ASSERT_TRUE(cancel.wait());
    EXPECT_EQ(cancel.value, false);
    // One call from the confirmation and none after Cancel, so the three unsent changes are still
    // there to be sent.
    EXPECT_EQ(h.port->signOutDiscards, std::vector<bool>{false});
    EXPECT_TRUE(h.account->currentSession().has_value());
}

TEST_F(AccountActionsTest, AnEditorThatStaysEndsTheSignOutBeforeTheEngine)
{
    h.editGuard = std::make_shared<UnsavedEditGuard>();
    int closed = 0;
    bool goOn = false;
    // The first callback says whether the editor lets the user leave, the second closes it. Both
    // capture by reference, so setting goOn later changes the editor's answer without registering
    // it again.
    h.editGuard->registerEditor(this, [&]() -> QCoro::Task<bool> { co_return goOn; },
                                [&]() -> QCoro::Task<> {
                                    ++closed;
                                    co_return;
                                });
    // The actions were built before this guard existed, so they are made again to take it up.
    h.makeActions();
    Outcome stayed;
    stayed.run(h.actions->signOut(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(stayed.wait());
    EXPECT_EQ(stayed.value, false);
    // The editor is asked after the confirmation but before the engine. Its refusal therefore ends
    // the action with no call to the port and with the editor still open.
    EXPECT_TRUE(h.port->signOutDiscards.empty());
    EXPECT_EQ(closed, 0);

    goOn = true;
    Outcome left;
    left.run(h.actions->signOut(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(left.wait());
    EXPECT_EQ(left.value, true);
    EXPECT_EQ(closed, 1); // the editor closed before the engine was asked
    EXPECT_EQ(h.port->signOutDiscards, std::vector<bool>{false});
}

TEST_F(AccountActionsTest, AFailedSignOutSaysSoAndKeepsTheAccount)
{
    // The port throws in place of answering. The action has to turn that into an outcome of false
    // and an error toast; an exception that escaped would leave the outcome empty and the wait
    // would time out.
    h.port->signOutThrows = true;
    Outcome out;
    out.run(h.actions->signOut(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out on this computer?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.value, false);
    EXPECT_EQ(h.toastTexts(), QStringList{QStringLiteral("That did not work. Please try again.")});
    EXPECT_EQ(h.toasts->toasts().first().kind, QvToastKind::error);
    EXPECT_TRUE(h.account->currentSession().has_value());
}

TEST_F(AccountActionsTest, SignedOutThereIsNothingToSignOutOrDelete)
{
    waitForTask(h.account->signOut());
    // Waiting for the task directly works here only because no question is asked: an open dialog
    // would never be answered, as the test is busy waiting.
    EXPECT_EQ(testing::waitForTask(h.actions->signOut(context())), false);
    EXPECT_EQ(testing::waitForTask(h.actions->deleteAccount(context())), false);
    EXPECT_EQ(h.dialog(), nullptr);
}

TEST_F(AccountActionsTest, AnotherDeviceIsSignedOutAfterTheQuestion)
{
    // Adds a second device next to the one this session runs on, which is why the counts below go
    // from 2 to 1.
    h.server.service().putDevice(QStringLiteral("ana"), {QStringLiteral("0123456789abcdef0123456789abcdef"),
                                                          QStringLiteral("orvanta"), QStringLiteral("android"),
                                                          QStringLiteral("Phone"), QStringLiteral("1.0"), 0, 0});
    // The id is what the server knows the device by; the name is what the question and the toast
    // show.
    AccountDevice phone;
    phone.id = QStringLiteral("0123456789abcdef0123456789abcdef");
    phone.name = QStringLiteral("Phone");
    Outcome kept;
    kept.run(h.actions->revokeDevice(context(), phone));
    ASSERT_TRUE(waitUntil([&] { return h.dialog() != nullptr; }));
    EXPECT_EQ(h.dialog()->title(), QStringLiteral("Sign out of Phone?"));
    EXPECT_EQ(h.dialog()->message(), QStringLiteral("The device stops syncing until it signs in again. The data on it stays."));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out of Phone?"), QStringLiteral("Cancel")));
    ASSERT_TRUE(kept.wait());
    EXPECT_EQ(kept.value, false);
    // Cancel must leave the server untouched, so both devices are still listed.
    EXPECT_EQ(h.server.service().devices(QStringLiteral("ana")).size(), 2u);

    Outcome done;
    done.run(h.actions->revokeDevice(context(), phone));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out of Phone?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(done.value, true);
    EXPECT_EQ(h.server.service().devices(QStringLiteral("ana")).size(), 1u);
    EXPECT_EQ(h.toastTexts(), QStringList{QStringLiteral("Phone was signed out.")});

    // Gone already: the server refuses, the user hears it failed.
    Outcome failed;
    // The device was removed by the run before, but the local copy can still be passed in. The
    // refusal comes from the server after the confirmation, and the failure toast follows the
    // earlier success toast.
    failed.run(h.actions->revokeDevice(context(), phone));
    ASSERT_TRUE(h.answer(QStringLiteral("Sign out of Phone?"), QStringLiteral("Sign out")));
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.value, false);
    EXPECT_EQ(h.toastTexts().last(), QStringLiteral("That did not work. Please try again."));
}

// Accepts a null dialog so that it can be polled while the dialog is still on its way.
QvTextField* emailField(QvDialog* dialog)
{
    return dialog ? dialog->findChild<QvTextField*>() : nullptr;
}

// Replaces the text through real key events, so the field reacts as it would to a user. The old
// text is selected and erased first, or a second call would add to it. The ASSERT only leaves this
// helper; the calling test goes on.
void type(QvTextField* field, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(field->editor());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    settle();
}

TEST_F(AccountActionsTest, DeletingNeedsTheAccountsEmailTyped)
{
    Outcome deleted;
    deleted.run(h.actions->deleteAccount(context()));
    ASSERT_TRUE(waitUntil([&] { return h.dialog() && h.dialog()->title() == QStringLiteral("Delete the account?"); }));
    QvDialog* dialog = h.dialog();
    EXPECT_EQ(dialog->dialogSize(), QvDialogSize::medium);
    QvTextField* field = emailField(dialog);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->objectName(), QStringLiteral("account-delete-email"));
    EXPECT_EQ(field->keyboardType(), QvKeyboardType::emailAddress);
    EXPECT_TRUE(waitUntil([&] { return field->hasEditorFocus(); }));
    // Looks the button up again for each check, so the test doesn't hold on to one that the dialog
    // might have replaced.
    const auto deleteButton = [&] { return action(QStringLiteral("Delete")); };
    // A button without a press handler is how the dialog blocks the deletion until the text
    // matches.
    EXPECT_FALSE(deleteButton()->hasOnPressed());

    // Case and surrounding spaces don't count: capitals and two trailing blanks still match. The
    // next text differs from the address in its last letter only and takes the handler away again.
    type(field, QStringLiteral("ANA@example.ORG  "));
    EXPECT_TRUE(deleteButton()->hasOnPressed());
    type(field, QStringLiteral("ana@example.orh"));
    EXPECT_FALSE(deleteButton()->hasOnPressed());
    // Enter with a mismatch does nothing.
    QTest::keyClick(field->editor(), Qt::Key_Return);
    settle();
    // The same dialog is still open and the action has no outcome, so the key press neither
    // deleted the account nor closed the question.
    EXPECT_EQ(h.dialog(), dialog);
    EXPECT_FALSE(deleted.value.has_value());

    // With a matching text Enter does the same as the Delete button.
    type(field, QStringLiteral(" Ana@Example.org"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    ASSERT_TRUE(deleted.wait());
    EXPECT_EQ(deleted.value, true);
    // What reaches the port is the account's own address and not the text as typed, which had
    // capitals and a leading space.
    EXPECT_EQ(h.port->deletions, std::vector<QString>{QStringLiteral("ana@example.org")});
    EXPECT_FALSE(h.server.service().user(QStringLiteral("ana")).has_value());
    EXPECT_FALSE(h.account->currentSession().has_value());
    EXPECT_EQ(h.toastTexts(), QStringList{QStringLiteral("Account deleted.")});
}

TEST_F(AccountActionsTest, WithoutAnEmailTheLabelIsTypedAndTheIdConfirms)
{
    waitForTask(h.account->signOut());
    // This user has no e-mail, so the name becomes the text to type. It matches without regard to
    // case: "bia" is accepted for "Bia".
    h.signIn(QStringLiteral("u9876543210"), QString(), QStringLiteral("Bia"));
    Outcome deleted;
    deleted.run(h.actions->deleteAccount(context()));
    ASSERT_TRUE(waitUntil([&] { return emailField(h.dialog()) != nullptr; }));
    type(emailField(h.dialog()), QStringLiteral("bia"));
    ASSERT_TRUE(h.answer(QStringLiteral("Delete the account?"), QStringLiteral("Delete")));
    ASSERT_TRUE(deleted.wait());
    EXPECT_EQ(deleted.value, true);
    // The confirmation sent on is the account's id. The typed name serves only to unlock the
    // button.
    EXPECT_EQ(h.port->deletions, std::vector<QString>{QStringLiteral("u9876543210")});
}

TEST_F(AccountActionsTest, KeepingTheAccountOrFailingToDeleteKeepsIt)
{
    Outcome kept;
    kept.run(h.actions->deleteAccount(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Delete the account?"), QStringLiteral("Keep the account")));
    ASSERT_TRUE(kept.wait());
    EXPECT_EQ(kept.value, false);
    EXPECT_TRUE(h.port->deletions.empty());

    // The server answers the deletion with status 500. The local session must then stay, because
    // the account still exists.
    h.server.addFault(testing::CloudFault::apiError("DELETE", "/v1/me", 500, "internal", "boom"));
    Outcome failed;
    failed.run(h.actions->deleteAccount(context()));
    ASSERT_TRUE(waitUntil([&] { return emailField(h.dialog()) != nullptr; }));
    type(emailField(h.dialog()), QStringLiteral("ana@example.org"));
    ASSERT_TRUE(h.answer(QStringLiteral("Delete the account?"), QStringLiteral("Delete")));
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.value, false);
    EXPECT_TRUE(h.account->currentSession().has_value());
    // One toast for the two runs: keeping the account says nothing, and only the failed deletion
    // is reported.
    EXPECT_EQ(h.toastTexts(), QStringList{QStringLiteral("That did not work. Please try again.")});
}

TEST_F(AccountActionsTest, APendingAccountSwitchIsDecidedByTheUser)
{
    // With nothing pending the answer is true at once and no question is shown, so a caller can
    // ask every time and go on.
    EXPECT_EQ(testing::waitForTask(h.actions->resolvePendingSwitch(context())), true); // nothing pending

    h.port->pending = PendingAccountSwitch{3};
    Outcome refused;
    refused.run(h.actions->resolvePendingSwitch(context()));
    ASSERT_TRUE(waitUntil([&] { return h.dialog() && h.dialog()->title() == QStringLiteral("Data from another account"); }));
    EXPECT_TRUE(h.dialog()->message()->startsWith(QStringLiteral("This device has 3 changes from another account")));
    ASSERT_TRUE(h.answer(QStringLiteral("Data from another account"), QStringLiteral("Cancel")));
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.value, false);
    // Refusing drops the pending switch instead of leaving it open. The action answers false, and
    // the toast is an info and not an error, since this was the user's own choice.
    EXPECT_EQ(h.port->dropped, 1);
    EXPECT_EQ(h.port->accepted, 0);
    EXPECT_EQ(h.toastTexts(), QStringList{QStringLiteral("Sign-in undone. The other account’s data is still on this device.")});
    EXPECT_EQ(h.toasts->toasts().first().kind, QvToastKind::info);

    h.port->pending = PendingAccountSwitch{1};
    Outcome accepted;
    accepted.run(h.actions->resolvePendingSwitch(context()));
    ASSERT_TRUE(waitUntil([&] { return h.dialog() != nullptr; }));
    // The count also picks the wording: 1 gives "1 change", where 3 gave "3 changes".
    EXPECT_TRUE(h.dialog()->message()->startsWith(QStringLiteral("This device has 1 change from another account")));
    ASSERT_TRUE(h.answer(QStringLiteral("Data from another account"), QStringLiteral("Continue and lose them")));
    ASSERT_TRUE(accepted.wait());
    EXPECT_EQ(accepted.value, true);
    EXPECT_EQ(h.port->accepted, 1);

    // An editor that keeps its changes ends the decision before the switch is accepted.
    h.editGuard = std::make_shared<UnsavedEditGuard>();
    h.editGuard->registerEditor(this, []() -> QCoro::Task<bool> { co_return false; }, []() -> QCoro::Task<> { co_return; });
    h.makeActions();
    h.port->pending = PendingAccountSwitch{1};
    Outcome kept;
    kept.run(h.actions->resolvePendingSwitch(context()));
    ASSERT_TRUE(h.answer(QStringLiteral("Data from another account"), QStringLiteral("Continue and lose them")));
    ASSERT_TRUE(kept.wait());
    EXPECT_EQ(kept.value, false);
    // Still 1 from the run before: the user agreed to the switch, but the editor's refusal came
    // between that answer and the port.
    EXPECT_EQ(h.port->accepted, 1);
}

TEST_F(AccountActionsTest, SyncNowAsksOnlyWithASessionAndTheUpdateInfoHasOneButton)
{
    waitForTask(h.actions->syncNow());
    EXPECT_EQ(h.port->syncRequests, 1);
    // Kept on the heap and shared with the coroutine, which can then set it safely even if this
    // test has already returned.
    auto closed = std::make_shared<bool>(false);
    // Captures nothing and takes all it needs as parameters, which are kept in the coroutine's
    // frame for as long as the dialog is open. Its task is dropped, and the flag tells when
    // showInfo() has returned.
    auto info = [](AccountActions* actions, QPointer<QWidget> context, std::shared_ptr<bool> closed) -> QCoro::Task<> {
        co_await actions->showInfo(context);
        *closed = true;
    };
    info(h.actions.get(), context(), closed);
    ASSERT_TRUE(waitUntil([&] { return h.dialog() != nullptr; }));
    EXPECT_EQ(h.dialog()->title(), QStringLiteral("Update Orvanta"));
    ASSERT_EQ(h.dialog()->actionButtons().size(), 1);
    ASSERT_TRUE(h.answer(QStringLiteral("Update Orvanta"), QStringLiteral("OK")));
    EXPECT_TRUE(waitUntil([&] { return *closed; }));

    waitForTask(h.account->signOut());
    waitForTask(h.actions->syncNow());
    // Unchanged from the signed-in call: without a session the action ends quietly and asks for no
    // sync.
    EXPECT_EQ(h.port->syncRequests, 1);
}

TEST_F(AccountActionsTest, AWindowThatGoesAwayEndsTheActionWithFalse)
{
    Outcome out;
    out.run(h.actions->signOut(context()));
    ASSERT_TRUE(waitUntil([&] { return h.dialog() != nullptr; }));
    // Destroys the window while the first question is still open in it. The action must not wait
    // for an answer that can't come any more, and must treat the loss as a refusal: false, no call
    // to the port, and the session kept.
    h.window.reset();
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.value, false);
    EXPECT_TRUE(h.port->signOutDiscards.empty());
    EXPECT_TRUE(h.account->currentSession().has_value());
}

} // namespace
} // namespace orvanta
