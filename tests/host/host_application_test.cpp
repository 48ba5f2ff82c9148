// The host's quit and reopen rules in process, with the engine's messenger between the host
// and a scripted application side of the window channel.
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/host_application.h"
#include "host/host_window.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using namespace orvanta;
using orvanta::testing::waitUntil;

// Each test scripts the application's reply on the "quorvel/window" channel, sends the host a quit
// or reopen request, and reads the effect from two records: `quits`, raised by the host's quit
// callback, and `calls`, the methods the application side received. Messages and answers travel
// through the event loop, so tests wait with `waitUntil` for what must happen and spin
// `processEvents` before checking that something did not. Tests that go through the application
// must call `setAppStarted(true)` first, since before that a quit takes effect without asking it.
class HostApplicationTest : public ::testing::Test {
protected:
    HostApplicationTest() : window(false), host(window, messenger.host(), [this] { ++quits; }) {}

    // The application side answers every "exitRequested" this way and counts what it got.
    void answerWith(std::function<void(MethodResult&)> answer)
    {
        // The channel object is a temporary, yet the handler goes on receiving calls after it is
        // gone, so calling this once at the start of a test is enough.
        MethodChannel(messenger.app(), "quorvel/window")
            .setMethodCallHandler([this, answer](const MethodCall& call, MethodResult result) {
                calls.push_back(call.method);
                // The scripted answer applies to quit requests alone; "reopen" gets a plain
                // success. Testing `answer` lets a test pass `{}` without calling an empty
                // `std::function`, which would throw.
                if (call.method == "exitRequested" && answer)
                    answer(result);
                else
                    result.success();
            });
    }

    // Declaration order matters here: `host` is built from `messenger` and `window`, so both come
    // before it, and as members are destroyed in reverse, the host goes before either of them.
    EngineMessenger messenger;
    HostWindow window;
    int quits = 0;
    HostApplication host;
    std::vector<std::string> calls;
};

TEST_F(HostApplicationTest, TheAnswerCancelKeepsTheApplicationRunning)
{
    host.setAppStarted(true);
    answerWith([](MethodResult& r) { r.success("cancel"); });
    // Empty means no decision yet, which keeps "still waiting" apart from a decision of false, the
    // value expected here.
    std::optional<bool> decided;
    QObject::connect(&host, &HostApplication::exitDecided, [&](bool quitting) { decided = quitting; });
    host.requestExit();
    ASSERT_TRUE(waitUntil([&] { return decided.has_value(); }));
    EXPECT_FALSE(*decided);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"exitRequested"});
}

TEST_F(HostApplicationTest, EveryAnswerThatIsNotCancelQuits)
{
    // Only a reply that is exactly the string "cancel" stops a quit. The cases come close to it
    // and still quit: a capital letter, the word wrapped in a list, a null, another type, an error
    // and an unimplemented method.
    for (const auto& [name, answer] : std::vector<std::pair<std::string, std::function<void(MethodResult&)>>>{
             {"exit", [](MethodResult& r) { r.success("exit"); }},
             {"Cancel", [](MethodResult& r) { r.success("Cancel"); }},
             {"null", [](MethodResult& r) { r.success(); }},
             {"number", [](MethodResult& r) { r.success(7); }},
             {"list", [](MethodResult& r) { r.success(EncodableList{EncodableValue("cancel")}); }},
             {"error", [](MethodResult& r) { r.error("boom"); }},
             {"not implemented", [](MethodResult& r) { r.notImplemented(); }},
         }) {
        SCOPED_TRACE(name);
        // Every case gets its own messenger, window, host and counter, so `ended == 1` can only
        // come from this case's answer. The host is declared last because it uses the other three.
        EngineMessenger engine;
        HostWindow other(false);
        int ended = 0;
        HostApplication app(other, engine.host(), [&] { ++ended; });
        app.setAppStarted(true);
        // The init capture copies the answer, so the handler owns its callable instead of
        // referring to the loop's element.
        MethodChannel(engine.app(), "quorvel/window")
            .setMethodCallHandler([respond = answer](const MethodCall&, MethodResult result) { respond(result); });
        app.requestExit();
        ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    }
}

