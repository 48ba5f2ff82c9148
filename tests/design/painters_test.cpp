// Placeholders, the progress bar, the tag and the shared painters: the segment maths in both
// text directions, one shimmer band across neighbouring placeholders, the tag's sweep side,
// and painters that repaint only when what they draw changed.
#include "design/theme/ov_motion.h"
#include "design/controls/ov_painters.h"
#include "design/controls/ov_progress_bar.h"
#include "design/theme/ov_scope.h"
#include "design/controls/ov_skeleton.h"
#include "design/controls/ov_tag.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Reads one pixel at a point given in the control's own logical coordinates and turns it into an
// OvColor, so that painted output can be compared with theme tokens through near().
OvColor colorAt(const QImage& image, QPointF logical)
{
    return OvColor::fromQColor(QColor::fromRgba(pixelAt(image, logical)));
}

// Compares channel by channel, with channels as fractions of 1, so the default tolerance is three
// 8-bit steps. Alpha is left out: a translucent token has to be flattened with blendOver before it
// is passed as the expected colour.
bool near(const OvColor& a, const OvColor& b, double tolerance = 3.0 / 255)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Stops the loop of `owner` at value t (the loops run linearly over 1.5 s).
void holdLoopAt(QObject* owner, double t)
{
    // findChild searches the whole subtree and returns the first match, so the owner should hold
    // just the one animation that is meant.
    auto* loop = owner->findChild<QVariantAnimation*>();
    // A fatal assertion leaves only this helper, which must therefore return void; the calling
    // test carries on. Tests that need the loop assert hasLoop() themselves first.
    ASSERT_NE(loop, nullptr);
    // Pausing first keeps the clock from moving the value on between this call and the grab that
    // follows.
    loop->pause();
    // The loop is linear, so time stands in for value: t = 0.6 of 1500 ms is 900 ms.
    loop->setCurrentTime(int(t * loop->duration()));
}

// Checks the pure maths without a widget: first the segment as fractions of the track, then its
// mapping to pixels. The indeterminate rows fit a segment 0.35 long whose end is at 1.35 t, with
// both ends clamped to 0..1. At t = 0.2 the end is 0.27 and the start, -0.08, becomes 0; at t =
// 0.9 the start is 0.865 and the end, 1.215, becomes 1.
TEST(ProgressSegment, DeterminateIndeterminateAndStill)
{
    // An empty `value` means indeterminate; an empty `loop` means that no animation is running.
    // With both empty the still segment is expected.
    struct Row {
        std::optional<double> value;
        std::optional<double> loop;
        OvProgressSegment expected;
    };
    const Row rows[] = {
        {0.25, std::nullopt, {0, 0.25}},
        {1.7, 0.3, {0, 1}},                  // a value wins over the loop and is clamped
        {std::nullopt, 0.0, {0, 0}},         // enters from the left: nothing yet
        {std::nullopt, 1.0, {1, 1}},         // has left at the right
        {std::nullopt, 0.2, {0, 0.27}},
        {std::nullopt, 0.5, {0.325, 0.675}},
        {std::nullopt, 0.9, {0.865, 1}},
        {std::nullopt, std::nullopt, {0.325, 0.675}}, // motion reduced: the still segment
    };
    for (const Row& row : rows) {
        const OvProgressSegment s = progressSegment(row.value, row.loop);
        EXPECT_NEAR(s.start, row.expected.start, 1e-9);
        EXPECT_NEAR(s.end, row.expected.end, 1e-9);
    }
    // The loop starts and ends with nothing visible, so its restart shows no jump. Just after the
    // start, at 0.01, the segment is already [0, 0.0135] and must not count as empty.
    EXPECT_TRUE(progressSegment(std::nullopt, 0.0).isEmpty());
    EXPECT_TRUE(progressSegment(std::nullopt, 1.0).isEmpty());
    EXPECT_FALSE(progressSegment(std::nullopt, 0.01).isEmpty());

    // Rounds to thousandths so that the pairs can be compared exactly despite floating-point noise
    // in products such as 200 * 0.325.
    auto span = [](OvProgressSegment s, Qt::LayoutDirection d) {
        const auto [from, to] = progressSpan(s, 200, d);
        return std::make_pair(qRound(from * 1000) / 1000.0, qRound(to * 1000) / 1000.0);
    };
    EXPECT_EQ(span({0, 0.25}, Qt::LeftToRight), std::make_pair(0.0, 50.0));
    EXPECT_EQ(span({0, 0.25}, Qt::RightToLeft), std::make_pair(150.0, 200.0)); // the rightmost quarter
    // A centred segment is its own mirror image, since 0.325 + 0.675 = 1, so both directions give
    // 65 to 135.
    EXPECT_EQ(span({0.325, 0.675}, Qt::RightToLeft), std::make_pair(65.0, 135.0));
    // An off-centre segment proves the mirroring: 200 * (1 - 0.3) = 140 and 200 * (1 - 0.1) = 180,
    // with the two ends changing places.
    EXPECT_EQ(span({0.1, 0.3}, Qt::RightToLeft), std::make_pair(140.0, 180.0));
}

