// Push and icon buttons: the colour rules of every kind and state, read back from what is
// drawn in light, dark and high contrast; sizes; the tooltip with its shortcut.
#include "design/theme/ov_scope.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_icon_button.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "tests/design/kit_test_support.h"
#include "tests/support/test_support.h"

#include <QTest>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;
using S = QvInteractionState;

OvColor over(const OvColor& top, const OvColor& base) { return blendOver(top, base); }

TEST(ButtonSurface, ColourRulesOfEveryKindAndState)
{
    // The expected colours are functions of the tokens, so one table serves each theme and follows
    // changes to the theme's colours.
    struct Case {
        const char* name;
        QvButtonKind kind;
        bool isDefault;
        QvInteractionStates states;
        std::function<OvColor(const OvThemeTokens&)> fill;
        std::function<OvColor(const OvThemeTokens&)> foreground;
        bool border;
    };
    using T = const OvThemeTokens&;
    // Pressed wins over hovered: with both set the overlay is 0.16, not 0.08 and not both on top
    // of each other. The default flag outranks the kind, also when disabled: a disabled default
    // text button gets the controlHover fill, while an ordinary disabled text button has none.
    const Case cases[] = {
        {"primary", QvButtonKind::primary, false, {}, [](T t) { return t.accent; }, [](T t) { return t.onAccent; }, false},
        {"primary hovered", QvButtonKind::primary, false, S::hovered,
         [](T t) { return over(withAlpha(t.onAccent, 0.08), t.accent); }, [](T t) { return t.onAccent; }, false},
        {"primary pressed", QvButtonKind::primary, false, S::hovered | S::pressed,
         [](T t) { return over(withAlpha(t.onAccent, 0.16), t.accent); }, [](T t) { return t.onAccent; }, false},
        {"secondary default is primary", QvButtonKind::secondary, true, S::hovered,
         [](T t) { return over(withAlpha(t.onAccent, 0.08), t.accent); }, [](T t) { return t.onAccent; }, false},
        {"secondary", QvButtonKind::secondary, false, {},
         [](T t) { return t.highContrast ? t.background : t.controlBackground; }, [](T t) { return t.textPrimary; },
         true},
        {"secondary hovered", QvButtonKind::secondary, false, S::hovered,
         [](T t) { return over(hoverOverlayColor(t), t.highContrast ? t.background : t.controlBackground); },
         [](T t) { return t.textPrimary; }, true},
        {"secondary pressed", QvButtonKind::secondary, false, S::pressed,
         [](T t) { return over(pressedOverlayColor(t), t.highContrast ? t.background : t.controlBackground); },
         [](T t) { return t.textPrimary; }, true},
        {"text", QvButtonKind::text, false, {}, [](T) { return ovcolors::transparent; },
         [](T t) { return t.textPrimary; }, false},
        {"text hovered", QvButtonKind::text, false, S::hovered, [](T t) { return hoverOverlayColor(t); },
         [](T t) { return t.textPrimary; }, false},
        {"disabled text has no fill", QvButtonKind::text, false, S::disabled,
         [](T) { return ovcolors::transparent; }, [](T t) { return t.textSecondary; }, false},
        {"disabled primary", QvButtonKind::primary, false, S::disabled, [](T t) { return t.controlHover; },
         [](T t) { return t.textSecondary; }, false},
        {"disabled default", QvButtonKind::text, true, S::disabled, [](T t) { return t.controlHover; },
         [](T t) { return t.textSecondary; }, false},
        {"disabled secondary", QvButtonKind::secondary, false, S::disabled, [](T t) { return t.controlHover; },
         [](T t) { return t.textSecondary; }, true},
    };
    for (const KitTheme& theme : kitThemes()) {
        const OvThemeTokens& t = *theme.tokens;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(theme.name) + " " + c.name);
            const QvButtonSurface s = qvButtonSurface(t, c.kind, c.isDefault, c.states);
            // Compared in the 32-bit form, so a blending difference too small for that form does
            // not count.
            EXPECT_EQ(s.decoration.fill.toArgb32(), c.fill(t).toArgb32());
            EXPECT_EQ(s.foreground, c.foreground(t));
            const bool border = c.border && t.highContrast; // only secondary, only in high contrast
            EXPECT_EQ(s.decoration.borderWidth, border ? 1.0 : 0.0);
            if (border) {
                EXPECT_EQ(s.decoration.border, t.textPrimary);
            }
        }
    }
    // A default secondary button is drawn exactly like a primary one, in every state.
    for (QvInteractionStates states : {QvInteractionStates(), QvInteractionStates(S::hovered),
                                       QvInteractionStates(S::pressed), QvInteractionStates(S::disabled)})
        EXPECT_EQ(qvButtonSurface(*OvThemeTokens::defaultLight(), QvButtonKind::secondary, true, states),
                  qvButtonSurface(*OvThemeTokens::defaultLight(), QvButtonKind::primary, false, states));
}

