// Themes in the widget tree, the kit scope, reduced motion, theme modes and the application theme.
#include "design/theme/ov_application_theme.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_data.h"
#include "design/theme/ov_theme_mode.h"
#include "design/theme/ov_theme_variant.h"
#include "design/pickers/ov_week_first_day.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimeZone>
#include <QWidget>
#include <cmath>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Counts the tree-change events a widget receives.
class Probe : public QWidget {
public:
    using QWidget::QWidget;
    // Tests compare these totals exactly, so a change that reached a widget twice would fail just
    // like one that did not reach it.
    int themeEvents = 0;
    int scopeEvents = 0;

protected:
    // A tree-change event ends here with true, so QWidget does not see it. Other events go to the
    // base class, because Probe must still behave as an ordinary widget in the tree.
    bool event(QEvent* e) override
    {
        // The type test has to come first: the static_cast below does no check at run time.
        if (e->type() == OvTreeChangeEvent::eventType()) {
            // The conditional below yields one of the two counters itself, so the increment
            // changes the member. A kind other than theme counts as a scope event.
            auto* change = static_cast<OvTreeChangeEvent*>(e);
            (change->what() == OvTreeChangeEvent::What::theme ? themeEvents : scopeEvents)++;
            return true;
        }
        return QWidget::event(e);
    }
};

// Restores the process-wide theme state after each test.
class ThemeState : public ::testing::Test {
protected:
    // Runs after the test body, when its local widgets and OvApplicationTheme are already
    // destroyed, so none of them react to the reset. It also runs when an ASSERT has ended the
    // body early, which keeps one failure from changing the results of later tests in the same
    // process.
    void TearDown() override
    {
        OvTheme::setApplicationTheme({});
        OvThemeTokens::setCurrent(nullptr, nullptr);
        setPlatformAnimationsDisabled(false);
    }
};

using ThemeTree = ThemeState;

// Most checks here compare pointers through get(). The lookup must return the very set that is
// current, so an equal copy would fail.
TEST_F(ThemeTree, WidgetsWithoutThemeFollowTheApplicationBrightness)
{
    QWidget root;
    QWidget child(&root);
    EXPECT_EQ(OvThemeTokens::of(&child).get(), OvThemeTokens::currentLight().get());
    // A null token pointer means the theme names just a brightness, and the lookup then picks the
    // current light or dark set to match.
    OvTheme::setApplicationTheme({OvBrightness::dark, nullptr});
    EXPECT_EQ(OvThemeTokens::of(&child).get(), OvThemeTokens::currentDark().get());
    EXPECT_TRUE(OvThemeTokens::of(&child)->isDark());
    // A null widget has no parents to search, so the application theme decides the answer.
    EXPECT_EQ(OvThemeTokens::of(nullptr).get(), OvThemeTokens::currentDark().get());
}

// The lookup starts at the widget itself and goes up through its parents. That is why `preview`
// gets the theme installed on it, `inner` gets it by descent, and `sibling` passes straight to
// `root` and on to the application theme.
TEST_F(ThemeTree, SubtreeOverrideGovernsOnlyItsDescendants)
{
    QWidget root;
    QWidget preview(&root);
    QWidget inner(&preview);
    QWidget sibling(&root);
    const OvThemeTokensPtr ocean = themeVariantTokens(OvThemeVariant::ocean);
    OvTheme::install(&preview, {OvBrightness::light, ocean});
    EXPECT_EQ(OvThemeTokens::of(&inner).get(), ocean.get());
    EXPECT_EQ(OvThemeTokens::of(&preview).get(), ocean.get());
    EXPECT_EQ(OvThemeTokens::of(&sibling).get(), OvThemeTokens::currentLight().get());

    // A theme without tokens of its own takes the current set of its brightness.
    OvTheme::install(&preview, {OvBrightness::dark, nullptr});
    EXPECT_EQ(OvThemeTokens::of(&inner).get(), OvThemeTokens::currentDark().get());

    // With the override gone, the search from `inner` finds no theme on its parents and ends at
    // the application theme, which is still light in this test.
    OvTheme::uninstall(&preview);
    EXPECT_EQ(OvThemeTokens::of(&inner).get(), OvThemeTokens::currentLight().get());
}

TEST_F(ThemeTree, HighContrastCurrentSetsReachWidgetsWithoutOwnTokens)
{
    QWidget root;
    // The same set fills the light and the dark slot, so high contrast must survive the switch to
    // dark below, where the second slot is the one read.
    OvThemeTokens::setCurrent(OvThemeTokens::highContrastSet(), OvThemeTokens::highContrastSet());
    EXPECT_TRUE(OvThemeTokens::of(&root)->highContrast);
    OvTheme::setApplicationTheme({OvBrightness::dark, nullptr});
    EXPECT_TRUE(OvThemeTokens::of(&root)->highContrast);
}

