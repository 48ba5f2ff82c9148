// The layout store over a real preferences file, and the controller's debounced frame writes.
#include "app/window/qv_window.h"
#include "app/window/window_layout_controller.h"
#include "app/window/window_layout_store.h"
#include "settings/preferences_file.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"
#include "category_log_capture.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace orvanta;
using orvanta::testing::waitUntil;

std::shared_ptr<PreferencesBackend> fileBackend(const QString& path)
{
    return std::make_shared<IniPreferencesBackend>(std::make_shared<PreferencesFile>(path));
}

// The real file-backed preferences, counting the writes that reach them.
class CountingPreferences : public PreferencesBackend {
public:
    explicit CountingPreferences(const QString& path) : file_(fileBackend(path)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { return file_->read(std::move(key)); }
    QCoro::Task<> write(QString key, QString value) override
    {
        // The pair is recorded as soon as write is called, even if the returned task is never
        // awaited, because this is no coroutine. The copies must be taken before the next line
        // moves from key and value.
        writes.emplace_back(key, value);
        return file_->write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { return file_->remove(std::move(key)); }
    std::vector<std::pair<QString, QString>> writes;

private:
    std::shared_ptr<PreferencesBackend> file_;
};

// The machine's edge failing: every read and write throws.
class BrokenPreferences : public PreferencesBackend {
public:
    // Without co_await or co_return these are plain functions, so the exception leaves the call
    // itself and no task is returned. The store has to cover the call as well as the wait.
    QCoro::Task<std::optional<QString>> read(QString) override { throw PreferencesError("disk gone"); }
    QCoro::Task<> write(QString, QString) override { throw PreferencesError("disk gone"); }
    QCoro::Task<> remove(QString) override { throw PreferencesError("disk gone"); }
};

class WindowLayoutStoreTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("preferences.ini")); }
    // Writes straight into the file, past the store, so a test can plant malformed text as well as
    // good. The QSettings object is local because its destructor flushes the change to disk before
    // load() opens the file.
    void store(const QString& key, const QString& value)
    {
        QSettings file(path(), QSettings::IniFormat);
        file.setValue(key, value);
    }
    // The callback only counts failures, so a test can tell a default taken because nothing was
    // saved from one taken after a read error.
    QvWindowLayout load()
    {
        return orvanta::testing::waitForTask(
            WindowLayoutStore(fileBackend(path()), [this](std::exception_ptr) { ++reported; }).load());
    }

    QTemporaryDir dir;
    int reported = 0;
};

TEST_F(WindowLayoutStoreTest, NothingSavedGivesTheDefaultLayout)
{
    EXPECT_EQ(load(), QvWindowLayout{});
    EXPECT_EQ(reported, 0);
}

TEST_F(WindowLayoutStoreTest, SidebarWidthTable)
{
    // Text that does not parse as a finite number gives the default 260, while a number outside
    // 200 to 480 moves to the nearer end: "150" becomes 200, and "1e3", being 1000, becomes 480.
    // Infinity counts as unusable and is not clamped to 480. Spaces around a number are ignored,
    // but a comma makes it unparsable.
    const std::vector<std::pair<QString, double>> cases = {
        {"1000", 480}, {"abc", 260}, {"150", 200}, {"300", 300}, {"300.5", 300.5}, {" 310 ", 310},
        {"NaN", 260},  {"inf", 260}, {"-inf", 260}, {"", 260},   {"480", 480},     {"200", 200},
        {"1,000", 260}, {"3,00", 260}, {"1e3", 480}, {"-5", 200},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        store(QStringLiteral("desktop_sidebar_width"), text);
        EXPECT_EQ(load().sidebarWidth, expected);
    }
}

TEST_F(WindowLayoutStoreTest, InspectorWidthTable)
{
    // Same rules with a default of 320 and a range of 280 to 480. "1e400" is too large for a
    // double, and the result is the default, not the upper end.
    const std::vector<std::pair<QString, double>> cases = {
        {"1000", 480}, {"abc", 320}, {"100", 280}, {"300", 300}, {"1e400", 320},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        store(QStringLiteral("desktop_inspector_width"), text);
        EXPECT_EQ(load().inspectorWidth, expected);
    }
}

TEST_F(WindowLayoutStoreTest, VisibilityTable)
{
    // A panel is hidden by the exact text "false" alone: another case, a leading space, "0" or
    // "no" leaves it showing.
    const std::vector<std::pair<QString, bool>> cases = {
        {"true", true}, {"false", false}, {"no", true}, {"False", true}, {"0", true}, {"", true}, {" false", true},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        store(QStringLiteral("desktop_sidebar_visible"), text);
        store(QStringLiteral("desktop_inspector_visible"), text);
        const QvWindowLayout layout = load();
        EXPECT_EQ(layout.sidebarVisible, expected);
        EXPECT_EQ(layout.inspectorVisible, expected);
    }
}

