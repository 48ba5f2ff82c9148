// Pictures of every kit control in each state, in light, dark and high contrast, at 1x and 2x:
// build/screenshots/kit/<control>-<theme>[@2x].png.
#include "design/qv_button.h"
#include "design/qv_icon_button.h"
#include "design/qv_shortcut_hint.h"
#include "tests/design/kit_sheet.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

QWidget* button(QWidget* parent, bool enabled, const QString& label, QvButtonKind kind, bool isDefault = false,
                std::optional<OvIcons> icon = std::nullopt)
{
    auto* b = new QvButton(label, enabled ? std::function<void()>([] {}) : std::function<void()>(), kind, parent);
    b->setDefault(isDefault);
    b->setIcon(icon);
    return b;
}

TEST(KitRender, Buttons)
{
    writeSheets(QStringLiteral("buttons"),
                {
                    {"primary", [](QWidget* p, bool e) { return button(p, e, "Save", QvButtonKind::primary); }},
                    {"secondary", [](QWidget* p, bool e) { return button(p, e, "Cancel", QvButtonKind::secondary); }},
                    {"text", [](QWidget* p, bool e) { return button(p, e, "Learn more", QvButtonKind::text); }},
                    {"secondary, default",
                     [](QWidget* p, bool e) { return button(p, e, "Continue", QvButtonKind::secondary, true); }},
                    {"with icon",
                     [](QWidget* p, bool e) { return button(p, e, "New event", QvButtonKind::primary, false, OvIcons::plus); }},
                    {"long label",
                     [](QWidget* p, bool e) {
                         QWidget* b = button(p, e, "A label far too long for its button", QvButtonKind::secondary);
                         b->resize(150, 32);
                         return b;
                     }},
                    {"empty label", [](QWidget* p, bool e) { return button(p, e, "", QvButtonKind::secondary); }},
                });
}

TEST(KitRender, IconButtons)
{
    auto iconButton = [](QWidget* p, bool e, OvIcons icon, bool selected, double box) {
        auto* b = new QvIconButton(icon, "Tooltip", e ? std::function<void()>([] {}) : std::function<void()>(), p);
        b->setSelected(selected);
        b->setBoxSize(box);
        return static_cast<QWidget*>(b);
    };
    writeSheets(QStringLiteral("icon-buttons"),
                {
                    {"plain", [=](QWidget* p, bool e) { return iconButton(p, e, OvIcons::plus, false, 28); }},
                    {"selected", [=](QWidget* p, bool e) { return iconButton(p, e, OvIcons::panelLeft, true, 28); }},
                    {"box 24", [=](QWidget* p, bool e) { return iconButton(p, e, OvIcons::close, false, 24); }},
                },
                {120, 44});
}

TEST(KitRender, Tooltip)
{
    for (const KitTheme& theme : kitThemes()) {
        auto window = themedWindow(theme, {260, 90});
        auto* b = new QvIconButton(OvIcons::plus, QStringLiteral("New event"), [] {}, window.get());
        b->setShortcut(shortcutPair(Qt::Key_N));
        b->move(20, 16);
        b->show();
        b->hint()->showNow();
        ASSERT_TRUE(b->hint()->isShowing());
        const QImage image = grabControl(window.get(), 2.0);
        EXPECT_TRUE(image.save(screenshotDir(QStringLiteral("kit")) +
                               QStringLiteral("/tooltip-%1@2x.png").arg(QLatin1String(theme.name))));
    }
}

} // namespace
} // namespace orvanta