// Follows the same segment into real pixels in every kit theme. A quarter of 200 is 50, so the bar
// covers 0 to 50 left to right and 150 to 200 right to left.
TEST(ProgressBar, DrawsItsSegmentOnTheTrackInEitherDirection)
{
    for (const KitTheme& theme : kitThemes()) {
        auto window = themedWindow(theme, {260, 40});
        const OvThemeTokens& t = *theme.tokens;
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            auto* bar = new OvProgressBar(QStringLiteral("Loading"), [] { return 0.25; }, window.get());
            bar->setLayoutDirection(direction);
            bar->setGeometry(10, 10, 200, OvProgressBar::kHeight);
            bar->show();
            const QImage image = grabControl(bar);
            // The two sample points are 25 px from either end. They swap roles with the direction,
            // so a bar that ignored the direction would fail both checks.
            const double barX = direction == Qt::LeftToRight ? 25 : 175;
            const double trackX = direction == Qt::LeftToRight ? 175 : 25;
            // Sampled at y = 2, away from the top edge, where some themes draw an outline.
            EXPECT_TRUE(near(colorAt(image, {barX, 2}), blendOver(t.progressBar, t.background))) << theme.name;
            EXPECT_TRUE(near(colorAt(image, {trackX, 2}), blendOver(t.skeletonBase, t.background))) << theme.name;
            // Deleted by hand because the window would otherwise keep it as a child, in the very
            // place where the next direction's bar goes.
            delete bar;
        }
    }
}

// The value 0 gives an empty segment, so only the track and its possible outline are painted and
// the top edge can be judged without the bar's colour.
TEST(ProgressBar, OutlinedInHighContrastAndDarkOnly)
{
    for (const KitTheme& theme : kitThemes()) {
        auto window = themedWindow(theme, {260, 40});
        auto* bar = new OvProgressBar(QStringLiteral("Loading"), [] { return 0.0; }, window.get());
        bar->setGeometry(10, 10, 200, OvProgressBar::kHeight);
        bar->show();
        const QImage image = grabControl(bar);
        const OvThemeTokens& t = *theme.tokens;
        // The top edge in the middle of the (empty) track: the outline or the track itself.
        const OvColor edge = colorAt(image, {100, 0});
        // High contrast is asked first, so such a theme is judged by its outline in the text
        // colour whatever isDark() says. In dark themes the border is blended over the track,
        // which is itself blended over the background, hence the nested blendOver. The remaining
        // themes must show the bare track at the edge.
        if (t.highContrast)
            EXPECT_TRUE(near(edge, t.textPrimary, 40.0 / 255)) << theme.name;
        else if (t.isDark())
            EXPECT_TRUE(near(edge, blendOver(t.border, blendOver(t.skeletonBase, t.background)), 6.0 / 255)) << theme.name;
        else
            EXPECT_TRUE(near(edge, blendOver(t.skeletonBase, t.background))) << theme.name;
    }
}

