// The saved frame: its JSON and text forms, reading it back, and whether a screen still shows it.
#include "app/window/window_bounds.h"
#include "app/window/window_layout.h"

#include <gtest/gtest.h>

namespace {

using namespace orvanta;

// Builds window frames from position and size, writes them out, reads them back and judges them
// against lists of screens. The tables hold one case per rule, with the row's text or name traced
// so a failure can be placed. No window or display is needed, since screens are passed in as plain
// rectangles.
WindowRect rect(double x, double y, double w, double h)
{
    return WindowRect::fromXywh(x, y, w, h);
}

TEST(WindowBounds, JsonIsCompactWithDoublesInTheFixedKeyOrder)
{
    // Whole numbers keep their ".0" and the keys their order, because the text is compared
    // character by character.
    EXPECT_EQ((QvWindowBounds{rect(120, 80, 1280, 820), false}.toJson()),
              QStringLiteral("{\"x\":120.0,\"y\":80.0,\"width\":1280.0,\"height\":820.0,\"maximized\":false}"));
    EXPECT_EQ((QvWindowBounds{rect(-1920.5, 0, 1000.25, 700), true}.toJson()),
              QStringLiteral("{\"x\":-1920.5,\"y\":0.0,\"width\":1000.25,\"height\":700.0,\"maximized\":true}"));
}

TEST(WindowBounds, TextForms)
{
    const QvWindowBounds bounds{rect(10, 20, 100, 50), true};
    // This form shows edges instead of sizes: the right edge is 10 + 100 = 110 and the bottom 20 +
    // 50 = 70.
    EXPECT_EQ(bounds.toText(), QStringLiteral("QvWindowBounds(Rect.fromLTRB(10.0, 20.0, 110.0, 70.0), maximized: true)"));
    QvWindowLayout layout;
    EXPECT_EQ(layout.toText(), QStringLiteral("QvWindowLayout(null, sidebar: 260.0/true, inspector: 320.0/true)"));
    layout.bounds = bounds;
    layout.sidebarVisible = false;
    EXPECT_EQ(layout.toText(),
              QStringLiteral("QvWindowLayout(QvWindowBounds(Rect.fromLTRB(10.0, 20.0, 110.0, 70.0), maximized: true), "
                             "sidebar: 260.0/false, inspector: 320.0/true)"));
}

TEST(WindowBounds, ParsingReadsWhatToJsonWrote)
{
    for (const QvWindowBounds& bounds :
         {QvWindowBounds{rect(120, 80, 1280, 820), false}, QvWindowBounds{rect(-1920.5, -3, 1000.25, 700.75), true}}) {
        EXPECT_EQ(parseWindowBounds(bounds.toJson()), bounds);
    }
}

TEST(WindowBounds, ParsingTable)
{
    struct Case {
        const char* text;
        std::optional<QvWindowBounds> expected;
    };
    // All four numbers must be present as JSON numbers, with width and height above zero, or there
    // is no result. The maximized flag is lenient: if it is missing or anything but a JSON true,
    // it reads as false.
    const std::vector<Case> cases = {
        {R"({"x":10,"y":20,"width":300,"height":200,"maximized":true})", QvWindowBounds{rect(10, 20, 300, 200), true}},
        {R"({"x":10.5,"y":-20,"width":300,"height":200})", QvWindowBounds{rect(10.5, -20, 300, 200), false}},
        {R"({"x":1,"y":2,"width":3,"height":4,"maximized":"true"})", QvWindowBounds{rect(1, 2, 3, 4), false}},
        {R"({"x":1,"y":2,"width":3,"height":4,"maximized":1})", QvWindowBounds{rect(1, 2, 3, 4), false}},
        {R"({"x":1,"y":2,"width":0,"height":4})", std::nullopt},
        {R"({"x":1,"y":2,"width":3,"height":-4})", std::nullopt},
        {R"({"x":"1","y":2,"width":3,"height":4})", std::nullopt},
        {R"({"y":2,"width":3,"height":4})", std::nullopt},
        {R"({"x":null,"y":2,"width":3,"height":4})", std::nullopt},
        {R"([1,2,3,4])", std::nullopt},
        {R"(42)", std::nullopt},
        {R"({"x":1,"y":2,"width":3,)", std::nullopt},
        {"", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseWindowBounds(QString::fromUtf8(c.text)), c.expected);
    }
    EXPECT_EQ(parseWindowBounds(std::nullopt), std::nullopt);
}

TEST(WindowBounds, UsableBoundsTable)
{
    const WindowRect screen = rect(0, 0, 1600, 1000);
    const WindowRect right = rect(1600, 0, 1920, 1080);
    struct Case {
        const char* name;
        WindowRect frame;
        std::vector<WindowRect> screens;
        bool usable;
    };
    // A frame needs at least a quarter of its area shown and its top strip touching a screen. At x
    // = 1100 the visible part is 500 by 500 of 1000 by 1000, exactly a quarter; at 1101 it is 499
    // by 500 and fails. The strip may touch a different screen from the one giving the coverage.
    // At y = 980 the strip is visible, but only 20 of 800 rows are, so that frame fails.
    const std::vector<Case> cases = {
        {"inside one screen", rect(100, 100, 1280, 820), {screen}, true},
        {"no screens", rect(100, 100, 1280, 820), {}, false},
        {"empty frame", rect(100, 100, 0, 820), {screen}, false},
        {"on a disconnected display", rect(4000, 100, 1280, 820), {screen}, false},
        {"top strip above every screen", rect(100, -30, 1000, 800), {screen}, false},
        {"top strip just touching", rect(100, -27, 1000, 800), {screen}, true},
        {"exactly a quarter shown, strip on screen", rect(1100, 500, 1000, 1000), {screen}, true},
        {"less than a quarter shown", rect(1101, 500, 1000, 1000), {screen}, false},
        {"split across two screens", rect(1000, 100, 1280, 820), {screen, right}, true},
        {"coverage and strip on different screens", rect(100, -50, 1000, 800), {screen, rect(0, -100, 1600, 60)}, true},
        {"only the strip is shown", rect(100, 980, 1000, 800), {screen}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUsableWindowBounds(c.frame, c.screens), c.usable);
    }
}

TEST(WindowLayout, CopyReplacesOnlyTheGivenFieldsAndKeepsTheInspector)
{
    QvWindowLayout layout;
    layout.inspectorWidth = 400;
    layout.inspectorVisible = false;
    // The copy takes no inspector arguments here, so the two inspector values must come from the
    // source, which is why they were moved off their defaults first.
    const QvWindowLayout copy = layout.copyWith(QvWindowBounds{rect(1, 2, 3, 4), true}, 300.0, false);
    EXPECT_EQ(copy.bounds, (QvWindowBounds{rect(1, 2, 3, 4), true}));
    EXPECT_EQ(copy.sidebarWidth, 300.0);
    EXPECT_FALSE(copy.sidebarVisible);
    EXPECT_EQ(copy.inspectorWidth, 400.0);
    EXPECT_FALSE(copy.inspectorVisible);
    // Without arguments nothing is replaced, so left-out fields mean "keep" and not "reset".
    EXPECT_EQ(copy.copyWith(), copy);
    EXPECT_NE(copy, layout);
}

} // namespace