TEST_F(WindowLayoutStoreTest, SavedKeysReadBackThroughTheFile)
{
    WindowLayoutStore writer(fileBackend(path()));
    const QvWindowBounds bounds{WindowRect::fromXywh(40, 30, 1000, 700), true};
    orvanta::testing::waitForTask(writer.saveBounds(bounds));
    orvanta::testing::waitForTask(writer.saveSidebarWidth(300));
    orvanta::testing::waitForTask(writer.saveSidebarVisible(false));

    // Opened after the saves have been awaited, so it reads the stored text itself. The checks pin
    // the file format: a whole width keeps one decimal, 300 as "300.0", and a flag is the word
    // "false".
    QSettings raw(path(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("desktop_window_bounds")).toString(), bounds.toJson());
    EXPECT_EQ(raw.value(QStringLiteral("desktop_sidebar_width")).toString(), QStringLiteral("300.0"));
    EXPECT_EQ(raw.value(QStringLiteral("desktop_sidebar_visible")).toString(), QStringLiteral("false"));

    const QvWindowLayout layout = load();
    EXPECT_EQ(layout.bounds, bounds);
    EXPECT_EQ(layout.sidebarWidth, 300);
    EXPECT_FALSE(layout.sidebarVisible);
}

TEST_F(WindowLayoutStoreTest, UnusableSavedBoundsGiveNone)
{
    // The JSON is well formed and has its four numbers, but a width of 0 makes the frame unusable,
    // so the layout carries no bounds rather than an empty rectangle.
    store(QStringLiteral("desktop_window_bounds"), QStringLiteral("{\"x\":1,\"y\":2,\"width\":0,\"height\":4}"));
    EXPECT_EQ(load().bounds, std::nullopt);
}

TEST(WindowLayoutStoreFailure, ReadingFailsToTheDefaultAndWritingNeverFailsItsCaller)
{
    std::vector<QString> reported;
    WindowLayoutStore store(std::make_shared<BrokenPreferences>(), [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.push_back(QString::fromUtf8(e.what()));
        }
    });
    EXPECT_EQ(orvanta::testing::waitForTask(store.load()), QvWindowLayout{});
    EXPECT_NO_THROW(orvanta::testing::waitForTask(store.saveSidebarWidth(300)));
    EXPECT_NO_THROW(orvanta::testing::waitForTask(store.saveBounds({})));
    // One entry per operation: the load reports once although it fills several fields, then each
    // of the two saves reports its own failure.
    EXPECT_EQ(reported, (std::vector<QString>{"disk gone", "disk gone", "disk gone"}));
}

TEST(WindowLayoutStoreFailure, WithoutAReporterFailuresAreLoggedByTheirTypeName)
{
    orvanta::testing::WindowLogCapture log;
    WindowLayoutStore store(std::make_shared<BrokenPreferences>());
    EXPECT_EQ(orvanta::testing::waitForTask(store.load()), QvWindowLayout{});
    orvanta::testing::waitForTask(store.saveSidebarVisible(false));
    // The line ends in the exception's type, and its message "disk gone" is left out.
    const QString line = QStringLiteral("janela: falha nas preferências do leiaute: PreferencesError");
    EXPECT_EQ(log.taken(), (QStringList{line, line}));
}

class WindowLayoutControllerTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir has to stay declared before preferences,
    // which takes a path inside it. The window is given no widget; the tests emit its states
    // signal themselves to imitate moves.
    WindowLayoutControllerTest()
        : preferences(std::make_shared<CountingPreferences>(dir.filePath(QStringLiteral("preferences.ini")))),
          store(std::make_shared<WindowLayoutStore>(preferences)),
          window(std::make_shared<QvWindow>([] { return nullptr; }, nullptr))
    {
    }

    // Only x changes with i, so frame(3) sits at x 30 and frame(10) at x 100, and the saved JSON
    // shows which move was written.
    static QvWindowBounds frame(int i) { return {WindowRect::fromXywh(10 * i, 20, 1000, 700), false}; }

    QTemporaryDir dir;
    std::shared_ptr<CountingPreferences> preferences;
    std::shared_ptr<WindowLayoutStore> store;
    std::shared_ptr<QvWindow> window;
};