// Takes one bar through its loop's start and middle, then through reduced motion, checking pixels
// each time. The segment table in the first test gives the positions: fractions times the width of
// 200.
TEST(ProgressBar, IndeterminateFollowsItsLoopAndReadsAsBusy)
{
    auto window = themedWindow(kitThemes()[0], {260, 40});
    const OvThemeTokens& t = *kitThemes()[0].tokens;
    // An empty callback is what makes the bar indeterminate; the other bars above return a number.
    auto* bar = new OvProgressBar(QStringLiteral("Loading"), {}, window.get());
    bar->setGeometry(10, 10, 200, OvProgressBar::kHeight);
    bar->show();
    // Fatal, because holdLoopAt needs a running animation to find.
    ASSERT_TRUE(bar->loop()->hasLoop());
    holdLoopAt(bar, 0.0);
    QImage image = grabControl(bar);
    for (double x : {2.0, 100.0, 198.0}) // t = 0: nothing but the track
        EXPECT_TRUE(near(colorAt(image, {x, 2}), blendOver(t.skeletonBase, t.background))) << x;
    // In pixels that is 65 to 135, so x = 100 lies inside the segment and x = 50 on the track.
    holdLoopAt(bar, 0.5); // [0.325, 0.675]
    image = grabControl(bar);
    EXPECT_TRUE(near(colorAt(image, {100, 2}), t.progressBar));
    EXPECT_TRUE(near(colorAt(image, {50, 2}), blendOver(t.skeletonBase, t.background)));

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(node->role(), QAccessible::ProgressBar);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Loading"));
    EXPECT_TRUE(node->state().busy);

    // Motion reduced: no loop, the still middle segment.
    setPlatformAnimationsDisabled(true);
    // The bar was built while motion was allowed, so it still has its loop; sync() brings it in
    // line with the changed setting.
    bar->loop()->sync();
    EXPECT_FALSE(bar->loop()->hasLoop());
    image = grabControl(bar);
    // The four samples bracket both ends of the still segment, 65 and 135, by 2 to 3 px: 67 and
    // 132 are inside, 63 and 137 outside.
    EXPECT_TRUE(near(colorAt(image, {67, 2}), t.progressBar));
    EXPECT_TRUE(near(colorAt(image, {132, 2}), t.progressBar));
    EXPECT_TRUE(near(colorAt(image, {63, 2}), blendOver(t.skeletonBase, t.background)));
    EXPECT_TRUE(near(colorAt(image, {137, 2}), blendOver(t.skeletonBase, t.background)));
    // The setting is not tied to this window, so it has to be put back before other tests run.
    setPlatformAnimationsDisabled(false);
}

// Covers the two cases without a shimmer: a placeholder with no area around it, and an area built
// while motion is reduced.
TEST(Skeleton, FlatOutsideAnAreaAndWhileMotionIsReduced)
{
    auto window = themedWindow(kitThemes()[1], {300, 120});
    auto* loose = new OvSkeleton(80, 20, window.get());
    loose->setGeometry(10, 10, 80, 20);
    loose->show();
    // The grey is compared as a literal and not with a token of the theme the window uses.
    EXPECT_TRUE(near(colorAt(grabControl(loose), {40, 10}), OvColor::fromRgb24(0xE0E0E0)));

    // Switched off before the area exists, so no loop is there from the beginning and no sync() is
    // needed, unlike in the progress bar test.
    setPlatformAnimationsDisabled(true);
    auto* area = new OvSkeletonArea(QStringLiteral("Loading events"), window.get());
    area->setGeometry(10, 40, 280, 40);
    auto* inside = new OvSkeleton(std::nullopt, 20, area);
    inside->setGeometry(0, 0, 280, 20);
    area->show();
    EXPECT_FALSE(area->loop()->hasLoop());
    const OvColor base = kitThemes()[1].tokens->skeletonBase;
    const QImage image = grabControl(inside);
    // Samples near both ends and in the middle must agree, since one point alone could not tell a
    // flat fill from a gradient.
    for (double x : {5.0, 140.0, 275.0})
        EXPECT_TRUE(near(colorAt(image, {x, 10}), blendOver(base, kitThemes()[1].tokens->background))) << x;
    setPlatformAnimationsDisabled(false);

    // One labelled node; the placeholders are not announced.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(area);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Loading events"));
    // The area has a child widget here, yet it must report no accessible children.
    EXPECT_EQ(node->childCount(), 0);
}

