/*
 * Follows a dock icon from the day of the month to its delivery. Digit and sheet paths are built
 * as text, put into an SVG document and drawn as a PNG, and the tests check each of these stages,
 * down to single pixels. An updater listens to the clock service, draws when the day of the month
 * differs from the last one taken, and hands the bytes to a sink. The sinks tested at the end send
 * the icon to the host over a channel or write it to files. The updater remembers a day once its
 * sink has accepted the icon, so a refused or failed one is tried again.
 */
#include "app/clock/clock_service.h"
#include "app/host/dock_icon.h"
#include "l10n/localization_scope.h"
#include "app/host/host_channel_clients.h"
#include "engine/method_channel.h"
#include "tests/app/channel_test_support.h"
#include "tests/support/channel_call.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono;

namespace {

// The units digit 1 after shifting and fitting: a stem 60.8 wide in two pieces, one ending at the
// upper panel's lower edge, 519, the other starting at the lower panel's upper edge, 543.
const QString unitsOne = QStringLiteral("M605.6,344.6 L666.4,344.6 L666.4,519 L605.6,519 Z M605.6,543 L666.4,543 "
                                        "L666.4,717.4 L605.6,717.4 Z");

// A document point of the foreground group as an image pixel.
QPoint pixelOfGlyph(double x, double y)
{
    // The same translation and scale as the group in the SVG document, so the two must change
    // together. Point (512, 215) becomes (512.02, 276.37), which is cut to pixel (512, 276).
    return QPoint(int(81.1209 + x * 0.8416), int(95.4275 + y * 0.8416));
}

enum class Ink { transparent, dark, white };

// Sorts a pixel into one of three expected colours. A blend of two, as on an anti-aliased edge,
// fails the test, so probes have to lie well inside an area.
Ink inkAt(const QImage& image, QPoint p)
{
    const QColor c = image.pixelColor(p);
    // Alpha is looked at first, since the colour of a nearly invisible pixel says nothing.
    if (c.alpha() < 10)
        return Ink::transparent;
    if (c.red() > 240 && c.green() > 240 && c.blue() > 240)
        return Ink::white;
    // 0x22 is the grey of the background path, #222222, allowed to be off by up to 3 in each
    // channel.
    if (std::abs(c.red() - 0x22) < 4 && std::abs(c.green() - 0x22) < 4 && std::abs(c.blue() - 0x22) < 4
        && c.alpha() > 245)
        return Ink::dark;
    ADD_FAILURE() << "unexpected colour " << c.name(QColor::HexArgb).toStdString() << " at " << p.x() << ","
                  << p.y();
    return Ink::transparent;
}

} // namespace

