// The close guard over a real window service and widget: quits ask once, cancels keep the app,
// failed saves refuse the quit, and closing the window only hides it.
#include "app/window/qv_close_guard.h"
#include "app/window/qv_window.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "tests/support/channel_call.h"
#include "tests/support/test_support.h"
#include "category_log_capture.h"

#include <QCoro/QCoroSignal>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace orvanta;
using orvanta::testing::callAndWait;
using orvanta::testing::waitUntil;

// Stands for the user answering a question later.
class Answerer : public QObject {
    Q_OBJECT
signals:
    void answered(orvanta::QvCloseAnswer answer);
};

// The task starts running at the call and goes on after its handle is dropped here. The result
// lives on the heap, shared with the callback, so a late answer still has somewhere to go. Tests
// read it as `**result`: the pointer first, then the optional, which must have a value by then.
template <typename T> std::shared_ptr<std::optional<T>> collect(QCoro::Task<T> task)
{
    auto result = std::make_shared<std::optional<T>>();
    task.then([result](T value) { *result = value; });
    return result;
}

// Members are built in declaration order and destroyed in reverse, so the messenger and widget
// exist before the window that uses them, and the guard goes first. Keep that order when adding
// members.
class QvCloseGuardTest : public ::testing::Test {
protected:
    QvCloseGuardTest()
        : window(std::make_shared<QvWindow>([this] { return widget.get(); }, &messenger.app())),
          guard(window, QvCloseAction::hide, [this](std::exception_ptr) { ++reported; })
    {
        window->setUp(std::nullopt);
        guard.attach();
    }

    // Dropping the returned registration does not unregister the confirmer; only removeConfirmer
    // does. The body never suspends, so it reads its captures while the lambda is being called,
    // and `asked` must outlive the guard's last question.
    QvCloseGuard::Registration confirmWith(QvCloseAnswer answer, int* asked)
    {
        return guard.addConfirmer([answer, asked]() -> QCoro::Task<QvCloseAnswer> {
            ++*asked;
            co_return answer;
        });
    }
    // The id is recorded before the result is returned, so `ran` shows the order of the calls and
    // includes handlers that answer false.
    QvCloseGuard::Registration saveWith(bool result, std::vector<int>* ran, int id)
    {
        return guard.addSaveHandler([result, ran, id]() -> QCoro::Task<bool> {
            ran->push_back(id);
            co_return result;
        });
    }
    // Asks as the engine's host would, over the window channel, and waits for the reply. A reply
    // that is not text becomes a marker string, so a comparison fails readably instead of reading
    // through a null pointer.
    std::string hostAsksToExit()
    {
        const MethodResponse response = callAndWait(messenger.host(), "quorvel/window", "exitRequested");
        const std::string* text = response.value.get<std::string>();
        return text ? *text : std::string("<not text>");
    }

    EngineMessenger messenger;
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    std::shared_ptr<QvWindow> window;
    // Declared before the guard, whose reporter increments it, so it is already zero when the
    // guard is built.
    int reported = 0;
    QvCloseGuard guard;
};

TEST_F(QvCloseGuardTest, WithNothingRegisteredAQuitPassesAndACloseHides)
{
    auto exit = collect(guard.requestExit());
    // Has to be an ASSERT: going on without a value would dereference an empty optional below.
    ASSERT_TRUE(waitUntil([&] { return exit->has_value(); }));
    EXPECT_TRUE(**exit);
    EXPECT_TRUE(guard.confirmed());
}

