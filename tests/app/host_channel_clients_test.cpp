/*
 * Checks the app's host-facing services against a host scripted inside the same process. For the
 * channel clients, an EngineMessenger joins two ends: the client under test talks through
 * engine.app(), and a ScriptedHost on engine.host() records what arrives and sends back what the
 * test chose. Three expected failures are replayed against several clients, which must absorb
 * them, while other failures must surface as HostChannelError. The launcher, the change hub and
 * the file dialogs need no channel and are driven through an injected opener, plain callbacks and
 * real Qt dialogs. A host must be given its answer before the client call that depends on it.
 */
#include "app/host/accessibility.h"
#include "app/host/appearance.h"
#include "app/startup/data_change_hub.h"
#include "app/host/file_dialogs.h"
#include "app/host/host_channel_clients.h"
#include "app/host/keep_awake.h"
#include "app/host/launcher.h"
#include "app/host/long_task.h"
#include "app/startup/reminder_auto_replan.h"
#include "engine/method_channel.h"
#include "tests/app/channel_test_support.h"
#include "tests/support/channel_call.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono;

namespace {

// The host's end of one channel: records the calls and answers what the test scripted.
class ScriptedHost {
public:
    // Takes the host's end of the messenger while the clients take engine.app(), so the two meet
    // only when the channel name matches the one the client uses.
    ScriptedHost(EngineMessenger& engine, const std::string& name) : channel(engine.host(), name) {}

    // Replaces the handler but keeps the calls recorded so far. Each call is stored before the
    // answer is worked out, so it is counted even when the answer is a failure. The handler
    // captures this, so the object must stay in place while the handler is installed.
    void serve(std::function<MethodResponse(const MethodCall&)> answer)
    {
        channel.setMethodCallHandler([this, answer](const MethodCall& call, MethodResult result) {
            calls.push_back(call);
            result.respond(answer(call));
        });
    }
    // Goes the opposite way to serve(): the host calls the handler the app installed, and the test
    // waits for its response.
    MethodResponse callApp(const std::string& method, const EncodableValue& args = {})
    {
        return callAndWait(channel, method, args);
    }

    MethodChannel channel;
    // Calls in order of arrival. Nothing here resets the list, so a test that reuses the host
    // clears it before indexing from zero again. A call made while no handler is installed is not
    // recorded.
    std::vector<MethodCall> calls;
};

// Builds a map value with the entries in the order written; a repeated key would simply be
// appended twice.
EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap m;
    for (const auto& [k, v] : entries)
        m.push_back({std::string(k), v});
    return m;
}

// The three kinds of failure a client meets, and what a client must make of each.
struct FailureCase {
    const char* name;
    MethodResponse answer; // missingHandler: no handler is installed at all
};

// Acts as a marker: answerWith() looks at its kind and removes the handler, so this response
// object itself is never sent.
const MethodResponse noHandler = MethodResponse::missingHandler("x");

// The failures a client is expected to absorb. A failure with the code malformed-answer is left
// out on purpose, because the tests below require that one to be thrown even though it has the
// same error kind as EPERM.
std::vector<FailureCase> expectedFailures()
{
    return {
        {"no handler", noHandler},
        {"unknown method", MethodResponse::notImplemented()},
        {"platform error", MethodResponse::failure("EPERM", "refused")},
    };
}

// Removing the handler matters when a host is reused in a loop: otherwise the answer from the
// previous case would still be served and the missing-handler case would not be exercised.
void answerWith(ScriptedHost& host, const MethodResponse& answer)
{
    if (answer.kind == MethodResponse::Kind::missingHandler)
        host.channel.setMethodCallHandler({});
    else
        host.serve([answer](const MethodCall&) { return answer; });
}

} // namespace

