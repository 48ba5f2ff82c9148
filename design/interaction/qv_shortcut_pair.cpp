/*
 * Builds key bindings, picks the half that applies to a platform and tests it against key events.
 * matches() compares the modifiers first and then the key, with unshifted() as the last resort for
 * symbols that Shift produces. The hash functions let activators and pairs serve as QHash keys.
 */
#include "design/interaction/qv_shortcut_pair.h"

#include <QKeyEvent>

namespace orvanta {
namespace {

// With Shift held a layout reports the shifted symbol ("|" for "\"); a binding names the base
// key. The US layout's pairs, which the bindings of this program use.
Qt::Key unshifted(int key)
{
    switch (key) {
    case Qt::Key_Bar: return Qt::Key_Backslash;
    case Qt::Key_Question: return Qt::Key_Slash;
    case Qt::Key_Less: return Qt::Key_Comma;
    case Qt::Key_Greater: return Qt::Key_Period;
    case Qt::Key_BraceLeft: return Qt::Key_BracketLeft;
    case Qt::Key_BraceRight: return Qt::Key_BracketRight;
    case Qt::Key_Colon: return Qt::Key_Semicolon;
    case Qt::Key_QuoteDbl: return Qt::Key_Apostrophe;
    case Qt::Key_AsciiTilde: return Qt::Key_QuoteLeft;
    case Qt::Key_Plus: return Qt::Key_Equal;
    case Qt::Key_Underscore: return Qt::Key_Minus;
    case Qt::Key_Exclam: return Qt::Key_1;
    case Qt::Key_At: return Qt::Key_2;
    case Qt::Key_NumberSign: return Qt::Key_3;
    case Qt::Key_Dollar: return Qt::Key_4;
    case Qt::Key_Percent: return Qt::Key_5;
    case Qt::Key_AsciiCircum: return Qt::Key_6;
    case Qt::Key_Ampersand: return Qt::Key_7;
    case Qt::Key_Asterisk: return Qt::Key_8;
    case Qt::Key_ParenLeft: return Qt::Key_9;
    case Qt::Key_ParenRight: return Qt::Key_0;
    // Qt reports Shift+Tab as Key_Backtab, so a Tab binding with Shift matches through this row.
    case Qt::Key_Backtab: return Qt::Key_Tab;
    default: return Qt::Key(key);
    }
}

} // namespace

Qt::KeyboardModifiers QvKeyActivator::modifiers() const
{
    Qt::KeyboardModifiers m;
    if (control)
        m |= Qt::ControlModifier;
    if (shift)
        m |= Qt::ShiftModifier;
    if (alt)
        m |= Qt::AltModifier;
    if (meta)
        m |= Qt::MetaModifier;
    return m;
}

QKeySequence QvKeyActivator::toKeySequence() const
{
    return QKeySequence(QKeyCombination(modifiers(), key));
}

bool QvKeyActivator::matches(const QKeyEvent& event) const
{
    // The mask drops the keypad flag; the rest must be equal, not merely included, so Ctrl+Shift+T
    // does not trigger a Ctrl+T binding.
    const Qt::KeyboardModifiers held =
        event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != modifiers())
        return false;
    if (event.key() == key)
        return true;
    // The keypad's Enter is Return.
    if (key == Qt::Key_Return && event.key() == Qt::Key_Enter)
        return true;
    // For a binding of Shift and Key_Backslash the event may carry Key_Bar, which maps back to
    // Key_Backslash. Without Shift in the binding a symbol counts only as itself.
    return shift && unshifted(event.key()) == key;
}

const QvKeyActivator& ShortcutPair::activatorFor(QvTargetPlatform platform) const
{
    return isApplePlatform(platform) ? macActivator : otherActivator;
}

ShortcutPair shortcutPair(Qt::Key key, bool shift)
{
    // The flags stand in the order control, shift, alt, meta: the first activator sets meta, the
    // second control.
    return {QvKeyActivator{key, false, shift, false, true}, QvKeyActivator{key, true, shift, false, false}};
}

size_t qHash(const QvKeyActivator& a, size_t seed) noexcept
{
    // Covers the same fields as operator==, so equal activators hash alike; a field added to the
    // struct belongs here too.
    return qHashMulti(seed, int(a.key), a.control, a.shift, a.alt, a.meta);
}

size_t qHash(const ShortcutPair& pair, size_t seed) noexcept
{
    return qHashMulti(seed, pair.macActivator, pair.otherActivator);
}

} // namespace orvanta