TEST(DockIconPaths, NumbersRoundToOneDecimalHalfAwayFromZero)
{
    // 0.25 is exact in binary and therefore a true tie, and it goes to 0.3. A result without a
    // fraction loses its ".0", so 12.96 gives "13".
    const std::pair<double, const char*> cases[] = {
        {798, "798"}, {798.5, "798.5"}, {0.25, "0.3"}, {-0.25, "-0.3"}, {344.64, "344.6"},
        {519.0, "519"}, {666.4, "666.4"}, {12.96, "13"}, {-3.04, "-3"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatPathNumber(value), QString::fromLatin1(text)) << value;
}

// The shape is centred on 512 with a half-width of 412, which gives 924 on the right and 100 at
// the top. The second point lies lower than the first, so the angle runs clockwise on screen and
// 270 degrees is the top.
TEST(DockIconPaths, BackgroundIsTheSuperellipseIn360Points)
{
    const QString& d = dockIconBackgroundPath();
    // Whole numbers keep their ".0" in this path, unlike those from formatPathNumber.
    EXPECT_TRUE(d.startsWith(QStringLiteral("M924.0 512.0 L924.0 593.6 L923.9 619.7 "))) << d.left(60).toStdString();
    EXPECT_TRUE(d.endsWith(QStringLiteral(" L923.9 404.3 L924.0 430.4 Z"))) << d.right(60).toStdString();
    // One M and 359 L commands make the 360 points; Z closes the shape without repeating the
    // first.
    EXPECT_EQ(d.count(QLatin1Char('L')), 359);
    EXPECT_TRUE(d.contains(QStringLiteral(" L512.0 100.0 "))); // the top at 270 degrees
}

TEST(DockIconPaths, DigitsAreShiftedAndFittedToThePanels)
{
    // Shifting comes before fitting, because the fit scales by 0.8 around x = 512: x 629 becomes
    // 629 * 0.8 + 102.4 = 605.6. Heights use 0.8y + 119 in the upper panel and 0.8y + 123.8 in the
    // lower one, so y 500 ends at 519 or at 523.8.
    EXPECT_EQ(fitDigitToPanels(shiftDigitRight(dockDigitPaths()[1])), unitsOne);
    // Only x positions move by 310. The arc's radii and flags and the heights stay, and 302.25 +
    // 310 = 612.25 is rounded to 612.3.
    EXPECT_EQ(shiftDigitRight(QStringLiteral("M226,500 A55,55 0 0 0 302.25,413 Z")),
              QStringLiteral("M536,500 A55,55 0 0 0 612.3,413 Z"));

    // Day 7: a tens 0 and a units 7 moved right by 310, after the fixed sheet.
    const QString day7 = dockIconGlyphPath(7);
    EXPECT_EQ(day7, dockCalendarFramePath() + QLatin1Char(' ') + fitDigitToPanels(dockDigitPaths()[0])
                        + QLatin1Char(' ') + fitDigitToPanels(shiftDigitRight(dockDigitPaths()[7])));
    // The same text written out: tens 0 then units 7, both fitted to the panels.
    EXPECT_EQ(day7,
              QStringLiteral("M314,190 L710,190 A44,44 0 0 1 754,234 L754,240 L270,240 L270,234 A44,44 0 0 1 314,190 Z "
                             "M269.3,262 L754.7,262 A50,50 0 0 1 804.4,317 L784,519 L240,519 L219.6,317 A50,50 0 0 1 "
                             "269.3,262 Z M240,543 L784,543 L784,740 A60,60 0 0 1 724,800 L300,800 A60,60 0 0 1 "
                             "240,740 L240,543 Z "
                             "M283.2,519 L283.2,449.4 A104.8,104.8 0 0 1 492.8,449.4 L492.8,519 L432,519 L432,449.4 "
                             "A44,44 0 0 0 344,449.4 L344,519 Z "
                             "M283.2,543 L283.2,612.6 A104.8,104.8 0 0 0 492.8,612.6 L492.8,543 L432,543 L432,612.6 "
                             "A44,44 0 0 1 344,612.6 L344,543 Z "
                             "M531.2,344.6 L740.8,344.6 L740.8,405.4 L708.7,519 L645.5,519 L677.6,405.4 L531.2,405.4 Z "
                             "M703.3,543 L654,717.4 L590.8,717.4 L640.1,543 Z"));
    // Days 1 and 31 differ in the tens digit alone, so both texts end with the same units path.
    EXPECT_TRUE(dockIconGlyphPath(1).endsWith(unitsOne));
    EXPECT_TRUE(dockIconGlyphPath(31).endsWith(unitsOne));
    // The tens 0 upper subpath: x 226 -> 283.2, y 500 -> 519, radius 131 -> 104.8.
    EXPECT_TRUE(day7.contains(QStringLiteral("M283.2,519 L283.2,449.4 A104.8,104.8 0 0 1 492.8,449.4")));
    // A subpath with a point below 500 belongs to the lower panel.
    EXPECT_EQ(fitDigitToPanels(QStringLiteral("M512,500 L512,501 Z")), QStringLiteral("M512,523.8 L512,524.6 Z"));
}

TEST(DockIconPaths, BadInputIsRefused)
{
    // The values just outside the range 1 to 31, and a negative one.
    for (int day : {0, 32, -1})
        EXPECT_THROW(dockIconGlyphPath(day), std::out_of_range) << day;
    try {
        // Curves of type Q are not among the commands the fit reads. The error quotes the whole
        // token, with its numbers.
        fitDigitToPanels(QStringLiteral("M1,2 Q3,4 Z"));
        ADD_FAILURE() << "no error";
    } catch (const DockPathFormatError& e) {
        EXPECT_STREQ(e.what(), "Token de caminho desconhecido: \"Q3,4\"");
    }
    try {
        // The arc's first radius is not a number. The test accepts the error from either of the
        // two calls.
        shiftDigitRight(QStringLiteral("M1,2 Ax,4 0 0 1 5,6 Z"));
        fitDigitToPanels(QStringLiteral("M1,2 Ax,4 0 0 1 5,6 Z"));
        ADD_FAILURE() << "no error";
    } catch (const DockPathFormatError& e) {
        EXPECT_STREQ(e.what(), "Invalid double");
    }
    // This arc stops after its first flag. The second flag and the end point are absent, which
    // must give the format error and not a read past the last token.
    EXPECT_THROW(fitDigitToPanels(QStringLiteral("M1,2 A3,4 0 0")), DockPathFormatError);
}

TEST(DockIconSvg, IsSixLinesInTheFixedShape)
{
    const QString svg = buildDockIconSvg(7);
    const QStringList lines = svg.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7); // six lines, each ended by a line feed
    EXPECT_TRUE(lines[6].isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("<svg width=\"1024\" height=\"1024\" viewBox=\"0 0 1024 1024\" fill=\"none\" "
                                       "xmlns=\"http://www.w3.org/2000/svg\">"));
    EXPECT_EQ(lines[1], QStringLiteral("<path fill=\"#222222\" d=\"") + dockIconBackgroundPath() + "\"/>");
    // These are the numbers that pixelOfGlyph applies to find its probes.
    EXPECT_EQ(lines[2], QStringLiteral("<g transform=\"translate(81.1209 95.4275) scale(0.8416)\">"));
    // The even-odd rule cuts the digits out: a point inside both a panel and a digit is enclosed
    // twice, counts as outside and shows the dark background.
    EXPECT_EQ(lines[3], QStringLiteral("<path fill=\"white\" fill-rule=\"evenodd\" d=\"") + dockIconGlyphPath(7)
                            + "\"/>");
    EXPECT_EQ(lines[4], QStringLiteral("</g>"));
    EXPECT_EQ(lines[5], QStringLiteral("</svg>"));
}

