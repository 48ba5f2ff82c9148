// The colour chooser: which sections and swatches it shows for which lists, what each reports,
// the selection and check-mark rules, and its pictures.
#include "design/pickers/ov_color_chooser.h"
#include "design/theme/ov_color_math.h"
#include "design/pickers/ov_color_swatch.h"
#include "design/theme/ov_haptics.h"
#include "design/controls/ov_label_button.h"
#include "design/controls/ov_painters.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Builds a real chooser inside a themed window, finds its controls by object name, clicks them and
// compares what is shown, reported and drawn. The fixture's make() lays the chooser out, and
// order() reads the controls back by their position on screen. Handing over new data can leave
// replaced controls waiting for deletion, so the tests deliver those deletions before they look a
// control up by name again. The tile test works on single swatches in each theme instead, and the
// last test places several choosers in one scene for the pictures.
const OvColor kRed = OvColor::fromRgb24(0xE53935);
const OvColor kBlue = OvColor::fromRgb24(0x1E88E5);
const OvColor kGreen = OvColor::fromRgb24(0x43A047);

class ColorChooserTest : public ::testing::Test {
protected:
    void SetUp() override { window = themedWindow(kitThemes()[0], {400, 300}); }

    OvColorChooser* make(const OvColorChooserData& data)
    {
        auto* chooser = new OvColorChooser(data, window.get());
        chooser->setGeometry(10, 10, 380, 280);
        chooser->show();
        QApplication::processEvents();
        return chooser;
    }

