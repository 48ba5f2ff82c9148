// The window group over a real window service, close guard, menu bar and widgets (offscreen),
// with the host's side of "orvanta/dev" played on the engine's messenger.
#include "app/window/qv_close_guard.h"
#include "app/window/qv_window.h"
#include "design/overlays/qv_menu_bar.h"
#include "devtools/dev_harness.h"
#include "devtools/recording_menu_delegate.h"
#include "devtools/window_extensions.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "tests/app/category_log_capture.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitForTask;
using testing::waitUntil;

// Builds the File and Help menus shared by the tests. "New event" adds 1 to the counter and "Deep
// item" adds 10, so the total tells which of them ran: 11 means one of each. The actions keep the
// pointer, so the counter must live as long as any menu bar holding this spec.
MenuBarSpec sampleMenus(int* ran)
{
    MenuItemSpec newEvent{QStringLiteral("New event"), [ran] { ++*ran; }, shortcutPair(Qt::Key_N)};
    MenuItemSpec import{QStringLiteral("Import"), {}}; // no action: disabled
    MenuItemSpec nested{QStringLiteral("Deep item"), [ran] { *ran += 10; }};
    MenuSpec file{QStringLiteral("File"),
                  {newEvent, MenuDividerSpec{}, import, MenuSpec{QStringLiteral("More"), {nested}},
                   ProvidedMenuItemSpec{QvProvidedMenuItemType::quit}}};
    MenuSpec help{QStringLiteral("Help"), {MenuItemSpec{QStringLiteral("About"), [] {}}}};
    return MenuBarSpec{{file, help}};
}

