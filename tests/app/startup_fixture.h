#pragma once
// The application started for real against a stand-in engine: a temporary home for its
// settings and data, no desktop bus unless a test brings one, and the start-up steps that
// build the registry, the window and the root view.
#include "app/entry/application_startup.h"
#include "app/host/host_connection.h"
#include "app/startup/service_registry.h"
#include "app/window/root_view.h"
#include "database/app_database.h"
#include "engine/binary_messenger.h"
#include "engine/engine_context.h"
#include "engine/plugin_registry.h"
#include "tests/support/test_support.h"

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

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
        // Also after a failed assertion: the root stops before its services go. As when the
        // app quits, what is in flight first answers its callers (channel replies, database calls).
        orvanta::testing::waitPastTimers(std::chrono::milliseconds(0));
        finishDatabaseCalls(std::chrono::seconds(10));
        if (steps_)
            steps_->shutDown();
        steps_.reset();
        registry_.clear();
    }

    ApplicationStartupSteps& steps()
    {
        if (!steps_)
            steps_ = std::make_unique<ApplicationStartupSteps>(registry_, std::make_shared<HostConnection>(engine_),
                                                               desktopBus_);
        return *steps_;
    }
    DesktopApp* root() const { return qobject_cast<DesktopApp*>(engine_.root()); }

    QTemporaryDir home_;
    // No desktop services unless a test brings its own bus.
    QDBusConnection desktopBus_{QStringLiteral("orvanta-no-desktop-bus")};
    StandInEngine engine_;
    ServiceRegistry registry_;
    std::unique_ptr<ApplicationStartupSteps> steps_;
};

} // namespace
} // namespace orvanta
