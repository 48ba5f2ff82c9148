/*
 * Lays out a labelled setting beside or above its control, and draws a switch row whose value
 * belongs to the owner. For the setting, one geometry function, arrange, serves both sides:
 * heightForWidth runs it dry to report a height, while the setters and resizeEvent run it to place
 * the label column and the control, so the reported height and the placement agree. resizeEvent
 * then places the two texts within that column. For the switch, a press runs toggle, which hands
 * the negated value to the owner's callback; the shown value stays as it was until setValue is
 * called.
 */
#include "design/lists/qv_settings_row.h"

#include "design/controls/ov_switch.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvanta {

namespace {

// The title and description of a settings row, heard as one text.
class SettingsRowLabel : public QWidget {
public:
    using QWidget::QWidget;
};

// Presents the column as a leaf: with no children exposed, the title and description are heard
// through the name and description set on the column itself, not a second time as separate texts.
class SettingsRowLabelAccessible : public QAccessibleWidget {
public:
    explicit SettingsRowLabelAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Recognises the column by a cast because the class has no Q_OBJECT, so the class name passed in
// would be QWidget's. Null for other objects leaves them to Qt's other factories.
QAccessibleInterface* settingsRowLabelFactory(const QString&, QObject* object)
{
    if (auto* label = dynamic_cast<SettingsRowLabel*>(object))
        return new SettingsRowLabelAccessible(label);
    return nullptr;
}

} // namespace

const QvSettingsRowStyle& QvSettingsRow::style()
{
    static const QvSettingsRowStyle s;
    return s;
}

QvSettingsRow::QvSettingsRow(const QString& title, std::optional<QString> description, QWidget* control,
                             QWidget* parent, std::optional<double> titleWidth)
    : QWidget(parent), m_label(new SettingsRowLabel(this)), m_control(control), m_titleWidth(titleWidth)
{
    // A function-local static runs the installation once per process, when the first row is built,
    // however many rows follow.
    static const bool factory = [] {
        QAccessible::installFactory(settingsRowLabelFactory);
        return true;
    }();
    Q_UNUSED(factory);
    // Clicks on the label column pass through to the row beneath it.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title = new OvText(title, textStyle14, OvTextOverflow::wrap, m_label);
    m_description = new OvText(description.value_or(QString()), textStyle12Muted, OvTextOverflow::wrap, m_label);
    m_title->setAccessibleHidden(true);
    m_description->setAccessibleHidden(true);
    // The hidden flag records whether there is a description. An empty string that was passed
    // explicitly stays shown and still counts for the gap; nullopt takes no room.
    m_description->setVisible(description.has_value());
    if (m_control)
        m_control->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateLabelSemantics();
}

void QvSettingsRow::setTitle(const QString& title)
{
    m_title->setText(title);
    updateLabelSemantics();
    updateGeometry();
    // updateGeometry merely asks the parent for a new layout, which may leave the row's size as it
    // is and so bring no resize; the label and control are therefore placed here at the present
    // width.
    arrange(width(), true);
}

QString QvSettingsRow::title() const
{
    return m_title->text();
}

void QvSettingsRow::setDescription(std::optional<QString> description)
{
    m_description->setText(description.value_or(QString()));
    m_description->setVisible(description.has_value());
    updateLabelSemantics();
    updateGeometry();
    arrange(width(), true);
}

std::optional<QString> QvSettingsRow::description() const
{
    // isHidden reads the widget's own flag. isVisible would also be false while the row or its
    // window is not shown yet, and would lose the description.
    if (m_description->isHidden())
        return std::nullopt;
    return m_description->text();
}

// Must run after each change of title or description, since the column keeps copies of the texts
// for assistive technology.
void QvSettingsRow::updateLabelSemantics()
{
    m_label->setAccessibleName(m_title->text());
    m_label->setAccessibleDescription(m_description->isHidden() ? QString() : m_description->text());
}

void QvSettingsRow::setControlTakesSpareWidth(bool takes)
{
    if (m_controlTakesSpareWidth == takes)
        return;
    m_controlTakesSpareWidth = takes;
    updateGeometry();
    arrange(width(), true);
}

// The width of the longer text on one unwrapped line, rounded up so that a fraction of a pixel
// does not force a wrap.
int QvSettingsRow::labelNaturalWidth() const
{
    double w = QFontMetricsF(m_title->textStyle().font).horizontalAdvance(m_title->text());
    if (!m_description->isHidden())
        w = qMax(w, QFontMetricsF(m_description->textStyle().font).horizontalAdvance(m_description->text()));
    return qCeil(w);
}

// The limit itself is side by side: 440 px is not stacked, 439 px is.
bool QvSettingsRow::isStackedAt(int width) const
{
    return width < style().sideBySideFrom;
}

int QvSettingsRow::labelHeight(int width) const
{
    int h = m_title->heightForWidth(width);
    if (!m_description->isHidden())
        h += int(style().descriptionGap) + m_description->heightForWidth(width);
    return h;
}

// A control with an expanding policy gets all of maxWidth, another its hint capped at maxWidth.
// The height is taken at that final width, so a wrapping control grows taller when it is narrowed.
// Without a control the result is QSize's invalid -1 by -1, which arrange keeps out of its sums
// through qMax and its m_control checks.
QSize QvSettingsRow::controlSize(int maxWidth) const
{
    if (!m_control)
        return {};
    const QSize hint = m_control->sizeHint().expandedTo(m_control->minimumSizeHint());
    const bool grows = m_control->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    const int w = qMax(0, grows ? maxWidth : qMin(hint.width(), maxWidth));
    const int h = m_control->hasHeightForWidth() ? m_control->heightForWidth(w) : hint.height();
    return {w, h};
}

// Returns the row's height for a width and, with apply, also moves the label and the control. Both
// modes centre their content vertically once minHeight exceeds what it needs. Anything that
// affects the height belongs here, before the apply branches, or the reported and the placed
// heights would part.
int QvSettingsRow::arrange(int width, bool apply) const
{
    const QvSettingsRowStyle& s = style();
    const int pad = int(s.paddingVertical);
    if (isStackedAt(width)) {
        // The label, then the control under it, both from the left.
        const int lh = labelHeight(width);
        const QSize control = controlSize(width);
        const int content = lh + (m_control ? int(s.stackedGap) + control.height() : 0);
        // With a 20 px label and a 28 px control, content is 20 + 8 + 28 = 56 and the height 56 +
        // 2 * 4 = 64, so top is 4. A fixed title width plays no part in this mode.
        const int height = qMax(int(s.minHeight), content + 2 * pad);
        const int top = (height - content) / 2;
        if (apply) {
            m_label->setGeometry(0, top, width, lh);
            if (m_control)
                m_control->setGeometry(0, top + lh + int(s.stackedGap), control.width(), control.height());
        }
        return height;
    }
    int labelWidth = 0;
    QSize control;
    if (m_titleWidth) {
        // The fixed column keeps its width even when the control is left with little; a negative
        // remainder becomes 0.
        labelWidth = int(std::round(*m_titleWidth));
        control = controlSize(qMax(0, width - labelWidth - int(s.controlGap)));
    } else {
        int room = width / 2;
        // The label gives the control what its lines do not need of its half.
        if (m_controlTakesSpareWidth && m_control)
            room = qMax(room, width - qMin(labelNaturalWidth(), width / 2) - int(s.controlGap));
        control = controlSize(room);
        // The label gets whatever the control did not use: a 100 px control in a 560 px row leaves
        // 444. The minimum of 1 matters when an empty label gives all its room to a growing
        // control, which would leave it 0.
        labelWidth = qMax(1, width - (m_control ? control.width() + int(s.controlGap) : 0));
    }
    const int lh = labelHeight(labelWidth);
    const int height = qMax(int(s.minHeight), qMax(lh, control.height()) + 2 * pad);
    if (apply) {
        m_label->setGeometry(0, (height - lh) / 2, labelWidth, lh);
        if (m_control)
            m_control->setGeometry(labelWidth + int(s.controlGap), (height - control.height()) / 2, control.width(),
                                   control.height());
    }
    return height;
}

int QvSettingsRow::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize QvSettingsRow::sizeHint() const
{
    // A nominal width above the stacking limit, so the preferred height is that of the
    // side-by-side form.
    const int w = 560;
    return QSize(w, heightForWidth(w));
}

QSize QvSettingsRow::minimumSizeHint() const
{
    // The zero width lets a parent shrink the row below 440 px, where it stacks, instead of
    // holding it at its side-by-side width.
    return QSize(0, int(style().minHeight));
}

void QvSettingsRow::resizeEvent(QResizeEvent*)
{
    // Has to come first: it sets the label column's width, which the text heights below are
    // measured at.
    arrange(width(), true);
    // The texts lay themselves out inside the label column.
    const int w = m_label->width();
    const int th = m_title->heightForWidth(w);
    m_title->setGeometry(0, 0, w, th);
    // The description gets its place even while hidden.
    m_description->setGeometry(0, th + int(style().descriptionGap), w, m_description->heightForWidth(w));
}

bool QvSettingsRow::event(QEvent* event)
{
    // The row has no QLayout, so a control whose size hint changed reaches it as this event. The
    // new height is announced to the parent, and the resize code is run at the unchanged size to
    // place everything again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        QResizeEvent resize(size(), size());
        resizeEvent(&resize);
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------------------------

const QvSwitchRowStyle& QvSwitchRow::style()
{
    static const QvSwitchRowStyle s;
    return s;
}

QvSwitchRow::QvSwitchRow(const QString& label, bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QvInteractive(parent), m_label(label), m_value(value), m_switch(new OvSwitch(value, OvSwitchSize::xs, this)),
      m_decoration(new QvDecorationAnimator(this))
{
    // The switch shows the state but takes no clicks; they fall through to the row, so a press is
    // not handled twice.
    m_switch->setAttribute(Qt::WA_TransparentForMouseEvents);
    setIsButton(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Goes through the setter so that the press handler and the switch's opacity match the
    // callback from the start.
    setOnChanged(std::move(onChanged));
}

void QvSwitchRow::setValue(bool value)
{
    // Setting the same value again stops here and sends no further accessibility event.
    if (m_value == value)
        return;
    m_value = value;
    m_switch->setValue(value);
    update();
    QAccessible::State changed;
    // In a state change event this flag names the state that changed, not its new value, so it is
    // true when switching off as well. The new value is read through addAccessibleState.
    changed.checked = true;
    QAccessibleStateChangeEvent e(this, changed);
    QAccessible::updateAccessibility(&e);
}

void QvSwitchRow::setOnChanged(std::function<void(bool)> onChanged)
{
    m_onChanged = std::move(onChanged);
    if (m_onChanged)
        setOnPressed([this] { toggle(); });
    else
        setOnPressed({});
    m_switch->setOpacity(m_onChanged ? 1.0 : 0.4);
    update();
}

void QvSwitchRow::toggle()
{
    if (m_onChanged) {
        // The call runs on a copy because the callback may replace m_onChanged, or delete the row,
        // while it is running. With the value false it receives true, and m_value stays false
        // until the owner calls setValue(true).
        auto onChanged = m_onChanged;
        onChanged(!m_value);
    }
}

void QvSwitchRow::setLabel(const QString& label)
{
    m_label = label;
    updateGeometry();
    update();
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

void QvSwitchRow::setLabelVisible(bool visible)
{
    m_labelVisible = visible;
    updateGeometry();
    update();
}

void QvSwitchRow::addAccessibleState(QAccessible::State& state) const
{
    state.checkable = true;
    state.checked = m_value;
}

QSize QvSwitchRow::sizeHint() const
{
    const QvSwitchRowStyle& s = style();
    const QSizeF track = ovSwitchMetrics(OvSwitchSize::xs).track;
    double w = track.width() + 2 * s.paddingHorizontal;
    double h = track.height() + 2 * s.paddingVertical;
    // A hidden or empty label adds neither its width nor the gap, leaving the track and the
    // paddings.
    if (m_labelVisible && !m_label.isEmpty()) {
        const QFontMetricsF metrics(textStyle14(this).font);
        w += metrics.horizontalAdvance(m_label) + s.gap;
        h = qMax(h, metrics.height() + 2 * s.paddingVertical);
    }
    return QSize(qCeil(w), qCeil(qMax(s.minHeight, h)));
}

QSize QvSwitchRow::minimumSizeHint() const
{
    const QvSwitchRowStyle& s = style();
    const QSizeF track = ovSwitchMetrics(OvSwitchSize::xs).track;
    // The label is not counted, since painting elides it; the height stays that of the hint to
    // suit the fixed vertical policy.
    return QSize(qCeil(track.width() + 2 * s.paddingHorizontal), sizeHint().height());
}

void QvSwitchRow::placeSwitch()
{
    const QvSwitchRowStyle& s = style();
    const QSizeF track = ovSwitchMetrics(OvSwitchSize::xs).track;
    // The switch sits at the end of the row (at its start when the label is hidden).
    const double x = m_labelVisible ? width() - s.paddingHorizontal - track.width() : s.paddingHorizontal;
    m_switch->setGeometry(QRectF(QPointF(x, (height() - track.height()) / 2), track).toAlignedRect());
}

void QvSwitchRow::resizeEvent(QResizeEvent*)
{
    placeSwitch();
}

void QvSwitchRow::paintEvent(QPaintEvent*)
{
    const QvSwitchRowStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QvBoxDecoration target;
    // Pressed is tested first because a pressed row is usually hovered too. With neither state the
    // target keeps its default decoration.
    if (states.testFlag(QvInteractionState::pressed))
        target.fill = pressedOverlayColor(*tokens);
    else if (states.testFlag(QvInteractionState::hovered))
        target.fill = hoverOverlayColor(*tokens);
    paintBoxDecoration(p, QRectF(rect()), m_decoration->follow(target), s.radius);
    if (m_labelVisible && !m_label.isEmpty()) {
        const OvTextStyle text = textStyle14(this);
        const QSizeF track = ovSwitchMetrics(OvSwitchSize::xs).track;
        // Ends one gap before the switch, so a long label is elided there instead of running under
        // it.
        const QRectF area(s.paddingHorizontal, 0, width() - 2 * s.paddingHorizontal - track.width() - s.gap, height());
        p.setFont(text.font);
        p.setPen((states.testFlag(QvInteractionState::disabled) ? tokens->textSecondary : tokens->textPrimary).toQColor());
        p.drawText(area, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(text.font).elidedText(m_label, Qt::ElideRight, area.width()));
    }
    // Drawn last so that the fill and the label do not cover the ring.
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, QRectF(rect()), *tokens, s.radius);
}

} // namespace orvanta
