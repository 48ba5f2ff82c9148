// The time grid's day columns as painted widgets: a selection change repaints two blocks and
// creates nothing; overlapping blocks keep a usable width and the ones that cannot fit are reached
// through their hour's "+N" mark; assistive technology reads each block as a child of its column;
// the keyboard walks the blocks inside the column.
#include "app/clock/clock_service.h"
#include "calendar/views/time_grid_view.h"
#include "calendar/views/all_day_band.h"
#include "calendar/views/event_block_painter.h"
#include "design/interaction/qv_interaction.h"
#include "design/overlays/qv_menu_surface.h"
#include "tests/calendar/grid_fixture.h"

#include <QAccessible>
#include <QPainter>
#include <QApplication>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

struct Recorded {
    std::vector<OccurrenceKey> opened;
    std::vector<OccurrenceKey> selected;
    std::vector<QString> menus;
};

std::shared_ptr<GridHooks> recordingHooks(Recorded& r)
{
    auto hooks = std::make_shared<GridHooks>();
    const auto key = [](const EventOccurrence& o) { return OccurrenceKey{o.event().id, o.start}; };
    hooks->open = [&r, key](const EventOccurrence& o) { r.opened.push_back(key(o)); };
    hooks->select = [&r, key](const EventOccurrence& o) { r.selected.push_back(key(o)); };
    hooks->contextMenu = [&r](const EventOccurrence& o) {
        r.menus.push_back(o.event().title);
        return std::vector<MenuEntry>{};
    };
    hooks->move = [](const EventOccurrence&, TimeRange) {};
    return hooks;
}

QList<FloatingDateTime> weekOf(FloatingDateTime sunday)
{
    QList<FloatingDateTime> days;
    for (int i = 0; i < 7; ++i)
        days << addFloating(sunday, std::chrono::hours(24 * i));
    return days;
}

QSet<QObject*> objectsUnder(QObject* root)
{
    const QList<QObject*> all = root->findChildren<QObject*>();
    return QSet<QObject*>(all.begin(), all.end());
}

// The quick fill of a block's shape on whole pixels gives the pixels of filling the shape's path
// (up to the rounding of curve edges): every size class (tiny, narrow, wide), square sides, a box not at the origin, and scale 2.
TEST(EventBlockShape, TheQuickFillMatchesThePathFillPixelForPixel)
{
    const EventBlockColors colors{OvColor::fromArgb32(0xFFD6E4FF), std::nullopt, OvColor::fromArgb32(0xFF2F6FEB)};
    struct Case {
        QRectF box;
        double rl;
        double rr;
        double dpr;
    };
    const Case cases[] = {
        {{0, 0, 16, 10}, 4, 4, 1},  {{3, 5, 16, 38}, 4, 4, 1}, {{0, 0, 120, 30}, 0, 4, 1},
        {{2, 1, 90, 22}, 4, 0, 1},  {{0, 0, 40, 9}, 4, 4, 1},  {{1, 2, 33, 77}, 4, 4, 2},
        {{0, 0, 16, 10}, 0, 0, 2},  {{0, 0, 11, 40}, 4, 4, 1}, {{0.5, 0, 30, 20}, 4, 4, 1},
    };
    for (const Case& c : cases) {
        QImage images[2];
        for (int exact = 0; exact < 2; ++exact) {
            QImage& image = images[exact];
            image = QImage((QSizeF(140, 100) * c.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.dpr);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            fillEventBlockShape(p, c.box, c.rl, c.rr, colors, exact == 1);
        }
        // Only the curves' edge pixels may differ, by the rasterizer's rounding at another offset.
        int worst = 0;
        for (int y = 0; y < images[0].height(); ++y)
            for (int x = 0; x < images[0].width(); ++x) {
                const QRgb a = images[0].pixel(x, y);
                const QRgb b = images[1].pixel(x, y);
                for (const int shift : {0, 8, 16, 24})
                    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            }
        EXPECT_LE(worst, 8) << "box " << c.box.x() << "," << c.box.y() << " " << c.box.width() << "x" << c.box.height()
                            << " radii " << c.rl << "/" << c.rr << " scale " << c.dpr;
        // Not an empty picture: the stripe and the fill both show.
        const QPoint middle = (QPointF(c.box.left() + c.box.width() / 2, c.box.center().y()) * c.dpr).toPoint();
        const QPoint stripe = (QPointF(c.box.left() + 1, c.box.center().y()) * c.dpr).toPoint();
        EXPECT_EQ(images[0].pixel(middle), colors.fill.toQColor().rgba());
        EXPECT_EQ(images[0].pixel(stripe), colors.accent.toQColor().rgba());
    }
}

TEST(PaintedTimeGrid, ASelectionChangeCreatesNothingAndRedrawsOnlyTheTwoBlocks)
{
    Recorded recorded;
    ClockNotifier<FloatingDateTime> now{at(2026, 3, 11, 9)};
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {1000, 800});
    auto* view = new TimeGridView(recordingHooks(recorded), englishTexts(), &now, host.get());
    view->setGeometry(host->rect());
    const std::vector<CalendarEventPtr> events = sampleWeek();
    const QList<FloatingDateTime> days = weekOf(at(2026, 3, 8));
    view->setData({days, at(2026, 3, 11), events, std::nullopt});
    host->show();
    view->scrollToHour(8);
    host->grab();

    // Two blocks of the Wednesday column: the selection moves from one to the other.
    TimeGridDayColumn* column = view->columns().at(3);
    ASSERT_GE(column->blocks().size(), 2u);
    const OccurrenceKey first = column->blocks()[0].key;
    const OccurrenceKey second = column->blocks()[1].key;
    view->setData({days, at(2026, 3, 11), events, first});
    host->grab();
    const QSet<QObject*> before = objectsUnder(host.get());
    const long long rendersBefore = TimeGridDayColumn::totalBlockRenders();
    const int secondRenders = column->blockFor(second)->renderCount;

    view->setData({days, at(2026, 3, 11), events, second});
    host->grab();
    EXPECT_EQ(objectsUnder(host.get()), before) << "no widget or object was made or destroyed";
    EXPECT_TRUE(column->blockFor(second)->content.selected);
    EXPECT_FALSE(column->blockFor(first)->content.selected);
    EXPECT_EQ(column->blockFor(second)->renderCount, secondRenders + 1);
    EXPECT_EQ(TimeGridDayColumn::totalBlockRenders() - rendersBefore, 2) << "only the two blocks are drawn again";
    delete view;
}

