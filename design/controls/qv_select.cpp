/*
 * Shows the label of the current value in a drop-down field and opens a menu of the options
 * beneath it. A press or an arrow key leads to toggleMenu(), which builds the entries afresh from
 * the current options and value. Choosing an entry only calls the change callback; the field keeps
 * its old value until setValue() is called. Label, size hint and focused row all go through
 * selectedIndex(), which looks the value up in the options.
 */
#include "design/controls/qv_select.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/overlays/qv_menu_surface.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace orvanta {

QvSelect::QvSelect(QVariant value, QList<QvSelectOption> options, std::function<void(QVariant)> onChanged,
                   QWidget* parent)
    : QvInteractive(parent), m_value(std::move(value)), m_options(std::move(options)),
      m_decoration(new QvDecorationAnimator(this))
{
    setIsButton(false);
    setOnChanged(std::move(onChanged));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const QvSelectStyle& QvSelect::style()
{
    static const QvSelectStyle s;
    return s;
}

QvBoxDecoration QvSelect::surface(const OvThemeTokens& t, QvInteractionStates states)
{
    const bool disabled = states.testFlag(QvInteractionState::disabled);
    const OvColor base = disabled ? t.controlHover : t.background;
    QvBoxDecoration d;
    d.fill = states.testFlag(QvInteractionState::hovered) ? blendOver(hoverOverlayColor(t), base) : base;
    d.border = t.highContrast ? t.textPrimary : t.controlOutline;
    d.borderWidth = 1;
    return d;
}

// The value is stored before the label is read, so assistive technology hears the new text. The
// size hint depends on that label too, hence updateGeometry(). A value that matches no option
// gives an empty label, and the callback is not called.
void QvSelect::setValue(const QVariant& value)
{
    m_value = value;
    updateGeometry();
    update();
    QAccessibleValueChangeEvent e(this, selectedLabel());
    QAccessible::updateAccessibility(&e);
}

void QvSelect::setOptions(QList<QvSelectOption> options)
{
    m_options = std::move(options);
    updateGeometry();
    update();
}

void QvSelect::setOnChanged(std::function<void(QVariant)> onChanged)
{
    // The press handler exists only while there is a callback, so a select without one does not
    // open its menu by a press.
    m_onChanged = std::move(onChanged);
    if (m_onChanged)
        setOnPressed([this] { toggleMenu(); });
    else
        setOnPressed({});
}

void QvSelect::setFixedContentWidth(std::optional<double> width)
{
    m_width = width;
    updateGeometry();
    // A new width takes effect at once with the height unchanged. Clearing it only announces the
    // new size hint and leaves the resizing to the layout.
    if (width)
        resize(qCeil(*width), height());
}

// With duplicate values the first match wins, though the menu checks each option that equals the
// value. No match gives -1.
int QvSelect::selectedIndex() const
{
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options[i].value == m_value)
            return i;
    return -1;
}

QString QvSelect::selectedLabel() const
{
    const int i = selectedIndex();
    return i >= 0 ? m_options[i].label : QString();
}

void QvSelect::toggleMenu()
{
    // A menu that is already closing counts as closed, so the code goes on to the opening path
    // instead of closing it twice.
    if (m_menu && !m_menu->isClosing()) {
        m_menu->close();
        m_menu = nullptr;
        return;
    }
    // The press on this select that just closed its menu does not open it again.
    if (QvMenuHost::of(this)->pressClosedMenuOf(this))
        return;
    std::vector<MenuEntry> entries;
    for (const QvSelectOption& option : m_options) {
        MenuItemSpec item;
        item.label = option.label;
        item.checked = option.value == m_value;
        if (m_onChanged) {
            const QVariant value = option.value;
            // The entry may be chosen after the select has been destroyed, so it holds a guarded
            // pointer and checks it first.
            QPointer<QvSelect> self(this);
            item.onSelected = [self, value] {
                if (self && self->m_onChanged) {
                    // Calling a copy keeps the function alive if the callback replaces the handler
                    // or deletes the select.
                    auto onChanged = self->m_onChanged;
                    onChanged(value);
                }
            };
        }
        entries.push_back(std::move(item));
    }
    QvMenuOptions options;
    QvMenuStyle override;
    // The menu's own width comes first, then the field's fixed width, then 0 for no minimum. With
    // only a fixed width of 220, the menu is at least 220 wide.
    override.minimumSize = QSizeF(m_menuWidth.value_or(m_width.value_or(0)), 0);
    options.styleOverride = override;
    options.anchor = this;
    const int selected = selectedIndex();
    // The menu opens on the chosen row, or on the first one when the value matches none; an empty
    // list has no row to focus.
    options.focusRow = selected >= 0 ? selected : 0;
    if (m_options.isEmpty())
        options.focusRow.reset();
    m_menu = QvMenuSurface::open(this, entries, mapToGlobal(QPoint(0, height() + int(style().menuOffset))), options);
}

void QvSelect::keyPressEvent(QKeyEvent* event)
{
    // Up and Down (alone or with Alt) open the menu on the chosen option, as a desktop drop-down
    // does; left to the form around they would only scroll it away from the focused select.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (arrow && (mods == Qt::NoModifier || mods == Qt::AltModifier) && m_onChanged) {
        event->accept();
        // toggleMenu() would close an open menu, so an arrow calls it only when none is open. The
        // key is consumed in both cases.
        if (!m_menu || m_menu->isClosing())
            toggleMenu();
        return;
    }
    QvInteractive::keyPressEvent(event);
}

QSize QvSelect::sizeHint() const
{
    const QvSelectStyle& s = style();
    if (m_width)
        return QSize(qCeil(*m_width), qCeil(s.height));
    const QFontMetricsF metrics(textStyle14(this).font);
    // Without a fixed width the field fits the current label, not the longest option, so its width
    // can change with the value.
    const double label = metrics.horizontalAdvance(selectedLabel());
    return QSize(qCeil(s.paddingLeft + label + s.gap + s.iconSize + s.paddingRight), qCeil(s.height));
}

void QvSelect::paintEvent(QPaintEvent*)
{
    const QvSelectStyle& s = style();
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    const bool disabled = states.testFlag(QvInteractionState::disabled);
    QPainter p(this);
    const QRectF box(rect());
    paintBoxDecoration(p, box, m_decoration->follow(surface(t, states)), s.radius);
    const QRectF chevron(box.right() - s.paddingRight - s.iconSize, (box.height() - s.iconSize) / 2, s.iconSize,
                         s.iconSize);
    paintControlIcon(p, this, OvIcons::chevronUpDown, chevron, disabled ? t.textSecondary : t.icon, s.iconSize);
    const OvTextStyle text = textStyle14(this);
    const QString label = selectedLabel();
    // The label gets the space between the left padding and the gap before the chevron. A very
    // narrow field would make that negative, so it stops at 0; longer text is elided.
    const QRectF labelBox(s.paddingLeft, 0, qMax(0.0, chevron.left() - s.gap - s.paddingLeft), box.height());
    p.setFont(text.font);
    p.setPen(((label.isEmpty() || disabled) ? t.textSecondary : t.textPrimary).toQColor());
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(text.font).elidedText(label, Qt::ElideRight, labelBox.width()));
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, t, s.radius);
}

} // namespace orvanta