TEST_F(HostApplicationTest, NoHandlerOnTheApplicationSideQuits)
{
    // No handler is installed, so nobody can say "cancel"; the request must still end in a quit
    // rather than wait forever.
    host.setAppStarted(true);
    host.requestExit();
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
}

// At the end of the process the host goes before the engine's messenger, which ends every call
// still waiting: the answer to a quit request that outlived the host changes nothing.
TEST(HostApplicationEnd, AQuitRequestStillWaitingWhenTheHostGoesIsIgnored)
{
    // Held by pointer so that the test can destroy the host and the messenger at chosen moments,
    // in the order used at process end.
    auto engine = std::make_unique<EngineMessenger>();
    HostWindow window(false);
    int quits = 0;
    int asked = 0;
    std::vector<MethodResult> kept;
    MethodChannel(engine->app(), "quorvel/window").setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        ++asked;
        // Storing the result without answering keeps the call open.
        kept.push_back(std::move(result));
    });
    auto host = std::make_unique<HostApplication>(window, engine->host(), [&] { ++quits; });
    host->setAppStarted(true);
    host->requestExit();
    // The request must have reached the application before the host goes; otherwise no call would
    // be waiting when the messenger ends.
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
    host.reset();
    engine.reset();
    EXPECT_EQ(quits, 0);
}

TEST_F(HostApplicationTest, BeforeTheApplicationRunsAQuitIsImmediate)
{
    // This handler would refuse the quit if asked, so the quit below shows that the application
    // had no say.
    answerWith([](MethodResult& r) { r.success("cancel"); });
    host.requestExit();
    // Checked with no event processing in between: the callback has to run inside `requestExit`
    // itself.
    EXPECT_EQ(quits, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.empty());
}

TEST_F(HostApplicationTest, QuitRequestsWhileOneIsAnsweredShareIt)
{
    host.setAppStarted(true);
    std::vector<std::shared_ptr<MethodResult>> pending;
    MethodChannel(messenger.app(), "quorvel/window")
        .setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
            calls.push_back(call.method);
            pending.push_back(std::make_shared<MethodResult>(std::move(result)));
        });
    host.requestExit();
    host.requestExit();
    host.requestExit();
    ASSERT_TRUE(waitUntil([&] { return !pending.empty(); }));
    // One more pass delivers any request the second and third calls might have sent, so the count
    // of one is meaningful.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(host.exitPending());
    pending.front()->success("cancel");
    ASSERT_TRUE(waitUntil([&] { return !host.exitPending(); }));
    EXPECT_EQ(quits, 0);
    // A later request asks again.
    host.requestExit();
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 2; }));
}

TEST_F(HostApplicationTest, AQuitNobodyCanAnswerIsSentEvenWhileAQuestionWaits)
{
    host.setAppStarted(true);
    std::vector<std::shared_ptr<MethodResult>> pending;
    std::vector<bool> unattended;
    MethodChannel(messenger.app(), "quorvel/window")
        .setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
            const EncodableValue* flag = call.arguments.find("unattended");
            // True only when the argument exists, holds a bool and that bool is true; a missing or
            // differently typed flag is recorded as false.
            unattended.push_back(flag && flag->get<bool>() && *flag->get<bool>());
            pending.push_back(std::make_shared<MethodResult>(std::move(result)));
        });
    // The user's quit waits for the application's question; a quit signal comes meanwhile and
    // is asked on its own, marked; a second signal joins it.
    host.requestExit();
    // Waiting here fixes the order: index 0 is the user's question and index 1 the unattended one,
    // which the answers below rely on.
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 1; }));
    host.requestUnattendedExit();
    host.requestUnattendedExit();
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(unattended, (std::vector<bool>{false, true}));
    // The signal's answer ends the process at once; the question's later answer changes nothing.
    pending[1]->success("exit");
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
    pending[0]->success("cancel");
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
}

TEST_F(HostApplicationTest, TheToolkitsQuitBecomesAnExitRequest)
{
    host.setAppStarted(true);
    host.installQuitInterception();
    answerWith([](MethodResult& r) { r.success("cancel"); });
    // Qt's own handling of this event would leave the event loop, so the interception has to be
    // installed before it is sent. `sendEvent` delivers at once and takes no ownership, hence an
    // event on the stack.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls.front(), "exitRequested");
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 0);
}