// A week stepped away from and back to (with the same events or equal ones loaded again) draws
// none of its blocks anew; a block whose event changed meanwhile, or whose selection did, is drawn
// again, and new time formats redraw every block.
TEST(PaintedTimeGrid, AWeekShownAgainTakesBackItsDrawnBlocks)
{
    Recorded recorded;
    ClockNotifier<FloatingDateTime> now{at(2026, 3, 11, 9)};
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {1000, 800});
    auto* view = new TimeGridView(recordingHooks(recorded), englishTexts(), &now, host.get());
    view->setGeometry(host->rect());
    std::vector<CalendarEventPtr> events = sampleWeek();
    const QList<FloatingDateTime> week = weekOf(at(2026, 3, 8));
    const QList<FloatingDateTime> next = weekOf(at(2026, 3, 15));
    const std::vector<CalendarEventPtr> nextEvents{timedEvent(900, QStringLiteral("Next week"), at(2026, 3, 16, 9), at(2026, 3, 16, 10))};
    const auto show = [&](const QList<FloatingDateTime>& days, const std::vector<CalendarEventPtr>& shown,
                          std::optional<OccurrenceKey> selection = std::nullopt) {
        view->setData({days, at(2026, 3, 11), shown, selection});
        host->grab();
    };
    const auto drawnBy = [&](const auto& step) {
        const long long before = TimeGridDayColumn::totalBlockRenders();
        step();
        return TimeGridDayColumn::totalBlockRenders() - before;
    };
    host->show();
    view->scrollToHour(8);
    show(week, events);
    // The hour on Monday at 8 shows its time.
    const auto monday = std::find_if(events.begin(), events.end(), [](const CalendarEventPtr& e) {
        return e->title == QStringLiteral("Colour none");
    });
    ASSERT_NE(monday, events.end());
    const OccurrenceKey mondayKey{(*monday)->id, (*monday)->start};
    TimeGridDayColumn* mondayColumn = view->columns().at(1);
    ASSERT_TRUE(mondayColumn->blockFor(mondayKey));
    const QString timeText = mondayColumn->blockFor(mondayKey)->content.timeText.value_or(QString());
    ASSERT_FALSE(timeText.isEmpty());

    EXPECT_EQ(drawnBy([&] { show(next, nextEvents); }), 1) << "the next week's one block";
    EXPECT_EQ(drawnBy([&] { show(week, events); }), 0) << "the week came back drawn";
    EXPECT_EQ(drawnBy([&] { show(next, nextEvents); }), 0);
    // The week loaded again: other event objects, equal to the ones drawn.
    std::vector<CalendarEventPtr> reloaded;
    for (const CalendarEventPtr& e : events)
        reloaded.push_back(std::make_shared<const CalendarEvent>(*e));
    EXPECT_EQ(drawnBy([&] { show(week, reloaded); }), 0) << "equal events draw the same";
    EXPECT_EQ(drawnBy([&] { show(next, nextEvents); }), 0);

    // The event changed its title while another week showed: only its block is drawn anew.
    auto renamed = std::make_shared<CalendarEvent>(**monday);
    renamed->title = QStringLiteral("Daily sync");
    *monday = renamed;
    EXPECT_EQ(drawnBy([&] { show(week, events); }), 1);
    EXPECT_EQ(mondayColumn->blockFor(mondayKey)->content.occurrence.event().title, QStringLiteral("Daily sync"));
    // A block selected meanwhile is drawn anew with its selection.
    show(next, nextEvents);
    EXPECT_EQ(drawnBy([&] { show(week, events, mondayKey); }), 1);
    EXPECT_TRUE(mondayColumn->blockFor(mondayKey)->content.selected);

    // Other time formats: nothing kept is reused, the time texts follow the new clock.
    show(next, nextEvents);
    view->setTexts(englishTexts(TimeFormat::half));
    EXPECT_GE(drawnBy([&] { show(week, events, mondayKey); }), 3);
    const QString halfText = mondayColumn->blockFor(mondayKey)->content.timeText.value_or(QString());
    EXPECT_NE(halfText, timeText);
    EXPECT_TRUE(halfText.contains(QStringLiteral("AM"))) << halfText.toStdString();
    delete view;
}