TEST(KeepAwakeService, BeginAndEndTurnExpectedFailuresIntoNoTokenAndTheirLogLines)
{
    EngineMessenger engine;
    ScriptedHost host(engine, "orvanta/activity");
    KeepAwakeService keepAwake(engine.app());

    host.serve([](const MethodCall&) { return MethodResponse::success(std::int64_t(4)); });
    // The token is the integer the host answered, and end() must send the same number back under
    // the key token.
    EXPECT_EQ(runTask(keepAwake.begin(QStringLiteral("why"))), 4);
    runTask(keepAwake.end(4));
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], (MethodCall{"begin", map({{"reason", "why"}})}));
    EXPECT_EQ(host.calls[1], (MethodCall{"end", map({{"token", std::int64_t(4)}})}));

    for (const FailureCase& c : expectedFailures()) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        answerWith(host, c.answer);
        EXPECT_EQ(runTask(keepAwake.begin(QStringLiteral("why"))), std::nullopt);
        runTask(keepAwake.end(9));
        // Only the platform error is logged, one line for begin and one for end. The lines carry
        // the code EPERM but not the message text; a missing handler or an unknown method stays
        // silent.
        if (c.answer.kind == MethodResponse::Kind::error) {
            EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("sistema: o pedido para não dormir falhou: EPERM"),
                                                QStringLiteral("sistema: o fim do pedido para não dormir falhou: EPERM")}));
        } else {
            EXPECT_TRUE(log.lines().isEmpty());
        }
    }

    // Any other failure reaches the caller.
    host.serve([](const MethodCall&) { return MethodResponse::success(std::string("seven")); });
    // A string where an integer token is expected is a broken answer, not an absent feature, so it
    // must not turn into an empty token.
    EXPECT_THROW(runTask(keepAwake.begin(QStringLiteral("why"))), HostChannelError);
    host.serve([](const MethodCall&) { return MethodResponse::failure("malformed-answer", "garbage"); });
    EXPECT_THROW(runTask(keepAwake.end(1)), HostChannelError);
}

// Checks that the runner brackets a task with begin and end on the activity channel, passes the
// task's result or exception through, and still runs the task when no host answers.
TEST(LongTaskRunner, HoldsAnActivityForTheTaskAndEndsItAlsoOnFailure)
{
    EngineMessenger engine;
    ScriptedHost host(engine, "orvanta/activity");
    KeepAwakeService keepAwake(engine.app());
    LongTaskRunner runner(keepAwake);

    // No host: the task simply runs, silently.
    {
        LogCapture log;
        const int result = runTask(runner.run([]() -> QCoro::Task<int> { co_return 42; }));
        EXPECT_EQ(result, 42);
        EXPECT_TRUE(log.lines().isEmpty());
    }

    // Only begin needs a value; the 3 given here is the token expected back in the end call
    // further down.
    host.serve([](const MethodCall& call) {
        return call.method == "begin" ? MethodResponse::success(std::int64_t(3)) : MethodResponse::success();
    });
    bool ranInside = false;
    // The coroutine reaches ranInside through its closure, a temporary that lives until the end of
    // this statement. runTask finishes the task within that time; a task kept for later would need
    // the closure stored as well.
    runTask(runner.run([&]() -> QCoro::Task<> {
        ranInside = true;
        co_return;
    }));
    EXPECT_TRUE(ranInside);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], (MethodCall{"begin", map({{"reason", "Orvanta: trabalho longo"}})}));

    // Starts the record afresh so that index 1 below is the end call of the failing task.
    host.calls.clear();
    EXPECT_THROW(runTask(runner.run([]() -> QCoro::Task<int> {
                     throw std::domain_error("task broke");
                     // Never reached, but it makes the lambda a coroutine. Without it the
                     // exception would leave the lambda before any task existed, and the runner's
                     // handling of a failing task would not be tested.
                     co_return 0;
                 })),
                 std::domain_error);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[1], (MethodCall{"end", map({{"token", std::int64_t(3)}})}));
}

// Pins how host values and override words become the two flags: the first follows
// increaseContrast, the second reduceMotion. The string yes, the integer 1 and a bare true outside
// a map all count as false, and differentiateWithoutColor sets neither flag.
TEST(Accessibility, FlagsCountOnlyWhenExactlyTrue)
{
    EXPECT_EQ(AccessibilityFlags::fromHostValue(map({{"increaseContrast", true}, {"reduceMotion", "yes"}})),
              (AccessibilityFlags{true, false}));
    EXPECT_EQ(AccessibilityFlags::fromHostValue(map({{"reduceMotion", true}, {"differentiateWithoutColor", true}})),
              (AccessibilityFlags{false, true}));
    EXPECT_EQ(AccessibilityFlags::fromHostValue(map({{"increaseContrast", 1}})), (AccessibilityFlags{}));
    EXPECT_EQ(AccessibilityFlags::fromHostValue(EncodableValue(true)), (AccessibilityFlags{}));
    // Merging is a logical or of each flag, so a merge can switch a flag on but not off.
    EXPECT_EQ(AccessibilityFlags::merge({true, false}, {false, true}), (AccessibilityFlags{true, true}));
    // Words are split at commas and trimmed; colour matches no flag and is skipped without
    // spoiling its neighbours.
    EXPECT_EQ(accessibilityOverridesFrom(QStringLiteral(" contrast , colour,motion ")), (AccessibilityFlags{true, true}));
    EXPECT_EQ(accessibilityOverridesFrom(QStringLiteral("motion")), (AccessibilityFlags{false, true}));
    EXPECT_EQ(accessibilityOverridesFrom(QString()), (AccessibilityFlags{}));
    EXPECT_EQ(accessibilityOverrides(), (AccessibilityFlags{})); // the shipped build has no override
}

