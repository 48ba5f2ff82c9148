/*
 * Measures and paints a text in one of three overflow modes and presents it to assistive
 * technology. The size hints, heightForWidth() and paintEvent() each ask the style function again,
 * so measuring and drawing follow the current style. Text with a line limit goes through
 * limitedLines() both when its height is computed and when it is drawn; the two must keep using
 * the same font and line height, or the lines would not fit the height the layout was given.
 */
#include "design/controls/ov_text.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace orvanta {

namespace {

// Reads role, name and hidden flag from the widget on each query, so the label's setters need not
// update anything here.
class OvTextAccessible : public QAccessibleWidget {
public:
    explicit OvTextAccessible(OvText* text) : QAccessibleWidget(text, QAccessible::StaticText) {}
    OvText* label() const { return static_cast<OvText*>(widget()); }
    QAccessible::Role role() const override { return label()->accessibleRole(); }
    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins over the drawn text; other kinds of text come
        // from the base class.
        if (t == QAccessible::Name)
            return label()->accessibleName().isEmpty() ? label()->text() : label()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (label()->isAccessibleHidden())
            s.invisible = true;
        return s;
    }
};

// Null for any other object lets Qt go on to its remaining factories.
QAccessibleInterface* textAccessibleFactory(const QString&, QObject* object)
{
    if (auto* text = qobject_cast<OvText*>(object))
        return new OvTextAccessible(text);
    return nullptr;
}

} // namespace

OvText::OvText(const QString& text, StyleFunction style, OvTextOverflow overflow, QWidget* parent)
    : QWidget(parent), m_text(text), m_style(std::move(style)), m_overflow(overflow)
{
    // A function-local static, so the factory is installed with the first OvText and not again for
    // later ones.
    static const bool factory = [] {
        QAccessible::installFactory(textAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factory);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One line keeps its height; wrapped text takes the height its width needs.
    const bool wraps = overflow == OvTextOverflow::wrap;
    QSizePolicy policy(QSizePolicy::Preferred, wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    // Spare height then falls below the last line instead of moving the first one down.
    if (wraps)
        m_alignment = Qt::AlignLeading | Qt::AlignTop;
}

void OvText::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

void OvText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize OvText::sizeHint() const
{
    const QFontMetricsF metrics(textStyle().font);
    const int width = qCeil(metrics.horizontalAdvance(m_text));
    // The hint is the width of the text set on a single line, with the height that this width
    // needs.
    if (m_overflow == OvTextOverflow::wrap)
        return QSize(width, heightForWidth(width));
    return QSize(width, qCeil(metrics.height()));
}

QSize OvText::minimumSizeHint() const
{
    const QFontMetricsF metrics(textStyle().font);
    if (m_overflow == OvTextOverflow::ellipsis)
        return QSize(0, qCeil(metrics.height()));
    // The width may shrink to 1 px but the height stays that of the hint: 180 by 16 becomes 1 by
    // 16. For wrapped text this is the height at its preferred width, not at the minimum width.
    return sizeHint().boundedTo(QSize(1, sizeHint().height())).expandedTo(QSize(0, qCeil(metrics.height())));
}

void OvText::setMaxLines(int lines)
{
    if (m_maxLines == lines)
        return;
    m_maxLines = lines;
    updateGeometry();
    update();
}

QStringList limitedLines(const QString& text, const QFont& font, double width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the next createLine(), which continues where this line
        // ends.
        line.setLineWidth(width);
        // With maxLines 3 this holds once two lines are stored. With 0 it compares against -1,
        // which no size equals, so the lines run on without limit.
        if (int(lines.size()) == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            // The last line is given all the remaining text, not just its wrapped part, so that
            // elidedText() adds an ellipsis exactly when the rest is too wide. simplified() turns
            // line breaks and runs of spaces into single spaces first.
            lines.append(QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int OvText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(textStyle().font);
    if (m_overflow != OvTextOverflow::wrap)
        return qCeil(metrics.height());
    if (m_maxLines > 0) {
        const auto lines = limitedLines(m_text, textStyle().font, qMax(1, width), m_maxLines);
        // At least one line high, and rounded up once for the whole block: three lines of 16.2 px
        // give 48.6, so 49.
        return qCeil(metrics.height() * qMax<qsizetype>(1, lines.size()));
    }
    // The width is kept at 1 or more, and the very tall box leaves the height practically
    // unbounded, so the result is the height the wrapped text needs.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, qMax(1, width), 1e6), Qt::TextWordWrap | int(m_alignment), m_text);
    return qMax(qCeil(bounds.height()), qCeil(metrics.height()));
}

void OvText::paintEvent(QPaintEvent*)
{
    const OvTextStyle style = textStyle();
    QPainter p(this);
    p.setFont(style.font);
    // A style without a colour is drawn in black.
    p.setPen(style.color.value_or(ovcolors::black).toQColor());
    const QRectF box(rect());
    switch (m_overflow) {
    case OvTextOverflow::ellipsis: {
        const QFontMetricsF metrics(style.font);
        p.drawText(box, int(m_alignment) | Qt::TextSingleLine, metrics.elidedText(m_text, Qt::ElideRight, box.width()));
        break;
    }
    case OvTextOverflow::visible:
        p.drawText(box, int(m_alignment) | Qt::TextSingleLine | Qt::TextDontClip, m_text);
        break;
    case OvTextOverflow::wrap:
        if (m_maxLines > 0) {
            const QFontMetricsF metrics(style.font);
            const auto lines = limitedLines(m_text, style.font, box.width(), m_maxLines);
            // Lines are stacked from the top at the same metrics.height() that heightForWidth()
            // multiplies, so only the horizontal part of the alignment applies.
            for (qsizetype i = 0; i < lines.size(); ++i)
                p.drawText(QRectF(box.left(), box.top() + i * metrics.height(), box.width(), metrics.height()),
                           int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine, lines[i]);
            break;
        }
        p.drawText(box, int(m_alignment) | Qt::TextWordWrap | Qt::TextDontClip, m_text);
        break;
    }
}

} // namespace orvanta