// SetUp builds the window, menu bar and close guard; each test then calls registerGroup, and
// serveHost if it needs the host to answer. Extensions are run through call(), and their traces
// are read from the temporary output folder.
class WindowExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<QWidget>();
        main->resize(700, 500);
        auto* layout = new QVBoxLayout(main.get());
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new QvMenuBar(main.get());
        bar->setSpec(sampleMenus(&ran));
        layout->addWidget(bar);
        content = new QWidget;
        content->setObjectName(QStringLiteral("desktop-app-capture"));
        auto* inner = new QVBoxLayout(content);
        field = new QLineEdit(content);
        inner->addWidget(field);
        bar->setChild(content);
        // The service gets a function returning the widget rather than the widget itself, and
        // talks over the application's end of the messenger. The other end is left free for
        // serveHost.
        window = std::make_shared<QvWindow>([this] { return main.get(); }, &messenger.app());
        window->setUp(std::nullopt, QSizeF(700, 500), QSizeF(300, 200));
        guard = std::make_shared<QvCloseGuard>(window);
        guard->attach();
        // Nothing in the fixture calls show(), so this waits for the window service to bring the
        // window up. Tests that expect "visível=true" in the log or `visible` in an answer depend
        // on it.
        ASSERT_TRUE(waitUntil([this] { return main->isVisible(); }));
    }

    // The group with the given boundary (the content by default).
    void registerGroup(bool withBoundary = true)
    {
        WindowDevServices services;
        // A local copy of the pointer, which the lambda captures by value, so the choice made here
        // holds after this method has returned.
        QWidget* boundary = withBoundary ? content : nullptr;
        services.captureBoundary = [boundary] { return boundary; };
        services.closeGuard = guard;
        // Captures and flushers.log land in the temporary folder, which is where logLines and the
        // capture tests look for them.
        services.config.outputDir = out.path();
        services.menus = std::make_shared<RecordingMenuDelegate>();
        services.window = window;
        services.host = &messenger.app();
        // Fixed values, with the two flags set differently, so that an answer with high contrast
        // and disabled animations swapped fails.
        services.display = [] { return DevDisplayState{true, false, QStringLiteral("dark")}; };
        registerWindowDevExtensions(registry, std::move(services));
    }

    // The host's end of "orvanta/dev": `reply` answers each method.
    void serveHost(std::function<MethodResponse(const std::string&)> reply)
    {
        // Uses the opposite end of the messenger from the window service. Until a test calls this,
        // no handler stands on "orvanta/dev", and several tests rely on that to see how the
        // extensions act without a host.
        hostChannel = std::make_unique<MethodChannel>(messenger.host(), "orvanta/dev");
        // `reply` is captured by copy because the handler runs long after this method has
        // returned. Anything the reply itself captures by reference must outlive the calls.
        hostChannel->setMethodCallHandler([reply](const MethodCall& call, MethodResult result) {
            const MethodResponse response = reply(call.method);
            if (response.kind == MethodResponse::Kind::success)
                result.success(response.value);
            else if (response.kind == MethodResponse::Kind::error)
                result.error(response.error.code, response.error.message);
            else
                result.notImplemented();
        });
    }

    // Adds the common prefix, so tests name extensions by their last part, and runs the event loop
    // until the answer is there. "menu" becomes "ext.orvanta.dev.menu".
    DevAnswer call(const QString& name, DevParams params = {})
    {
        return waitForTask(registry.call(QStringLiteral("ext.orvanta.dev.") + name, std::move(params)));
    }

    // Reads the log afresh on each call and gives an empty list when the file does not exist yet.
    // The time at the start of each line is cut off, so tests can compare whole lines exactly.
    QStringList logLines() const
    {
        QFile file(out.filePath(QStringLiteral("flushers.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        // Splits at the first space and keeps the rest, inner spaces included: "<time> gravou
        // (visível=true)" becomes "gravou (visível=true)".
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines.append(line.section(QLatin1Char(' '), 1)); // without the time
        return lines;
    }

    // Keyboard focus exists only inside the active window, so the window is activated first. The
    // result is false when the focus has not arrived by the end of the wait, and callers assert on
    // it.
    bool focusOn(QWidget* widget)
    {
        QApplication::setActiveWindow(main.get());
        widget->setFocus(Qt::OtherFocusReason);
        return waitUntil([widget] { return QApplication::focusWidget() == widget; });
    }

    // Members are destroyed in reverse order. The registry with its services goes first, then the
    // guard, the window service and the widgets, and the messenger they were given pointers to
    // goes last.
    EngineMessenger messenger;
    std::unique_ptr<MethodChannel> hostChannel;
    std::unique_ptr<QWidget> main;
    // These three point into the widget tree under `main` and do not own anything; they dangle
    // once `main` is gone.
    QvMenuBar* bar = nullptr;
    QWidget* content = nullptr;
    QLineEdit* field = nullptr;
    std::shared_ptr<QvWindow> window;
    std::shared_ptr<QvCloseGuard> guard;
    QTemporaryDir out;
    DevExtensionRegistry registry;
    // Raised by the actions from sampleMenus, which hold its address.
    int ran = 0;
};

TEST_F(WindowExtensionsTest, AllTenExtensionsAreRegisteredUnderTheirNames)
{
    registerGroup();
    QStringList expected;
    for (const char* name : {"capture", "close", "focus", "maximize", "menu", "menuState", "quit", "reopen",
                             "requestExit", "window"})
        expected.append(QStringLiteral("ext.orvanta.dev.") + QLatin1String(name));
    // Compares the complete list in alphabetical order, so an extension added to the group fails
    // here until its name is added to the list above.
    EXPECT_EQ(registry.names(), expected);
}

TEST_F(WindowExtensionsTest, CaptureWritesAPngOfTheBoundaryUnderACleanedName)
{
    registerGroup();
    // The name holds a space and a slash. Both become underscores, so the file lands directly in
    // captures/ and the slash does not make a subfolder.
    const DevAnswer named = call(QStringLiteral("capture"), {{QStringLiteral("name"), QStringLiteral("a b/c")}});
    ASSERT_TRUE(named.ok);
    const QImage image(out.filePath(QStringLiteral("captures/a_b_c.png")));
    ASSERT_FALSE(image.isNull());
    const double ratio = content->devicePixelRatioF();
    // The answer is in device pixels, not logical ones: a boundary 700 wide at a ratio of 1.5
    // gives 1050.
    EXPECT_EQ(named.result.value(QStringLiteral("width")).toInt(), qRound(content->width() * ratio));
    EXPECT_EQ(named.result.value(QStringLiteral("height")).toInt(), qRound(content->height() * ratio));
    EXPECT_EQ(image.width(), named.result.value(QStringLiteral("width")).toInt());
    EXPECT_EQ(image.height(), named.result.value(QStringLiteral("height")).toInt());

    // Without a name the file falls back to "captura".
    ASSERT_TRUE(call(QStringLiteral("capture")).ok);
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("captures/captura.png"))));
}