TEST_F(ThemeTree, ThemeChangeNotifiesAndRepaintsTheSubtree)
{
    QWidget root;
    // The nested probes are created with new and a parent, so `root` deletes them. `outside` is a
    // separate top-level widget on the stack and belongs to no other tree.
    auto* inside = new Probe(&root);
    auto* deeper = new Probe(inside);
    Probe outside;
    // The counters are read straight after this call without running an event loop, so install has
    // to deliver its events before it returns. The widget that holds the theme is told as well as
    // its descendants.
    OvTheme::install(inside, {OvBrightness::dark, OvThemeTokens::defaultDark()});
    EXPECT_EQ(inside->themeEvents, 1);
    EXPECT_EQ(deeper->themeEvents, 1);
    EXPECT_EQ(outside.themeEvents, 0);
    // Installing the same theme again changes nothing.
    OvTheme::install(inside, {OvBrightness::dark, OvThemeTokens::defaultDark()});
    EXPECT_EQ(deeper->themeEvents, 1);

    // An application theme change reaches each widget, even one below an override. `deeper` still
    // resolves to the theme on `inside`, yet its count goes from 1 to 2.
    OvTheme::setApplicationTheme({OvBrightness::dark, nullptr});
    EXPECT_EQ(outside.themeEvents, 1);
    EXPECT_EQ(deeper->themeEvents, 2);
}

using KitScope = ThemeState;

TEST_F(KitScope, DefaultScopeOutsideAnyScope)
{
    QWidget w;
    // maybeOf reports that no scope was found, while `of` fills the gap with the default scope.
    // Code that must tell the two cases apart needs maybeOf.
    EXPECT_FALSE(OvScope::maybeOf(&w).has_value());
    const OvScope s = OvScope::of(&w);
    EXPECT_EQ(s, OvScope::defaultScope());
    EXPECT_EQ(s.fontFamily, OvFontFamily::notoSans);
    EXPECT_EQ(s.iconRendering, OvIconRendering::raster);
    EXPECT_FALSE(s.use16pxIcons);
    EXPECT_FALSE(s.reduceMotion);
    EXPECT_EQ(s.scale, 1.0);
    // This is the one switch of the five that starts as true, so clearing all switches does not
    // give the default scope.
    EXPECT_TRUE(s.switch3);
    EXPECT_FALSE(s.switch1 || s.switch2 || s.switch4 || s.switch5);
    EXPECT_FALSE(s.appLogo.has_value());
}

// The two arguments set the font and reduced motion. Logo, scale, icon rendering and icon size are
// fixed by applicationScope and differ from the default scope, for example scale 0.83 against 1.0.
TEST_F(KitScope, ApplicationScopeValues)
{
    const OvScope s = applicationScope(OvFontFamily::manrope, true);
    EXPECT_EQ(s.appLogo, QStringLiteral("assets/icons/app_logo_glyph.svg"));
    EXPECT_DOUBLE_EQ(s.scale, 0.83);
    EXPECT_TRUE(s.reduceMotion);
    EXPECT_EQ(s.fontFamily, OvFontFamily::manrope);
    EXPECT_EQ(s.iconRendering, OvIconRendering::vector);
    EXPECT_TRUE(s.use16pxIcons);
}

// differsFrom decides whether a new scope matters to controls, so it is looser than full equality:
// switch1 and switch3 may change and the answer is still false. A new field that controls read
// needs a row here with true.
TEST_F(KitScope, ChangeTestComparesOnlyWhatControlsRead)
{
    const OvScope base;
    struct Case {
        const char* what;
        // Edits a copy of `base` in place, so a row changes one field and leaves the rest at their
        // defaults.
        std::function<void(OvScope&)> change;
        bool differs;
    };
    const Case cases[] = {
        {"nothing", [](OvScope&) {}, false},
        {"handedness-like switch", [](OvScope& s) { s.switch1 = true; }, false},
        {"switch 3", [](OvScope& s) { s.switch3 = false; }, false},
        {"logo", [](OvScope& s) { s.appLogo = QStringLiteral("x.svg"); }, true},
        {"scale", [](OvScope& s) { s.scale = 0.83; }, true},
        {"scale not a number", [](OvScope& s) { s.scale = std::nan(""); }, true},
        {"reduce motion", [](OvScope& s) { s.reduceMotion = true; }, true},
        {"font", [](OvScope& s) { s.fontFamily = OvFontFamily::ibmPlexSans; }, true},
        {"rendering", [](OvScope& s) { s.iconRendering = OvIconRendering::vector; }, true},
        {"16-px icons", [](OvScope& s) { s.use16pxIcons = true; }, true},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh copy. Reusing `next` would carry an earlier change along
        // and make the later rows report a difference for the wrong reason.
        OvScope next = base;
        c.change(next);
        EXPECT_EQ(base.differsFrom(next), c.differs) << c.what;
    }
    // A NaN is unequal to itself, so this scope differs even from the same object. A shortcut in
    // differsFrom that returned false for identical addresses would fail here.
    OvScope nan;
    nan.scale = std::nan("");
    EXPECT_TRUE(nan.differsFrom(nan));
}