// Two boxes of different width and position must show cuts of the same gradient, computed in the
// area's coordinates. The expected colours are worked out once per area x and compared with both
// grabs.
TEST(Skeleton, NeighboursShowOneContinuousBand)
{
    auto window = themedWindow(kitThemes()[0], {420, 120});
    const OvThemeTokens& t = *kitThemes()[0].tokens;
    auto* area = new OvSkeletonArea(QStringLiteral("Loading"), window.get());
    area->setGeometry(10, 10, 400, 60);
    auto* left = new OvSkeleton(120, 20, area);
    left->setGeometry(0, 0, 120, 20);
    auto* right = new OvSkeleton(std::nullopt, 20, area);
    right->setGeometry(130, 30, 270, 20);
    area->show();
    ASSERT_TRUE(area->loop()->hasLoop());
    // t = 0.6: the band spans the area's x from 80 to 480, its highlight at 280.
    holdLoopAt(area, 0.6);
    const QImage leftImage = grabControl(left);
    const QImage rightImage = grabControl(right);
    // Built for the area's full span, 0 to 400, and not per box; its start and final stop then
    // give the positions 80 and 480.
    const QLinearGradient band = skeletonGradient(area->scopeData(), 0.6, 0, 400);
    auto expected = [&](double areaX) {
        // The band's colour at area x, from its stops.
        const double f = (areaX - band.start().x()) / (band.finalStop().x() - band.start().x());
        // The colour is the base up to 0.35 of the band, rises to the highlight at 0.5 and falls
        // back by 0.65, in area x from 220 over 280 to 340. At x = 240, f = 160 / 400 = 0.4 and u
        // = 0.05 / 0.15, a third of the way to the highlight.
        const double u = f <= 0.35 || f >= 0.65 ? 0 : f < 0.5 ? (f - 0.35) / 0.15 : (0.65 - f) / 0.15;
        return mix(t.skeletonBase, t.skeletonHighlight, u);
    };
    // The left box ends at 120, before the rise at 220, so all its samples are plain base.
    for (double x : {10.0, 100.0, 115.0})
        EXPECT_TRUE(near(colorAt(leftImage, {x, 10}), blendOver(expected(x), t.background), 4.0 / 255)) << x;
    // x is in area coordinates; the right box starts at 130, which is subtracted to reach its own
    // pixels. The samples cover the base, the rising side, the peak and the falling side. The peak
    // at 280 is local x 150, while the middle of this 270 px box is 135.
    for (double x : {135.0, 240.0, 280.0, 330.0})
        EXPECT_TRUE(near(colorAt(rightImage, {x - 130, 10}), blendOver(expected(x), t.background), 4.0 / 255)) << x;
    // The highlight sits where the area says, not at each box's own middle.
    EXPECT_TRUE(near(colorAt(rightImage, {150, 10}), t.skeletonHighlight, 4.0 / 255));
    // save() returns false when the picture cannot be written, so a missing folder fails the test.
    EXPECT_TRUE(grabControl(area, 2).save(screenshotDir(QStringLiteral("kit")) + QStringLiteral("/skeleton-band-light@2x.png")));
}