TEST(DockIconRendering, DrawsTheSheetWithDigitsCutOut)
{
    const QByteArray png7 = renderDockIcon(7);
    // Compressed: a small fraction of the 4 MiB of raw pixels that travel to the host otherwise.
    EXPECT_LT(png7.size(), 256 * 1024);
    const QImage day7 = QImage::fromData(png7, "PNG");
    const QImage day1 = QImage::fromData(renderDockIcon(1), "PNG");
    ASSERT_EQ(day7.size(), QSize(1024, 1024));
    ASSERT_EQ(day1.size(), QSize(1024, 1024));

    // One pixel with the ink expected for day 7 and for day 1. Both days have a tens 0, so they
    // may differ in the units digit alone.
    struct Probe {
        const char* what;
        QPoint pixel;
        Ink day7;
        Ink day1;
    };
    // The last two probes tell the units apart. Point (545, 370) lies in the top bar of the 7,
    // which starts at x 531.2, but left of the stem of the 1, which starts at 605.6. Point (636,
    // 450) lies in that stem, while the slanted stroke of the 7 begins near x 665 at this height.
    const Probe probes[] = {
        {"corner outside the rounded square", {20, 20}, Ink::transparent, Ink::transparent},
        {"near the square's corner, outside the superellipse", {130, 130}, Ink::transparent, Ink::transparent},
        {"background above the sheet", {512, 150}, Ink::dark, Ink::dark},
        {"background inside the left edge", {110, 512}, Ink::dark, Ink::dark},
        {"the tab", pixelOfGlyph(512, 215), Ink::white, Ink::white},
        {"gap between tab and upper panel", pixelOfGlyph(512, 251), Ink::dark, Ink::dark},
        {"upper panel between the digits", pixelOfGlyph(512, 400), Ink::white, Ink::white},
        {"gap between the panels", pixelOfGlyph(512, 531), Ink::dark, Ink::dark},
        {"lower panel between the digits", pixelOfGlyph(512, 700), Ink::white, Ink::white},
        {"below the sheet", pixelOfGlyph(512, 850), Ink::dark, Ink::dark},
        {"tens 0, left stroke (cut out)", pixelOfGlyph(313, 479), Ink::dark, Ink::dark},
        {"tens 0, its hole", pixelOfGlyph(388, 479), Ink::white, Ink::white},
        {"units 7 top bar left of the 1", pixelOfGlyph(545, 370), Ink::dark, Ink::white},
        {"units 1 stem", pixelOfGlyph(636, 450), Ink::white, Ink::dark},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(inkAt(day7, p.pixel), p.day7);
        EXPECT_EQ(inkAt(day1, p.pixel), p.day1);
    }
}