// A missing boundary is not an error: the call answers ok with an empty object, and a script has
// to look for `width` to know that a picture was made.
TEST_F(WindowExtensionsTest, CaptureWithoutABoundaryAnswersNothingAndWritesNothing)
{
    registerGroup(false);
    const DevAnswer answer = call(QStringLiteral("capture"), {{QStringLiteral("name"), QStringLiteral("x")}});
    ASSERT_TRUE(answer.ok);
    EXPECT_TRUE(answer.result.isEmpty());
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("captures/x.png"))));
}

// Letters a to z in either case, digits, dot, underscore and hyphen stay as they are. Replacement
// goes character by character: "ê" gives one underscore though it takes two bytes in UTF-8, and
// "../etc/passwd" keeps its dots but loses both slashes.
TEST(DevCaptureName, EveryCharacterOutsideTheSafeSetBecomesAnUnderscore)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), QStringLiteral("captura")},
        {QStringLiteral("a b/c"), QStringLiteral("a_b_c")},
        {QStringLiteral("Week_2.v-1"), QStringLiteral("Week_2.v-1")},
        {QStringLiteral("../etc/passwd"), QStringLiteral(".._etc_passwd")},
        {QStringLiteral("mês"), QStringLiteral("m_s")},
        {QStringLiteral("z9AZ"), QStringLiteral("z9AZ")},
    };
    for (const auto& [name, cleaned] : cases)
        EXPECT_EQ(devCaptureName(name), cleaned) << name.toStdString();
}

TEST_F(WindowExtensionsTest, WindowAnswersItsOwnKeysAndTheHostsState)
{
    registerGroup();
    // Plays a host that knows only "state". Its two entries must come out beside the window's own
    // keys, at the top level of the answer.
    serveHost([](const std::string& method) {
        if (method != "state")
            return MethodResponse::notImplemented();
        EncodableMap map;
        map.push_back({std::string("activationPolicy"), std::int64_t(0)});
        map.push_back({std::string("nativeVisible"), true});
        return MethodResponse::success(map);
    });
    const DevAnswer answer = call(QStringLiteral("window"));
    ASSERT_TRUE(answer.ok);
    const QJsonObject map = answer.result;
    EXPECT_TRUE(map.value(QStringLiteral("visible")).toBool());
    EXPECT_EQ(map.value(QStringLiteral("title")).toString(), QStringLiteral("Orvanta"));
    const QJsonObject bounds = map.value(QStringLiteral("bounds")).toObject();
    // `bounds` is in logical pixels while `view` below is in device pixels. At a ratio of 2, a
    // window 700 wide has a bounds width of 700 and a view width of 1400.
    EXPECT_EQ(bounds.value(QStringLiteral("width")).toDouble(), double(main->width()));
    EXPECT_FALSE(bounds.value(QStringLiteral("maximized")).toBool());
    const QJsonArray view = map.value(QStringLiteral("view")).toArray();
    ASSERT_EQ(view.size(), 2);
    EXPECT_EQ(view.at(0).toDouble(), main->width() * main->devicePixelRatioF());
    EXPECT_EQ(view.at(1).toDouble(), main->height() * main->devicePixelRatioF());
    EXPECT_FALSE(map.value(QStringLiteral("lifecycle")).toString().isEmpty());
    const QJsonObject display = map.value(QStringLiteral("display")).toObject();
    EXPECT_TRUE(display.value(QStringLiteral("highContrast")).toBool());
    EXPECT_FALSE(display.value(QStringLiteral("disableAnimations")).toBool());
    EXPECT_EQ(display.value(QStringLiteral("brightness")).toString(), QStringLiteral("dark"));
    // The expected value is 0, which toInt() would also give for a missing key; the default of -1
    // tells the two apart.
    EXPECT_EQ(map.value(QStringLiteral("activationPolicy")).toInt(-1), 0);
    EXPECT_TRUE(map.value(QStringLiteral("nativeVisible")).toBool());
}

// serveHost is not called here, so the request for the host's state finds no handler. The call
// must still succeed with what the program knows by itself.
TEST_F(WindowExtensionsTest, WindowWithoutTheHostsChannelAnswersTheSixOwnKeysOnly)
{
    registerGroup();
    const DevAnswer answer = call(QStringLiteral("window"));
    ASSERT_TRUE(answer.ok);
    QStringList keys = answer.result.keys();
    keys.sort();
    // Compares the full key list, so a host key left in with an empty value would fail as well.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("bounds"), QStringLiteral("display"), QStringLiteral("lifecycle"),
                                 QStringLiteral("title"), QStringLiteral("view"), QStringLiteral("visible")}));
}