TEST(Accessibility, WatchReadsOnceThenFollowsTheHost)
{
    EngineMessenger engine;
    ScriptedHost host(engine, "orvanta/appearance");
    host.serve([](const MethodCall&) {
        return MethodResponse::success(map({{"increaseContrast", true}, {"reduceMotion", "yes"},
                                            {"differentiateWithoutColor", false}}));
    });
    // Starts with both flags off, so the first read below is a real change and is heard once.
    AccessibilityNotifier notifier(AccessibilityFlags{});
    int heard = 0;
    notifier.addListener([&] { ++heard; });

    runTask(watchAccessibility(engine.app(), notifier));
    EXPECT_EQ(notifier.value(), (AccessibilityFlags{true, false}));
    EXPECT_EQ(heard, 1);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].method, "accessibility");

    // A pushed change replaces the host's earlier flags: reduceMotion is a real true this time, so
    // the value goes from {true, false} to {true, true} and the listener count from 1 to 2.
    EXPECT_EQ(host.callApp("accessibilityChanged", map({{"increaseContrast", true}, {"reduceMotion", true}})),
              MethodResponse::success());
    EXPECT_EQ(notifier.value(), (AccessibilityFlags{true, true}));
    EXPECT_EQ(host.callApp("accessibilityChanged", map({{"increaseContrast", true}, {"reduceMotion", true}})),
              MethodResponse::success());
    EXPECT_EQ(heard, 2); // the same flags again are not news
    // An unknown method is still answered with success, and its argument leaves the flags alone.
    EXPECT_EQ(host.callApp("somethingElse", true), MethodResponse::success());
    EXPECT_EQ(notifier.value(), (AccessibilityFlags{true, true}));
    // No argument: both flags fall back to the override.
    EXPECT_EQ(host.callApp("accessibilityChanged"), MethodResponse::success());
    EXPECT_EQ(notifier.value(), (AccessibilityFlags{}));
}

TEST(Accessibility, ExpectedFailuresLeaveTheOverrideSilently)
{
    for (const FailureCase& c : expectedFailures()) {
        SCOPED_TRACE(c.name);
        EngineMessenger engine;
        ScriptedHost host(engine, "orvanta/appearance");
        answerWith(host, c.answer);
        // The override has the second flag set, so the host's increaseContrast alone later yields
        // {true, true}.
        const AccessibilityFlags override{false, true};
        AccessibilityNotifier notifier(override);
        LogCapture log;
        runTask(watchAccessibility(engine.app(), notifier));
        EXPECT_EQ(notifier.value(), override);
        EXPECT_TRUE(log.lines().isEmpty());
        // The handler is installed all the same, and merges with the override.
        EXPECT_EQ(host.callApp("accessibilityChanged", map({{"increaseContrast", true}})), MethodResponse::success());
        EXPECT_EQ(notifier.value(), (AccessibilityFlags{true, true}));
    }

    EngineMessenger engine;
    ScriptedHost host(engine, "orvanta/appearance");
    answerWith(host, MethodResponse::failure("malformed-answer", "garbage"));
    AccessibilityNotifier notifier(AccessibilityFlags{});
    EXPECT_THROW(runTask(watchAccessibility(engine.app(), notifier)), HostChannelError);
}

// Checks that the boolean is sent as the bare string dark or light, and that even the platform
// error passes without a log line here, unlike in the keep-awake service.
TEST(Appearance, SendsTheThemeAndIgnoresExpectedFailures)
{
    EngineMessenger engine;
    ScriptedHost host(engine, "orvanta/appearance");
    host.serve([](const MethodCall&) { return MethodResponse::success(); });
    runTask(sendAppearance(engine.app(), true));
    runTask(sendAppearance(engine.app(), false));
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], (MethodCall{"set", "dark"}));
    EXPECT_EQ(host.calls[1], (MethodCall{"set", "light"}));

    for (const FailureCase& c : expectedFailures()) {
        SCOPED_TRACE(c.name);
        answerWith(host, c.answer);
        LogCapture log;
        EXPECT_NO_THROW(runTask(sendAppearance(engine.app(), true)));
        EXPECT_TRUE(log.lines().isEmpty());
    }
    answerWith(host, MethodResponse::failure("malformed-answer", "garbage"));
    EXPECT_THROW(runTask(sendAppearance(engine.app(), true)), HostChannelError);
}