TEST_F(KitScope, NearestScopeWinsAndOnlyRealChangesNotify)
{
    QWidget root;
    auto* panel = new Probe(&root);
    auto* leaf = new Probe(panel);
    OvScope app = applicationScope(OvFontFamily::notoSans, false);
    // The step from no scope to `app` counts as a change, since its scale and icon settings differ
    // from the defaults that `leaf` saw before.
    OvScope::install(&root, app);
    EXPECT_EQ(leaf->scopeEvents, 1);
    EXPECT_EQ(OvScope::of(leaf).fontFamily, OvFontFamily::notoSans);

    // Only handedness-like fields differ: stored, nobody told.
    OvScope same = app;
    same.switch2 = true;
    // The new value must still be stored although no event is sent. A widget that reads switch2
    // therefore sees it at its next lookup and cannot wait for an event.
    OvScope::install(&root, same);
    EXPECT_EQ(leaf->scopeEvents, 1);
    EXPECT_TRUE(OvScope::of(leaf).switch2);

    // Copied from `app` and not from `same`, so switch2 goes back to false together with the font
    // change. The font alone is what makes this install send an event.
    OvScope manrope = app;
    manrope.fontFamily = OvFontFamily::manrope;
    OvScope::install(&root, manrope);
    EXPECT_EQ(leaf->scopeEvents, 2);
    EXPECT_EQ(OvScope::of(leaf).fontFamily, OvFontFamily::manrope);

    // Starting from a copy keeps the font, scale and other values of the outer scope for the
    // panel, and one field is then changed on purpose.
    OvScope local = manrope;
    local.use16pxIcons = false;
    // `panel` is nearer to `leaf` than `root` is, so its scope answers first. A lookup that starts
    // at `root` does not see it, because the search goes up and not down.
    OvScope::install(panel, local);
    EXPECT_FALSE(OvScope::of(leaf).use16pxIcons);
    EXPECT_TRUE(OvScope::of(&root).use16pxIcons);
}

// motionDuration hands back the given duration when animations are on and zero when they are off.
// animationsDisabled is true if either the platform flag or the nearest scope asks for it.
TEST_F(KitScope, ReducedMotionTurnsDurationsToZero)
{
    QWidget root;
    QWidget child(&root);
    // Neither flag nor scope.
    EXPECT_FALSE(animationsDisabled(&child));
    EXPECT_EQ(motionDuration(&child, 120ms), 120ms);

    OvScope reduced;
    // Set on `root` but queried through `child`, so the flag has to be found by the same upward
    // search as the other scope values.
    reduced.reduceMotion = true;
    OvScope::install(&root, reduced);
    EXPECT_TRUE(animationsDisabled(&child));
    // The named kit durations have no exception: even the loop cycle becomes 0 ms, so code that
    // repeats an animation must cope with a zero length.
    for (auto d : {ovmotion::stateChange, ovmotion::sidePanel, ovmotion::menuReveal, ovmotion::tagSweep,
                   ovmotion::loopCycle})
        EXPECT_EQ(motionDuration(&child, d), 0ms);

    // The platform flag wins whatever the scope says.
    OvScope moving;
    // Replaces the reduced scope on the same widget. Motion must come back first, otherwise the
    // checks after it could not show that the platform flag alone turns it off.
    OvScope::install(&root, moving);
    EXPECT_FALSE(animationsDisabled(&child));
    setPlatformAnimationsDisabled(true);
    EXPECT_TRUE(animationsDisabled(&child));
    // Without a widget there is no scope to search, and the platform flag gives the answer by
    // itself.
    EXPECT_TRUE(animationsDisabled(nullptr));
    EXPECT_EQ(motionDuration(&child, 250ms), 0ms);
    // The next call must return the full 250 ms again, so the flag is read at each query and not
    // remembered from an earlier one.
    setPlatformAnimationsDisabled(false);
    EXPECT_EQ(motionDuration(&child, 250ms), 250ms);
}