// Swaps painters on one host and watches its paint count. That nothing was repainted cannot be
// waited for directly, so a second widget, updated at each step, marks the moment when a repaint
// of the host would have happened too.
TEST(Painters, RepaintOnlyWhenWhatTheyDrawChanged)
{
    auto window = themedWindow(kitThemes()[0], {200, 200});
    auto* host = new OvCustomPaint(std::make_shared<DiagonalStrokePainter>(OvColor::fromRgb24(0x808080)), window.get());
    host->setGeometry(10, 10, 36, 36);
    host->show();
    // A neighbour repainted on every step: once it has painted, so would have the host.
    auto* sentinel = new OvCustomPaint({}, window.get());
    sentinel->setGeometry(60, 10, 36, 36);
    sentinel->show();
    // Both first paints must be over before counting begins, or the paint caused by show() would
    // be taken for the result of a step.
    QTRY_VERIFY(host->paintCount() >= 1 && sentinel->paintCount() >= 1);
    // Call this after setPainter(): the host's update, if any, is then already pending when the
    // sentinel asks for its own. The count is read before update(), so an earlier paint cannot
    // satisfy the wait.
    auto settle = [sentinel] {
        const int painted = sentinel->paintCount();
        sentinel->update();
        QTRY_VERIFY(sentinel->paintCount() > painted);
    };

    // `repaints` is relative to the painter of the step before, so the steps depend on their
    // order.
    struct Step {
        const char* what;
        OvPainterPtr painter;
        bool repaints;
    };
    const OvColor red = OvColor::fromRgb24(0xFF0000);
    const OvColor blue = OvColor::fromRgb24(0x0000FF);
    // Each row changes one thing against the row above: "new outline only", for instance, keeps
    // the half-transparent blue fill set just before. The last row expects a repaint although
    // colours and direction match, because the segment comes from a callback, and two callbacks
    // cannot be compared by what they return.
    const Step steps[] = {
        {"same stroke colour", std::make_shared<DiagonalStrokePainter>(OvColor::fromRgb24(0x808080)), false},
        {"another stroke colour", std::make_shared<DiagonalStrokePainter>(red), true},
        {"another painter type", std::make_shared<DashedRoundedRectPainter>(red, blue), true},
        {"same outline and fill", std::make_shared<DashedRoundedRectPainter>(red, blue), false},
        {"new fill only", std::make_shared<DashedRoundedRectPainter>(red, withAlpha(blue, 0.5)), true},
        {"new outline only", std::make_shared<DashedRoundedRectPainter>(blue, withAlpha(blue, 0.5)), true},
        {"progress bar", std::make_shared<ProgressBarPainter>([] { return OvProgressSegment{0, 0.5}; }, blue, red, std::nullopt, Qt::LeftToRight), true},
        {"progress bar again, same colours", std::make_shared<ProgressBarPainter>([] { return OvProgressSegment{0, 0.5}; }, blue, red, std::nullopt, Qt::LeftToRight), true},
    };
    for (const Step& step : steps) {
        const int before = host->paintCount();
        host->setPainter(step.painter);
        settle();
        // Asks only whether the count grew, not by how much, so an extra paint from the window
        // system in a repainting step does no harm.
        EXPECT_EQ(host->paintCount() > before, step.repaints) << step.what;
    }
}