// The extension takes no target state: each call flips the current one, and the second call here
// undoes the first. A script that needs a certain state has to read `bounds` from the answer.
TEST_F(WindowExtensionsTest, MaximizeTogglesAndAnswersTheNewBounds)
{
    registerGroup();
    const DevAnswer first = call(QStringLiteral("maximize"));
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.result.value(QStringLiteral("bounds")).toObject().value(QStringLiteral("maximized")).toBool());
    const DevAnswer second = call(QStringLiteral("maximize"));
    EXPECT_FALSE(second.result.value(QStringLiteral("bounds")).toObject().value(QStringLiteral("maximized")).toBool());
}

TEST_F(WindowExtensionsTest, MenuStateListsTheMenusWithGroupsFlattened)
{
    registerGroup();
    const DevAnswer answer = call(QStringLiteral("menuState"));
    ASSERT_TRUE(answer.ok);
    EXPECT_FALSE(answer.result.value(QStringLiteral("textFieldFocused")).toBool());
    const QJsonArray menus = answer.result.value(QStringLiteral("menus")).toArray();
    ASSERT_EQ(menus.size(), 2);
    const QJsonObject file = menus.at(0).toObject();
    EXPECT_EQ(file.value(QStringLiteral("label")).toString(), QStringLiteral("File"));
    const QJsonArray items = file.value(QStringLiteral("items")).toArray();
    // The divider's two groups come out as one list: New event, Import, More, quit.
    ASSERT_EQ(items.size(), 4);
    const QJsonObject newEvent = items.at(0).toObject();
    EXPECT_EQ(newEvent.value(QStringLiteral("label")).toString(), QStringLiteral("New event"));
    EXPECT_TRUE(newEvent.value(QStringLiteral("enabled")).toBool());
    EXPECT_FALSE(newEvent.value(QStringLiteral("shortcut")).toString().isEmpty());
    const QJsonObject import = items.at(1).toObject();
    EXPECT_FALSE(import.value(QStringLiteral("enabled")).toBool());
    // The key is left out altogether for an item without a shortcut, rather than being present and
    // empty.
    EXPECT_FALSE(import.contains(QStringLiteral("shortcut")));
    // A submenu keeps its entries under its own `items`; only the groups made by dividers are
    // merged into the list around them.
    EXPECT_EQ(items.at(2).toObject().value(QStringLiteral("items")).toArray().size(), 1);
    EXPECT_EQ(items.at(3).toObject().value(QStringLiteral("provided")).toString(), QStringLiteral("quit"));
    EXPECT_EQ(menus.at(1).toObject().value(QStringLiteral("label")).toString(), QStringLiteral("Help"));

    // Focus moves into the line edit between two calls, which shows that `textFieldFocused` is
    // worked out at each call and not when the group is registered.
    ASSERT_TRUE(focusOn(field));
    EXPECT_TRUE(call(QStringLiteral("menuState")).result.value(QStringLiteral("textFieldFocused")).toBool());
}

TEST_F(WindowExtensionsTest, MenuRunsTheItemAtAPathAndLogsOnlyWhatRan)
{
    registerGroup();
    struct Case {
        QString path;
        QJsonObject answer;
        int ranAfter;
    };
    // The cases share one counter, so `ranAfter` is a running total and the order matters: 1 after
    // "New event", 11 after "Deep item", 12 after the second "New event". A plus sign and a space
    // both match the space in a label. A disabled item answers ran=false, while a path that leads
    // nowhere answers an empty object.
    const std::vector<Case> cases = {
        {QStringLiteral("File/New+event"), {{QStringLiteral("ran"), true}}, 1},
        {QStringLiteral("File/Import"), {{QStringLiteral("ran"), false}, {QStringLiteral("enabled"), false}}, 1},
        {QStringLiteral("File/More/Deep+item"), {{QStringLiteral("ran"), true}}, 11},
        {QStringLiteral("File/Nothing"), {}, 11},
        {QStringLiteral("File/New+event/Below"), {}, 11}, // an item has no entries
        {QStringLiteral("File/New event"), {{QStringLiteral("ran"), true}}, 12},
        {QString(), {}, 12},
    };
    for (const Case& c : cases) {
        const DevAnswer answer = call(QStringLiteral("menu"), {{QStringLiteral("path"), c.path}});
        ASSERT_TRUE(answer.ok);
        EXPECT_EQ(answer.result, c.answer) << c.path.toStdString();
        EXPECT_EQ(ran, c.ranAfter) << c.path.toStdString();
    }
    // Seven calls were made and three ran an action, so there are three log lines. Disabled items
    // and unknown paths leave no trace in the log.
    EXPECT_EQ(logLines(), QStringList(3, QStringLiteral("comando: menu")));
}