TEST(DataChangeHub, CallsListenersInOrderWithChangesTakingEffectNextTime)
{
    DataChangeHub hub;
    std::vector<int> calls;
    // Declared before the listener so that the lambda can capture it by reference and remove
    // itself. It gets its value when addListener returns, which is before any notification runs
    // the lambda.
    int second = 0;
    hub.addListener([&] { calls.push_back(1); });
    // In the first pass this listener records 2, removes itself and adds a third. The third is not
    // called in that same pass, giving 1, 2; the next pass gives 1, 3.
    second = hub.addListener([&] {
        calls.push_back(2);
        hub.removeListener(second);
        hub.addListener([&] { calls.push_back(3); });
    });
    EXPECT_FALSE(hub.changed());
    hub.notifyChanged();
    EXPECT_TRUE(hub.changed());
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    calls.clear();
    hub.notifyChanged();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

// Uses fake timers to check the debounce without waiting: a run of changes leaves one pending
// timer, and firing it runs the re-plan inside one begin and end pair.
TEST(ReminderAutoReplan, ABurstOfChangesReplansOnceAsALongTask)
{
    EngineMessenger engine;
    ScriptedHost host(engine, "orvanta/activity");
    host.serve([](const MethodCall& call) {
        return call.method == "begin" ? MethodResponse::success(std::int64_t(1)) : MethodResponse::success();
    });
    KeepAwakeService keepAwake(engine.app());
    LongTaskRunner runner(keepAwake);
    DataChangeHub hub;
    FakeTimers timers;
    int replans = 0;
    ReminderAutoReplan auto_(hub, [&]() -> QCoro::Task<> {
        ++replans;
        co_return;
    }, runner, &timers);

    hub.notifyChanged();
    EXPECT_TRUE(timers.live().empty()); // not attached yet
    auto_.attach();
    // The second attach must not subscribe again. Two subscriptions would arm six timers for the
    // three changes below instead of three.
    auto_.attach();
    for (int i = 0; i < 3; ++i)
        hub.notifyChanged();
    ASSERT_EQ(timers.live().size(), 1u); // each change replaced the pending timer
    EXPECT_EQ(timers.live()[0]->delay, microseconds{milliseconds{500}});
    EXPECT_EQ(timers.armedCount(), 3u);
    ASSERT_TRUE(timers.fire(milliseconds{500}));
    // The re-plan runs as a task after the timer fires, so the test waits for the end call, the
    // last step, before counting.
    waitUntil([&] { return host.calls.size() == 2; });
    EXPECT_EQ(replans, 1);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].method, "begin");
    EXPECT_EQ(host.calls[1].method, "end");

    hub.notifyChanged();
    // Stopping must drop the timer the change above has just armed and also detach from the hub,
    // which the next change verifies.
    auto_.stop();
    EXPECT_TRUE(timers.live().empty());
    hub.notifyChanged();
    EXPECT_TRUE(timers.live().empty());
    EXPECT_FALSE(auto_.isAttached());
}

// Leaves out the fake timers, so two changes in quick succession go through a real timer and must
// still produce one re-plan.
TEST(ReminderAutoReplan, RealTimerWaitsForQuietBeforeReplanning)
{
    EngineMessenger engine; // no activity handler: the re-plan simply runs
    KeepAwakeService keepAwake(engine.app());
    LongTaskRunner runner(keepAwake);
    DataChangeHub hub;
    int replans = 0;
    ReminderAutoReplan auto_(hub, [&]() -> QCoro::Task<> {
        ++replans;
        co_return;
    }, runner);
    auto_.attach();
    hub.notifyChanged();
    hub.notifyChanged();
    EXPECT_TRUE(waitUntil([&] { return replans > 0; }, 3000));
    EXPECT_EQ(replans, 1);
}