// Blocks that start or end at the same minutes share their time texts; each block still shows its
// own: the range on its only day, from its start or until its end on the days it spans.
TEST(PaintedColumn, EveryBlockShowsItsOwnTimeText)
{
    // Tall enough to show the whole day.
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {1280, 1400});
    ClockNotifier<FloatingDateTime> now(at(2026, 3, 11, 14, 30));
    const auto texts = englishTexts();
    auto* view = new TimeGridView(std::make_shared<GridHooks>(), texts, &now, host.get());
    view->setGeometry(host->rect());
    std::vector<CalendarEventPtr> events{
        timedEvent(1, QStringLiteral("One"), at(2026, 3, 9, 9), at(2026, 3, 9, 10)),
        timedEvent(2, QStringLiteral("Two"), at(2026, 3, 10, 9), at(2026, 3, 10, 10)),
        timedEvent(3, QStringLiteral("Longer"), at(2026, 3, 9, 9), at(2026, 3, 9, 10, 30)),
        timedEvent(4, QStringLiteral("Later"), at(2026, 3, 10, 9, 15), at(2026, 3, 10, 10)),
        timedEvent(5, QStringLiteral("Night"), at(2026, 3, 11, 22), at(2026, 3, 12, 9)),
        timedEvent(6, QStringLiteral("Morning"), at(2026, 3, 12, 0), at(2026, 3, 12, 9)),
    };
    view->setData({weekOf(at(2026, 3, 8)), at(2026, 3, 11), events, std::nullopt});
    host->show();
    QApplication::processEvents();
    host->grab();
    QSet<QString> seen;
    int checked = 0;
    for (TimeGridDayColumn* column : view->columns())
        for (const TimedSlot& slot : column->data().timedSlots) {
            const OccurrenceKey key{slot.item.item.occurrence.event().id, slot.item.item.occurrence.start};
            const TimeGridBlock* block = column->blockFor(key);
            ASSERT_TRUE(block);
            if (block->content.compact || !block->timeTextMade)
                continue;
            EXPECT_EQ(block->content.timeText.value_or(QString()), blockTimeText(texts->formats, slot.item.item, true))
                << slot.item.item.occurrence.event().title.toStdString();
            seen.insert(block->content.timeText.value_or(QString()));
            ++checked;
        }
    EXPECT_EQ(checked, 7) << "the night item on two days";
    EXPECT_EQ(seen.size(), 6) << "One and Two share their text, Morning and the night's second day do not";
    delete view;
}