// The parameter is an index into kitThemes(), so each test runs once per theme.
class ButtonPixels : public ::testing::TestWithParam<int> {
protected:
    // The image is taken right after the input. With animations on it could show a colour between
    // the old and the new state.
    void SetUp() override { setPlatformAnimationsDisabled(true); }
    // Both settings reach beyond a single widget, so they are put back for the tests that follow,
    // one of which needs animations to run.
    void TearDown() override
    {
        setPlatformAnimationsDisabled(false);
        setKeyboardNavigation(false);
    }
};

// Probes inside the padding (no text there) of buttons drawn in each state.
TEST_P(ButtonPixels, StateColoursAsDrawn)
{
    const KitTheme theme = kitThemes()[GetParam()];
    const OvThemeTokens& t = *theme.tokens;
    auto window = themedWindow(theme);
    // The states are reached through real pointer input and not by setting flags, so the path from
    // event to drawn pixel is covered too. fill may be translucent; it is blended with the window
    // background before the comparison.
    struct Probe {
        const char* name;
        QvButtonKind kind;
        bool enabled;
        std::function<void(QvButton*)> input;
        OvColor fill;
    };
    const OvColor secondary = t.highContrast ? t.background : t.controlBackground;
    const Probe probes[] = {
        {"primary", QvButtonKind::primary, true, [](QvButton*) {}, t.accent},
        {"primary hovered", QvButtonKind::primary, true, [](QvButton* b) { hoverOver(b); },
         over(withAlpha(t.onAccent, 0.08), t.accent)},
        {"secondary pressed", QvButtonKind::secondary, true, [](QvButton* b) { QTest::mousePress(b, Qt::LeftButton); },
         over(pressedOverlayColor(t), secondary)},
        {"text hovered", QvButtonKind::text, true, [](QvButton* b) { hoverOver(b); },
         over(hoverOverlayColor(t), t.background)},
        {"disabled primary", QvButtonKind::primary, false, [](QvButton*) {}, t.controlHover},
        {"disabled text", QvButtonKind::text, false, [](QvButton*) {}, t.background},
    };
    for (double dpr : {1.0, 2.0}) {
        for (const Probe& probe : probes) {
            SCOPED_TRACE(std::string(probe.name) + (dpr > 1 ? " @2x" : ""));
            auto* b = new QvButton(QStringLiteral("Save"), {}, probe.kind, window.get());
            // A button without a press handler counts as disabled. This is how the disabled probes
            // get their state, as no other call disables them.
            if (probe.enabled)
                b->setOnPressed([] {});
            b->setGeometry(10, 10, 120, 32);
            b->show();
            probe.input(b);
            const QImage image = grabControl(b, dpr);
            // An opaque fill is unchanged by this blend, while an overlay or a transparent fill
            // shows the window behind the button.
            const QRgb expected = over(probe.fill, t.background).toQColor().rgb();
            EXPECT_TRUE(sameColor(pixelAt(image, {6, 16}), expected))
                << std::hex << pixelAt(image, {6, 16}) << " vs " << expected;
            // The next probe uses the same place, so the old button must be gone, together with
            // any press or hover it still holds.
            delete b;
        }
    }

    // High contrast draws a border on secondary buttons only; focus draws the ring.
    auto* secondaryButton = new QvButton(QStringLiteral("Cancel"), [] {}, QvButtonKind::secondary, window.get());
    auto* primaryButton = new QvButton(QStringLiteral("Save"), [] {}, QvButtonKind::primary, window.get());
    secondaryButton->setGeometry(10, 60, 120, 32);
    primaryButton->setGeometry(10, 100, 120, 32);
    secondaryButton->show();
    primaryButton->show();
    // Column 0 is the outermost one. Where no border is drawn, the fill itself reaches the edge,
    // so the fill colour is expected there.
    const QRgb edge = pixelAt(grabControl(secondaryButton), {0, 16});
    EXPECT_TRUE(sameColor(edge, (t.highContrast ? t.textPrimary : secondary).toQColor().rgb()));
    EXPECT_TRUE(sameColor(pixelAt(grabControl(primaryButton), {0, 16}), t.accent.toQColor().rgb()));

    primaryButton->setFocus(Qt::TabFocusReason);
    setKeyboardNavigation(true);
    const QRgb ring = pixelAt(grabControl(primaryButton), {1, 16});
    // Outside high contrast the ring has the accent colour, the same as the fill of this button.
    // FocusShowsOnEveryKind tells the two apart by comparing images.
    EXPECT_TRUE(sameColor(ring, focusRingColor(t).toQColor().rgb()));
    EXPECT_EQ(focusRingColor(t), t.highContrast ? t.textPrimary : t.accent);
}