TEST_F(HostApplicationTest, TheWindowClosingForRealAsksToQuit)
{
    host.setAppStarted(true);
    answerWith([](MethodResult& r) { r.success("exit"); });
    window.show();
    window.close();
    EXPECT_TRUE(window.closedForReal());
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
    EXPECT_EQ(calls, std::vector<std::string>{"exitRequested"});
}

TEST_F(HostApplicationTest, TheWindowClosingWhileHiddenAsksToQuitToo)
{
    host.setAppStarted(true);
    answerWith([](MethodResult& r) { r.success("cancel"); });
    window.show();
    window.hide(); // the application hid it earlier; now it closes for good
    // Closing counts even though nothing visible changes, so the quit request cannot depend on the
    // window being on screen.
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(window.closedForReal());
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls, std::vector<std::string>{"exitRequested"});
    EXPECT_EQ(quits, 0) << "answered cancel: the process stays";
}

TEST_F(HostApplicationTest, AnotherWindowClosingNeverEndsTheProcess)
{
    host.setAppStarted(true);
    answerWith([](MethodResult& r) { r.success("exit"); });
    QWidget panel;
    panel.show();
    panel.close(); // the last visible window: the main window never closed
    QCoreApplication::processEvents();
    // The second pass gives anything queued during the first a chance to arrive before the checks
    // that nothing did.
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(window.closedForReal());
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed()) << "only a quit request ends the process";
}

TEST_F(HostApplicationTest, ReopenIsSentOnlyWhileNoWindowIsVisible)
{
    host.setAppStarted(true);
    answerWith({});
    window.show();
    host.reopen();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.empty());
    window.hide();
    host.reopen();
    ASSERT_TRUE(waitUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"reopen"});
    // Qt still reports a minimized window as `isVisible()`, yet for reopening it counts as not
    // visible, so this request is sent as well.
    window.showMinimized();
    host.reopen();
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.back(), "reopen");
    EXPECT_EQ(quits, 0);
}

TEST(HostBackgroundMode, OnlyTheExactValueOneTurnsItOn)
{
    // Each row is value, whether the variable is set, and expected result. Spaces are not trimmed,
    // "true" is no synonym, and set-but-empty gives the same false as unset.
    const std::vector<std::tuple<QByteArray, bool, bool>> cases = {
        {"1", true, true}, {"true", true, false}, {" 1", true, false}, {"1 ", true, false},
        {"0", true, false}, {"", true, false},   {"", false, false},
    };
    for (const auto& [value, isSet, expected] : cases) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(isBackgroundOnlyValue(value, isSet), expected);
    }
}

TEST(HostBackgroundMode, TheWindowIsInvisibleClickThroughAndOffTheTaskbar)
{
    HostWindow background(true);
    EXPECT_TRUE(background.backgroundOnly());
    // Window types share bits, `Qt::Tool` containing the bit of `Qt::Window`, so the type is
    // masked out and compared whole instead of tested as a flag.
    EXPECT_EQ(background.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(background.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(background.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    EXPECT_DOUBLE_EQ(background.windowOpacity(), 0.0);
    // The application's own set-up adds flags without losing these.
    background.setWindowFlag(Qt::FramelessWindowHint, true);
    EXPECT_TRUE(background.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(background.windowFlags() & Qt::WindowType_Mask, Qt::Tool);

    HostWindow normal(false);
    EXPECT_EQ(normal.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    EXPECT_FALSE(normal.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_DOUBLE_EQ(normal.windowOpacity(), 1.0);
}

TEST(HostBackgroundMode, TheWindowNeverTakesTheKeyboardFocus)
{
    HostWindow background(true);
    auto* field = new QLineEdit;
    background.setRootView(field);
    background.show();
    ASSERT_TRUE(waitUntil([&] { return background.isVisible(); }));
    // The native window exists only once the widget has been shown, so its flags are read after
    // the wait.
    EXPECT_TRUE(background.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    background.activateWindow(); // refused for such a window

    // A normal window asked afterwards does get the focus: by then the first request was settled.
    HostWindow normal(false);
    normal.show();
    normal.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == normal.windowHandle(); }));
    EXPECT_FALSE(background.isActiveWindow());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(normal.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

} // namespace