TEST_F(WindowExtensionsTest, FocusDescribesTheFocusedControl)
{
    registerGroup();
    main->setFocusPolicy(Qt::StrongFocus);
    ASSERT_TRUE(focusOn(field));
    const DevAnswer onField = call(QStringLiteral("focus"));
    ASSERT_TRUE(onField.ok);
    EXPECT_EQ(onField.result.value(QStringLiteral("widget")).toString(), QStringLiteral("QLineEdit"));
    // isNull() is false for a missing key, so these checks need the keys to be present with a null
    // value.
    EXPECT_TRUE(onField.result.value(QStringLiteral("label")).isNull());
    EXPECT_TRUE(onField.result.value(QStringLiteral("spoken")).isNull());
    EXPECT_TRUE(onField.result.value(QStringLiteral("target")).isNull());
    // The rectangle is relative to the window's top left corner, not to the control's parent, in
    // the order x, y, width, height.
    const QPoint origin = field->mapTo(main.get(), QPoint(0, 0));
    EXPECT_EQ(onField.result.value(QStringLiteral("rect")).toArray(),
              (QJsonArray{origin.x(), origin.y(), field->width(), field->height()}));
    EXPECT_FALSE(onField.result.value(QStringLiteral("scope")).toBool());
    EXPECT_TRUE(onField.result.value(QStringLiteral("textFieldFocused")).toBool());

    QvMenuBarButton* button = bar->buttons().first();
    button->setFocusPolicy(Qt::StrongFocus);
    ASSERT_TRUE(focusOn(button));
    const DevAnswer onButton = call(QStringLiteral("focus"));
    // For a menu bar button the target is its label, and the first button belongs to the File
    // menu.
    EXPECT_EQ(onButton.result.value(QStringLiteral("target")).toString(), QStringLiteral("File"));
    EXPECT_FALSE(onButton.result.value(QStringLiteral("textFieldFocused")).toBool());

    ASSERT_TRUE(focusOn(main.get()));
    // `scope` is true when the window itself holds the focus and false when a control inside it
    // does.
    EXPECT_TRUE(call(QStringLiteral("focus")).result.value(QStringLiteral("scope")).toBool());

    // Dropping the focus is followed by deactivating the window, and the wait makes sure that no
    // widget is focused before the extension is asked.
    main->clearFocus();
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(waitUntil([] { return QApplication::focusWidget() == nullptr; }));
    const DevAnswer none = call(QStringLiteral("focus"));
    EXPECT_TRUE(none.result.value(QStringLiteral("widget")).isNull());
    EXPECT_TRUE(none.result.value(QStringLiteral("target")).isNull());
    EXPECT_TRUE(none.result.value(QStringLiteral("rect")).isNull());
    EXPECT_FALSE(none.result.value(QStringLiteral("scope")).toBool());
}

TEST_F(WindowExtensionsTest, CloseSavesWhileStillVisibleThenHides)
{
    registerGroup();
    const DevAnswer answer = call(QStringLiteral("close"));
    ASSERT_TRUE(answer.ok);
    // The default of true makes a missing key fail, since the expected value is false.
    EXPECT_FALSE(answer.result.value(QStringLiteral("visible")).toBool(true));
    // The order and the flag carry the point: the command is logged first, and the save then notes
    // a window still visible, although the answer reports it hidden. Hiding before the save would
    // give "visível=false".
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("comando: close"), QStringLiteral("gravou (visível=true)")}));
    // Each line starts with the local time.
    QFile file(out.filePath(QStringLiteral("flushers.log")));
    // Reads the file directly because logLines throws the time away.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString first = QString::fromUtf8(file.readLine()).section(QLatin1Char(' '), 0, 0);
    EXPECT_TRUE(QDateTime::fromString(first, Qt::ISODateWithMs).isValid()) << first.toStdString();
}

