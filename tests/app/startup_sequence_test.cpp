// The start-up sequence: its order, the snooze launch, and what happens when a step fails.
#include "app/startup/startup_sequence.h"

#include "category_log_capture.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace orvanta {
namespace {

// Stands in for the real steps so that runStartup can be driven without services or a window. It
// records the name of each call and throws from the steps a test has listed in failing.
class TracingSteps : public StartupSteps {
public:
    QStringList trace;
    // A name here takes effect only if it equals the string a method passes to step(). Listing
    // showWindowPlainly does nothing, since that method never calls step().
    std::set<QString> failing;
    std::optional<NotificationResponse> launch;
    std::optional<NotificationResponse> rootLaunch;
    // Kept apart from rootLaunch because an empty response is also what a normal start passes on.
    // It stays false when runRootView throws, as step() leaves the method before this is set.
    bool rootRan = false;

    void initializeBindings() override { step("initializeBindings"); }
    QCoro::Task<> readComputerName() override { co_await asyncStep("readComputerName"); }
    void configureServices() override { step("configureServices"); }
    void sweepDictationFolder() override { step("sweepDictationFolder"); }
    void disableRuntimeFontFetching() override { step("disableRuntimeFontFetching"); }
    void registerFontLicenses() override { step("registerFontLicenses"); }
    QCoro::Task<> initializeDateFormatting() override { co_await asyncStep("initializeDateFormatting"); }
    QCoro::Task<> readStartupSettings() override { co_await asyncStep("readStartupSettings"); }
    QCoro::Task<> warmUpFont() override { co_await asyncStep("warmUpFont"); }
    QCoro::Task<std::optional<NotificationResponse>> startNotifications() override
    {
        // A listed failure leaves here, so the launch response is not returned even if the test
        // has set one.
        co_await asyncStep("startNotifications");
        co_return launch;
    }
    QCoro::Task<> loadWindowLayout() override { co_await asyncStep("loadWindowLayout"); }
    QCoro::Task<> setUpWindow() override { co_await asyncStep("setUpWindow"); }
    QCoro::Task<> hideWindow() override { co_await asyncStep("hideWindow"); }
    // Writes to the trace directly, so the fallback cannot itself be made to fail.
    void showWindowPlainly() override { trace << QStringLiteral("showWindowPlainly"); }
    QCoro::Task<> watchAccessibility() override { co_await asyncStep("watchAccessibility"); }
    void runRootView(const std::optional<NotificationResponse>& response) override
    {
        step("runRootView");
        rootRan = true;
        rootLaunch = response;
    }

private:
    void step(const char* name)
    {
        // The name goes in before the throw, so a failing step still shows up in the trace. The
        // expected lists below count on this.
        trace << QString::fromUtf8(name);
        if (failing.count(QString::fromUtf8(name)))
            throw std::runtime_error(name);
    }
    // Being a coroutine, it holds an exception from step() in its task and rethrows it where the
    // task is awaited. Nothing in it suspends.
    QCoro::Task<> asyncStep(const char* name)
    {
        step(name);
        co_return;
    }
};

// The trace of a normal start. hideWindow and showWindowPlainly are left out because they run only
// in particular cases, and the tests add them where they belong.
const QStringList fullOrder = {
    QStringLiteral("initializeBindings"),       QStringLiteral("readComputerName"),
    QStringLiteral("configureServices"),        QStringLiteral("sweepDictationFolder"),
    QStringLiteral("disableRuntimeFontFetching"), QStringLiteral("registerFontLicenses"),
    QStringLiteral("initializeDateFormatting"), QStringLiteral("readStartupSettings"),
    QStringLiteral("warmUpFont"),               QStringLiteral("startNotifications"),
    QStringLiteral("loadWindowLayout"),         QStringLiteral("setUpWindow"),
    QStringLiteral("watchAccessibility"),       QStringLiteral("runRootView"),
};

StartupOutcome run(TracingSteps& steps)
{
    // Blocks until the task has finished and returns its result, so the tests can stay ordinary
    // functions.
    return QCoro::waitFor(runStartup(steps));
}

TEST(StartupSequence, RunsEveryStepInOrder)
{
    TracingSteps steps;
    EXPECT_EQ(run(steps), StartupOutcome::completed);
    EXPECT_EQ(steps.trace, fullOrder);
    EXPECT_FALSE(steps.rootLaunch.has_value());
}

TEST(StartupSequence, OnlyTheSnoozeActionKeepsTheWindowHidden)
{
    struct Case {
        const char* name;
        std::optional<NotificationResponse> launch;
        bool hidden;
    };
    // The payload is the same wherever there is a response, so only the action decides. The match
    // is exact: "Snooze" with a capital leaves the window visible, as do a missing and an empty
    // action.
    const Case cases[] = {
        {"no notification", std::nullopt, false},
        {"plain tap", NotificationResponse{std::nullopt, QStringLiteral("event:1:2")}, false},
        {"empty action", NotificationResponse{QString(), QStringLiteral("event:1:2")}, false},
        {"other action", NotificationResponse{QStringLiteral("Snooze"), QStringLiteral("event:1:2")}, false},
        {"snooze", NotificationResponse{QStringLiteral("snooze"), QStringLiteral("event:1:2")}, true},
    };
    for (const Case& c : cases) {
        TracingSteps steps;
        steps.launch = c.launch;
        EXPECT_EQ(run(steps), StartupOutcome::completed) << c.name;
        QStringList expected = fullOrder;
        // setUpWindow is at index 11, so hideWindow goes in at 12 and watchAccessibility moves to
        // 13.
        if (c.hidden)
            expected.insert(expected.indexOf(QStringLiteral("setUpWindow")) + 1, QStringLiteral("hideWindow"));
        EXPECT_EQ(steps.trace, expected) << c.name;
        // The root view still runs and receives the launch response.
        EXPECT_TRUE(steps.rootRan) << c.name;
        EXPECT_EQ(steps.rootLaunch, c.launch) << c.name;
    }
}

TEST(StartupSequence, StepsThatAreNotEssentialLogTheirFailureAndStartUpGoesOn)
{
    const std::pair<const char*, const char*> cases[] = {
        {"readComputerName", "aparelho: falha ao ler o nome do computador: "},
        {"initializeDateFormatting", "app: falha ao preparar as datas: "},
        {"readStartupSettings", "app: falha ao ler as preferências de início: "},
        {"warmUpFont", "app: falha ao carregar a fonte: "},
        {"startNotifications", "app: falha ao iniciar as notificações: "},
        {"loadWindowLayout", "app: falha ao ler o leiaute da janela: "},
        {"watchAccessibility", "app: falha ao ler a acessibilidade: "},
        {"sweepDictationFolder", "app: falha ao limpar a pasta de ditado: "},
    };
    for (const auto& [step, line] : cases) {
        testing::ShellLogCapture log;
        TracingSteps steps;
        steps.failing.insert(QString::fromUtf8(step));
        EXPECT_EQ(run(steps), StartupOutcome::completed) << step;
        // The whole order is expected even with a failure, because the failing step was traced
        // before it threw and the later ones still ran.
        EXPECT_EQ(steps.trace, fullOrder) << step;
        // The line ends with the type of the exception, not its message, which here would be the
        // step name.
        EXPECT_EQ(log.count(QString::fromUtf8(line) + QStringLiteral("runtime_error")), 1)
            << step << ": " << log.taken().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(steps.rootRan) << step;
    }
}

TEST(StartupSequence, FailingWindowSetUpStillShowsTheWindow)
{
    testing::ShellLogCapture log;
    TracingSteps steps;
    steps.failing.insert(QStringLiteral("setUpWindow"));
    EXPECT_EQ(run(steps), StartupOutcome::completed);
    QStringList expected = fullOrder;
    // The plain window takes the place of the failed set-up, and the sequence then goes on to
    // watchAccessibility and runRootView.
    expected.insert(expected.indexOf(QStringLiteral("setUpWindow")) + 1, QStringLiteral("showWindowPlainly"));
    EXPECT_EQ(steps.trace, expected);
    EXPECT_EQ(log.count(QStringLiteral("app: falha ao preparar a janela: runtime_error")), 1);
}

TEST(StartupSequence, EssentialStepsLogTheirOwnLineShowThePlainWindowAndStop)
{
    const std::pair<const char*, const char*> cases[] = {
        {"initializeBindings", "app: falha ao iniciar as ligações da interface: runtime_error"},
        {"configureServices", "app: falha ao registrar os serviços: runtime_error"},
        {"runRootView", "app: falha ao montar a interface: runtime_error"},
    };
    for (const auto& [step, line] : cases) {
        SCOPED_TRACE(step);
        testing::ShellLogCapture log;
        TracingSteps steps;
        steps.failing.insert(QString::fromUtf8(step));
        EXPECT_EQ(run(steps), StartupOutcome::failed);
        // Keeps everything up to and including the failing step. For configureServices, at index
        // 2, that is three names, and showWindowPlainly makes four.
        QStringList expected = fullOrder.mid(0, fullOrder.indexOf(QString::fromUtf8(step)) + 1);
        expected.append(QStringLiteral("showWindowPlainly"));
        EXPECT_EQ(steps.trace, expected);
        // Compares the entire captured log, so a second line about the same failure would also
        // break the test.
        EXPECT_EQ(log.taken(), QStringList{QString::fromUtf8(line)});
    }
}

} // namespace
} // namespace orvanta
