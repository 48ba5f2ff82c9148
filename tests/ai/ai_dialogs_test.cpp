// The AI disclaimer (first time, later, forced, two quick requests, a window that went away) and
// the provider-problem dialog for every failure kind, with its buttons; pictures of both.
#include "ai/ai_preferences.h"
#include "ai/ui/ai_disclaimer.h"
#include "ai/ui/ai_provider_problem.h"
#include "design/controls/ov_text.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "tests/ai/ai_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::PreferencesFixture;
using testing::waitUntil;

// Handling one event can post others or schedule a deletion, hence several rounds. processEvents()
// does not carry out deleteLater(), so those deletions are sent by hand; otherwise closed dialogs
// would still be found and counted.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Owns a themed top-level window and looks up the dialogs in its overlay layer. The pointers it
// hands out belong to the window and end with their dialog, so they must be fetched again after a
// dialog has closed.
struct Window {
    std::unique_ptr<QWidget> window;
    // `theme` is an index into kitThemes() and is used without a range check.
    explicit Window(int theme = 0, QSize size = {900, 640}) : window(testing::themedWindow(testing::kitThemes()[theme], size))
    {
    }
    QList<QvOverlayEntry*> entries() const
    {
        QvOverlayLayer* layer = QvOverlayLayer::existing(window.get());
        // The layer may not exist yet, which counts as nothing being open.
        return layer ? layer->entries() : QList<QvOverlayEntry*>{};
    }
    QvDialog* dialog() const
    {
        const QList<QvOverlayEntry*> open = entries();
        // The last entry is taken as the newest. The result is null without entries, and also when
        // the last one holds no dialog.
        return open.isEmpty() ? nullptr : open.last()->findChild<QvDialog*>();
    }
    int dialogCount() const
    {
        int count = 0;
        for (QvOverlayEntry* entry : entries())
            count += entry->findChild<QvDialog*>() != nullptr;
        return count;
    }
};

// Runs the disclaimer request in the background and records when it lets the caller go on.
QCoro::Task<> request(QWidget* context, std::shared_ptr<PreferencesStore> store, bool force, int* wentOn)
{
    // The task runs at once up to its first wait, so a dialog can already be on its way when
    // request() returns. `context` is a plain pointer and may be gone by the time the coroutine
    // goes on, so it is not touched after this call.
    QCoro::Task<> ensuring = ensureAiDisclaimer(context, std::move(store), force);
    co_await ensuring;
    // Reached only when the request ends without an exception. The counter must outlive the
    // coroutine, which holds just its address.
    ++*wentOn;
}

// Members are destroyed in reverse order, so the window and its dialogs go before the preferences
// they may still use.
class AiDisclaimerTest : public ::testing::Test {
protected:
    PreferencesFixture prefs;
    Window w;
    int wentOn = 0;

    // Reads the backend directly and not through the store, so it shows what was really written. A
    // missing key gives an empty text and counts as not seen.
    bool seen() const { return prefs.backend->values.value("ai_disclaimer_seen") == "true"; }
};

TEST_F(AiDisclaimerTest, TheFirstTimeItIsShownThenRememberedAndLaterSkipped)
{
    // The returned task is dropped on purpose: a QCoro coroutine runs on without it, and `wentOn`
    // tells when it has finished.
    request(w.window.get(), prefs.store, false, &wentOn);
    settle();
    QvDialog* dialog = w.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Use of Artificial Intelligence");
    EXPECT_EQ(dialog->dialogSize(), QvDialogSize::medium);
    QWidget* content = dialog->findChild<QWidget*>("ai-disclaimer");
    ASSERT_NE(content, nullptr);
    QStringList paragraphs;
    for (OvText* text : content->findChildren<OvText*>())
        paragraphs << text->text();
    ASSERT_EQ(paragraphs.size(), 4);
    EXPECT_TRUE(paragraphs[0].startsWith("Some information, analyses"));
    EXPECT_TRUE(paragraphs[3].startsWith("The platform and its developers"));
    ASSERT_EQ(dialog->actionButtons().size(), 1);
    EXPECT_EQ(dialog->actionButtons().first()->label(), "Got it");
    EXPECT_TRUE(dialog->actionButtons().first()->isDefault());
    EXPECT_EQ(wentOn, 0); // the caller waits for the dialog
    EXPECT_FALSE(seen());

    dialog->actionButtons().first()->activate();
    ASSERT_TRUE(waitUntil([&] { return wentOn == 1; }));
    EXPECT_TRUE(seen());
    // Lets the closed dialog be deleted before the overlay entries are counted.
    settle();
    EXPECT_EQ(w.dialogCount(), 0);

    // Seen: the next request goes on at once, without a dialog.
    request(w.window.get(), prefs.store, false, &wentOn);
    ASSERT_TRUE(waitUntil([&] { return wentOn == 2; }));
    settle();
    EXPECT_EQ(w.dialogCount(), 0);
}

