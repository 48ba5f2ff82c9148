// The header's today control on screen, as the window's backing store holds it after each change
// of the shown period and the search: drawn exactly as the kit draws a disabled secondary button
// while the period holds today and the search is empty, and as an enabled one otherwise.
#include "calendar/views/calendar_header_bar.h"
#include "design/controls/qv_button.h"
#include "design/fields/qv_search_field.h"
#include "tests/calendar/window_fixture.h"
#include "tests/support/test_support.h"

#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// What the window shows now (the backing store, so a change that was never repainted shows).
QImage onScreen(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// A plain secondary kit button with the given label and size over a backdrop of one colour.
QImage kitButton(const OvThemeTokensPtr& tokens, OvBrightness brightness, const QString& label, QSize size,
                 bool enabled, QRgb backdrop)
{
    auto host = themedHost(brightness, tokens, size);
    auto* button = new QvButton(label, enabled ? std::function<void()>([] {}) : std::function<void()>(),
                                QvButtonKind::secondary, host.get());
    button->resize(size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(backdrop);
    QPainter p(&image);
    button->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The darkest or lightest grey of the label: the colour the text is drawn in.
int labelGrey(const QImage& image, bool dark)
{
    int found = dark ? 255 : 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            found = dark ? qMin(found, grey) : qMax(found, grey);
        }
    return found;
}

TEST(HeaderBarRender, TodayLooksDisabledExactlyLikeTheKitsDisabledButton)
{
    const QString dir = screenshotDir(QStringLiteral("window"));
    const struct {
        const char* name;
        OvBrightness brightness;
        OvThemeTokensPtr tokens;
    } themes[] = {{"light", OvBrightness::light, OvThemeTokens::defaultLight()},
                  {"dark", OvBrightness::dark, OvThemeTokens::defaultDark()}};
    for (const auto& theme : themes) {
        SCOPED_TRACE(theme.name);
        WindowFixture f(at(2026, 3, 11, 14, 30));
        f.reduceMotion = false; // the box fades between the two looks, as in use
        CalendarWindow& window = f.make({1280, 820}, theme.tokens, theme.brightness);
        auto* today = window.findChild<QvButton*>(QStringLiteral("header-today"));
        ASSERT_TRUE(today);
        const QWidget* host = f.host.get();

        const struct {
            const char* step;
            std::function<void()> change;
            bool enabled;
        } steps[] = {
            {"this-week", [] {}, false},
            {"next-week", [&] { waitForTask(f.calendar->handle(CalendarStepped{1})); }, true},
            {"back", [&] { waitForTask(f.calendar->handle(CalendarStepped{-1})); }, false},
            {"searching", [&] { window.searchField()->controller()->setText(QStringLiteral("plan")); }, true},
            {"search-cleared", [&] { window.searchField()->clear(); }, false},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.step);
            s.change();
            f.settle();
            waitPastTimers(std::chrono::milliseconds(200));
            f.settle();
            ASSERT_EQ(today->hasOnPressed(), s.enabled);
            const QImage shot = onScreen(f.host.get());
            const QRect box(today->mapTo(host, QPoint()), today->size());
            const QImage drawn = shot.copy(box);
            // The bar's own backdrop, in the gap left of the button.
            const QRgb backdrop = shot.pixel(box.left() - 2, box.center().y());
            const QImage disabled =
                kitButton(theme.tokens, theme.brightness, today->label(), today->size(), false, backdrop);
            const QImage enabled =
                kitButton(theme.tokens, theme.brightness, today->label(), today->size(), true, backdrop);
            ASSERT_GT(differingPixels(disabled, enabled), 0);
            EXPECT_EQ(differingPixels(drawn, s.enabled ? enabled : disabled), 0);
            EXPECT_GT(differingPixels(drawn, s.enabled ? disabled : enabled), 0);
            // The label is in the secondary text colour while disabled, the primary one otherwise.
            const bool darkText = theme.brightness == OvBrightness::light;
            const OvColor text = s.enabled ? theme.tokens->textPrimary : theme.tokens->textSecondary;
            EXPECT_EQ(labelGrey(drawn, darkText), qGray(text.toQColor().rgb()));
            EXPECT_TRUE(drawn.save(dir + QStringLiteral("/header-today-%1-%2.png")
                                             .arg(QString::fromLatin1(theme.name), QString::fromLatin1(s.step))));
        }
    }
}

} // namespace
} // namespace orvanta::testing
