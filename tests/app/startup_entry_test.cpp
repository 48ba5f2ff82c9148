// The application's real start-up against a stand-in engine: the registry is filled in order,
// the window is set up and shown, and the root reaches ready on a real database (or shows the
// failure view when the database cannot be opened).
#include "app/clock_service.h"
#include "app/data_change_hub.h"
#include "app/desktop_app_state.h"
#include "app/entry/application_startup.h"
#include "app/entry/configure_services.h"
#include "app/host_connection.h"
#include "app/root_view.h"
#include "app/service_registry.h"
#include "app/unsaved_edit_guard.h"
#include "app/qv_window.h"
#include "database/app_database.h"
#include "database/event_store.h"
#include "database/event_sync_source.h"
#include "engine/binary_messenger.h"
#include "engine/engine_context.h"
#include "engine/plugin_registry.h"
#include "events/clock.h"
#include "events/usecases/event_use_cases.h"

#include "shell_log_capture.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

class StandInEngine final : public EngineContext {
public:
    StandInEngine() : layout_(new QVBoxLayout(&window_)) { layout_->setContentsMargins(0, 0, 0, 0); }
    BinaryMessenger& messenger() override { return messenger_.app(); }
    PluginRegistry& plugins() override { return plugins_; }
    QWidget* mainWindow() override { return &window_; }
    void setRootView(QWidget* view) override
    {
        root_ = view;
        layout_->addWidget(view);
    }
    QStringList arguments() const override { return {}; }

    QWidget* root() const { return root_; }

private:
    EngineMessenger messenger_;
    PluginRegistry plugins_;
    QWidget window_;
    QVBoxLayout* layout_;
    QWidget* root_ = nullptr;
};

class ApplicationStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
    }
    void TearDown() override
    {
        steps_.reset();
        registry_.clear();
    }

    ApplicationStartupSteps& steps()
    {
        if (!steps_)
            steps_ = std::make_unique<ApplicationStartupSteps>(registry_, std::make_shared<HostConnection>(engine_));
        return *steps_;
    }
    DesktopApp* root() const { return qobject_cast<DesktopApp*>(engine_.root()); }

    QTemporaryDir home_;
    StandInEngine engine_;
    ServiceRegistry registry_;
    std::unique_ptr<ApplicationStartupSteps> steps_;
};

TEST_F(ApplicationStartup, ShowsTheWindowAndReachesReady)
{
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    QWidget* window = engine_.mainWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvanta"));
    EXPECT_EQ(window->minimumSize(), QSize(960, 640));
    ASSERT_NE(root(), nullptr);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    EXPECT_EQ(root()->currentHome()->objectName(), QStringLiteral("desktop-home"));
    EXPECT_TRUE(databaseFile().startsWith(home_.filePath(QStringLiteral("data")))) << databaseFile().toStdString();
    EXPECT_TRUE(QFile::exists(databaseFile()));

    // Registered in their fixed order, nothing built that the start-up did not need.
    const auto order = registry_.registrationOrder();
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
              (std::vector<std::string>{"orvanta::HostConnection", "orvanta::ClientIdentity", "orvanta::FileDialogs",
                                        "orvanta::Launcher"}));
    EXPECT_FALSE(registry_.isBuilt<UnsavedEditGuard>());
    // The root started the clock.
    EXPECT_TRUE(registry_.get<ClockService>()->isStarted());

    // The replacing registration of the event sync source tells the data-change hub.
    int notified = 0;
    registry_.get<DataChangeHub>()->addListener([&] { ++notified; });
    QCoro::waitFor(registry_.get<DatabaseEventSyncSource>()->clearAll());
    EXPECT_EQ(notified, 1);

    // Singletons are shared, factory products fresh, and a use case keeps its store alive.
    EXPECT_EQ(registry_.get<Clock>().get(), registry_.get<Clock>().get());
    EXPECT_EQ(registry_.get<QvWindow>().get(), registry_.get<QvWindow>().get());
    EXPECT_NE(registry_.get<EventStore>().get(), registry_.get<EventStore>().get());
    auto load = registry_.get<LoadOccurrencesUseCase>();
    EXPECT_NE(load.get(), registry_.get<LoadOccurrencesUseCase>().get());
    const FloatingDateTime today = dateOnly(registry_.get<Clock>()->now());
    const LoadOccurrencesResult result = QCoro::waitFor(load->call(DateRange{today, addDays(today, 1)}));
    EXPECT_TRUE(result.events.isEmpty());
    EXPECT_THROW(registry_.registerLazySingleton<Clock>([](ServiceRegistry&) -> std::shared_ptr<Clock> {
        return std::make_shared<SystemClock>();
    }),
                 ServiceAlreadyRegistered);

    steps().shutDown();
    EXPECT_FALSE(root()->state().mounted());
    EXPECT_FALSE(registry_.get<ClockService>()->isStarted());
}

TEST_F(ApplicationStartup, UnopenableDatabaseShowsTheFailureView)
{
    // A file where the data folder should be: the database cannot be opened.
    QFile blocker(home_.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testing::ShellLogCapture log;
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    EXPECT_TRUE(engine_.mainWindow()->isVisible());
    ASSERT_NE(root(), nullptr);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::failed; }));
    EXPECT_EQ(root()->currentHome()->objectName(), QStringLiteral("desktop-startup-failed"));
    EXPECT_EQ(log.count(QStringLiteral("app: falha ao preparar a agenda: ")), 1)
        << log.taken().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(root()->state().cloudServicesStarted());
    steps().shutDown();
}

} // namespace
} // namespace orvanta