TEST(Launcher, OpensFoldersAsDirectoryUrisAndLogsFailures)
{
    std::vector<QUrl> opened;
    bool throwNext = false;
    SystemLauncher launcher([&](const QUrl& url) {
        if (throwNext)
            throw std::runtime_error("no opener");
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(launcher.openFolder(QStringLiteral("/home/me/Orvanta")));
    EXPECT_TRUE(launcher.openLink(QStringLiteral("https://example.org/help")));
    ASSERT_EQ(opened.size(), 2u);
    // The folder path gains a trailing slash, which marks the URL as a directory; the link below
    // goes through unchanged.
    EXPECT_EQ(opened[0].toString(), QStringLiteral("file:///home/me/Orvanta/"));
    EXPECT_EQ(opened[1].toString(), QStringLiteral("https://example.org/help"));

    LogCapture log;
    throwNext = true;
    EXPECT_FALSE(launcher.openFolder(QStringLiteral("/tmp")));
    EXPECT_FALSE(launcher.openLink(QStringLiteral("https://example.org")));
    throwNext = false;
    // The opener would accept again at this point, so the failure has to come from the check of
    // the link itself. The count of opened URLs stays at 2 because the opener is not reached.
    EXPECT_FALSE(launcher.openLink(QStringLiteral("not a link")));
    // The lines name the class of the exception, without its message and without the path or link
    // that failed.
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("lançador: a pasta não abriu (runtime_error)"),
                                        QStringLiteral("lançador: o link não abriu (runtime_error)"),
                                        QStringLiteral("lançador: o link não abriu (invalid_argument)")}));
    EXPECT_EQ(opened.size(), 2u);

    // A failure that is not a standard exception is caught and logged all the same.
    SystemLauncher odd([](const QUrl&) -> bool { throw 7; });
    LogCapture oddLog;
    EXPECT_FALSE(odd.openFolder(QStringLiteral("/tmp")));
    EXPECT_FALSE(odd.openLink(QStringLiteral("https://example.org")));
    EXPECT_EQ(oddLog.lines(), (QStringList{QStringLiteral("lançador: a pasta não abriu (unknown)"),
                                           QStringLiteral("lançador: o link não abriu (unknown)")}));
}

TEST(Launcher, TestBuildReplacementWritesOneLinePerRequest)
{
    QTemporaryDir dir;
    FileLauncher launcher(dir.filePath(QStringLiteral("launcher.log")));
    EXPECT_TRUE(launcher.openFolder(QStringLiteral("/data")));
    EXPECT_TRUE(launcher.openLink(QStringLiteral("https://example.org")));
    QFile file(dir.filePath(QStringLiteral("launcher.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the whole file, so an extra line would fail the test too. The launcher is still
    // alive here, which means each request must have reached the file by the time its call
    // returned.
    EXPECT_EQ(file.readAll(), QByteArray("folder file:///data/\nlink https://example.org\n"));
}

TEST(FileDialogs, CancelledPanelAnswersNothingAndAcceptedOneThePath)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("backup.json"));
    // Creates an empty file for the open dialog to select; the temporary QFile closes it at the
    // end of the statement.
    QFile(existing).open(QIODevice::WriteOnly);
    SystemFileDialogs dialogs;
    // Looks for a visible dialog, because one that is already finished may linger among the
    // top-level widgets and must not be mistaken for the next.
    const auto findDialog = [] () -> QFileDialog* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    };

    LogCapture log;
    // The task is kept and awaited later: the test has to act as the user on the open dialog
    // first, and waiting here would leave nobody to close it.
    auto cancelled = dialogs.saveJson(QStringLiteral("orvanta.json"));
    ASSERT_TRUE(waitUntil([&] { return findDialog() != nullptr; }));
    QFileDialog* save = findDialog();
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
    save->reject();
    EXPECT_EQ(runTask(std::move(cancelled)), std::nullopt);

    auto opened = dialogs.openJson();
    ASSERT_TRUE(waitUntil([&] { return findDialog() != nullptr; }));
    QFileDialog* open = findDialog();
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    open->setDirectory(dir.path());
    open->selectFile(existing);
    // QFileDialog::accept is protected, so the call goes through the public QDialog::accept and
    // reaches the override by virtual dispatch.
    static_cast<QDialog*>(open)->accept(); // QFileDialog::accept checks and takes the selection
    EXPECT_EQ(runTask(std::move(opened)), std::optional<QString>(existing));
    EXPECT_TRUE(log.lines().isEmpty());

    // With nothing scripted, both requests answer like a cancelled dialog but are still counted.
    ScriptedFileDialogs scripted;
    EXPECT_EQ(runTask(scripted.openJson()), std::nullopt);
    EXPECT_EQ(runTask(scripted.saveJson(QStringLiteral("x.json"))), std::nullopt);
    EXPECT_EQ(scripted.openRequests() + scripted.saveRequests(), 2);
}