// The stash keeps drawn blocks up to its budget of image bytes as drawn (at scale 2 four times the
// bytes of the same block at scale 1), lets the oldest go first, keeps nothing undrawn, and gives a
// block back once, only for its day and when still usable.
TEST(DrawnItemStash, KeepsTheNewestDrawnBlocksWithinItsBudget)
{
    const auto drawn = [](int id, QSize size, double scale = 1) {
        TimeGridBlock block;
        block.key = OccurrenceKey{id, at(2026, 3, 9, 9)};
        block.image.pixmap = QPixmap(size * scale);
        block.image.pixmap.setDevicePixelRatio(scale);
        block.image.valid = true;
        return block;
    };
    const auto always = [](const TimeGridBlock&) { return true; };
    const FloatingDateTime monday = at(2026, 3, 9);
    // Room for two 100 x 100 images (40,000 bytes each, with 512 for the block), not three.
    DrawnItemStash<TimeGridBlock> stash(2 * (40000 + 512));
    stash.put(monday, drawn(5, {100, 100}, 2)); // scale 2: four times the bytes, more than the whole budget
    EXPECT_EQ(stash.size(), 0u);
    stash.put(monday, drawn(1, {100, 100}));
    stash.put(monday, drawn(2, {50, 50}, 2)); // a block half the size at scale 2: as many bytes
    EXPECT_EQ(stash.size(), 2u);
    EXPECT_EQ(stash.bytes(), 2 * (40000 + 512));
    stash.put(monday, drawn(3, {100, 100}));
    EXPECT_EQ(stash.size(), 2u);
    EXPECT_FALSE(stash.take(monday, {1, at(2026, 3, 9, 9)}, always)) << "the oldest went first";
    TimeGridBlock undrawn = drawn(4, {10, 10});
    undrawn.image.invalidate();
    stash.put(monday, std::move(undrawn));
    EXPECT_EQ(stash.size(), 2u) << "an undrawn block is not kept";
    EXPECT_FALSE(stash.take(at(2026, 3, 10), {2, at(2026, 3, 9, 9)}, always)) << "another day";
    const std::optional<TimeGridBlock> two = stash.take(monday, {2, at(2026, 3, 9, 9)}, always);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->image.pixmap.width(), 100);
    EXPECT_FALSE(stash.take(monday, {2, at(2026, 3, 9, 9)}, always)) << "given back once";
    EXPECT_FALSE(stash.take(monday, {3, at(2026, 3, 9, 9)}, [](const TimeGridBlock&) { return false; }));
    EXPECT_EQ(stash.size(), 0u) << "an unusable block is dropped as well";
    EXPECT_EQ(stash.bytes(), 0);
}

// Blocks fill their whole-pixel parts without antialiasing: on whole pixels that fills exactly the
// pixels the antialiased fill does, with the same values, opaque or see-through, at any scale.
TEST(EventBlockShape, WholePixelFillsDrawTheSameWithoutAntialiasing)
{
    struct Case {
        QRectF rect;
        QRgb colour;
        double dpr;
        QRgb under;
    };
    const Case cases[] = {
        {{0, 0, 16, 10}, 0xFFD6E4FF, 1, 0},          {{3, 5, 113, 38}, 0x802F6FEB, 1, 0},
        {{1, 2, 33, 77}, 0x40FF0000, 2, 0},          {{4, 0, 3, 40}, 0xFF2F6FEB, 2, 0},
        {{7, 9, 60, 21}, 0xC0123456, 1, 0xFF808080}, {{0.5, 0, 30, 20}, 0xC0123456, 2, 0x40FFFFFF},
    };
    for (const Case& c : cases) {
        QImage images[2];
        for (int antialiased = 0; antialiased < 2; ++antialiased) {
            QImage& image = images[antialiased];
            image = QImage((QSizeF(140, 100) * c.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.dpr);
            image.fill(QColor::fromRgba(c.under));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, antialiased == 1);
            p.fillRect(c.rect, QColor::fromRgba(c.colour));
        }
        EXPECT_EQ(images[0], images[1]) << c.rect.x() << "," << c.rect.y() << " " << c.rect.width() << "x"
                                        << c.rect.height() << " scale " << c.dpr;
        EXPECT_NE(images[0].pixel((c.rect.center() * c.dpr).toPoint()), c.under);
    }
}