// Checks the two geometries directly, without widgets: the stroke by its pixels, the dashes by the
// path that dashedContours returns.
TEST(Painters, DiagonalStrokeAndDashedOutlineGeometry)
{
    // The stroke runs from (s, h - s) to (w - s, s) with s = 0.22 of the shorter side.
    QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
    // On white the red channel alone measures the ink: 255 is untouched, 0 is solid black.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&image);
        DiagonalStrokePainter(OvColor::fromRgb24(0x000000)).paint(p, QSizeF(36, 36));
    }
    // For a side of 36, s = 7.92, so the stroke runs from (7.92, 28.08) to (28.08, 7.92). The
    // centre of pixel (17, 18) is (17.5, 18.5), exactly on the line. The limit for the end pixel
    // is looser because the stroke covers it only in part.
    EXPECT_LT(qRed(image.pixel(17, 18)), 60);                 // on the line x + y = 36
    EXPECT_LT(qRed(image.pixel(8, 27)), 140);                 // at its lower end (7.92, 28.08)
    EXPECT_EQ(qRed(image.pixel(4, 32)), 255);                 // beyond its end
    EXPECT_EQ(qRed(image.pixel(9, 9)), 255);                  // off the line

    // Dashes: 6 on, 4 off from each contour's start, never longer than 6.
    QPainterPath square;
    square.addRect(QRectF(0, 0, 25, 25)); // 100 long: ten whole periods
    // The arguments are the dash length and the whole period, not the gap: 6 and 10 leave gaps of
    // 4.
    const QPainterPath dashes = dashedContours(square, 6, 10);
    double total = 0;
    // Adds up the pieces of each dash, so one that bends round a corner is measured along its
    // bend: the dash from 20 to 26 is 5 on the first edge plus 1 on the second.
    for (const QPolygonF& dash : dashes.toSubpathPolygons()) {
        double length = 0;
        for (qsizetype i = 1; i < dash.size(); ++i)
            length += QLineF(dash[i - 1], dash[i]).length();
        EXPECT_LE(length, 6.0 + 1e-9);
        total += length;
    }
    EXPECT_NEAR(total, 60.0, 1e-6);
    // Ten also means that no dash is split at a corner. The dashes at 20 to 26 and 70 to 76 each
    // cross one, and splitting them would give twelve sub-paths.
    EXPECT_EQ(dashes.toSubpathPolygons().size(), 10);
    // The dash that reaches the corner at 25 turns it (one sub-path across both edges).
    EXPECT_TRUE(dashes.contains(QPointF(25, 1)) || dashes.toSubpathPolygons()[2].contains(QPointF(25, 0)));

    // An open contour of 23: dashes at 0-6, 10-16, 20-23 (the last one cut).
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(23, 0);
    const QList<QPolygonF> cut = dashedContours(line, 6, 10).toSubpathPolygons();
    // Fatal, since the next lines index the third dash.
    ASSERT_EQ(cut.size(), 3);
    EXPECT_EQ(cut[2].last(), QPointF(23, 0));
    EXPECT_EQ(cut[2].first(), QPointF(20, 0));
}

// The light theme tints with its accent colour and the dark one with its text colour, at a
// stronger fill of 0.16 against 0.12. For high contrast only the outline is fixed here; its fill
// is left open.
TEST(Painters, DropAreaOverlayColours)
{
    const OvThemeTokens& light = *OvThemeTokens::defaultLight();
    const OvThemeTokens& dark = *OvThemeTokens::defaultDark();
    const OvThemeTokens& contrast = *OvThemeTokens::highContrastSet();
    EXPECT_EQ(dropAreaOverlayPainter(light)->strokeColor(), light.accent);
    EXPECT_EQ(dropAreaOverlayPainter(light)->fillColor(), withAlpha(light.accent, 0.12));
    EXPECT_EQ(dropAreaOverlayPainter(dark)->strokeColor(), dark.textPrimary);
    EXPECT_EQ(dropAreaOverlayPainter(dark)->fillColor(), withAlpha(dark.textPrimary, 0.16));
    EXPECT_EQ(dropAreaOverlayPainter(contrast)->strokeColor(), contrast.textPrimary);
}