TEST_F(AiDisclaimerTest, EveryWayOfClosingLetsTheCallerGoOn)
{
    enum class Close { button, escape, closeButton };
    for (const Close how : {Close::button, Close::escape, Close::closeButton}) {
        // Each round ends with the flag written, so without clearing it the second round would
        // show no dialog.
        prefs.backend->values.clear();
        // `wentOn` adds up over the rounds, so each one waits for its own step up from here.
        const int before = wentOn;
        request(w.window.get(), prefs.store, false, &wentOn);
        settle();
        QvDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        switch (how) {
        case Close::button:
            dialog->actionButtons().first()->activate();
            break;
        case Close::escape:
            // The key goes to whichever widget has the focus, so opening the dialog must have put
            // the focus somewhere.
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case Close::closeButton:
            dialog->closeButton()->activate();
            break;
        }
        ASSERT_TRUE(waitUntil([&] { return wentOn == before + 1; })) << int(how);
        EXPECT_TRUE(seen()) << int(how);
        settle();
    }
}

TEST_F(AiDisclaimerTest, ForcedItIsShownEvenWhenSeenAndWrittenAgain)
{
    prefs.backend->values.insert("ai_disclaimer_seen", "true");
    request(w.window.get(), prefs.store, true, &wentOn);
    settle();
    ASSERT_NE(w.dialog(), nullptr);
    // Cleared only once the dialog is up, so the list holds nothing but what closing it writes.
    prefs.backend->writes.clear();
    w.dialog()->actionButtons().first()->activate();
    ASSERT_TRUE(waitUntil([&] { return wentOn == 1; }));
    EXPECT_EQ(prefs.backend->writes, QStringList{"ai_disclaimer_seen"});
    EXPECT_TRUE(prefs.sink->keys.isEmpty()); // never synced
}

TEST_F(AiDisclaimerTest, OnlyExactlyTrueCountsAsSeen)
{
    for (const QString& stored : {QString("True"), QString("1"), QString(" true"), QString("yes")}) {
        // Replaces the "true" that closing the dialog wrote in the round before.
        prefs.backend->values.insert("ai_disclaimer_seen", stored);
        request(w.window.get(), prefs.store, false, &wentOn);
        settle();
        ASSERT_NE(w.dialog(), nullptr) << stored.toStdString();
        w.dialog()->actionButtons().first()->activate();
        settle();
    }
}

TEST_F(AiDisclaimerTest, TwoQuickRequestsShowOneDisclaimer)
{
    // Both ask before the flag is read back: the second waits for the first one's dialog.
    prefs.backend->heldKeys.insert("ai_disclaimer_seen");
    request(w.window.get(), prefs.store, false, &wentOn);
    request(w.window.get(), prefs.store, false, &wentOn);
    emit prefs.backend->gate.released();
    settle();
    EXPECT_EQ(w.dialogCount(), 1);
    EXPECT_EQ(wentOn, 0);
    w.dialog()->actionButtons().first()->activate();
    // One press lets both callers go on, since they share the one dialog.
    ASSERT_TRUE(waitUntil([&] { return wentOn == 2; }));
    settle();
    EXPECT_EQ(w.dialogCount(), 0);
    EXPECT_TRUE(seen());
}

TEST_F(AiDisclaimerTest, AWindowGoneMeanwhileShowsAndWritesNothing)
{
    prefs.backend->heldKeys.insert("ai_disclaimer_seen");
    // A child of the window, so it can be deleted while the window and its overlay layer stay and
    // can still be checked for dialogs.
    auto* context = new QWidget(w.window.get());
    request(context, prefs.store, false, &wentOn);
    delete context;
    emit prefs.backend->gate.released();
    // The caller must still go on, or it would wait forever for a dialog that cannot appear.
    ASSERT_TRUE(waitUntil([&] { return wentOn == 1; }));
    settle();
    EXPECT_EQ(w.dialogCount(), 0);
    EXPECT_FALSE(prefs.backend->values.contains("ai_disclaimer_seen"));
}

TEST_F(AiDisclaimerTest, AFailingReadReachesTheCaller)
{
    prefs.backend->failingReads.insert("ai_disclaimer_seen");
    // waitForTask() passes on the task's exception, so a failed read is neither swallowed nor
    // taken as "not seen", which would open the dialog.
    EXPECT_THROW(testing::waitForTask(ensureAiDisclaimer(w.window.get(), prefs.store)), PreferencesError);
    settle();
    EXPECT_EQ(w.dialogCount(), 0);
}