// Light covers 08:00 up to but not including 18:00, and the remaining hours are dark. The pairs
// around each edge fix this: 07:59:59 is dark and 08:00 light, 17:59:59 is light and 18:00 dark.
TEST(ThemeMode, ScheduledSwitchesAtEightAndEighteen)
{
    struct Case {
        QTime time;
        OvPlatformThemeMode expected;
    };
    const Case cases[] = {
        {QTime(0, 0), OvPlatformThemeMode::dark},   {QTime(7, 59, 59), OvPlatformThemeMode::dark},
        {QTime(8, 0), OvPlatformThemeMode::light},  {QTime(12, 0), OvPlatformThemeMode::light},
        {QTime(17, 59), OvPlatformThemeMode::light}, {QTime(17, 59, 59), OvPlatformThemeMode::light},
        {QTime(18, 0), OvPlatformThemeMode::dark},  {QTime(23, 59), OvPlatformThemeMode::dark},
    };
    for (const Case& c : cases)
        EXPECT_EQ(themeModeBrightness(OvThemeMode::scheduled, c.time), c.expected) << c.time.toString().toStdString();
    // For the other three modes the time must have no effect. `system` comes back as `system`,
    // still unresolved, so a caller needs a further step to get light or dark from it.
    for (QTime t : {QTime(3, 0), QTime(12, 0), QTime(20, 0)}) {
        EXPECT_EQ(themeModeBrightness(OvThemeMode::light, t), OvPlatformThemeMode::light);
        EXPECT_EQ(themeModeBrightness(OvThemeMode::dark, t), OvPlatformThemeMode::dark);
        EXPECT_EQ(themeModeBrightness(OvThemeMode::system, t), OvPlatformThemeMode::system);
    }
}

// The result lies strictly after the given time. At exactly 08:00 the answer is 18:00 of the same
// day, because returning 08:00 would make a timer set from it fire at once and again.
TEST(ThemeMode, NextScheduledSwitch)
{
    const QTimeZone utc = QTimeZone::utc();
    // A fixed date in UTC keeps the cases free of daylight saving shifts and of the time zone of
    // the machine that runs them.
    const QDate day(2026, 3, 10);
    const auto at = [&](int hour, int minute, int second = 0, int ms = 0) {
        return QDateTime(day, QTime(hour, minute, second, ms), utc);
    };
    // From 18:00 on the next switch falls on the following day, so the date has to advance with
    // the time. The last row carries this over a year end: 19:00 on 31 December gives 08:00 on 1
    // January.
    const std::pair<QDateTime, QDateTime> cases[] = {
        {at(0, 0), at(8, 0)},
        {at(7, 59, 59, 999), at(8, 0)},
        {at(8, 0), at(18, 0)},
        {at(17, 59, 59, 999), at(18, 0)},
        {at(18, 0), QDateTime(day.addDays(1), QTime(8, 0), utc)},
        {at(23, 59), QDateTime(day.addDays(1), QTime(8, 0), utc)},
        {QDateTime(QDate(2026, 12, 31), QTime(19, 0), utc), QDateTime(QDate(2027, 1, 1), QTime(8, 0), utc)},
    };
    for (const auto& [now, expected] : cases)
        EXPECT_EQ(nextScheduledSwitch(now), expected) << now.toString(Qt::ISODateWithMs).toStdString();
    // The wall clock of the given time's own zone.
    const QTimeZone tokyo("Asia/Tokyo");
    // 09:00 in Tokyo is 00:00 UTC. Working in UTC would give 08:00 UTC, which is 17:00 in Tokyo,
    // so the schedule has to be applied to the local clock to reach 18:00.
    EXPECT_EQ(nextScheduledSwitch(QDateTime(day, QTime(9, 0), tokyo)), QDateTime(day, QTime(18, 0), tokyo));
}

TEST(ThemeMode, NamesRoundTrip)
{
    const char* names[] = {"light", "dark", "system", "scheduled"};
    // The array follows the numeric order of the enum, since the index is cast to a mode. The
    // bound is a literal, so a new mode needs both a name above and a higher bound here.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(enumName(static_cast<OvThemeMode>(i)), QString::fromLatin1(names[i]));
        EXPECT_EQ(themeModeByName(QString::fromLatin1(names[i])), static_cast<OvThemeMode>(i));
    }
    // An unknown name gives an empty result and not a default mode, which leaves the choice of a
    // fallback to the caller.
    EXPECT_EQ(themeModeByName(u"auto"), std::nullopt);
}

TEST(WeekFirstDay, NamesMatchWholeTextOnly)
{
    EXPECT_EQ(enumName(OvWeekFirstDay::sunday), QStringLiteral("sunday"));
    EXPECT_EQ(enumName(OvWeekFirstDay::monday), QStringLiteral("monday"));
    EXPECT_EQ(weekFirstDayByName(u"monday"), OvWeekFirstDay::monday);
    EXPECT_EQ(weekFirstDayByName(u"sunday"), OvWeekFirstDay::sunday);
    // Covers a different case, a prefixed name, a trailing space and empty text. Each must give no
    // value, so the parser may not trim, fold case or search within the text.
    for (const char16_t* text : {u"Monday", u"OvWeekFirstDay.monday", u"monday ", u""})
        EXPECT_EQ(weekFirstDayByName(QStringView(text)), std::nullopt) << QString::fromUtf16(text).toStdString();
    // ISO numbering runs from Monday as 1 to Sunday as 7, the same as QDate::dayOfWeek, so Sunday
    // is not 0 even when it starts the week.
    EXPECT_EQ(isoWeekday(OvWeekFirstDay::sunday), 7);
    EXPECT_EQ(isoWeekday(OvWeekFirstDay::monday), 1);
}