TEST(DockIconRendering, DrawsWhatTheSvgDocumentDescribes)
{
    // The icon is drawn from the same paths as the document; an SVG renderer given the document
    // itself must see the same picture, apart from anti-aliased edge pixels.
    for (int day : {7, 28}) {
        // Days 7 and 28 together draw four different digits: 0, 7, 2 and 8.
        SCOPED_TRACE(day);
        QSvgRenderer renderer(buildDockIconSvg(day).toUtf8());
        ASSERT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.defaultSize(), QSize(1024, 1024));
        QImage reference(1024, 1024, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the document leaves the corners unpainted, so
        // they have to be cleared first.
        reference.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        // Both images need the same pixel layout, because the loop below reads their raw lines.
        const QImage drawn = QImage::fromData(renderDockIcon(day), "PNG").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), reference.size());
        int differing = 0;
        for (int y = 0; y < 1024; ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
            for (int x = 0; x < 1024; ++x) {
                // The largest difference among the four channels decides. A limit of 96 out of 255
                // lets slightly different edge smoothing pass, while white in place of dark is far
                // above it.
                const int d = std::max({std::abs(qAlpha(a[x]) - qAlpha(b[x])), std::abs(qRed(a[x]) - qRed(b[x])),
                                        std::abs(qGreen(a[x]) - qGreen(b[x])), std::abs(qBlue(a[x]) - qBlue(b[x]))});
                if (d > 96)
                    ++differing;
            }
        }
        // Only a few edge pixels may differ; one wrong digit alone differs in thousands.
        EXPECT_LT(differing, 200);
    }
}

namespace {

// A sink whose answer the test chooses: it takes the icon, refuses it or throws.
class FakeSink final : public DockIconSink {
public:
    QCoro::Task<bool> setIcon(QByteArray png, int day) override
    {
        // Noted before the outcome is decided, so days lists the attempts, including those that
        // were refused or failed.
        days.push_back(day);
        lastPng = png;
        if (fail)
            throw std::runtime_error("sink down");
        co_return accept;
    }
    std::vector<int> days;
    QByteArray lastPng;
    bool accept = true;
    bool fail = false;
};

// The updater is declared last, so it is destroyed before the service it listens to and the sink
// it writes to. The clock service is already running when a test begins, but the updater is not
// started.
class DockIconUpdaterTest : public ::testing::Test {
protected:
    DockIconUpdaterTest()
        : clock(floatingDateTime(2024, 3, 31, 10, 0, 0)),
          service(clock, zones, source, [] {}, &timers),
          updater(service, sink, [this](int day) {
              ++renders;
              if (renderFails)
                  throw std::logic_error("no painter");
              return QByteArray::number(day);
          })
    {
        runTask(service.start());
    }
    // Asks for an update and waits for it. Updates run in turn, so those asked for earlier are
    // finished too. This is itself an attempt to draw when the current day has not been accepted
    // yet.
    void settle() { runTask(updater.update()); }
    void moveTo(FloatingDateTime t, const FakeTimeZoneSource::Zone& zone)
    {
        // Time and zone are set before the signal, because the look it starts reads both.
        clock.set(t);
        zones.set(zone);
        runTask(service.signal(ClockSignal::timeZoneChanged));
        settle();
    }

