// Key bindings: their labels on Apple and other platforms, and how an activator matches keys.
#include "design/interaction/qv_shortcut_label.h"

#include <gtest/gtest.h>
#include <QKeyEvent>

namespace orvanta {
namespace {

// Tables drive these checks of how a key binding is written out and recognised. A ShortcutPair
// holds two activators: macOS and iOS read the first, linux and windows the second, and the label
// is built from whichever was picked. Single keys are labelled separately, with a flag that
// chooses between the Apple glyph and the spelled-out text. Matching then takes one activator and
// compares it with a real QKeyEvent.
TEST(ShortcutLabel, KeyLabelTable)
{
    struct Case {
        Qt::Key key;
        const char16_t* glyph;
        const char16_t* text;
    };
    // Some rows differ only in the key, since Return and Enter share a label. Others give both
    // platforms the same text: arrows, letters, Space, Menu. Minus is written as U+2212, not the
    // ASCII hyphen.
    const Case cases[] = {
        {Qt::Key_Return, u"⏎", u"Enter"},     {Qt::Key_Enter, u"⏎", u"Enter"},    {Qt::Key_Escape, u"⎋", u"Esc"},
        {Qt::Key_Tab, u"⇥", u"Tab"},          {Qt::Key_Backspace, u"⌫", u"Backspace"},
        {Qt::Key_Delete, u"⌦", u"Del"},       {Qt::Key_Space, u"Space", u"Space"}, {Qt::Key_Up, u"↑", u"↑"},
        {Qt::Key_Left, u"←", u"←"},           {Qt::Key_Home, u"↖", u"Home"},       {Qt::Key_End, u"↘", u"End"},
        {Qt::Key_PageUp, u"⇞", u"PgUp"},      {Qt::Key_PageDown, u"⇟", u"PgDn"},   {Qt::Key_Menu, u"Menu", u"Menu"},
        {Qt::Key_Minus, u"\u2212", u"\u2212"}, {Qt::Key_Backslash, u"\\", u"\\"},  {Qt::Key_QuoteLeft, u"`", u"`"},
        {Qt::Key_Comma, u",", u","},          {Qt::Key_Slash, u"/", u"/"},
        {Qt::Key_T, u"T", u"T"},              {Qt::Key_1, u"1", u"1"},             {Qt::Key_F11, u"F11", u"F11"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyLabel(c.key, true), QString::fromUtf16(c.glyph)) << c.key;
        EXPECT_EQ(keyLabel(c.key, false), QString::fromUtf16(c.text)) << c.key;
    }
}

TEST(ShortcutLabel, ActivatorLabelsPerPlatform)
{
    struct Case {
        ShortcutPair pair;
        const char16_t* apple;
        const char16_t* other;
    };
    // The flags after the key are control, shift, alt, meta, but labels use their own order: ⌃⌥⇧⌘
    // run together on Apple, Ctrl+Alt+Shift+Win joined by plus signs elsewhere. The last row sets
    // all four to pin that order. shortcutPair puts meta on the Apple side and control on the
    // other, and its second argument adds shift to both: T with true gives ⇧⌘T and Ctrl+Shift+T.
    const Case cases[] = {
        {shortcutPair(Qt::Key_T, true), u"⇧⌘T", u"Ctrl+Shift+T"},
        {shortcutPair(Qt::Key_Minus), u"⌘\u2212", u"Ctrl+\u2212"},
        {shortcutPair(Qt::Key_Left), u"⌘←", u"Ctrl+←"},
        {{{Qt::Key_F, true, false, false, true}, {Qt::Key_F11}}, u"⌃⌘F", u"F11"},
        {{{Qt::Key_W, false, true, false, true}, {Qt::Key_F4, false, false, true, false}}, u"⇧⌘W", u"Alt+F4"},
        {{{Qt::Key_Backslash, false, false, true, true}, {Qt::Key_Backslash, true, true, false, false}}, u"⌥⌘\\",
         u"Ctrl+Shift+\\"},
        {{{Qt::Key_A, true, true, true, true}, {Qt::Key_A, true, true, true, true}}, u"⌃⌥⇧⌘A", u"Ctrl+Alt+Shift+Win+A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortcutLabel(c.pair, QvTargetPlatform::macOS), QString::fromUtf16(c.apple));
        EXPECT_EQ(shortcutLabel(c.pair, QvTargetPlatform::iOS), QString::fromUtf16(c.apple));
        EXPECT_EQ(shortcutLabel(c.pair, QvTargetPlatform::linux), QString::fromUtf16(c.other));
        EXPECT_EQ(shortcutLabel(c.pair, QvTargetPlatform::windows), QString::fromUtf16(c.other));
    }
}

TEST(ShortcutPair, ActivatorsAndMatching)
{
    // The two sides share a key but no modifier, so picking the wrong side would show up in the
    // next two checks.
    const ShortcutPair inspector{{Qt::Key_Backslash, false, false, true, true}, {Qt::Key_Backslash, true, true, false, false}};
    EXPECT_EQ(inspector.activatorFor(QvTargetPlatform::macOS).meta, true);
    EXPECT_EQ(inspector.activatorFor(QvTargetPlatform::linux).control, true);
    EXPECT_EQ(shortcutPair(Qt::Key_N), shortcutPair(Qt::Key_N));
    EXPECT_NE(shortcutPair(Qt::Key_N), shortcutPair(Qt::Key_N, true));

    struct Case {
        const char* name;
        QvKeyActivator activator;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        bool matches;
    };
    const QvKeyActivator ctrlShiftBackslash = inspector.otherActivator;
    const Case cases[] = {
        {"exact", {Qt::Key_N, true}, Qt::Key_N, Qt::ControlModifier, false, true},
        {"repeat", {Qt::Key_Right, true}, Qt::Key_Right, Qt::ControlModifier, true, true},
        {"keypad flag ignored", {Qt::Key_Right, true}, Qt::Key_Right, Qt::ControlModifier | Qt::KeypadModifier, false,
         true},
        {"extra modifier", {Qt::Key_N, true}, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {"missing modifier", {Qt::Key_N, true}, Qt::Key_N, Qt::NoModifier, false, false},
        {"other key", {Qt::Key_N, true}, Qt::Key_M, Qt::ControlModifier, false, false},
        {"shifted symbol", ctrlShiftBackslash, Qt::Key_Bar, Qt::ControlModifier | Qt::ShiftModifier, false, true},
        {"shifted symbol without shift flag", {Qt::Key_Backslash, true}, Qt::Key_Bar, Qt::ControlModifier, false,
         false},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString(), c.repeat);
        EXPECT_EQ(c.activator.matches(event), c.matches) << c.name;
    }
}

} // namespace
} // namespace orvanta