TEST_F(QvCloseGuardTest, ClosingTheWindowRunsTheSaveHandlersAndHidesIt)
{
    std::vector<int> ran;
    saveWith(false, &ran, 1); // a failed save does not keep the window from hiding
    saveWith(true, &ran, 2);
    std::vector<bool> visibility;
    QObject::connect(window.get(), &QvWindow::visibilityChanges, [&](bool v) { visibility.push_back(v); });
    widget->close();
    // The whole list is compared, so a second visibility report would not pass. The wait ends only
    // once the hide is reported.
    ASSERT_TRUE(waitUntil([&] { return visibility == std::vector<bool>{false}; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(widget->isVisible());
    // Hiding is not quitting: the guard stays unconfirmed, so a later quit is still decided
    // afresh.
    EXPECT_FALSE(guard.confirmed());
}

TEST(QvCloseGuardWithoutATray, ClosingMinimisesTheWindowSoItStaysInTheTaskBar)
{
    EngineMessenger messenger;
    QWidget widget;
    bool trayShown = false;
    // The last callback reads trayShown when it is called, so the test can switch the tray on
    // later without building a new window or guard.
    auto window = std::make_shared<QvWindow>([&] { return &widget; }, &messenger.app(), nullptr,
                                             [&] { return trayShown; });
    window->setUp(std::nullopt);
    QvCloseGuard guard(window, QvCloseAction::hide);
    guard.attach();
    int saved = 0;
    guard.addSaveHandler([&]() -> QCoro::Task<bool> {
        ++saved;
        co_return true;
    });
    std::vector<bool> visibility;
    QObject::connect(window.get(), &QvWindow::visibilityChanges, [&](bool v) { visibility.push_back(v); });

    widget.close();
    ASSERT_TRUE(waitUntil([&] { return widget.isMinimized(); }));
    EXPECT_EQ(saved, 1);
    // Qt counts a minimised widget as visible, which is what tells this outcome apart from a hide.
    EXPECT_TRUE(widget.isVisible()) << "a minimised window keeps its task-bar entry";
    EXPECT_FALSE(guard.confirmed());

    // Brought back (task bar, second launch): shown again, not minimised.
    guard.showWindow();
    ASSERT_TRUE(waitUntil([&] { return !widget.isMinimized(); }));

    // With a tray icon on the desktop the same close hides the window to it.
    trayShown = true;
    widget.close();
    ASSERT_TRUE(waitUntil([&] { return !widget.isVisible(); }));
    EXPECT_FALSE(widget.isMinimized());
    EXPECT_EQ(saved, 2);
    // One entry for the whole test: neither the minimising nor the return from it reported a
    // change, only the final hide did.
    EXPECT_EQ(visibility, std::vector<bool>{false});
}

TEST_F(QvCloseGuardTest, TwoQuitsWhileTheUserIsAskedShareOneQuestion)
{
    Answerer user;
    int asked = 0;
    // Suspends until the signal is emitted and resumes with its argument, which keeps the question
    // open while further quits come in.
    guard.addConfirmer([&]() -> QCoro::Task<QvCloseAnswer> {
        ++asked;
        const QvCloseAnswer answer = co_await qCoro(&user, &Answerer::answered);
        co_return answer;
    });
    auto first = collect(guard.requestExit());
    auto second = collect(guard.requestExit());
    std::optional<std::string> hostAnswer;
    // Called with a callback rather than through hostAsksToExit(), which would wait for a reply
    // that can come only after the emit further down.
    MethodChannel(messenger.host(), "quorvel/window").invokeMethod("exitRequested", {}, [&](MethodResponse r) {
        const std::string* text = r.value.get<std::string>();
        hostAnswer = text ? *text : std::string("<not text>");
    });
    // Gives the host's message time to reach the guard, so a wrongly repeated question would show
    // in `asked`.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(guard.exitPending());
    // A signal is not stored for later listeners, so the confirmer must already be waiting here;
    // asked == 1 above shows that it was called. This one answer settles all three requests:
    // false, false and "cancel".
    emit user.answered(QvCloseAnswer::cancel);
    ASSERT_TRUE(waitUntil([&] { return first->has_value() && second->has_value() && hostAnswer.has_value(); }));
    EXPECT_FALSE(**first);
    EXPECT_FALSE(**second);
    EXPECT_EQ(hostAnswer, "cancel");
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(guard.exitPending());
    EXPECT_FALSE(guard.confirmed());
}

TEST_F(QvCloseGuardTest, ACancelAnswerRunsNoSaveHandlerAndTheHostHearsCancel)
{
    int askedFirst = 0;
    int askedSecond = 0;
    std::vector<int> ran;
    confirmWith(QvCloseAnswer::cancel, &askedFirst);
    confirmWith(QvCloseAnswer::proceed, &askedSecond);
    saveWith(true, &ran, 1);
    EXPECT_EQ(hostAsksToExit(), "cancel");
    EXPECT_EQ(askedFirst, 1);
    EXPECT_EQ(askedSecond, 0) << "the first cancel ends the run";
    EXPECT_TRUE(ran.empty());
    // The next quit asks again.
    EXPECT_EQ(hostAsksToExit(), "cancel");
    // A refusal is not remembered: the second request goes back to the first confirmer, so the
    // count goes from 1 to 2.
    EXPECT_EQ(askedFirst, 2);
}

TEST_F(QvCloseGuardTest, ASaveHandlerAnsweringFalseRefusesTheQuitAfterAllHandlersRan)
{
    std::vector<int> ran;
    saveWith(true, &ran, 1);
    saveWith(false, &ran, 2);
    saveWith(true, &ran, 3);
    EXPECT_EQ(hostAsksToExit(), "cancel");
    // Handler 2 answers false and handler 3 still runs, unlike the confirmers, where the first
    // cancel stops the rest.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(guard.confirmed());
}

TEST_F(QvCloseGuardTest, FailingCallbacksAreReportedAndCountAsRefusals)
{
    // The co_return after the throw is never reached but makes the lambda a coroutine. The
    // exception is then kept in the task and surfaces when it is awaited, instead of leaving the
    // call itself.
    guard.addConfirmer([]() -> QCoro::Task<QvCloseAnswer> {
        throw std::runtime_error("dialog broke");
        co_return QvCloseAnswer::proceed;
    });
    EXPECT_EQ(hostAsksToExit(), "cancel");
    EXPECT_EQ(reported, 1);

    // A second guard on the same window, never attached; its handlers are run directly. It shares
    // the fixture's counter, so its one failure takes `reported` from 1 to 2.
    QvCloseGuard saving(window, QvCloseAction::quit, [this](std::exception_ptr) { ++reported; });
    std::vector<int> ran;
    saving.addSaveHandler([]() -> QCoro::Task<bool> {
        throw std::runtime_error("disk full");
        co_return true;
    });
    saving.addSaveHandler([&]() -> QCoro::Task<bool> {
        ran.push_back(2);
        co_return true;
    });
    auto result = collect(saving.runSaveHandlers());
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(**result);
    EXPECT_EQ(ran, std::vector<int>{2}) << "every handler runs, even after a failure";
    EXPECT_EQ(reported, 2);
}

TEST_F(QvCloseGuardTest, RemovedCallbacksAreNotAsked)
{
    int asked = 0;
    std::vector<int> ran;
    const auto confirmer = confirmWith(QvCloseAnswer::cancel, &asked);
    const auto saver = saveWith(false, &ran, 1);
    guard.removeConfirmer(confirmer);
    guard.removeSaveHandler(saver);
    // Either callback left in place would have turned this into "cancel", one by its answer and
    // the other by its failed save.
    EXPECT_EQ(hostAsksToExit(), "exit");
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(QvCloseGuardTest, AfterAConfirmedQuitEveryRequestPassesWithoutAskingAnybody)
{
    int asked = 0;
    std::vector<int> ran;
    confirmWith(QvCloseAnswer::proceed, &asked);
    saveWith(true, &ran, 1);
    EXPECT_EQ(hostAsksToExit(), "exit");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(guard.confirmed());
    EXPECT_EQ(hostAsksToExit(), "exit");
    // Before a confirmed quit this close would run the save handlers and hide the window; now it
    // goes straight through, and `ran` keeps its single entry.
    widget->close();
    ASSERT_TRUE(waitUntil([&] { return !widget->isVisible(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST_F(QvCloseGuardTest, MenuQuitConfirmsSavesAndClosesTheWindow)
{
    int asked = 0;
    std::vector<int> ran;
    confirmWith(QvCloseAnswer::proceed, &asked);
    saveWith(true, &ran, 1);
    std::vector<bool> visibility;
    QObject::connect(window.get(), &QvWindow::visibilityChanges, [&](bool v) { visibility.push_back(v); });
    guard.quit();
    ASSERT_TRUE(waitUntil([&] { return !widget->isVisible(); }));
    EXPECT_TRUE(guard.confirmed());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ran, std::vector<int>{1});
    // Lets a late visibility report arrive before the list is checked for being empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibility.empty()) << "closed for good, not hidden by the guard";
    // The host's quit that follows is answered at once.
    EXPECT_EQ(hostAsksToExit(), "exit");
    EXPECT_EQ(asked, 1);
    // The guard no longer follows reopen requests: the closed window stays closed.
    int reopens = 0;
    // Counts the request on the test's own connection. Without proof that it arrived, a window
    // still closed below could just mean the message was on its way.
    QObject::connect(window.get(), &QvWindow::reopenRequests, [&] { ++reopens; });
    MethodChannel(messenger.host(), "quorvel/window").invokeMethod("reopen", {});
    ASSERT_TRUE(waitUntil([&] { return reopens == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(widget->isVisible());
    EXPECT_TRUE(visibility.empty());
}

TEST_F(QvCloseGuardTest, AMenuQuitThatIsRefusedChangesNothing)
{
    int asked = 0;
    confirmWith(QvCloseAnswer::cancel, &asked);
    auto done = std::make_shared<bool>(false);
    // quit() yields no value, so collect() does not fit and a shared flag marks its end. Waiting
    // for it keeps the checks below from running before the refusal is settled.
    guard.quit().then([done] { *done = true; });
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_TRUE(widget->isVisible());
    EXPECT_FALSE(guard.confirmed());
}

TEST_F(QvCloseGuardTest, AReopenRequestShowsTheHiddenWindow)
{
    window->hide();
    std::vector<bool> visibility;
    QObject::connect(window.get(), &QvWindow::visibilityChanges, [&](bool v) { visibility.push_back(v); });
    MethodChannel(messenger.host(), "quorvel/window").invokeMethod("reopen", {});
    ASSERT_TRUE(waitUntil([&] { return widget->isVisible(); }));
    // Looks at the last report only, so an earlier false from the hide would not matter.
    ASSERT_TRUE(waitUntil([&] { return !visibility.empty() && visibility.back(); }));
}

TEST(QvCloseGuardLog, WithoutAReporterFailuresAreLoggedByTheirTypeName)
{
    orvanta::testing::WindowLogCapture log;
    // No widget and no messenger: the callbacks are run directly, without attaching the guard or
    // closing anything.
    auto window = std::make_shared<QvWindow>([] { return nullptr; }, nullptr);
    QvCloseGuard guard(window, QvCloseAction::hide);
    guard.addConfirmer([]() -> QCoro::Task<QvCloseAnswer> {
        throw std::logic_error("dialog broke");
        co_return QvCloseAnswer::proceed;
    });
    guard.addSaveHandler([]() -> QCoro::Task<bool> {
        throw std::runtime_error("disk full");
        co_return true;
    });
    auto confirmed = collect(guard.runConfirmers());
    auto saved = collect(guard.runSaveHandlers());
    ASSERT_TRUE(waitUntil([&] { return confirmed->has_value() && saved->has_value(); }));
    EXPECT_FALSE(**confirmed);
    EXPECT_FALSE(**saved);
    // Both failures share one message text, so the two exception types tell them apart, and the
    // order follows the order of the runs above. The exceptions' own texts do not appear.
    EXPECT_EQ(log.taken(), (QStringList{QStringLiteral("janela: falha ao gravar antes de fechar: logic_error"),
                                        QStringLiteral("janela: falha ao gravar antes de fechar: runtime_error")}));
}

TEST(QvCloseGuardQuitMode, AWindowCloseIsAFreshQuitDecisionEachTime)
{
    auto widget = std::make_unique<QWidget>();
    auto window = std::make_shared<QvWindow>([&] { return widget.get(); }, nullptr);
    window->setUp(std::nullopt);
    QvCloseGuard guard(window, QvCloseAction::quit);
    guard.attach();
    int asked = 0;
    // Captured by reference, so changing it between the two closes changes what the same confirmer
    // answers.
    QvCloseAnswer answer = QvCloseAnswer::cancel;
    guard.addConfirmer([&]() -> QCoro::Task<QvCloseAnswer> {
        ++asked;
        co_return answer;
    });
    widget->close();
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
    // The count rises before the answer is returned, so events are processed once more to let a
    // wrong close show itself.
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->isVisible());
    answer = QvCloseAnswer::proceed;
    widget->close();
    ASSERT_TRUE(waitUntil([&] { return !widget->isVisible(); }));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(guard.confirmed()) << "a close in quit mode does not confirm a quit";
}

} // namespace

#include "window_close_guard_test.moc"