    FakeClock clock;
    FakeTimeZoneSource zones{{QStringLiteral("Europe/Lisbon"), hours{1}}};
    ClockSignalSource source;
    FakeTimers timers;
    ClockService service;
    FakeSink sink;
    int renders = 0;
    bool renderFails = false;
    DockIconUpdater updater;
};

} // namespace

// What counts is the number of the day, not the service's day value: that value also changes when
// a new zone moves midnight to another instant.
TEST_F(DockIconUpdaterTest, DrawsOncePerNewDayOfTheMonth)
{
    updater.start();
    settle();
    EXPECT_EQ(sink.days, std::vector<int>{31});
    EXPECT_EQ(sink.lastPng, QByteArray("31"));
    EXPECT_EQ(updater.lastDrawnDay(), 31);

    // Another zone, same date: the day value changes but the day of the month does not.
    moveTo(floatingDateTime(2024, 3, 31, 11, 0, 0), {QStringLiteral("Europe/Berlin"), hours{2}});
    EXPECT_EQ(sink.days, std::vector<int>{31});

    moveTo(floatingDateTime(2024, 4, 1, 0, 0, 5), {QStringLiteral("Europe/Berlin"), hours{2}});
    EXPECT_EQ(sink.days, (std::vector<int>{31, 1}));

    // A burst of updates draws at most once.
    updater.update();
    updater.update();
    settle();
    // One drawing for day 31 and one for day 1. The burst found day 1 already accepted and
    // rendered nothing.
    EXPECT_EQ(renders, 2);

    updater.stop();
    clock.set(floatingDateTime(2024, 4, 2, 0, 0, 5));
    runTask(service.signal(ClockSignal::dayChanged));
    EXPECT_EQ(service.today(), floatingDateTime(2024, 4, 2, 0, 0, 0));
    // After stop, an update that is asked for directly still draws the service's current day.
    runTask(updater.update()); // nothing was queued behind this one
    EXPECT_EQ(sink.days, (std::vector<int>{31, 1, 2}));
}

// The updater swallows failures from the renderer and from the sink, so each settle returns
// normally. lastDrawnDay stays empty until an icon is accepted, and that is what makes the next
// update try again.
TEST_F(DockIconUpdaterTest, RefusedOrFailedIconsAreTriedAgainAtTheNextChange)
{
    LogCapture log;
    sink.accept = false;
    updater.start();
    settle();
    EXPECT_EQ(updater.lastDrawnDay(), std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty()); // a refused icon is not logged by the updater

    sink.accept = true;
    sink.fail = true;
    settle();
    EXPECT_EQ(updater.lastDrawnDay(), std::nullopt);
    // Exactly one line, naming the type of the exception: the refusals before it left none.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("dock: falha ao desenhar o ícone: runtime_error")});

    sink.fail = false;
    // A failing renderer stops the update before the sink is reached, so this round adds no entry
    // to days.
    renderFails = true;
    settle();
    EXPECT_EQ(log.lines().last(), QStringLiteral("dock: falha ao desenhar o ícone: logic_error"));

    renderFails = false;
    settle();
    EXPECT_EQ(updater.lastDrawnDay(), 31);
    // Refused at start and at the first settle, thrown by the sink, then taken.
    EXPECT_EQ(sink.days, (std::vector<int>{31, 31, 31, 31}));
}

namespace {

std::optional<bool> sendIcon(ChannelDockIconSink& sink)
{
    // The hex escape ends at P, which is no hex digit, so this is four bytes: 0x89, P, N and G.
    return runTask(sink.setIcon(QByteArray("\x89PNG"), 7));
}

} // namespace