// The same component takes its colour from a different role when high contrast is on. The divider
// uses `divider` in the light theme but `dividerStrong` in the other, and the focus colour changes
// from the accent to the primary text colour.
TEST(ThemeData, ComponentRulesFollowHighContrast)
{
    const OvThemeData light = buildThemeData(OvBrightness::light, OvFontFamily::notoSans, OvThemeTokens::defaultLight());
    // This reference holds no share of the set. It stays valid because the standard set is kept
    // after the temporary pointer is gone.
    const OvThemeTokens& t = *OvThemeTokens::defaultLight();
    EXPECT_EQ(light.pageBackground, t.background);
    EXPECT_EQ(light.selectionColor, withAlpha(t.accent, 0.25));
    EXPECT_EQ(light.divider.color, t.divider);
    EXPECT_EQ(light.toolTip.borderColor, t.controlOutline);
    EXPECT_EQ(light.menu.borderColor, withAlpha(t.textPrimary, 0.14));
    EXPECT_EQ(light.menu.borderWidth, 1.0);
    // A standard dialog has no border and relies on its shadow to stand out, unlike the menu,
    // which has both.
    EXPECT_EQ(light.dialog.borderWidth, 0.0);
    EXPECT_EQ(light.focusColor, withAlpha(t.accent, 0.12));
    EXPECT_EQ(light.scrollBar.thumbColor, withAlpha(t.textSecondary, 0.4));
    EXPECT_EQ(light.textTheme.headlineSmall.size, 24.0);
    EXPECT_EQ(light.textTheme.labelSmall.weight, 600);
    EXPECT_EQ(light.textTheme.bodySmall.color, t.textPrimary);

    // Takes a font but no brightness or tokens, since there is one high-contrast set and it counts
    // as light.
    const OvThemeData hc = highContrastThemeData(OvFontFamily::notoSans);
    const OvThemeTokens& h = *OvThemeTokens::highContrastSet();
    EXPECT_EQ(hc.brightness, OvBrightness::light);
    EXPECT_EQ(hc.pageBackground.toHex(), "#FFFFFF");
    EXPECT_EQ(hc.cursorColor.toHex(), "#000000");
    EXPECT_EQ(hc.divider.color, h.dividerStrong);
    EXPECT_EQ(hc.toolTip.borderColor, h.menuBorder);
    // Shadows are switched off through alpha and not by removing them. The stronger 1.5 borders on
    // menu and dialog below mark the edges instead.
    EXPECT_EQ(hc.toolTip.shadow.color.a, 0.0);
    EXPECT_EQ(hc.menu.borderColor, h.textPrimary);
    EXPECT_EQ(hc.menu.borderWidth, 1.5);
    EXPECT_EQ(hc.dialog.borderWidth, 1.5);
    EXPECT_EQ(hc.focusColor, withAlpha(h.textPrimary, 0.12));
}

TEST(ThemeData, TextThemeSizesAndWeights)
{
    const OvThemeTokens& t = *OvThemeTokens::defaultDark();
    const OvThemeData d = buildThemeData(OvBrightness::dark, OvFontFamily::manrope, OvThemeTokens::defaultDark());
    struct Row {
        const char* role;
        // A reference into `d`, so `d` must outlive the rows. Comparing through it checks the
        // theme's own style and not a copy.
        const OvTextStyle& style;
        double size;
        int weight;
    };
    const Row rows[] = {
        {"headlineSmall", d.textTheme.headlineSmall, 24, 600}, {"titleLarge", d.textTheme.titleLarge, 20, 600},
        {"titleMedium", d.textTheme.titleMedium, 17, 600},     {"titleSmall", d.textTheme.titleSmall, 15, 600},
        {"bodyLarge", d.textTheme.bodyLarge, 14, 400},         {"bodyMedium", d.textTheme.bodyMedium, 14, 400},
        {"bodySmall", d.textTheme.bodySmall, 12, 400},         {"labelLarge", d.textTheme.labelLarge, 14, 500},
        {"labelMedium", d.textTheme.labelMedium, 12, 500},     {"labelSmall", d.textTheme.labelSmall, 11, 600},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.role);
        EXPECT_EQ(r.style.size, r.size);
        // The font has to be sized in pixels. For a font sized in points, QFont::pixelSize()
        // returns -1 and this check would fail.
        EXPECT_EQ(r.style.font.pixelSize(), int(r.size));
        EXPECT_EQ(r.style.font.weight(), QFont::Weight(r.weight));
        EXPECT_EQ(r.style.color, t.textPrimary);
        // value(0) gives an empty string for an empty list, so a font without families shows up as
        // a failed comparison and not as an access out of range.
        EXPECT_EQ(r.style.font.families().value(0), QStringLiteral("Manrope"));
    }
    // Components that set text use these roles.
    EXPECT_EQ(d.toolTip.textStyle, d.textTheme.bodySmall);
    EXPECT_EQ(d.menuItem.textStyle, d.textTheme.bodyMedium);
    EXPECT_EQ(d.dialog.titleStyle, d.textTheme.titleMedium);
    EXPECT_EQ(d.dialog.contentStyle, d.textTheme.bodyMedium);
}