TEST_F(WindowLayoutControllerTest, TenMovesWriteOnceAfterTheLast)
{
    WindowLayoutController controller(store, {}, window);
    QElapsedTimer sinceLast;
    // Moves come about 40 ms apart, far less than the save delay, and each one starts the delay
    // again. That is why no write may appear inside the loop, even at its end.
    for (int i = 1; i <= 10; ++i) {
        emit window->states(frame(i)); // ten moves within 400 ms
        sinceLast.start();
        QTest::qWait(40);
        EXPECT_TRUE(preferences->writes.empty());
    }
    EXPECT_EQ(controller.layout().bounds, frame(10));
    ASSERT_TRUE(waitUntil([&] { return !preferences->writes.empty(); }, 3000));
    EXPECT_GE(sinceLast.elapsed(), 500);
    orvanta::testing::waitPastTimers(WindowLayoutController::saveDelay); // nothing else follows
    ASSERT_EQ(preferences->writes.size(), 1u);
    EXPECT_EQ(preferences->writes[0].first, QStringLiteral("desktop_window_bounds"));
    EXPECT_EQ(preferences->writes[0].second, frame(10).toJson());
}

TEST_F(WindowLayoutControllerTest, FlushWritesThePendingFrameAtOnce)
{
    WindowLayoutController controller(store, {}, window);
    for (int i = 1; i <= 10; ++i)
        emit window->states(frame(i));
    orvanta::testing::waitForTask(controller.flush());
    ASSERT_EQ(preferences->writes.size(), 1u);
    EXPECT_EQ(preferences->writes[0].second, frame(10).toJson());
    EXPECT_FALSE(controller.hasPendingFrame());
    orvanta::testing::waitForTask(controller.flush()); // nothing pending: nothing written
    orvanta::testing::waitPastTimers(WindowLayoutController::saveDelay); // nor the cancelled timer
    EXPECT_EQ(preferences->writes.size(), 1u);
}

TEST_F(WindowLayoutControllerTest, DisposeDropsAPendingFrameAndStopsFollowing)
{
    WindowLayoutController controller(store, {}, window);
    emit window->states(frame(1));
    controller.dispose();
    emit window->states(frame(2));
    orvanta::testing::waitPastTimers(WindowLayoutController::saveDelay);
    EXPECT_TRUE(preferences->writes.empty());
    // Still frame(1): the move before dispose() had reached the layout even though its write was
    // dropped, and the one after it was not followed.
    EXPECT_EQ(controller.layout().bounds, frame(1));
}

TEST_F(WindowLayoutControllerTest, SidebarChangesNotifyAndSaveAtOnceButEqualValuesDoNothing)
{
    WindowLayoutController controller(store, {}, window);
    int notified = 0;
    QObject::connect(&controller, &WindowLayoutController::changed, [&] { ++notified; });
    controller.setSidebarVisible(true); // already visible
    controller.setSidebarWidth(260);    // already 260
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(preferences->writes.empty());

    controller.setSidebarVisible(false);
    controller.setSidebarWidth(333.5);
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(controller.layout().sidebarVisible);
    EXPECT_EQ(controller.layout().sidebarWidth, 333.5);
    const std::vector<std::pair<QString, QString>> expected = {
        {"desktop_sidebar_visible", "false"}, {"desktop_sidebar_width", "333.5"}};
    // Compared without waiting, so each setter must have called write before it returned, in the
    // order of the calls. A width with a fraction is stored as it is, "333.5".
    EXPECT_EQ(preferences->writes, expected);
}

TEST_F(WindowLayoutControllerTest, FrameChangesAreSavedWithoutNotifying)
{
    WindowLayoutController controller(store, {}, window);
    int notified = 0;
    QObject::connect(&controller, &WindowLayoutController::changed, [&] { ++notified; });
    emit window->states(frame(3));
    orvanta::testing::waitForTask(controller.flush());
    EXPECT_EQ(notified, 0);
}

} // namespace

#include "app/window/window_panel_openness.h"