// The images of blocks that leave the stash are drawn into again by blocks of their size; a block
// drawn into one looks exactly like one drawn into a new image.
TEST(DrawnItemStash, ImagesItLetsGoAreDrawnIntoAgain)
{
    // Sizes no other block of this test run has.
    const QSize size(173, 37);
    QPixmap used(size);
    used.fill(Qt::red);
    const qint64 usedKey = used.cacheKey();
    recycleBlockPixmap(std::move(used));
    EXPECT_EQ(takeBlockPixmap(size).cacheKey(), usedKey);
    EXPECT_NE(takeBlockPixmap(size).cacheKey(), usedKey) << "given once";
    EXPECT_EQ(takeBlockPixmap(QSize(174, 37)).size(), QSize(174, 37)) << "none of the size: a new one";

    QPixmap shared(QSize(171, 37));
    const QPixmap copy = shared;
    recycleBlockPixmap(QPixmap(shared));
    EXPECT_NE(takeBlockPixmap(QSize(171, 37)).cacheKey(), copy.cacheKey()) << "a pixmap painted elsewhere stays there";

    // The stash hands over the image of the block it lets go for room.
    DrawnItemStash<TimeGridBlock> stash(173 * 38 * 4 + 512);
    qint64 firstKey = 0;
    for (int id : {1, 2}) {
        TimeGridBlock block;
        block.key = OccurrenceKey{id, at(2026, 3, 9, 9)};
        block.image.pixmap = QPixmap(QSize(172, 38));
        block.image.pixmap.fill(Qt::red);
        block.image.valid = true;
        if (id == 1)
            firstKey = block.image.pixmap.cacheKey();
        stash.put(at(2026, 3, 9), std::move(block));
    }
    EXPECT_EQ(stash.size(), 1u);
    EXPECT_EQ(takeBlockPixmap(QSize(172, 38)).cacheKey(), firstKey);

    // Drawn into a red leftover or into a new image, a block looks the same.
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {300, 200});
    const OvThemeTokensPtr tokens = OvThemeTokens::of(host.get());
    EventBlockContent content;
    content.occurrence = EventOccurrence(timedEvent(7, QStringLiteral("Standup"), at(2026, 3, 9, 9), at(2026, 3, 9, 10), "lilac"),
                                         at(2026, 3, 9, 9), at(2026, 3, 9, 10));
    content.timeText = QStringLiteral("9:00");
    const QSize blockSize(120, 44);
    BlockImage fresh;
    BlockTitleLines freshLines;
    ASSERT_TRUE(fresh.refresh(blockSize, 1.0, content, false, false, tokens, host.get(), freshLines));
    QPixmap leftover(blockSize);
    leftover.fill(Qt::red);
    const qint64 leftoverKey = leftover.cacheKey();
    recycleBlockPixmap(std::move(leftover));
    BlockImage reused;
    BlockTitleLines reusedLines;
    ASSERT_TRUE(reused.refresh(blockSize, 1.0, content, false, false, tokens, host.get(), reusedLines));
    EXPECT_EQ(reused.pixmap.cacheKey() >> 32, leftoverKey >> 32) << "drawn into the leftover";
    EXPECT_EQ(reused.pixmap.toImage(), fresh.pixmap.toImage());
}

class OverlapTest : public ::testing::Test {
protected:
    void build(int count, int width)
    {
        std::vector<CalendarEventPtr> events;
        for (int i = 0; i < count; ++i)
            events.push_back(timedEvent(i + 1, QStringLiteral("Meeting %1").arg(i + 1), at(2026, 3, 9, 10),
                                        at(2026, 3, 9, 11)));
        const WeekLayout layout = buildWeekLayout({at(2026, 3, 9)}, events);
        column = new TimeGridDayColumn(recordingHooks(recorded), englishTexts(), &drag, nullptr, host.get());
        column->setGeometry(0, 0, width, 1152);
        column->setData({at(2026, 3, 9), layout.dayColumns[0], false, std::nullopt});
        host->show();
    }
    QvMenuSurface* openMenu() const
    {
        const QList<QvMenuSurface*> open = QvMenuHost::of(host.get())->openSurfaces();
        return open.isEmpty() ? nullptr : open.first();
    }
    Recorded recorded;
    GridDragNotifier drag;
    std::unique_ptr<QWidget> host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {300, 1152});
    TimeGridDayColumn* column = nullptr;
};