TEST(ThemeData, ComponentMeasures)
{
    for (const OvThemeData& d : {buildThemeData(OvBrightness::light, OvFontFamily::notoSans,
                                                OvThemeTokens::defaultLight()),
                                 highContrastThemeData(OvFontFamily::notoSans)}) {
        // Chooses the expected value in the five rows that depend on contrast: the three shadow
        // alphas and the menu and dialog borders. The other measures must be the same in both
        // themes, so a switch to high contrast does not move the layout.
        const bool hc = d.tokens->highContrast;
        SCOPED_TRACE(hc ? "high contrast" : "standard light");
        struct Row {
            const char* what;
            double actual;
            double expected;
        };
        const Row rows[] = {
            {"icon size", d.iconSize, 16},
            {"scroll bar thickness", d.scrollBar.thickness, 8},
            {"scroll bar radius", d.scrollBar.radius, 4},
            {"scroll bar margin", d.scrollBar.crossAxisMargin, 2},
            {"tool tip padding h", d.toolTip.paddingHorizontal, 8},
            {"tool tip padding v", d.toolTip.paddingVertical, 4},
            {"tool tip radius", d.toolTip.radius, 6},
            {"tool tip border", d.toolTip.borderWidth, 1},
            {"tool tip wait", double(d.toolTip.waitMs), 600},
            {"shadow dx", d.toolTip.shadow.dx, 0},
            {"shadow dy", d.toolTip.shadow.dy, 4},
            {"shadow blur", d.toolTip.shadow.blur, 16},
            {"shadow spread", d.toolTip.shadow.spread, 0},
            {"shadow alpha", d.toolTip.shadow.color.a, hc ? 0.0 : 0.16},
            {"menu elevation", d.menu.elevation, 8},
            {"menu padding", d.menu.padding, 4},
            {"menu radius", d.menu.radius, 8},
            {"menu border", d.menu.borderWidth, hc ? 1.5 : 1.0},
            {"menu shadow alpha", d.menu.shadowColor.a, hc ? 0.0 : 0.3},
            {"menu bar elevation", d.menuBar.elevation, 0},
            {"menu bar padding h", d.menuBar.paddingHorizontal, 4},
            {"menu bar padding v", d.menuBar.paddingVertical, 0},
            {"menu item padding h", d.menuItem.paddingHorizontal, 12},
            {"menu item padding v", d.menuItem.paddingVertical, 0},
            {"menu item height", d.menuItem.minimumHeight, 28},
            {"menu item icon", d.menuItem.iconSize, 16},
            {"menu item radius", d.menuItem.radius, 6},
            {"dialog elevation", d.dialog.elevation, 12},
            {"dialog radius", d.dialog.radius, 12},
            {"dialog border", d.dialog.borderWidth, hc ? 1.5 : 0.0},
            {"dialog shadow alpha", d.dialog.shadowColor.a, hc ? 0.0 : 0.3},
            {"divider thickness", d.divider.thickness, 1},
            {"divider space", d.divider.space, 1},
            {"selection alpha", d.selectionColor.a, 0.25},
            {"focus alpha", d.focusColor.a, 0.12},
            {"scroll thumb alpha", d.scrollBar.thumbColor.a, 0.4},
        };
        // The comparison allows a few units of rounding error in the last place, which suits
        // alphas such as 0.16 that have no exact binary form.
        for (const Row& r : rows)
            EXPECT_DOUBLE_EQ(r.actual, r.expected) << r.what;
        EXPECT_TRUE(d.scrollBar.thumbAlwaysShown);
        EXPECT_EQ(d.menuItem.cursor, Qt::PointingHandCursor);
        EXPECT_EQ(d.menuItem.disabledCursor, Qt::ArrowCursor);
    }
    // The high-contrast theme: black text, cursor, selection and handles on white.
    const OvThemeData hc = highContrastThemeData(OvFontFamily::notoSans);
    EXPECT_EQ(hc.textTheme.bodyMedium.color->toHex(), "#000000");
    EXPECT_EQ(hc.textTheme.headlineSmall.color->toHex(), "#000000");
    // Selection is black at alpha 0.25. 0.25 * 255 is 63.75, which rounds to 64 or 0x40, and toHex
    // puts the alpha in front of the colour.
    EXPECT_EQ(hc.selectionColor.toHex(), "#40000000");
    EXPECT_EQ(hc.selectionHandleColor.toHex(), "#000000");
    EXPECT_EQ(hc.iconColor.toHex(), "#000000");
}