// Tests the clip path alone. Its width is progress times the tag's width, measured from the start
// or from the end, and only the corners on the moving edge are rounded. Points half a pixel inside
// a corner tell the shapes apart: a square corner contains them, a rounded one does not.
TEST(TagSweepClip, TheMovingEdgeIsTheRoundedOne)
{
    const QSizeF size(100, 36);
    const QPainterPath fromStart = tagSweepClip(size, 0.5, true);
    EXPECT_EQ(fromStart.boundingRect(), QRectF(0, 0, 50, 36));
    EXPECT_TRUE(fromStart.contains(QPointF(0.5, 0.5)));     // square start corner
    EXPECT_FALSE(fromStart.contains(QPointF(49.5, 0.5)));   // rounded moving corner
    // A quarter of 100 grows from the far end, so the clip covers x from 75 to 100 and its moving
    // edge is the left one.
    const QPainterPath fromEnd = tagSweepClip(size, 0.25, false);
    EXPECT_EQ(fromEnd.boundingRect(), QRectF(75, 0, 25, 36));
    EXPECT_TRUE(fromEnd.contains(QPointF(99.5, 35.5)));
    EXPECT_FALSE(fromEnd.contains(QPointF(75.5, 35.5)));
    // At progress 0 the path is empty and not a sliver of zero width with corners.
    EXPECT_TRUE(tagSweepClip(size, 0, true).isEmpty());
}

// Gives each test a fresh window, which owns the tags made by tag(), and a tap counter that their
// callbacks raise.
class TagTest : public ::testing::Test {
protected:
    void SetUp() override { window = themedWindow(kitThemes()[0], {300, 100}); }
    // Runs after a failed assertion too, so a test may switch motion off without restoring it.
    void TearDown() override { setPlatformAnimationsDisabled(false); }

    // Every tag gets the same place and a fixed size of 120 by 36. A test that compares pictures
    // must therefore delete one tag before it makes the next.
    OvTag* tag(OvTagSweep sweep, bool active = false)
    {
        auto* t = new OvTag(QStringLiteral("HEX"), 36, active, sweep, [this] { ++taps; }, window.get());
        t->move(10, 10);
        t->resize(120, 36);
        t->show();
        return t;
    }
    // Holds the sweep at raw progress `raw` (before easing).
    static void holdSweep(OvTag* t, double raw)
    {
        // Set while it runs: a paused sweep counts as at rest.
        auto* controller = t->findChild<QVariantAnimation*>();
        // The end points are read from the animation because a sweep may run in either direction.
        // For a run from 1 to 0, raw 0.25 is reached after 0.75 of the duration. The lower bound
        // of 1e-9 prevents a division by zero when both ends are equal.
        const double from = controller->startValue().toDouble();
        const double to = controller->endValue().toDouble();
        controller->setCurrentTime(int(controller->duration() * std::abs(raw - from) / std::max(1e-9, std::abs(to - from))));
    }

    std::unique_ptr<QWidget> window;
    int taps = 0;
};

// At half progress the moving edge of the 120 px tag is at 60, so x = 20 and x = 100 fall on
// opposite sides of it. The active colour must be on the side the sweep came from.
TEST_F(TagTest, ActivatingSweepsInFromTheSweepSide)
{
    const OvThemeTokens& t = *kitThemes()[0].tokens;
    for (OvTagSweep sweep : {OvTagSweep::toRight, OvTagSweep::toLeft}) {
        OvTag* tagWidget = tag(sweep);
        tagWidget->setActive(true);
        ASSERT_TRUE(tagWidget->isSweeping());
        EXPECT_EQ(tagWidget->sweepsFromStart(), sweep == OvTagSweep::toRight);
        holdSweep(tagWidget, 0.5);
        // Raw 0.5 therefore stays 0.5 after easing; the tolerance absorbs the rounding to whole
        // milliseconds.
        EXPECT_NEAR(tagWidget->progress(), 0.5, 0.02); // the curve is symmetric
        const QImage image = grabControl(tagWidget);
        const OvColor nearLeft = colorAt(image, {20, 30});
        const OvColor nearRight = colorAt(image, {100, 30});
        const OvColor active = blendOver(t.tagActiveBackground, t.background);
        const OvColor idle = blendOver(t.tagBackground, t.background);
        if (sweep == OvTagSweep::toRight) {
            EXPECT_TRUE(near(nearLeft, active));
            EXPECT_TRUE(near(nearRight, idle));
        } else {
            EXPECT_TRUE(near(nearLeft, idle));
            EXPECT_TRUE(near(nearRight, active));
        }
        delete tagWidget;
    }
}

