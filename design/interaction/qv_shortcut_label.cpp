/*
 * Turns key activators into display strings and paints one as a label widget. shortcutLabel()
 * takes the pair's activator for the platform and builds either glyphs or words joined by "+",
 * both ending with keyLabel(). The widget works out its text and style on each request, so size
 * hint and painting agree; the accessible name is stored and must be set again when the pair
 * changes.
 */
#include "design/interaction/qv_shortcut_label.h"

#include "design/theme/ov_theme_tokens.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvanta {
namespace {

// One row of the label table; `glyph` and `text` are equal for keys shown the same way on every
// platform.
struct KeyText {
    Qt::Key key;
    const char16_t* glyph;
    const char16_t* text;
};

// Keys whose label is not Qt's own name of the key.
constexpr KeyText kKeyLabels[] = {
    {Qt::Key_Return, u"⏎", u"Enter"},
    {Qt::Key_Enter, u"⏎", u"Enter"},
    {Qt::Key_Escape, u"⎋", u"Esc"},
    {Qt::Key_Tab, u"⇥", u"Tab"},
    {Qt::Key_Backspace, u"⌫", u"Backspace"},
    {Qt::Key_Delete, u"⌦", u"Del"},
    {Qt::Key_Space, u"Space", u"Space"},
    {Qt::Key_Up, u"↑", u"↑"},
    {Qt::Key_Down, u"↓", u"↓"},
    {Qt::Key_Left, u"←", u"←"},
    {Qt::Key_Right, u"→", u"→"},
    {Qt::Key_Home, u"↖", u"Home"},
    {Qt::Key_End, u"↘", u"End"},
    {Qt::Key_PageUp, u"⇞", u"PgUp"},
    {Qt::Key_PageDown, u"⇟", u"PgDn"},
    {Qt::Key_Menu, u"Menu", u"Menu"},
    {Qt::Key_Plus, u"+", u"+"},
    {Qt::Key_Equal, u"=", u"="},
    {Qt::Key_Minus, u"\u2212", u"\u2212"},
    {Qt::Key_Comma, u",", u","},
    {Qt::Key_Period, u".", u"."},
    {Qt::Key_Slash, u"/", u"/"},
    {Qt::Key_Backslash, u"\\", u"\\"},
    {Qt::Key_BracketLeft, u"[", u"["},
    {Qt::Key_BracketRight, u"]", u"]"},
    {Qt::Key_Semicolon, u";", u";"},
    {Qt::Key_Apostrophe, u"'", u"'"},
    {Qt::Key_QuoteLeft, u"`", u"`"},
};

} // namespace

QString keyLabel(Qt::Key key, bool glyph)
{
    for (const KeyText& k : kKeyLabels) {
        if (k.key == key)
            return QString::fromUtf16(glyph ? k.glyph : k.text);
    }
    // Portable text is not translated, so the label does not vary with the user's language: Key_F5
    // gives "F5".
    const QString own = QKeySequence(key).toString(QKeySequence::PortableText);
    return own.size() == 1 ? own.toUpper() : own;
}

// With shift, meta and Key_T set, the parts "⇧", "⌘" and "T" give "⇧⌘T".
QString shortcutGlyphLabel(const QvKeyActivator& a)
{
    QString s;
    if (a.control)
        s += QStringLiteral("⌃");
    if (a.alt)
        s += QStringLiteral("⌥");
    if (a.shift)
        s += QStringLiteral("⇧");
    if (a.meta)
        s += QStringLiteral("⌘");
    return s + keyLabel(a.key, true);
}

QString shortcutTextLabel(const QvKeyActivator& a)
{
    QStringList parts;
    if (a.control)
        parts << QStringLiteral("Ctrl");
    if (a.alt)
        parts << QStringLiteral("Alt");
    if (a.shift)
        parts << QStringLiteral("Shift");
    if (a.meta)
        parts << QStringLiteral("Win");
    parts << keyLabel(a.key, false);
    // The separator goes between parts only, so control with Key_Plus gives "Ctrl++".
    return parts.join(QLatin1Char('+'));
}

QString shortcutLabel(const ShortcutPair& pair, QvTargetPlatform platform)
{
    const QvKeyActivator& a = pair.activatorFor(platform);
    return isApplePlatform(platform) ? shortcutGlyphLabel(a) : shortcutTextLabel(a);
}

OvTextStyle shortcutLabelStyle(const QWidget* context)
{
    return textStyle12Muted(context);
}

QvShortcutLabel::QvShortcutLabel(const ShortcutPair& pair, QWidget* parent) : QWidget(parent), m_pair(pair)
{
    setAccessibleName(text());
}

void QvShortcutLabel::setPair(const ShortcutPair& pair)
{
    m_pair = pair;
    // text() reads m_pair, so the name is set after the assignment. The new label may also differ
    // in width, hence the layout is told as well as the painter.
    setAccessibleName(text());
    updateGeometry();
    update();
}

void QvShortcutLabel::setTextStyle(std::optional<OvTextStyle> style)
{
    m_style = std::move(style);
    updateGeometry();
    update();
}

QString QvShortcutLabel::text() const
{
    return shortcutLabel(m_pair, qvTargetPlatform());
}

OvTextStyle QvShortcutLabel::style() const
{
    return m_style ? *m_style : shortcutLabelStyle(this);
}

QSize QvShortcutLabel::sizeHint() const
{
    const QFontMetricsF metrics(style().font);
    // Rounded up so that a fractional advance is not cut off: 40.3 becomes 41.
    return QSize(qCeil(metrics.horizontalAdvance(text())), qCeil(metrics.height()));
}

void QvShortcutLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const OvTextStyle s = style();
    p.setFont(s.font);
    // A style without a colour of its own falls back to the secondary text colour.
    p.setPen(s.color.value_or(OvThemeTokens::of(this)->textSecondary).toQColor());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

} // namespace orvanta