using ApplicationTheme = ThemeState;

TEST_F(ApplicationTheme, VariantsBecomeTheCurrentSets)
{
    QWidget root;
    OvApplicationTheme theme;
    OvAppearanceInput input;
    input.themeMode = OvPlatformThemeMode::light;
    input.lightVariant = OvThemeVariant::sage;
    input.darkVariant = OvThemeVariant::forest;
    input.font = OvFontFamily::ibmPlexSans;
    // One call does three things that are checked below: it makes both chosen variants current,
    // gives `root` the set for the active mode and installs a scope with the font. The forest set
    // becomes current too, although light mode does not show it yet.
    theme.apply(&root, input);
    EXPECT_EQ(OvThemeTokens::currentLight().get(), themeVariantTokens(OvThemeVariant::sage).get());
    EXPECT_EQ(OvThemeTokens::currentDark().get(), themeVariantTokens(OvThemeVariant::forest).get());
    EXPECT_EQ(OvThemeTokens::of(&root).get(), themeVariantTokens(OvThemeVariant::sage).get());
    EXPECT_EQ(OvScope::of(&root).fontFamily, OvFontFamily::ibmPlexSans);
    EXPECT_TRUE(OvScope::of(&root).use16pxIcons);
    EXPECT_EQ(theme.brightness(), OvBrightness::light);
    EXPECT_FALSE(theme.isAnimating()); // the first build shows at once
}

// High contrast wins over the chosen variants without erasing them from the input. That is why
// clearing the flag is enough to bring the wine set back.
TEST_F(ApplicationTheme, IncreasedContrastReplacesBothSetsAndSwitchingOffRestores)
{
    QWidget root;
    OvApplicationTheme theme;
    OvAppearanceInput input;
    input.themeMode = OvPlatformThemeMode::dark;
    input.darkVariant = OvThemeVariant::wine;
    input.increaseContrast = true;
    theme.apply(&root, input);
    EXPECT_EQ(OvThemeTokens::currentLight().get(), OvThemeTokens::highContrastSet().get());
    EXPECT_EQ(OvThemeTokens::currentDark().get(), OvThemeTokens::highContrastSet().get());
    EXPECT_TRUE(OvThemeTokens::of(&root)->highContrast);
    EXPECT_EQ(theme.lightTheme(), theme.highContrastTheme());
    EXPECT_EQ(theme.darkTheme(), theme.highContrastTheme());

    input.increaseContrast = false;
    // Without this the second apply would start a blend, and the tokens read straight after it
    // would be an intermediate set instead of the wine set.
    input.reduceMotion = true;
    theme.apply(&root, input);
    EXPECT_EQ(OvThemeTokens::currentDark().get(), themeVariantTokens(OvThemeVariant::wine).get());
    EXPECT_EQ(OvThemeTokens::of(&root).get(), themeVariantTokens(OvThemeVariant::wine).get());
}

// Records the token set it sees each time its theme changes.
class ThemeRecorder : public QWidget {
public:
    using QWidget::QWidget;
    // Full copies and not pointers, so each recorded set keeps its values for the checks after the
    // blend has moved on.
    std::vector<OvThemeTokens> seen;
    std::vector<OvBrightness> brightness;

protected:
    // The kind of change is not tested, so a scope change adds an entry as well. Unlike Probe it
    // passes the event on to QWidget after recording.
    bool event(QEvent* e) override
    {
        if (e->type() == OvTreeChangeEvent::eventType()) {
            // The lookup runs inside the event, so the new theme must already be in place when the
            // event is sent. Otherwise each entry would lag one step behind.
            seen.push_back(*OvThemeTokens::of(this));
            brightness.push_back(OvTheme::of(this).brightness);
        }
        return QWidget::event(e);
    }
};

