/*
 * Holds the on/off value, label and callback of a two-state control, while a subclass supplies the
 * control's size and painting. Input reaches toggle, which reports the negated value without
 * storing it; the owner answers with setValue, which updates the subclass, the painting and
 * accessibility. Sizing and painting share labelLines, so the height asked for matches the lines
 * drawn.
 */
#include "design/controls/qv_toggle_frame.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace orvanta {
namespace {

// The label laid out in at most `maxLines` lines of `width`, the last one elided.
QStringList labelLines(const QString& text, const QFont& font, double width, int maxLines)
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
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text and elides it. With two lines
        // allowed, the first keeps its wrapped part and the second gets everything after it.
        if (lines.size() == maxLines - 1) {
            const QFontMetricsF metrics(font);
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // Trimming drops the space left at the break.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

QvToggleFrame::QvToggleFrame(double frameRadius, QWidget* parent) : QvInteractive(parent), m_frameRadius(frameRadius)
{
    setIsButton(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

const QvToggleFrameStyle& QvToggleFrame::style()
{
    static const QvToggleFrameStyle s;
    return s;
}

void QvToggleFrame::setValue(bool value)
{
    if (m_value == value)
        return;
    m_value = value;
    // Called after the value is stored, because subclasses read value() here. The owner's callback
    // isn't run, so setting the value from within it causes no loop.
    valueChanged();
    update();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent e(this, changed);
    QAccessible::updateAccessibility(&e);
}

void QvToggleFrame::setOnChanged(std::function<void(bool)> onChanged)
{
    m_onChanged = std::move(onChanged);
    if (m_onChanged)
        setOnPressed([this] { toggle(); });
    else
        setOnPressed({});
    // The value is the same, but a subclass may look different with and without a handler, as the
    // switch does with its opacity.
    valueChanged();
}

void QvToggleFrame::toggle()
{
    if (m_onChanged) {
        // Calls a copy, so the running function survives if the callback replaces m_onChanged or
        // destroys the control.
        auto onChanged = m_onChanged;
        onChanged(!m_value);
    }
}

void QvToggleFrame::setLabel(const QString& label)
{
    m_label = label;
    updateGeometry();
    update();
}

QRectF QvToggleFrame::paddedBox() const
{
    const QSizeF control = controlSize();
    const double pad = style().padding;
    const QSizeF box(control.width() + 2 * pad, control.height() + 2 * pad);
    // Left-aligned and centred vertically. A 16 x 16 control gets a 20 x 20 box, placed at y = 4
    // in a frame 28 high.
    return QRectF(QPointF(0, (height() - box.height()) / 2), box);
}

QRectF QvToggleFrame::labelRect(double width) const
{
    const double left = controlSize().width() + 2 * style().padding + style().labelGap;
    // For a control 16 wide the label starts at 16 + 4 + 8 = 28, leaving 72 of a width of 100. Too
    // narrow a frame gives an empty area, never a negative width.
    return QRectF(left, 0, qMax(0.0, width - left), height());
}

QSize QvToggleFrame::sizeHint() const
{
    const QSizeF control = controlSize() + QSizeF(2 * style().padding, 2 * style().padding);
    double w = control.width();
    double h = qMax(style().minHeight, control.height());
    if (!m_label.isEmpty()) {
        const QFontMetricsF metrics(textStyle14(this).font);
        w += style().labelGap + metrics.horizontalAdvance(m_label);
        h = qMax(h, metrics.height());
    }
    // Asks for the label on a single line; wrapping enters through heightForWidth.
    return QSize(qCeil(w), qCeil(h));
}

QSize QvToggleFrame::minimumSizeHint() const
{
    const QSizeF control = controlSize() + QSizeF(2 * style().padding, 2 * style().padding);
    // Leaves the label out, since it can wrap and elide when space is short.
    return QSize(qCeil(control.width()), qCeil(qMax(style().minHeight, control.height())));
}

int QvToggleFrame::heightForWidth(int width) const
{
    const QSizeF control = controlSize() + QSizeF(2 * style().padding, 2 * style().padding);
    const double left = control.width() + style().labelGap;
    const QFont font = textStyle14(this).font;
    // Uses the same left offset as labelRect, so the text wraps here as it does when painted. The
    // width is kept at 1 or more for the layout.
    const int lines = int(labelLines(m_label, font, qMax(1.0, width - left), style().maxLabelLines).size());
    const double text = QFontMetricsF(font).lineSpacing() * qMax(1, lines);
    return qCeil(std::max({style().minHeight, control.height(), text}));
}

void QvToggleFrame::addAccessibleState(QAccessible::State& state) const
{
    state.checkable = true;
    state.checked = m_value;
}

void QvToggleFrame::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = paddedBox();
    if (states.testFlag(QvInteractionState::hovered))
        paintBoxDecoration(p, box, {hoverOverlayColor(*tokens), ovcolors::transparent, 0}, m_frameRadius);
    const double pad = style().padding;
    paintControl(p, box.adjusted(pad, pad, -pad, -pad));
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, *tokens, m_frameRadius);
    if (m_label.isEmpty())
        return;
    const OvTextStyle text = textStyle14(this);
    const QRectF area = labelRect(width());
    const QStringList lines = labelLines(m_label, text.font, area.width(), style().maxLabelLines);
    const QFontMetricsF metrics(text.font);
    // Centres the lines as a block: two lines of 20 in a height of 50 start at 25 - 20 = 5, the
    // second at 25.
    double y = area.center().y() - lines.size() * metrics.lineSpacing() / 2;
    p.setFont(text.font);
    p.setPen((states.testFlag(QvInteractionState::disabled) ? tokens->textSecondary : tokens->textPrimary).toQColor());
    for (const QString& line : lines) {
        p.drawText(QRectF(area.left(), y, area.width(), metrics.lineSpacing()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}

} // namespace orvanta