// The keyboard focus must show on every kind of button, also where the fill has the ring's own
// colour: the focused and the unfocused button differ clearly along the edge.
TEST_P(ButtonPixels, FocusShowsOnEveryKind)
{
    const KitTheme theme = kitThemes()[GetParam()];
    auto window = themedWindow(theme);
    window->activateWindow();
    // A widget reports focus only while its window is active, so the test cannot go on without
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Gives the focus another place to be while the button under test is drawn unfocused. It sits
    // well below, so it does not cover that button.
    auto* other = new QvButton(QStringLiteral("Other"), [] {}, QvButtonKind::secondary, window.get());
    other->setGeometry(10, 200, 120, 32);
    other->show();
    setKeyboardNavigation(true);
    const struct {
        const char* name;
        QvButtonKind kind;
        bool isDefault;
    } kinds[] = {
        {"primary", QvButtonKind::primary, false},
        {"default", QvButtonKind::secondary, true},
        {"secondary", QvButtonKind::secondary, false},
        {"text", QvButtonKind::text, false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        auto* b = new QvButton(QStringLiteral("Save"), [] {}, k.kind, window.get());
        b->setDefault(k.isDefault);
        b->setGeometry(10, 10, 120, 32);
        b->show();
        const auto [plain, focused] = grabAroundTabFocus(b, other);
        // Makes sure that the second image was taken of a button that really got the focus.
        ASSERT_TRUE(b->hasFocus());
        // The images are compared pixel by pixel and must match in size. The limit below, width +
        // height, is about half of a one-pixel outline: at 120 x 32 that is 152 of roughly 304
        // pixels, so a mark on one side only is not enough.
        ASSERT_EQ(plain.size(), focused.size());
        // Only the edge is looked at: the label stays further in.
        EXPECT_GT(clearlyChangedEdgePixels(plain, focused), plain.width() + plain.height())
            << "a ring of clearly other colour around the edge";
        delete b;
    }
}

// The values are indices and need at least three themes. The theme name becomes part of the test
// name, so it may contain only letters, digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Themes, ButtonPixels, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(kitThemes()[info.param].name); });

TEST(Button, SizesAndLabel)
{
    auto window = themedWindow(kitThemes()[0]);
    // These buttons live on the stack although the window is their parent. They are declared after
    // it and so are destroyed first, which removes them from the window before it deletes its
    // children.
    QvButton empty(QString(), {}, QvButtonKind::primary, window.get());
    EXPECT_EQ(empty.sizeHint(), QSize(64, 32));
    EXPECT_EQ(empty.minimumSizeHint(), QSize(64, 32));
    QvButton longer(QString(200, QLatin1Char('W')), {}, QvButtonKind::primary, window.get());
    EXPECT_GT(longer.sizeHint().width(), 300);
    EXPECT_EQ(longer.sizeHint().height(), 32);
    EXPECT_EQ(longer.minimumSizeHint(), QSize(64, 32)) << "a long label may shrink, with an ellipsis";
    QvButton withIcon(QStringLiteral("Add an event"), {}, QvButtonKind::secondary, window.get());
    const int plain = withIcon.sizeHint().width();
    // At the minimum width of 64 part of the icon's space could vanish in the unused room, and the
    // sum below would not hold.
    ASSERT_GT(plain, 64);
    withIcon.setIcon(OvIcons::plus);
    // The icon is 16 wide with a gap of 6 to the label, so the hint grows by 22; the tolerance of
    // 1 allows for rounding.
    EXPECT_NEAR(withIcon.sizeHint().width(), plain + 16 + 6, 1);
}

// Does not use ButtonPixels, because animations have to be enabled for the first half.
TEST(Button, FillChangesAnimateUnlessMotionIsReduced)
{
    auto window = themedWindow(kitThemes()[0]);
    auto* b = new QvButton(QStringLiteral("Go"), [] {}, QvButtonKind::secondary, window.get());
    b->setGeometry(10, 10, 80, 32);
    b->show();
    hoverAway(b);
    // Drawing once fixes the resting fill as the starting point. The hover then changes the
    // target, and the next drawing starts the animation.
    grabControl(b);
    hoverOver(b);
    grabControl(b);
    EXPECT_TRUE(b->findChild<QvDecorationAnimator*>()->isRunning());
    hoverAway(b);
    grabControl(b);

    OvScope reduced;
    reduced.reduceMotion = true;
    // Installed on the window and not on the button: the setting has to reach the controls inside
    // it, including those that already exist.
    OvScope::install(window.get(), reduced);
    // Draws the resting state under the new scope first, so that the hover below is the only
    // change left to show.
    grabControl(b);
    hoverOver(b);
    const QImage image = grabControl(b);
    EXPECT_FALSE(b->findChild<QvDecorationAnimator*>()->isRunning());
    const OvThemeTokens& t = *OvThemeTokens::defaultLight();
    EXPECT_TRUE(sameColor(pixelAt(image, {6, 16}), over(hoverOverlayColor(t), t.controlBackground).toQColor().rgb()))
        << "the hovered fill at once";
}

TEST(IconButton, SurfaceRules)
{
    const OvThemeTokens& t = *OvThemeTokens::highContrastSet();
    struct Case {
        QvInteractionStates states;
        OvColor overlay;
        OvColor icon;
    };
    // For the overlay pressed comes before selected, and selected before hovered. The icon colour
    // has its own order: disabled first, then selected. A selected button that is disabled
    // therefore keeps its overlay and only its icon turns to the secondary colour.
    const Case cases[] = {
        {{}, ovcolors::transparent, t.icon},
        {S::hovered, hoverOverlayColor(t), t.icon},
        {S::selected, selectedOverlayColor(t), t.textPrimary},
        {S::selected | S::hovered, selectedOverlayColor(t), t.textPrimary},
        {S::selected | S::pressed, pressedOverlayColor(t), t.textPrimary},
        {S::selected | S::disabled, selectedOverlayColor(t), t.textSecondary},
        {S::disabled, ovcolors::transparent, t.textSecondary},
    };
    for (const Case& c : cases) {
        const QvIconButtonSurface s = qvIconButtonSurface(t, c.states);
        EXPECT_EQ(s.overlay, c.overlay) << int(c.states);
        EXPECT_EQ(s.icon, c.icon) << int(c.states);
    }
    // Pins the overlay strengths that the table takes for granted. High contrast uses stronger
    // overlays (hover 0.12 instead of 0.06, pressed 0.20 instead of 0.10) and bases the selected
    // one on the text colour, not the accent.
    EXPECT_EQ(selectedOverlayColor(t), withAlpha(t.textPrimary, 0.16));
    const OvThemeTokens& light = *OvThemeTokens::defaultLight();
    EXPECT_EQ(selectedOverlayColor(light), withAlpha(light.accent, 0.12));
    EXPECT_EQ(hoverOverlayColor(light), withAlpha(light.textPrimary, 0.06));
    EXPECT_EQ(pressedOverlayColor(light), withAlpha(light.textPrimary, 0.10));
    EXPECT_EQ(hoverOverlayColor(t), withAlpha(t.textPrimary, 0.12));
    EXPECT_EQ(pressedOverlayColor(t), withAlpha(t.textPrimary, 0.20));
}

TEST(IconButton, TooltipCarriesTheShortcutAndIsTheAccessibleName)
{
    auto window = themedWindow(kitThemes()[0]);
    auto* b = new QvIconButton(OvIcons::plus, QStringLiteral("New event"), [] {}, window.get());
    b->move(20, 20);
    b->show();
    EXPECT_EQ(b->size(), QSize(28, 28));
    b->setShortcut(shortcutPair(Qt::Key_N));
    // An icon button has no visible label, so the tooltip text serves as its name, without the
    // shortcut.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), QStringLiteral("New event"));
    EXPECT_TRUE(b->accessibleDescription().isEmpty()) << "the tooltip is not read twice";
    EXPECT_EQ(b->hint()->shortcutText(), QStringLiteral("Ctrl+N"));

    hoverOver(b);
    EXPECT_TRUE(waitUntil([&] { return b->hint()->isShowing(); }, 3000)) << "shown after the pointer rests";
    QWidget* bubble = b->hint()->bubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->parentWidget(), window.get()) << "inside the window, not a popup window";
    // Both geometries are relative to the window, their common parent, so they can be compared
    // directly: the bubble opens below the button.
    EXPECT_GT(bubble->geometry().top(), b->geometry().bottom());
    hoverAway(b);
    // Checked without waiting: the tooltip appears after a delay but is gone as soon as the
    // pointer leaves.
    EXPECT_FALSE(b->hint()->isShowing());

    // The shortcut is not set again, so its text has to follow the platform when it is asked for.
    setQvTargetPlatform(QvTargetPlatform::macOS);
    EXPECT_EQ(b->hint()->shortcutText(), QStringLiteral("⌘N"));
    // Removes the override, which would otherwise change the shortcut texts in later tests.
    setQvTargetPlatform(std::nullopt);
}

} // namespace
} // namespace orvanta
