/*
 * Takes AppLoader through two failures and one success: no library to find, a file that is not a
 * library, and a real one built for the test. A successful load comes before start, which passes a
 * context to the library's entry and returns its exit code; the test then reads from that context
 * what the entry did.
 */
#include "engine/app_loader.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orvanta;

namespace {

class FakeContext final : public EngineContext {
public:
    BinaryMessenger& messenger() override { return engine.app(); }
    PluginRegistry& plugins() override { return registry; }
    QWidget* mainWindow() override { return nullptr; }
    // Takes ownership: a view set earlier is deleted, as happens when the entry runs a second
    // time.
    void setRootView(QWidget* view) override { root.reset(view); }
    QStringList arguments() const override { return args; }

    EngineMessenger engine;
    PluginRegistry registry;
    std::unique_ptr<QWidget> root;
    QStringList args;
};

} // namespace

TEST(AppLoader, MissingLibraryGivesOneClearError)
{
    QTemporaryDir dir;
    AppLoader loader;
    const QStringList candidates = AppLoader::candidatePaths(dir.path());
    EXPECT_FALSE(loader.load(candidates));
    EXPECT_TRUE(loader.errorText().startsWith(QStringLiteral("application library not found")));
    EXPECT_TRUE(loader.errorText().contains(candidates.first()));
    EXPECT_FALSE(loader.errorText().contains(QLatin1Char('\n')));
}

TEST(AppLoader, BrokenLibraryIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("libApp.so"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an ELF file");
    // Closing flushes the buffered text to disk before the loader opens the file.
    file.close();
    AppLoader loader;
    EXPECT_FALSE(loader.load({path}));
    EXPECT_TRUE(loader.errorText().contains(QStringLiteral("could not be loaded")));
}

TEST(AppLoader, LoadsTheLibraryAndCallsItsEntry)
{
    AppLoader loader;
    // The first path does not exist, so load has to go on to the second and report that one as
    // loaded.
    ASSERT_TRUE(loader.load({QStringLiteral("/nonexistent/libApp.so"), QStringLiteral(LOADER_TEST_APP)}))
        << qPrintable(loader.errorText());
    EXPECT_EQ(loader.loadedPath(), QStringLiteral(LOADER_TEST_APP));
    // Declared after the loader and so destroyed before it: the view made by the library is
    // deleted while the loader still exists.
    FakeContext context;
    EXPECT_EQ(loader.start(context), 0);
    ASSERT_TRUE(context.root);
    EXPECT_EQ(context.root->objectName(), QStringLiteral("loader-test-root"));

    context.args = {QStringLiteral("--fail")};
    EXPECT_EQ(loader.start(context), 3);
}