TEST_F(OverlapTest, AHundredEventsAtOneHourAreEachShownOrListedAndEachOpens)
{
    build(100, 78);
    const auto& blocks = column->blocks();
    ASSERT_EQ(blocks.size(), 100u);
    int shown = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].hidden)
            continue;
        ++shown;
        EXPECT_GE(blocks[i].rect.width(), int(kMinimumBlockWidth)) << "block " << i;
        // A click on a shown block opens that block.
        recorded.opened.clear();
        QTest::mouseClick(column, Qt::LeftButton, {}, blocks[i].rect.center());
        ASSERT_EQ(recorded.opened.size(), 1u) << "block " << i;
        EXPECT_EQ(recorded.opened[0], blocks[i].key);
        QTest::qWait(QApplication::doubleClickInterval() + 10); // the next click is not a double click
    }
    EXPECT_GE(shown, 2);
    ASSERT_EQ(column->overflows().size(), 1);
    const TimeGridOverflow& mark = column->overflows()[0];
    EXPECT_EQ(mark.hour, 10);
    EXPECT_EQ(mark.hiddenCount, 100 - shown);
    EXPECT_EQ(mark.items.size(), 100) << "the mark lists every item of its hour";
    EXPECT_LE(mark.rect.right(), 78 - int(gridmetrics::columnGutter));

    // The mark opens the hour's items; choosing one opens it.
    QTest::mouseClick(column, Qt::LeftButton, {}, mark.rect.center());
    QvMenuSurface* menu = openMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->rows().size(), 100);
    EXPECT_TRUE(menu->rows()[99]->entry().item()->label.startsWith(QStringLiteral("Meeting ")));
    recorded.opened.clear();
    menu->choose(99);
    ASSERT_EQ(recorded.opened.size(), 1u);
    EXPECT_EQ(recorded.opened[0], blocks[size_t(mark.items[99])].key);
}

TEST(ColumnPlacement, TheFormulaStandsWhereBlocksFitAndTheMarkTakesTheLastColumnElsewhere)
{
    const auto events = std::vector<CalendarEventPtr>{
        timedEvent(1, QStringLiteral("A"), at(2026, 3, 9, 10), at(2026, 3, 9, 11)),
        timedEvent(2, QStringLiteral("B"), at(2026, 3, 9, 10), at(2026, 3, 9, 11)),
        timedEvent(3, QStringLiteral("C"), at(2026, 3, 9, 10, 30), at(2026, 3, 9, 12)),
        timedEvent(4, QStringLiteral("D"), at(2026, 3, 9, 10, 45), at(2026, 3, 9, 11)),
        timedEvent(5, QStringLiteral("E"), at(2026, 3, 9, 14), at(2026, 3, 9, 15))};
    const QList<TimedSlot> slots4 = buildWeekLayout({at(2026, 3, 9)}, events).dayColumns[0];
    // 140 px: four columns of 33 px each fit, exactly as the formula places them.
    const ColumnPlacement wide = placeColumnBlocks(slots4, 140, true);
    EXPECT_TRUE(wide.overflows.isEmpty());
    for (int i = 0; i < slots4.size(); ++i) {
        EXPECT_FALSE(wide.hidden[i]);
        EXPECT_EQ(wide.blocks[i], placeTimedBlock(slots4[i], 140, true)) << i;
    }
    // 60 px: of 56 usable px the mark takes its 28 on the right; the other 28 hold one column of
    // blocks of at least the minimum width.
    const ColumnPlacement narrow = placeColumnBlocks(slots4, 60, true);
    ASSERT_EQ(narrow.overflows.size(), 1);
    int hidden = 0;
    for (int i = 0; i < slots4.size(); ++i) {
        hidden += narrow.hidden[i] ? 1 : 0;
        EXPECT_EQ(narrow.hidden[i], slots4[i].columnCount > 3 && slots4[i].column >= 1) << i;
        if (!narrow.hidden[i]) {
            EXPECT_GE(snappedRect(narrow.blocks[i].rect).width(), int(kMinimumBlockWidth)) << i;
        }
    }
    EXPECT_EQ(narrow.overflows[0].hiddenCount, hidden);
    EXPECT_EQ(narrow.overflows[0].hour, 10);
    EXPECT_EQ(narrow.overflows[0].rect.left(), 56 - int(kOverflowMarkWidth) + 1);
    EXPECT_EQ(narrow.overflows[0].rect.width(), int(kOverflowMarkWidth) - 1);
    // 70 px: 66 usable px, 38 of them beside the mark: two columns of blocks.
    const ColumnPlacement middle = placeColumnBlocks(slots4, 70, true);
    ASSERT_EQ(middle.overflows.size(), 1);
    for (int i = 0; i < slots4.size(); ++i)
        EXPECT_EQ(middle.hidden[i], slots4[i].columnCount > 3 && slots4[i].column >= 2) << i;
    // 30 px: no room for a block beside the mark: every crowded block is behind it.
    const ColumnPlacement tiny = placeColumnBlocks(slots4, 30, true);
    for (int i = 0; i < slots4.size(); ++i)
        EXPECT_EQ(tiny.hidden[i], slots4[i].columnCount > 1) << i;
    // The lone 14:00 event keeps the whole width.
    EXPECT_EQ(narrow.blocks[4], placeTimedBlock(slots4[4], 60, true));
}