    // The keys of the chooser's controls in their order on screen (titles as "title:<text>").
    static QStringList order(OvColorChooser* chooser)
    {
        // The first call lets the layout settle. The second is needed because processEvents() does
        // not reliably carry out deleteLater(), so swatches of the previous data could still be
        // found and counted.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QWidget*> widgets;
        // The search goes through all levels of children, hence the filter: only interactive
        // controls and texts count, not the containers between them. OvText is matched by its
        // class name, so its type need not be known here.
        for (QWidget* w : chooser->findChildren<QWidget*>())
            if (w->isVisibleTo(chooser) && (qobject_cast<QvInteractive*>(w) || w->inherits("orvanta::OvText")))
                widgets.append(w);
        // Children may have different parents, so positions are compared in the chooser's
        // coordinates. Controls of one row must share the same top edge to be ordered from left to
        // right; one pixel of difference would put the higher one first.
        std::sort(widgets.begin(), widgets.end(), [chooser](QWidget* a, QWidget* b) {
            const QPoint pa = a->mapTo(chooser, QPoint()), pb = b->mapTo(chooser, QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList keys;
        for (QWidget* w : widgets)
            keys << (w->objectName().isEmpty() ? QStringLiteral("title:") + w->property("text").toString() : w->objectName());
        return keys;
    }

    // Parent of the choosers that make() returns, and so their owner. The raw pointers stay valid
    // until the fixture goes.
    std::unique_ptr<QWidget> window;
};

TEST_F(ColorChooserTest, SectionsForEachCombinationOfLists)
{
    struct Row {
        QList<OvColor> recent;
        QList<OvColor> favorites;
        QStringList keys;
    };
    const QString none = QStringLiteral("ov-color-chooser-none");
    const QString more = QStringLiteral("ov-color-chooser-more");
    // The "none" swatch stands only in the first section shown and "more" only after the last one,
    // so with both lists filled each still appears once. With both lists empty, a single "choose"
    // button replaces everything, titles included.
    const Row rows[] = {
        {{}, {}, {QStringLiteral("ov-color-chooser-choose")}},
        {{kRed, kBlue}, {}, {QStringLiteral("title:Recent"), none, "ov-color-chooser-recent-#E53935", "ov-color-chooser-recent-#1E88E5", more}},
        {{}, {kGreen}, {QStringLiteral("title:Favorites"), none, "ov-color-chooser-favorite-#43A047", more}},
        {{kRed}, {kGreen, kRed},
         {QStringLiteral("title:Recent"), none, "ov-color-chooser-recent-#E53935", QStringLiteral("title:Favorites"),
          "ov-color-chooser-favorite-#43A047", "ov-color-chooser-favorite-#E53935", more}},
    };
    // One chooser takes all the rows in turn, so each row also proves that nothing of the row
    // before it is left behind.
    OvColorChooser* chooser = make({});
    for (const Row& row : rows) {
        chooser->setData({std::nullopt, row.recent, row.favorites});
        EXPECT_EQ(order(chooser), row.keys);
    }
    // 8 px between the sections: the Favorites title starts 8 px under the last recent swatch.
    chooser->setData({std::nullopt, {kRed}, {kGreen}});
    // The last row above had a red recent swatch too. Without this flush the lookup by name could
    // return that old swatch with its old position.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* recentSwatch = chooser->findChild<QWidget*>(QStringLiteral("ov-color-chooser-recent-#E53935"));
    QWidget* favoriteSwatch = chooser->findChild<QWidget*>(QStringLiteral("ov-color-chooser-favorite-#43A047"));
    // Measured from the bottom of the recent swatch, 36 px below its top, to the top of the
    // favorite swatch. It must hold the 8 px section gap, the title and 4 px under the title: a
    // title 20 px high would give 32.
    const int gap = favoriteSwatch->mapTo(chooser, QPoint()).y() - (recentSwatch->mapTo(chooser, QPoint()).y() + 36);
    QWidget* favoritesTitle = nullptr;
    // Titles have no object name, so the title is found by its text.
    for (QWidget* w : chooser->findChildren<QWidget*>())
        if (w->property("text").toString() == QStringLiteral("Favorites"))
            favoritesTitle = w;
    ASSERT_NE(favoritesTitle, nullptr);
    EXPECT_EQ(favoritesTitle->mapTo(chooser, QPoint()).y(), recentSwatch->mapTo(chooser, QPoint()).y() + 36 + 8);
    EXPECT_EQ(gap, 8 + favoritesTitle->height() + 4);
}

TEST_F(ColorChooserTest, SwatchesReportTheirChoiceAfterTheFeedback)
{
    std::vector<std::string> log;
    // The listener is set for the whole process and holds a reference to the local log, so it has
    // to be cleared before this test returns.
    setHapticFeedbackListener([&](OvHapticFeedback) { log.push_back("feedback"); });
    OvColorChooser* chooser = make({kRed, {kRed}, {kBlue}});
    chooser->onSelected = [&](OvColor c) { log.push_back("selected " + hexColorText(c).toStdString()); };
    chooser->onNone = [&] { log.push_back("none"); };
    chooser->onMore = [&] { log.push_back("more"); };
    QTest::mouseClick(chooser->findChild<QWidget*>(QStringLiteral("ov-color-chooser-favorite-#1E88E5")), Qt::LeftButton);
    QTest::mouseClick(chooser->findChild<QWidget*>(QStringLiteral("ov-color-chooser-none")), Qt::LeftButton);
    QTest::mouseClick(chooser->findChild<QWidget*>(QStringLiteral("ov-color-chooser-more")), Qt::LeftButton);
    // Feedback comes before the callback for a colour and for "none" alike, while "more" is logged
    // without any feedback. The whole log is compared, so an extra or swapped call fails as well.
    EXPECT_EQ(log, (std::vector<std::string>{"feedback", "selected #1E88E5", "feedback", "none", "more"}));
    chooser->setData({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    log.clear();
    QTest::mouseClick(chooser->findChild<QWidget*>(QStringLiteral("ov-color-chooser-choose")), Qt::LeftButton);
    // The "choose" button has no callback of its own: it reports through onMore.
    EXPECT_EQ(log, (std::vector<std::string>{"more"}));
    setHapticFeedbackListener({});
}

TEST_F(ColorChooserTest, SelectionIgnoresAlphaAndMarksEveryCopy)
{
    // The current colour at half alpha still selects the opaque swatches of its red, green, blue.
    OvColorChooser* chooser = make({withAlpha(kRed, 0.5), {kRed, kBlue}, {kRed}});
    // Looks the swatch up anew at each call, because a pointer kept from before setData() could
    // belong to a replaced swatch.
    auto swatch = [&](const char* key) { return chooser->findChild<ColorSwatchTile*>(QString::fromLatin1(key)); };
    EXPECT_TRUE(swatch("ov-color-chooser-recent-#E53935")->isSelected());
    EXPECT_TRUE(swatch("ov-color-chooser-favorite-#E53935")->isSelected());
    EXPECT_FALSE(swatch("ov-color-chooser-recent-#1E88E5")->isSelected());
    EXPECT_FALSE(swatch("ov-color-chooser-none")->isSelected());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(swatch("ov-color-chooser-recent-#E53935"));
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("#E53935"));
    EXPECT_TRUE(node->state().selected);
    // To assistive tools the swatch is a single button, with its hex text as the name and no parts
    // to step into.
    EXPECT_EQ(node->childCount(), 0);
    chooser->setData({std::nullopt, {kRed}, {}});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(swatch("ov-color-chooser-none")->isSelected());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(swatch("ov-color-chooser-none"))->text(QAccessible::Name),
              QStringLiteral("No color"));
}

TEST_F(ColorChooserTest, NoColourSwatchShowsStrokeOrCheckAndBordersFollowContrast)
{
    // Each theme gets its own window, which owns the three tiles and deletes them at the end of
    // the round. The tiles stand 50 px apart so that they do not overlap.
    for (const KitTheme& theme : kitThemes()) {
        auto themed = themedWindow(theme, {200, 100});
        const OvThemeTokens& t = *theme.tokens;
        auto* unselected = new ColorSwatchTile(std::nullopt, "No color", false, {}, themed.get());
        auto* selected = new ColorSwatchTile(std::nullopt, "No color", true, {}, themed.get());
        auto* white = new ColorSwatchTile(ovcolors::white, "#FFFFFF", false, {}, themed.get());
        selected->move(50, 0);
        white->move(100, 0);
        // The casts give the list one element type; without them the braces could not be used in
        // the loop.
        for (QWidget* w : {static_cast<QWidget*>(unselected), static_cast<QWidget*>(selected), static_cast<QWidget*>(white)})
            w->show();
        const OvSwatchBorder border = ovSwatchBorder(t);
        EXPECT_EQ(border.width, t.highContrast ? 2.0 : 1.0);
        EXPECT_EQ(border.color, t.highContrast ? ovcolors::black : t.swatchBorder);
        // The stroke runs through the middle; the check mark does not draw there at all.
        ASSERT_NE(unselected->strokePainter(), nullptr);
        EXPECT_EQ(unselected->strokePainter()->color(), border.color);
        const QImage stroke = grabControl(unselected);
        // The sample lies by the centre of the 36 px tile. It only has to differ from the
        // background, since the stroke's colour is checked through its painter above.
        EXPECT_FALSE(sameColor(pixelAt(stroke, {17.5, 18.5}), t.background.toQColor().rgb(), 10)) << theme.name;
        // Border pixel on the left edge, middle.
        const QImage edge = grabControl(white);
        // A border colour may be translucent, so the expected pixel is that colour blended over
        // the theme's background.
        EXPECT_TRUE(sameColor(pixelAt(edge, {0, 18}), blendOver(border.color, t.background).toQColor().rgb(), 40))
            << theme.name;
        if (t.highContrast) { // 2 px: the second column is still border
            EXPECT_TRUE(sameColor(pixelAt(edge, {1, 18}), ovcolors::black.toQColor().rgb(), 40));
        }
    }
}

TEST(ColorChooserPictures, EveryVariant)
{
    writeScenes(QStringLiteral("color-chooser"), {420, 420}, [](QWidget* window) {
        // A chooser 388 px wide at x = 16 leaves 16 px on the right of the 420 px scene. The three
        // calls stack without overlap: 16 to 76, 90 to 160 and 170 to 370.
        auto add = [&](const OvColorChooserData& data, int y, int height) {
            auto* chooser = new OvColorChooser(data, window);
            chooser->setGeometry(16, y, 388, height);
        };
        add({}, 16, 60);
        add({kRed, {kRed, kBlue, OvColor::fromRgb24(0xFFFFFF), OvColor::fromRgb24(0x111111)}, {}}, 90, 70);
        add({std::nullopt, {kRed, kBlue}, {kGreen, OvColor::fromRgb24(0xFFEB3B), OvColor::fromRgb24(0x8E24AA),
                                            OvColor::fromRgb24(0x111111), OvColor::fromRgb24(0xFFFFFF), kRed, kBlue,
                                            OvColor::fromRgb24(0x00897B), OvColor::fromRgb24(0x6D4C41)}},
            170, 200);
    });
}

} // namespace
} // namespace orvanta