TEST_F(ApplicationTheme, ChangeBlendsOver200Milliseconds)
{
    ThemeRecorder root;
    OvApplicationTheme theme;
    OvAppearanceInput input;
    input.themeMode = OvPlatformThemeMode::light;
    theme.apply(&root, input);
    input.themeMode = OvPlatformThemeMode::dark;
    // Drops what the first apply recorded, so the list holds just the steps of the change from
    // light to dark.
    root.seen.clear();
    QElapsedTimer timer;
    // Started before apply, so the measured time covers the whole blend and cannot come out
    // shorter because of a late start.
    timer.start();
    theme.apply(&root, input);
    ASSERT_TRUE(theme.isAnimating());
    ASSERT_TRUE(testing::waitUntil([&] { return !theme.isAnimating(); }, 3000));
    // The 10 ms of slack allow for a timer that ends slightly early. There is no upper limit on
    // the time here, because a busy machine may take longer.
    EXPECT_GE(timer.elapsed(), 190);

    // The tree saw blended sets on the way, then the dark set itself.
    const OvThemeTokens& light = *OvThemeTokens::defaultLight();
    const OvThemeTokens& dark = *OvThemeTokens::defaultDark();
    const auto blended = std::count_if(root.seen.begin(), root.seen.end(),
                                       [&](const OvThemeTokens& t) { return t != light && t != dark; });
    // How many steps are drawn depends on the machine, so one intermediate set is enough. A jump
    // straight from light to dark would give none.
    EXPECT_GE(blended, 1);
    // Stops the test before back(), which is undefined on an empty vector.
    ASSERT_FALSE(root.seen.empty());
    EXPECT_EQ(root.seen.back(), dark);
    EXPECT_EQ(*OvThemeTokens::of(&root), dark);
    EXPECT_EQ(OvTheme::applicationTheme().brightness, OvBrightness::dark);
    EXPECT_EQ(theme.displayedTokens(), dark);
}

TEST_F(ApplicationTheme, BlendOutOfHighContrastStartsFromItsLightBrightness)
{
    // The high-contrast theme fills the dark slot but is light; the blend to the dark set
    // starts from what was on screen.
    ThemeRecorder root;
    OvApplicationTheme theme;
    OvAppearanceInput input;
    input.themeMode = OvPlatformThemeMode::dark;
    input.increaseContrast = true;
    theme.apply(&root, input);
    // Dark mode is requested, yet the application theme reports light, because the brightness
    // comes from the theme that fills the slot and not from the mode.
    EXPECT_EQ(OvTheme::applicationTheme().brightness, OvBrightness::light);
    root.seen.clear();
    root.brightness.clear();
    input.increaseContrast = false;
    theme.apply(&root, input);
    ASSERT_TRUE(testing::waitUntil([&] { return !theme.isAnimating(); }, 3000));
    ASSERT_FALSE(root.brightness.empty());
    // A blend that took its start from the requested mode would report dark from the first step,
    // although a white page was on screen.
    EXPECT_EQ(root.brightness.front(), OvBrightness::light);
    EXPECT_EQ(root.brightness.back(), OvBrightness::dark);
    // Light sorts before dark, so a sorted list means that the brightness flips once and does not
    // flicker back during the blend.
    EXPECT_TRUE(std::is_sorted(root.brightness.begin(), root.brightness.end()));
    EXPECT_EQ(root.seen.back(), *OvThemeTokens::defaultDark());
}

// Reduced motion can come from the input or from the platform flag. The two are tested one after
// the other, each with the other one off.
TEST_F(ApplicationTheme, NoBlendWhenMotionIsReduced)
{
    QWidget root;
    OvApplicationTheme theme;
    OvAppearanceInput input;
    input.themeMode = OvPlatformThemeMode::light;
    input.reduceMotion = true;
    theme.apply(&root, input);
    input.themeMode = OvPlatformThemeMode::dark;
    theme.apply(&root, input);
    EXPECT_FALSE(theme.isAnimating());
    EXPECT_EQ(OvThemeTokens::of(&root).get(), OvThemeTokens::defaultDark().get());

    // Clearing the input flag leaves the platform flag as the one thing that can stop the blend in
    // the last apply.
    input.reduceMotion = false;
    setPlatformAnimationsDisabled(true);
    input.themeMode = OvPlatformThemeMode::light;
    theme.apply(&root, input);
    EXPECT_FALSE(theme.isAnimating());
    EXPECT_EQ(OvThemeTokens::of(&root).get(), OvThemeTokens::defaultLight().get());
}

TEST_F(ApplicationTheme, SystemModeWithoutPortalIsLight)
{
    QWidget root;
    // With a null argument there is no source for the desktop's preference. System mode must then
    // still settle on a definite brightness, and that is light.
    OvApplicationTheme theme(nullptr);
    OvAppearanceInput input;
    input.themeMode = OvPlatformThemeMode::system;
    theme.apply(&root, input);
    EXPECT_EQ(theme.brightness(), OvBrightness::light);
    EXPECT_FALSE(OvThemeTokens::of(&root)->isDark());
}

} // namespace
} // namespace orvanta