namespace {

using namespace orvanta;
using orvanta::testing::waitUntil;

TEST(WindowPanelOpenness, StartsAtTheLayoutsVisibility)
{
    QvWindowLayout layout;
    layout.sidebarVisible = false;
    WindowSidePanels panels(layout);
    EXPECT_EQ(panels.sidebar().value(), 0.0);
    EXPECT_EQ(panels.inspector().value(), 1.0);
}

TEST(WindowPanelOpenness, WithoutAnimationsItJumpsToTheTarget)
{
    WindowPanelOpenness openness(true);
    std::vector<double> values;
    QObject::connect(&openness, &WindowPanelOpenness::valueChanged, [&](double v) { values.push_back(v); });
    // The first argument is the visibility to reach and the second turns animation off, so the
    // value is already 0.0 when the call returns.
    openness.animateTo(false, true);
    EXPECT_EQ(openness.value(), 0.0);
    EXPECT_FALSE(openness.animating());
    openness.animateTo(false, true); // already there: nothing
    EXPECT_EQ(values, std::vector<double>{0.0});
}

TEST(WindowPanelOpenness, AnimatesOnTheEaseInOutCurve)
{
    WindowPanelOpenness openness(false);
    std::vector<double> values;
    QObject::connect(&openness, &WindowPanelOpenness::valueChanged, [&](double v) { values.push_back(v); });
    openness.animateTo(true, false);
    EXPECT_TRUE(openness.animating());
    ASSERT_TRUE(waitUntil([&] { return !openness.animating(); }, 3000));
    EXPECT_EQ(openness.value(), 1.0);
    // At least one step on the way and the end value. The first one lies strictly between 0 and 1,
    // so the starting 0.0 is not emitted.
    ASSERT_GE(values.size(), 2u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_GT(values.front(), 0.0);
    EXPECT_LT(values.front(), 1.0);
    const QEasingCurve curve = WindowPanelOpenness::curve();
    EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 0.02);
    EXPECT_LT(curve.valueForProgress(0.2), 0.1); // slow start
    EXPECT_GT(curve.valueForProgress(0.8), 0.9); // slow end
}

TEST(WindowPanelOpenness, TheCurveIsTheCubicWithTheGivenControlPoints)
{
    // The cubic from (0, 0) to (1, 1) with control points (0.645, 0.045) and (0.355, 1.0).
    const auto bezier = [](double a, double b, double t) {
        // One coordinate of the cubic at parameter t. The term for the start point is missing
        // because that point is 0. At t = 0.5 the x form gives 0.375 * (0.645 + 0.355) + 0.125 =
        // 0.5, and the y form 0.375 * 1.045 + 0.125, about 0.517.
        return 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t;
    };
    // Progress is the x of the curve, not its parameter, so t has to be found first. x rises
    // steadily with t, which lets sixty halvings close in on the right t; the y there is the
    // expected value.
    const auto expected = [&](double progress) {
        double low = 0;
        double high = 1;
        for (int i = 0; i < 60; ++i) {
            const double middle = (low + high) / 2;
            (bezier(0.645, 0.355, middle) < progress ? low : high) = middle;
        }
        return bezier(0.045, 1.0, (low + high) / 2);
    };
    const QEasingCurve curve = WindowPanelOpenness::curve();
    for (const double progress : {0.1, 0.25, 0.4, 0.6, 0.75, 0.9}) {
        SCOPED_TRACE(progress);
        EXPECT_NEAR(curve.valueForProgress(progress), expected(progress), 0.005);
    }
    EXPECT_EQ(WindowPanelOpenness::duration, std::chrono::milliseconds(180));
}

TEST(WindowSidePanels, TheInspectorWaitsForTheFirstLayoutPass)
{
    WindowSidePanels panels(QvWindowLayout{});
    // The second argument says whether the first layout pass is done. While it is false the
    // inspector stays at 0.0 although the layout shows it; the sidebar does not wait.
    panels.apply(QvWindowLayout{}, false, true);
    EXPECT_EQ(panels.inspector().value(), 0.0);
    EXPECT_EQ(panels.sidebar().value(), 1.0);
    panels.apply(QvWindowLayout{}, true, true);
    EXPECT_EQ(panels.inspector().value(), 1.0);
}

TEST(WindowSidePanels, AChangedSidebarWidthDropsTheDraggedWidth)
{
    WindowSidePanels panels(QvWindowLayout{});
    panels.setDraggedSidebarWidth(300);
    panels.apply(QvWindowLayout{}.copyWith(std::nullopt, std::nullopt, false), true, true);
    EXPECT_EQ(panels.draggedSidebarWidth(), 300.0) << "same width: the drag goes on";
    EXPECT_EQ(panels.sidebar().value(), 0.0);
    // Built from a fresh default layout, so the sidebar is visible again. Its width goes from 260
    // to 320, which ends the drag; the call before changed only the visibility.
    panels.apply(QvWindowLayout{}.copyWith(std::nullopt, 320.0), true, true);
    EXPECT_EQ(panels.draggedSidebarWidth(), std::nullopt);
    EXPECT_EQ(panels.sidebar().value(), 1.0);
}

} // namespace