TEST(AiProviderProblemTest, OnlyTheFixableKindsOpenADialog)
{
    using K = AiClientErrorKind;
    // `handled` is the expected return value and is separate from whether a dialog opens: a
    // cancelled request is handled without one. The kinds with false are left for the caller to
    // report.
    const struct {
        K kind;
        bool handled;
        const char* title; // none: no dialog
        const char* message;
        const char* confirm;
    } cases[] = {
        {K::cancelled, true, nullptr, nullptr, nullptr},
        {K::providerKeyRejected, true, "The provider rejected your key",
         "The AI provider did not accept your API key. Check that it is correct and active in "
         "\"Settings \u2192 Artificial intelligence\".",
         "Review providers"},
        {K::providerLimitReached, true, "The provider hit a limit",
         "The AI provider refused the request because of a usage limit, a quota or no balance left on your account. "
         "Check your account on the provider's site, or try again in a little while.",
         "Review providers"},
        {K::noApiKey, true, "No AI provider ready",
         "This feature needs an active AI provider. Add or turn one on in \"Settings \u2192 Artificial intelligence\".",
         "Set up AI"},
        {K::noConnection, false, nullptr, nullptr, nullptr},
        {K::timedOut, false, nullptr, nullptr, nullptr},
        {K::requestFailed, false, nullptr, nullptr, nullptr},
        {K::sttNotSupported, false, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(enumName(c.kind).toStdString());
        // A new window for each row, so a dialog from an earlier row cannot be found by mistake.
        Window w;
        int opened = 0;
        EXPECT_EQ(showAiProviderProblem(w.window.get(), c.kind, [&] { ++opened; }), c.handled);
        settle();
        if (!c.title) {
            EXPECT_EQ(w.dialogCount(), 0);
            // The texts and the dialog must agree: where no dialog opens, there are no texts for
            // it either.
            EXPECT_EQ(aiProviderProblemTexts(w.window.get(), c.kind), std::nullopt);
            continue;
        }
        QvDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), c.title);
        EXPECT_EQ(dialog->dialogSize(), QvDialogSize::small);
        auto* message = dialog->findChild<OvText*>("ai-provider-problem");
        ASSERT_NE(message, nullptr);
        // The expected text is held as bytes with a UTF-8 arrow in it, so it is decoded before
        // comparing.
        EXPECT_EQ(message->text(), QString::fromUtf8(c.message));
        const QList<QvButton*> buttons = dialog->actionButtons();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->label(), "Close");
        EXPECT_FALSE(buttons[0]->isDefault());
        EXPECT_EQ(buttons[1]->label(), c.confirm);
        EXPECT_TRUE(buttons[1]->isDefault());
        buttons[1]->activate();
        ASSERT_TRUE(waitUntil([&] { return opened == 1; }));
    }
}

TEST(AiProviderProblemTest, CloseAndDismissalOpenNothing)
{
    // 0 is the Close button, 1 the close button of the frame, 2 the Escape key.
    for (int how = 0; how < 3; ++how) {
        Window w;
        int opened = 0;
        ASSERT_TRUE(showAiProviderProblem(w.window.get(), AiClientErrorKind::providerKeyRejected, [&] { ++opened; }));
        settle();
        QvDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        if (how == 0)
            dialog->actionButtons().first()->activate();
        else if (how == 1)
            dialog->closeButton()->activate();
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return w.dialogCount() == 0; })) << how;
        // A callback that came late would still run here, before the count is checked.
        settle();
        EXPECT_EQ(opened, 0) << how;
    }
}

TEST(AiProviderProblemTest, EachFailureOpensADialogOfItsOwn)
{
    Window w;
    // An empty callback is accepted when the dialog is opened. Both requests go out before the
    // events are handled, and unlike the disclaimer they are not merged into one dialog.
    ASSERT_TRUE(showAiProviderProblem(w.window.get(), AiClientErrorKind::noApiKey, {}));
    ASSERT_TRUE(showAiProviderProblem(w.window.get(), AiClientErrorKind::providerLimitReached, {}));
    settle();
    EXPECT_EQ(w.dialogCount(), 2);
}

TEST(AiDialogPictures, DisclaimerAndProviderProblem)
{
    PreferencesFixture prefs;
    testing::writeAiScenes("disclaimer", {900, 640}, [&](QWidget* window) {
        // Forced, so the dialog appears in each scene whatever the shared preferences hold. The
        // task ends with the lambda, but the coroutine keeps waiting on its dialog.
        auto task = ensureAiDisclaimer(window, prefs.store, true);
        Q_UNUSED(task);
        // The dialog opens only after the flag's handling in the event loop, so the events run
        // before the picture is taken.
        QApplication::processEvents();
    });
    testing::writeAiScenes("provider-problem", {720, 420}, [](QWidget* window) {
        showAiProviderProblem(window, AiClientErrorKind::providerKeyRejected, {});
        QApplication::processEvents();
    });
}

} // namespace
} // namespace orvanta
