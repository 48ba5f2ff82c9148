#pragma once
// A piece of text drawn in a kit text style that is resolved at paint time, so that theme and
// scope changes restyle it: one line with an ellipsis, one line that shows what overflows, or
// wrapped over several lines (its height follows its width).
#include "design/theme/ov_typography.h"

#include <QAccessible>
#include <QWidget>
#include <functional>

namespace orvanta {

enum class OvTextOverflow { ellipsis, visible, wrap };

// The lines of `text` wrapped at word boundaries (inside a word only where one word is wider than
// `width`), at most `maxLines` of them (0: no limit), the last one elided when text is left over.
QStringList limitedLines(const QString& text, const QFont& font, double width, int maxLines);

class OvText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    using StyleFunction = std::function<OvTextStyle(const QWidget* context)>;

    OvText(const QString& text, StyleFunction style, OvTextOverflow overflow = OvTextOverflow::ellipsis,
           QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setAlignment(Qt::Alignment alignment);
    // Hidden from assistive technology (its text is said by something else).
    void setAccessibleHidden(bool hidden) { m_accessibleHidden = hidden; }
    bool isAccessibleHidden() const { return m_accessibleHidden; }
    // The role assistive technology hears (static text unless a heading, for example).
    void setAccessibleRole(QAccessible::Role role) { m_accessibleRole = role; }
    QAccessible::Role accessibleRole() const { return m_accessibleRole; }
    // Wrapped text: at most this many lines, the last one ending in an ellipsis (0: no limit).
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    OvTextStyle textStyle() const { return m_style(this); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_overflow == OvTextOverflow::wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    StyleFunction m_style;
    OvTextOverflow m_overflow;
    Qt::Alignment m_alignment = Qt::AlignLeading | Qt::AlignVCenter;
    bool m_accessibleHidden = false;
    QAccessible::Role m_accessibleRole = QAccessible::StaticText;
    int m_maxLines = 0;
};

} // namespace orvanta