TEST_F(OverlapTest, EachBlockIsAnAccessibleChildWithItsLabelRoleAndStates)
{
    build(3, 200);
    column->setData({column->day(), column->data().timedSlots, false, column->blocks()[1].key});
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(column);
    ASSERT_TRUE(iface);
    ASSERT_GE(iface->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* child = iface->child(i);
        ASSERT_TRUE(child) << i;
        EXPECT_EQ(child->role(), QAccessible::Button);
        EXPECT_EQ(child->text(QAccessible::Name), column->blockLabel(i));
        EXPECT_TRUE(child->text(QAccessible::Name).startsWith(QStringLiteral("Meeting %1").arg(i + 1)))
            << child->text(QAccessible::Name).toStdString();
        EXPECT_EQ(child->state().selected, i == 1);
        EXPECT_TRUE(child->state().focusable);
        EXPECT_EQ(iface->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), iface);
        EXPECT_EQ(child->rect(), column->globalRect(i));
    }
    // Focus on a block: the child says so and is the column's focus child.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    column->focusBlock(2, Qt::TabFocusReason);
    ASSERT_TRUE(column->hasFocus());
    EXPECT_TRUE(iface->child(2)->state().focused);
    EXPECT_FALSE(iface->child(0)->state().focused);
    EXPECT_EQ(iface->focusChild(), iface->child(2));
    // Its press action opens it.
    recorded.opened.clear();
    iface->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(recorded.opened.size(), 1u);
    EXPECT_EQ(recorded.opened[0], column->blocks()[0].key);
    // A reload without the blocks: the column has no block children left.
    const int widgets = iface->childCount() - 3;
    column->setData({column->day(), {}, false, std::nullopt});
    EXPECT_EQ(iface->childCount(), widgets);
}