TEST_F(WindowExtensionsTest, QuitWithoutWaitingAnswersRequestedAndTheSaveRuns)
{
    registerGroup();
    const DevAnswer answer = call(QStringLiteral("quit"), {{QStringLiteral("wait"), QStringLiteral("false")}});
    ASSERT_TRUE(answer.ok);
    // With wait=false the answer is the word "pedido" instead of a boolean, since the outcome is
    // not known yet.
    EXPECT_EQ(answer.result.value(QStringLiteral("quit")).toString(), QStringLiteral("pedido"));
    // The quit runs on after the answer.
    EXPECT_TRUE(waitUntil([this] { return guard->confirmed(); }));
    // Read only after the guard has confirmed; straight after the answer the save line might not
    // be there yet.
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("comando: quit"), QStringLiteral("gravou (visível=true)")}));
}

TEST_F(WindowExtensionsTest, QuitWaitsForTheGuardAndAnswersTrue)
{
    registerGroup();
    // "yes" is enough to make the call wait.
    const DevAnswer answer = call(QStringLiteral("quit"), {{QStringLiteral("wait"), QStringLiteral("yes")}});
    ASSERT_TRUE(answer.ok);
    EXPECT_TRUE(answer.result.value(QStringLiteral("quit")).toBool());
    // Checked without a wait, as the guard must already have confirmed by the time the answer
    // arrives.
    EXPECT_TRUE(guard->confirmed());
    EXPECT_EQ(logLines().size(), 2);
}

TEST_F(WindowExtensionsTest, HostCommandsAnswerWhetherTheHostSentThem)
{
    registerGroup();
    // Without the host's channel nothing is sent.
    EXPECT_FALSE(call(QStringLiteral("requestExit")).result.value(QStringLiteral("sent")).toBool(true));

    std::vector<std::string> asked;
    serveHost([&asked](const std::string& method) {
        asked.push_back(method);
        if (method == "requestExit")
            return MethodResponse::success(true);
        // The host refuses with an error. The call must turn that into sent=false and a log line
        // with the host's message, and still report the window's visibility.
        if (method == "reopen")
            return MethodResponse::failure("busy", "not now");
        return MethodResponse::notImplemented();
    });
    EXPECT_TRUE(call(QStringLiteral("requestExit")).result.value(QStringLiteral("sent")).toBool());
    testing::CategoryLogCapture log("orvanta.devtools");
    const DevAnswer reopened = call(QStringLiteral("reopen"));
    EXPECT_FALSE(reopened.result.value(QStringLiteral("sent")).toBool(true));
    EXPECT_TRUE(reopened.result.value(QStringLiteral("visible")).toBool());
    EXPECT_EQ(log.count(QStringLiteral("prova: o runner recusou not now")), 1);
    // Holds one requestExit although two were called: the first was made before the host had a
    // handler and never reached it.
    EXPECT_EQ(asked, (std::vector<std::string>{"requestExit", "reopen"}));
    // requestExit logs its command; reopen does not.
    EXPECT_EQ(logLines(), QStringList(2, QStringLiteral("comando: requestExit")));
}

// Only a success that carries true is seen here to count as sent. A success with a null value
// gives false, and so does a null messenger, which is answered without a host being involved.
TEST(InvokeDevChannel, ANullAnswerCountsAsNotSent)
{
    EngineMessenger messenger;
    MethodChannel host(messenger.host(), "orvanta/dev");
    host.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(EncodableValue()); });
    EXPECT_FALSE(waitForTask(invokeDevChannel(&messenger.app(), QStringLiteral("reopen"))));
    host.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(true); });
    EXPECT_TRUE(waitForTask(invokeDevChannel(&messenger.app(), QStringLiteral("reopen"))));
    EXPECT_FALSE(waitForTask(invokeDevChannel(nullptr, QStringLiteral("reopen"))));
}

// The delegate is never handed the bar, and it is made before the bar exists; menus() has to find
// the current bar at each call.
TEST(RecordingMenuDelegateTest, EmptyUntilAMenuBarExists)
{
    RecordingMenuDelegate delegate;
    EXPECT_TRUE(delegate.menus().empty());
    // Declared before the bar so that it outlives the menu actions that hold its address.
    int ran = 0;
    QvMenuBar bar;
    bar.setSpec(sampleMenus(&ran));
    const std::vector<QvNativeMenuItem> menus = delegate.menus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus.front().label, QStringLiteral("File"));
    // The path is made of labels joined by slashes, and a null pointer means that no item was
    // found, hence the assertion before it is used.
    const QvNativeMenuItem* item = menuItemAtPath(menus, QStringLiteral("Help/About"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(bool(item->onSelected));
}

} // namespace
} // namespace orvanta
