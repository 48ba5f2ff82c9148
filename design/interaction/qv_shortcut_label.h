#pragma once
// The texts of key bindings: glyphs run together on Apple platforms ("⇧⌘T"), words joined by
// "+" elsewhere ("Ctrl+Shift+T"); and the one-line label that menus and tooltips show.
#include "design/theme/ov_typography.h"
#include "design/interaction/qv_shortcut_pair.h"

#include <QWidget>

namespace orvanta {

// The label of one key: the glyph (Apple) or text form of the keys that have one, else Qt's
// own name of the key, upper-cased when it is a single character.
QString keyLabel(Qt::Key key, bool glyph);
// "⌃", "⌥", "⇧", "⌘" for the held flags in this order, then the key's glyph, no separators.
QString shortcutGlyphLabel(const QvKeyActivator& activator);
// "Ctrl", "Alt", "Shift", "Win" for the held flags in this order, then the key, joined by "+".
QString shortcutTextLabel(const QvKeyActivator& activator);
// The pair's activator for `platform`, as glyphs on Apple platforms and as text elsewhere.
QString shortcutLabel(const ShortcutPair& pair, QvTargetPlatform platform);

// 12 px in the secondary text colour.
OvTextStyle shortcutLabelStyle(const QWidget* context);

// One line holding the pair's label for the current platform; its accessible name is the same.
class QvShortcutLabel : public QWidget {
    Q_OBJECT
public:
    explicit QvShortcutLabel(const ShortcutPair& pair, QWidget* parent = nullptr);

    void setPair(const ShortcutPair& pair);
    void setTextStyle(std::optional<OvTextStyle> style);
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OvTextStyle style() const;

    ShortcutPair m_pair;
    std::optional<OvTextStyle> m_style;
};

} // namespace orvanta