TEST_F(OverlapTest, TheKeyboardWalksTheBlocksSelectsThemOpensWithEnterAndShowsTheMenu)
{
    build(3, 200);
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    QvInputModality::instance()->setKeyboardNavigationActive(true);
    column->clearFocus(); // the window's activation may have given it the focus already
    recorded.selected.clear();
    column->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(column->hasFocus());
    EXPECT_EQ(column->focusedBlock(), 0);
    EXPECT_EQ(recorded.selected, std::vector<OccurrenceKey>{column->blocks()[0].key}) << "focus selects";
    QTest::keyClick(column, Qt::Key_Down);
    EXPECT_EQ(column->focusedBlock(), 1);
    QTest::keyClick(column, Qt::Key_Tab);
    EXPECT_EQ(column->focusedBlock(), 2) << "Tab walks the blocks first";
    QTest::keyClick(column, Qt::Key_Up);
    EXPECT_EQ(column->focusedBlock(), 1);
    ASSERT_EQ(recorded.selected.size(), 4u);
    EXPECT_EQ(recorded.selected.back(), column->blocks()[1].key);
    QTest::keyClick(column, Qt::Key_Return);
    EXPECT_EQ(recorded.opened, std::vector<OccurrenceKey>{column->blocks()[1].key});
    QTest::keyClick(column, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(recorded.menus, std::vector<QString>{QStringLiteral("Meeting 2")});
    // The focused block draws its ring: its picture differs from the unfocused one.
    const QRect box = column->blocks()[1].rect;
    const QImage focused = column->grab(box).toImage();
    QTest::keyClick(column, Qt::Key_Down);
    EXPECT_NE(column->grab(box).toImage(), focused);
    QvInputModality::instance()->setKeyboardNavigationActive(false);
}

TEST_F(OverlapTest, ARightClickSelectsTheBlockBeforeItsMenuOpens)
{
    build(2, 200);
    recorded.selected.clear();
    QTest::mouseClick(column, Qt::RightButton, {}, column->blocks()[1].rect.center());
    EXPECT_EQ(recorded.selected, std::vector<OccurrenceKey>{column->blocks()[1].key});
    EXPECT_EQ(recorded.menus, std::vector<QString>{QStringLiteral("Meeting 2")});
    EXPECT_TRUE(recorded.opened.empty());
}

TEST(PaintedBand, BarsAreItemsTabWalksThemAndARightClickSelectsFirst)
{
    Recorded recorded;
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {756, 60});
    const QList<FloatingDateTime> days = weekOf(at(2026, 3, 8));
    const std::vector<CalendarEventPtr> events{allDayEvent(1, QStringLiteral("Trip"), at(2026, 3, 9), at(2026, 3, 11)),
                                               allDayEvent(2, QStringLiteral("Holiday"), at(2026, 3, 12), at(2026, 3, 12))};
    const WeekLayout layout = buildWeekLayout(days, events);
    auto* row = new AllDayBandRow(recordingHooks(recorded), englishTexts(), nullptr, host.get());
    row->setGeometry(0, 0, 756, 36);
    row->setData({days, layout.bars, std::nullopt});
    host->show();
    AllDayBandArea* area = row->area();
    ASSERT_EQ(area->bars().size(), 2u);
    EXPECT_TRUE(area->findChildren<EventBlock*>().isEmpty()) << "bars are painted, not widgets";

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area);
    ASSERT_TRUE(iface);
    ASSERT_GE(iface->childCount(), 2);
    EXPECT_EQ(iface->child(0)->role(), QAccessible::Button);
    EXPECT_TRUE(iface->child(0)->text(QAccessible::Name).startsWith(QStringLiteral("Trip")));
    EXPECT_TRUE(iface->child(1)->text(QAccessible::Name).startsWith(QStringLiteral("Holiday")));

    QTest::mouseClick(area, Qt::RightButton, {}, area->bars()[1].rect.center());
    EXPECT_EQ(recorded.selected, std::vector<OccurrenceKey>{area->bars()[1].key});
    EXPECT_EQ(recorded.menus, std::vector<QString>{QStringLiteral("Holiday")});

    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    area->clearFocus();
    recorded.selected.clear();
    area->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(area->focusedItem(), 0);
    QTest::keyClick(area, Qt::Key_Tab);
    EXPECT_EQ(area->focusedItem(), 1);
    EXPECT_TRUE(iface->child(1)->state().focused);
    EXPECT_FALSE(iface->child(0)->state().focused);
    EXPECT_EQ(recorded.selected, (std::vector<OccurrenceKey>{area->bars()[0].key, area->bars()[1].key}));
    QTest::keyClick(area, Qt::Key_Return);
    EXPECT_EQ(recorded.opened, std::vector<OccurrenceKey>{area->bars()[1].key});
    // Shift+F10 and the menu key open the focused bar's menu; F10 alone does not.
    QTest::keyClick(area, Qt::Key_F10);
    EXPECT_EQ(recorded.menus.size(), 1u);
    QTest::keyClick(area, Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(area, Qt::Key_Menu);
    EXPECT_EQ(recorded.menus, (std::vector<QString>{QStringLiteral("Holiday"), QStringLiteral("Holiday"), QStringLiteral("Holiday")}));
}

} // namespace
} // namespace orvanta::testing