// The side is chosen when a sweep starts from rest and is kept while it runs. Choosing it again on
// a reversal would make the half-grown active layer jump to the other end.
TEST_F(TagTest, TurningBackHalfwayKeepsTheSide)
{
    OvTag* t = tag(OvTagSweep::toRight);
    t->setActive(true);
    holdSweep(t, 0.5);
    t->setActive(false); // mid-sweep: reverses on the same side
    EXPECT_TRUE(t->sweepsFromStart());
    EXPECT_TRUE(t->isSweeping());
    // From rest, deactivating a toRight tag lets the idle look follow from the left as well:
    // the active layer then shrinks towards the right.
    OvTag* other = tag(OvTagSweep::toRight, true);
    // This tag was created active, so nothing is running and the side is chosen anew.
    other->setActive(false);
    EXPECT_FALSE(other->sweepsFromStart());
}

// With motion off, setActive() goes straight to the end state, so progress can be compared with
// 1.0 exactly.
TEST_F(TagTest, ReducedMotionSwitchesAtOnceAndTapsReport)
{
    setPlatformAnimationsDisabled(true);
    OvTag* t = tag(OvTagSweep::toLeft);
    t->setActive(true);
    EXPECT_FALSE(t->isSweeping());
    EXPECT_EQ(t->progress(), 1.0);
    QTest::mouseClick(t, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(t);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("HEX"));
    // Checked after the click, whose callback only counts: a tap reports to the owner and does not
    // switch the tag off by itself.
    EXPECT_TRUE(node->state().checked);
}

// Writes pictures for looking at and compares no pixels here. The builder places everything by
// hand inside 420 by 330, with margins of 16, which leaves 388 for the full-width parts.
TEST(PaintersPictures, PlaceholdersBarsTagsAndPainters)
{
    writeScenes(QStringLiteral("placeholders-and-painters"), {420, 330}, [](QWidget* window) {
        auto* area = new OvSkeletonArea(QStringLiteral("Loading"), window);
        area->setGeometry(16, 16, 388, 70);
        // Rows are 24 apart and 16 high; the last one ends at 64, inside the area's 70. The
        // shorter middle row shows a box with a width of its own.
        for (int row = 0; row < 3; ++row) {
            auto* box = new OvSkeleton(row == 1 ? std::optional<double>(200) : std::nullopt, 16, area);
            box->setGeometry(0, row * 24, row == 1 ? 200 : 388, 16);
        }
        auto* flat = new OvSkeleton(120, 16, window);
        flat->setGeometry(16, 94, 120, 16);
        auto bar = [&](int y, std::function<double()> value, Qt::LayoutDirection direction) {
            auto* b = new OvProgressBar(QStringLiteral("Loading"), std::move(value), window);
            b->setLayoutDirection(direction);
            b->setGeometry(16, y, 388, 4);
        };
        bar(124, [] { return 0.4; }, Qt::LeftToRight);
        bar(140, [] { return 0.4; }, Qt::RightToLeft);
        bar(156, {}, Qt::LeftToRight); // still segment (motion off)
        int x = 16;
        for (bool active : {false, true}) {
            auto* t = new OvTag(active ? QStringLiteral("RGB") : QStringLiteral("HEX"), 36, active,
                                OvTagSweep::toRight, [] {}, window);
            // The width comes from the tag's own size hint, so the next x has to be derived from
            // it, plus a gap of 8.
            t->setGeometry(x, 176, t->sizeHint().width(), 36);
            x += t->width() + 8;
        }
        auto* swatch = new OvCustomPaint(std::make_shared<DiagonalStrokePainter>(OvThemeTokens::of(window)->swatchBorder), window);
        swatch->setGeometry(16, 228, 36, 36);
        auto* drop = new OvCustomPaint(dropAreaOverlayPainter(*OvThemeTokens::of(window)), window);
        drop->setGeometry(70, 228, 334, 90);
    });
}

} // namespace
} // namespace orvanta