// A true from the host means taken. False, null and a missing handler mean not taken and are not
// logged. An error answer also means not taken but is logged, and an answer of another type is
// thrown as an error.
TEST(ChannelDockIconSink, TurnsTheHostsAnswersIntoTakenOrNot)
{
    EngineMessenger engine;
    ChannelDockIconSink sink(engine.app());
    MethodChannel host(engine.host(), "orvanta/dock");
    LogCapture log;

    // No handler on the host side: false, silently.
    EXPECT_EQ(sendIcon(sink), false);
    EXPECT_TRUE(log.lines().isEmpty());

    EncodableValue received;
    EncodableValue answer;
    // While set, the host answers with this error instead of with the value in answer.
    std::optional<MethodError> refuse;
    host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        received = call.arguments;
        if (refuse)
            result.error(refuse->code, refuse->message);
        else
            result.success(answer);
    });
    answer = true;
    EXPECT_EQ(sendIcon(sink), true);
    // The icon arrives as a byte list, unchanged and without the day next to it.
    EXPECT_EQ(received, EncodableValue(EncodableBytes{0x89, 'P', 'N', 'G'}));
    answer = false;
    EXPECT_EQ(sendIcon(sink), false);
    answer = nullptr;
    EXPECT_EQ(sendIcon(sink), false);
    EXPECT_TRUE(log.lines().isEmpty());

    refuse = MethodError{"bad-image", "not an image", {}};
    EXPECT_EQ(sendIcon(sink), false);
    // The line carries the error's code, not its message.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("dock: o sistema recusou o ícone: bad-image")});

    refuse.reset();
    answer = std::string("yes");
    EXPECT_THROW(sendIcon(sink), HostChannelError);
}

// The current language is shared by the whole program, so the test sets it at the start and puts
// English back at the end.
TEST(ChannelDockIconSink, GivesTheTrayMenuItsTextsInTheApplicationsLanguage)
{
    setCurrentAppLanguage(AppLanguages::english);
    EngineMessenger engine;
    MethodChannel host(engine.host(), "orvanta/dock");
    std::vector<MethodCall> calls;
    host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        calls.push_back(call);
        result.success(true);
    });
    const auto menu = [](const char* show, const char* quit) {
        EncodableMap texts;
        texts.push_back({std::string("show"), std::string(show)});
        texts.push_back({std::string("quit"), std::string(quit)});
        return MethodCall{"setTrayMenu", EncodableValue(texts)};
    };
    {
        ChannelDockIconSink sink(engine.app());
        sink.prepare();
        // The texts arrive through the messenger some time after prepare returns, so the test
        // waits for the call.
        ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));
        EXPECT_EQ(calls[0], menu("Show Orvanta", "Quit Orvanta"));

        setCurrentAppLanguage(AppLanguages::deutsch); // the menu follows the language
        ASSERT_TRUE(waitUntil([&] { return calls.size() == 2; }));
        EXPECT_EQ(calls[1], menu("Orvanta anzeigen", "Orvanta beenden"));
    }
    setCurrentAppLanguage(AppLanguages::english); // the sink is gone: nothing more is sent
    // The ping is sent after the language change on the same channel. When it is answered, a menu
    // sent by a sink that was still listening would have arrived already, so three calls mean two
    // menus and the ping.
    EXPECT_EQ(callAndWait(engine.app(), "orvanta/dock", "ping"), MethodResponse::success(true));
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back().method, "ping");
}

TEST(FileDockIconSink, WritesTheLatestAndTheDaysIcon)
{
    QTemporaryDir dir;
    // The folder "out" does not exist yet; the sink has to create it.
    FileDockIconSink sink(dir.path() + QStringLiteral("/out"));
    EXPECT_TRUE(runTask(sink.setIcon(QByteArray("png-bytes"), 7)));
    QFile latest(dir.path() + QStringLiteral("/out/dock.png"));
    // The day is padded to two digits in the file name, so day 7 is written as 07. The bytes are
    // stored as given, without being checked as an image.
    QFile day(dir.path() + QStringLiteral("/out/dock-07.png"));
    ASSERT_TRUE(latest.open(QIODevice::ReadOnly));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    EXPECT_EQ(latest.readAll(), QByteArray("png-bytes"));
    EXPECT_EQ(day.readAll(), QByteArray("png-bytes"));
}
