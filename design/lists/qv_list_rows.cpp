/*
 * Measures and paints three kinds of interactive row: a title with an optional second line and
 * leading widget, an icon with a label for a settings section, and an account card with an avatar.
 * Each paints itself: the interaction state picks a fill, the row's decoration animator turns it
 * into what is drawn, and the text is elided to the room left. When text or width changes, the
 * same measurements decide whether a tooltip with the whole text is needed. Sizing, painting and
 * cut detection repeat the same paddings and fonts, so a change to one has to be made in the
 * others.
 */
#include "design/lists/qv_list_rows.h"

#include "design/icons/ov_icon.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/interaction/qv_shortcut_hint.h"

#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>

namespace orvanta {
namespace {

// Clips what a widget draws to a rounded square, anti-aliased (the account card's avatar).
class RoundedClipEffect : public QGraphicsEffect {
public:
    RoundedClipEffect(double radius, QObject* parent) : QGraphicsEffect(parent), m_radius(radius) {}

protected:
    // Paints the rounded shape as an anti-aliased mask and then lays the widget's picture into it,
    // so the corners are blended with the background instead of stepped as with a clip path.
    void draw(QPainter* painter) override
    {
        QPoint offset;
        // NoPad keeps the pixmap to the source's own bounds; with a transparent border around it
        // the rounded corners would fall outside the visible picture. The offset says where to
        // draw the result.
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull())
            return;
        // The image has the pixmap's device pixels but is drawn on in logical units. At a ratio of
        // 2, a widget 32 wide gives 64 pixels, while the box stays 32 wide and the radius needs no
        // scaling.
        QImage clipped(source.size(), QImage::Format_ARGB32_Premultiplied);
        clipped.setDevicePixelRatio(source.devicePixelRatio());
        clipped.fill(Qt::transparent);
        QPainter p(&clipped);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF(0, 0), source.deviceIndependentSize());
        QPainterPath shape;
        shape.addRoundedRect(box, m_radius, m_radius);
        p.fillPath(shape, Qt::black);
        // SourceIn keeps the picture only where the mask is already painted, weighted by the
        // mask's alpha; none of the black remains.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.drawPixmap(QPointF(0, 0), source);
        p.end();
        painter->drawImage(offset, clipped);
    }

private:
    double m_radius;
};

QRectF textBox(const QRectF& column, double top, double height)
{
    return QRectF(column.left(), top, column.width(), height);
}

void drawLine(QPainter& p, const QRectF& box, const OvTextStyle& style, const QString& text)
{
    const QFontMetricsF metrics(style.font);
    p.setFont(style.font);
    p.setPen(style.color ? style.color->toQColor() : QColor(Qt::black));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(text, Qt::ElideRight, qMax(0.0, box.width())));
}

// The lines that `room` cuts short (as drawLine draws them), whole and joined for a tooltip;
// empty when every line fits.
QString cutLines(std::initializer_list<std::pair<QString, QFont>> lines, double room)
{
    QStringList cut;
    for (const auto& [text, font] : lines) {
        // A line counts as cut when the elision would change it. If the title fits and the
        // subtitle does not, only the subtitle goes into the tooltip.
        if (!text.isEmpty() && QFontMetricsF(font).elidedText(text, Qt::ElideRight, qMax(0.0, room)) != text)
            cut << text;
    }
    return cut.join(QStringLiteral(" · "));
}

// Keeps `target`'s tooltip of cut lines: made when something is cut, gone when all fits again.
// Assistive technology hears the whole texts through the control's own name already.
void showCutLines(QWidget* target, QvShortcutHint*& hint, const QString& message)
{
    if (message.isEmpty()) {
        // The pointer is a reference to the caller's member, so clearing it here lets the next cut
        // make a new hint instead of reaching a deleted one.
        delete hint;
        hint = nullptr;
        return;
    }
    if (!hint)
        hint = new QvShortcutHint(target, message, std::nullopt, true);
    else if (hint->message() != message)
        hint->setMessage(message);
}

} // namespace

double lineHeightOf(const QWidget*, const OvTextStyle& style)
{
    // Ascent plus descent, without the font's leading; lines are stacked directly below each other
    // at this height.
    return QFontMetricsF(style.font).height();
}

OvColor qvListRowFill(const OvThemeTokens& t, QvInteractionStates states)
{
    // The first match wins, so a selected row keeps its selected fill while it is hovered or
    // pressed.
    if (states.testFlag(QvInteractionState::selected))
        return selectedOverlayColor(t);
    if (states.testFlag(QvInteractionState::pressed))
        return pressedOverlayColor(t);
    if (states.testFlag(QvInteractionState::hovered))
        return hoverOverlayColor(t);
    return ovcolors::transparent;
}

// --- list row ---

QvListRow::QvListRow(const QString& title, std::optional<QString> subtitle, std::function<void()> onPressed,
                     QWidget* parent)
    : QvInteractive(parent), m_title(title), m_subtitle(std::move(subtitle)), m_decoration(new QvDecorationAnimator(this))
{
    setRequestFocusOnTap(true);
    setOnPressed(std::move(onPressed));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

const QvListRowStyle& QvListRow::style()
{
    static const QvListRowStyle s;
    return s;
}

void QvListRow::setTitle(const QString& title)
{
    m_title = title;
    updateCutHint();
    update();
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

void QvListRow::setSubtitle(std::optional<QString> subtitle)
{
    m_subtitle = std::move(subtitle);
    // Gaining or losing the second line changes the row's height, and moves the leading widget
    // between the row's centre and the title's line.
    updateGeometry();
    placeLeading();
    updateCutHint();
    update();
}

void QvListRow::setLeading(QWidget* leading)
{
    // The row owns its leading widget and deletes the former one, so setting the same widget again
    // must stop here or it would be deleted and then used. Null just removes it.
    if (m_leading == leading)
        return;
    delete m_leading;
    m_leading = leading;
    if (m_leading) {
        m_leading->setParent(this);
        // Clicks on the leading widget go through to the row, which handles the press.
        m_leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_leading->show();
    }
    placeLeading();
    updateCutHint();
    update();
}

void QvListRow::setDense(bool dense)
{
    m_dense = dense;
    updateGeometry();
}

void QvListRow::setFaded(bool faded)
{
    if (m_faded == faded)
        return;
    m_faded = faded;
    update();
}

double QvListRow::minimumRowHeight() const
{
    const QvListRowStyle& s = style();
    // A subtitle outranks the dense setting, which counts only for rows with a single line.
    if (m_subtitle)
        return s.minHeightWithSubtitle;
    return m_dense ? s.minHeightDense : s.minHeight;
}

double QvListRow::contentHeight() const
{
    // Uses the regular title font even for a selected row, so the lines do not shift when the
    // selection changes.
    double height = lineHeightOf(this, textStyle14(this));
    if (m_subtitle)
        height += lineHeightOf(this, textStyle12Muted(this));
    return height;
}

QSize QvListRow::sizeHint() const
{
    const QvListRowStyle& s = style();
    // The style's height is a minimum: with a large font the text and its padding take over and
    // the row grows.
    const double height = qMax(minimumRowHeight(), contentHeight() + 2 * s.paddingVertical);
    // Measured in semibold, the selected row's weight, so the hint leaves room for either state
    // and selection does not change it.
    double width = 2 * s.paddingHorizontal + QFontMetricsF(textStyle14Semibold(this).font).horizontalAdvance(m_title);
    if (m_subtitle)
        width = qMax(width, 2 * s.paddingHorizontal + QFontMetricsF(textStyle12Muted(this).font).horizontalAdvance(*m_subtitle));
    if (m_leading)
        width += s.leadingSlot + s.leadingGap;
    // Rounded up because a width of 100.3 cut to 100 could be a fraction too narrow and elide the
    // text.
    return QSize(qCeil(width), qCeil(height));
}

QSize QvListRow::minimumSizeHint() const
{
    // A width of zero lets a narrow pane squeeze the row, whose text is then elided; the height is
    // not given up.
    return QSize(0, sizeHint().height());
}

QString QvListRow::accessibleText() const
{
    // A label set explicitly replaces the text built from title and subtitle.
    if (auto label = semanticLabel())
        return *label;
    return m_subtitle ? m_title + QStringLiteral(", ") + *m_subtitle : m_title;
}

void QvListRow::placeLeading()
{
    if (!m_leading)
        return;
    const QvListRowStyle& s = style();
    const double titleLine = lineHeightOf(this, textStyle14(this));
    const double top = (height() - contentHeight()) / 2;
    // Without a subtitle the slot is centred on the row; with one it lines up with the title.
    const double slotTop = m_subtitle ? top : (height() - titleLine) / 2;
    QSize hint = m_leading->sizeHint();
    if (!hint.isValid())
        hint = QSize(int(s.leadingSlot), int(s.leadingSlot));
    hint = hint.boundedTo(QSize(int(s.leadingSlot), int(titleLine)));
    m_leading->setGeometry(QRectF(s.paddingHorizontal + (s.leadingSlot - hint.width()) / 2,
                                  slotTop + (titleLine - hint.height()) / 2, hint.width(), hint.height())
                               .toRect());
}

void QvListRow::resizeEvent(QResizeEvent*)
{
    placeLeading();
    updateCutHint();
}

bool QvListRow::event(QEvent* e)
{
    // Another font means other line heights, so the size hint, the leading widget's place and the
    // cut lines are all worked out again.
    if (e->type() == OvTreeChangeEvent::eventType() || e->type() == QEvent::FontChange) {
        updateGeometry();
        placeLeading();
        updateCutHint();
    }
    return QvInteractive::event(e);
}

void QvListRow::interactionStateChanged(QvInteractionStates previous)
{
    QvInteractive::interactionStateChanged(previous);
    // A selected row's title is drawn semibold, which may no longer fit.
    if (previous.testFlag(QvInteractionState::selected) != isSelected())
        updateCutHint();
}

void QvListRow::updateCutHint()
{
    const QvListRowStyle& s = style();
    // The same left edge and right padding as in paintEvent. If they drift apart, the tooltip
    // shows for text that fits or is missing for text that is cut.
    const double left = s.paddingHorizontal + (m_leading ? s.leadingSlot + s.leadingGap : 0);
    const double room = width() - left - s.paddingHorizontal;
    QString message;
    // At width zero every non-empty line would count as cut, so the message stays empty and an
    // existing hint is removed.
    if (width() > 0)
        message = cutLines({{m_title, (isSelected() ? textStyle14Semibold(this) : textStyle14(this)).font},
                            {m_subtitle.value_or(QString()), textStyle12Muted(this).font}},
                           room);
    showCutLines(this, m_cutHint, message);
}

void QvListRow::paintEvent(QPaintEvent*)
{
    const QvListRowStyle& s = style();
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    QvBoxDecoration target;
    target.fill = qvListRowFill(t, states);
    const QvBoxDecoration d = m_decoration->follow(target);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before the first drawing call so that fill, text and focus ring fade together. The
    // leading widget is a child that paints itself, so this painter's opacity does not reach it.
    if (m_faded)
        p.setOpacity(0.5);
    const QRectF box(rect());
    paintBoxDecoration(p, box, d, s.radius);

    const bool selected = states.testFlag(QvInteractionState::selected);
    const OvTextStyle title = selected ? textStyle14Semibold(this) : textStyle14(this);
    const OvTextStyle subtitle = textStyle12Muted(this);
    const double titleHeight = lineHeightOf(this, textStyle14(this));
    double left = s.paddingHorizontal + (m_leading ? s.leadingSlot + s.leadingGap : 0);
    const QRectF column(left, 0, qMax(0.0, box.width() - left - s.paddingHorizontal), box.height());
    // Centres the lines as one block: in a row 48 high with lines of 20 and 16, the title starts
    // at 6 and the subtitle at 26.
    double top = (box.height() - contentHeight()) / 2;
    drawLine(p, textBox(column, top, titleHeight), title, m_title);
    if (m_subtitle)
        drawLine(p, textBox(column, top + titleHeight, lineHeightOf(this, subtitle)), subtitle, *m_subtitle);

    // Drawn last so that the ring lies above the fill and the text.
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, t, s.radius);
}

// --- settings row button ---

SettingsRowButton::SettingsRowButton(std::optional<OvIcons> icon, const QString& title, std::optional<QString> subtitle,
                                     std::function<void()> onPressed, QWidget* parent)
    : QvListRow(title, std::move(subtitle), std::move(onPressed), parent)
{
    setIcon(icon);
}

void SettingsRowButton::setIcon(std::optional<OvIcons> icon)
{
    // The icon is made without a parent because setLeading adopts it and deletes the one before;
    // no icon means null, which also frees the slot's width for the text.
    setLeading(icon ? new OvIcon(*icon, 16) : nullptr);
}

// --- navigation row ---

QvNavRow::QvNavRow(QvSettingsSection section, bool selected, std::function<void()> onTap, QWidget* parent)
    : QvInteractive(parent), m_section(std::move(section)), m_onTap(std::move(onTap)),
      m_decoration(new QvDecorationAnimator(this))
{
    setRequestFocusOnTap(true);
    setSelected(selected);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applySection();
}

const QvNavRowStyle& QvNavRow::style()
{
    static const QvNavRowStyle s;
    return s;
}

OvColor QvNavRow::fill(const OvThemeTokens& t, QvInteractionStates states, bool enabled)
{
    // Selection shows even on a disabled section, while hover needs an enabled one. A press has no
    // fill of its own here, unlike in qvListRowFill.
    if (states.testFlag(QvInteractionState::selected))
        return selectedOverlayColor(t);
    if (enabled && states.testFlag(QvInteractionState::hovered))
        return hoverOverlayColor(t);
    return ovcolors::transparent;
}

void QvNavRow::setSection(QvSettingsSection section)
{
    m_section = std::move(section);
    applySection();
}

void QvNavRow::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    applySection();
}

void QvNavRow::setSkipTraversal(bool skip)
{
    if (m_skipTraversal == skip)
        return;
    m_skipTraversal = skip;
    applySection();
}

// Brings the press handler, hints, accessible description and size in line with the stored
// members. The constructor and the setters for section, callback and traversal call it after
// storing their value, so the order of those setters does not matter for the handler.
void QvNavRow::applySection()
{
    // A disabled section is not activated by anything: no callback reaches the interactive base.
    setOnPressed(m_section.enabled ? m_onTap : std::function<void()>());
    if (m_skipTraversal && focusPolicy() != Qt::NoFocus)
        setFocusPolicy(Qt::NoFocus);
    // A disabled section with no reason, or an empty one, gets neither a tooltip nor a
    // description.
    const bool showReason = !m_section.enabled && m_section.disabledReason && !m_section.disabledReason->isEmpty();
    if (showReason) {
        if (!m_hint)
            m_hint = new QvShortcutHint(this, *m_section.disabledReason, std::nullopt, true);
        else
            m_hint->setMessage(*m_section.disabledReason);
        setAccessibleDescription(*m_section.disabledReason);
    } else {
        delete m_hint;
        m_hint = nullptr;
        setAccessibleDescription({});
    }
    // Has to come after the reason's hint is made or deleted, since updateLabelTip reads m_hint to
    // decide whether the label may have a tooltip.
    updateLabelTip();
    updateGeometry();
    update();
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

bool QvNavRow::labelElided() const
{
    const QvNavRowStyle& s = style();
    double x = s.paddingHorizontal + (m_section.icon ? s.iconSize + s.iconGap : 0);
    // The selected row's semibold text is the wider one; a label is cut when that does not fit.
    const double room = width() - x - s.paddingHorizontal;
    // As the wider weight is measured for every row, the answer does not depend on the selection
    // and need not be refreshed when that changes.
    return QFontMetricsF(textStyle14Semibold(this).font).horizontalAdvance(m_section.label) > room;
}

void QvNavRow::updateLabelTip()
{
    // A label cut short by the section list's width shows whole in the kit's tooltip (a disabled
    // section's tooltip tells its reason instead).
    showCutLines(this, m_labelHint, !m_hint && labelElided() ? m_section.label : QString());
}

void QvNavRow::resizeEvent(QResizeEvent* event)
{
    QvInteractive::resizeEvent(event);
    updateLabelTip();
}

QSize QvNavRow::sizeHint() const
{
    const QvNavRowStyle& s = style();
    double width = 2 * s.paddingHorizontal + QFontMetricsF(textStyle14Semibold(this).font).horizontalAdvance(m_section.label);
    if (m_section.icon)
        width += s.iconSize + s.iconGap;
    // The height comes from the style alone; unlike a list row, this one does not grow with the
    // font.
    return QSize(qCeil(width), qCeil(s.height));
}

void QvNavRow::paintEvent(QPaintEvent*)
{
    const QvNavRowStyle& s = style();
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    const bool enabled = m_section.enabled;
    QvBoxDecoration target;
    target.fill = fill(t, states, enabled);
    const QvBoxDecoration d = m_decoration->follow(target);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    paintBoxDecoration(p, box, d, s.radius);

    double x = s.paddingHorizontal;
    if (m_section.icon) {
        paintControlIcon(p, this, *m_section.icon, QRectF(x, (box.height() - s.iconSize) / 2, s.iconSize, s.iconSize),
                         enabled ? t.icon : t.textSecondary, s.iconSize);
        // Moves on only when there is an icon, so a label without one starts at the padding.
        // labelElided counts the same widths.
        x += s.iconSize + s.iconGap;
    }
    OvTextStyle label = states.testFlag(QvInteractionState::selected) ? textStyle14Semibold(this) : textStyle14(this);
    // Changes the local copy of the style only, and after the weight is chosen, so a row that is
    // both selected and disabled is semibold in the secondary colour.
    if (!enabled)
        label.color = t.textSecondary;
    drawLine(p, QRectF(x, 0, qMax(0.0, box.width() - x - s.paddingHorizontal), box.height()), label, m_section.label);

    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, t, s.radius);
}

// --- account card ---

QvAccountCard::QvAccountCard(const QString& name, std::optional<QString> detail, std::function<void(QPoint)> onTap,
                             QWidget* parent)
    : QvInteractive(parent), m_name(name), m_detail(std::move(detail)), m_decoration(new QvDecorationAnimator(this))
{
    setExcludeChildSemantics(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Called instead of initialising the member, because storing the callback alone would not
    // connect it to the press handler.
    setOnTap(std::move(onTap));
    updateSemantics();
}

const QvAccountCardStyle& QvAccountCard::style()
{
    static const QvAccountCardStyle s;
    return s;
}

void QvAccountCard::setName(const QString& name)
{
    m_name = name;
    updateSemantics();
    updateCutHint();
    update();
}

void QvAccountCard::setDetail(std::optional<QString> detail)
{
    m_detail = std::move(detail);
    updateSemantics();
    updateGeometry();
    updateCutHint();
    update();
}

void QvAccountCard::setAvatar(QWidget* avatar)
{
    // As in QvListRow::setLeading, the former widget is owned and deleted, so the same one must
    // not pass this point.
    if (m_avatar == avatar)
        return;
    delete m_avatar;
    m_avatar = avatar;
    if (m_avatar) {
        m_avatar->setParent(this);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The effect rounds whatever the widget draws, so the avatar itself need not know the
        // card's radius. The widget owns its effect, and both go together.
        m_avatar->setGraphicsEffect(new RoundedClipEffect(style().avatarRadius, m_avatar));
        m_avatar->show();
    }
    placeAvatar();
    update();
}

void QvAccountCard::setPlaceholderIcon(OvIcons icon)
{
    m_placeholder = icon;
    update();
}

void QvAccountCard::setOnTap(std::function<void(QPoint)> onTap)
{
    m_onTap = std::move(onTap);
    // The handler given to the base looks up the callback and the anchor at the time of the press,
    // so the point is right even after the card has moved. Without a callback the base gets an
    // empty handler.
    if (m_onTap)
        setOnPressed([this] {
            if (m_onTap)
                m_onTap(anchorPoint());
        });
    else
        setOnPressed({});
}

void QvAccountCard::setMenuItems(std::vector<MenuEntry> items)
{
    m_menuItems = std::move(items);
    // An empty list takes the handler away, so no empty menu is opened. Otherwise the items are
    // read from the member each time the menu opens.
    if (m_menuItems.empty()) {
        setOnContextMenu({});
        return;
    }
    setOnContextMenu([this](QPoint global) { QvMenuSurface::open(this, m_menuItems, global); });
}

QPoint QvAccountCard::anchorPoint() const
{
    // Gives the card's bottom left corner in global coordinates, where something opened by the tap
    // can hang below it. A card that is hidden and has no size yet has no meaningful corner and
    // gives 0, 0; a hidden one with a size is still mapped.
    if (!isVisible() && size().isEmpty())
        return {};
    return mapToGlobal(QPoint(0, height()));
}

void QvAccountCard::updateSemantics()
{
    // An empty detail is treated like a missing one, so the label does not end in a comma and a
    // space.
    setSemanticLabel(m_detail && !m_detail->isEmpty() ? m_name + QStringLiteral(", ") + *m_detail : m_name);
}

QString QvAccountCard::accessibleText() const
{
    return semanticLabel().value_or(m_name);
}

QSize QvAccountCard::sizeHint() const
{
    const QvAccountCardStyle& s = style();
    double text = lineHeightOf(this, textStyle13Medium(this));
    if (m_detail)
        text += lineHeightOf(this, textStyle12Muted(this));
    // The avatar's width is counted whether or not a widget is set, because the placeholder fills
    // the same square. The text needs the wider of its two lines.
    const double width = 2 * s.paddingHorizontal + s.avatar + s.avatarGap +
        qMax(QFontMetricsF(textStyle13Medium(this).font).horizontalAdvance(m_name),
             m_detail ? QFontMetricsF(textStyle12Muted(this).font).horizontalAdvance(*m_detail) : 0.0);
    // Avatar and text stand side by side, so the taller of the two sets the height before padding:
    // an avatar of 32 next to text 36 high needs 36.
    return QSize(qCeil(width), qCeil(qMax(s.avatar, text) + 2 * s.paddingVertical));
}

void QvAccountCard::placeAvatar()
{
    if (!m_avatar)
        return;
    const QvAccountCardStyle& s = style();
    // The same square as the placeholder's in paintEvent, so setting an avatar does not move the
    // text.
    m_avatar->setGeometry(QRectF(s.paddingHorizontal, (height() - s.avatar) / 2, s.avatar, s.avatar).toRect());
}

void QvAccountCard::resizeEvent(QResizeEvent*)
{
    placeAvatar();
    updateCutHint();
}

bool QvAccountCard::event(QEvent* e)
{
    if (e->type() == OvTreeChangeEvent::eventType() || e->type() == QEvent::FontChange)
        updateCutHint();
    return QvInteractive::event(e);
}

void QvAccountCard::updateCutHint()
{
    const QvAccountCardStyle& s = style();
    // What is left after the avatar column and the right padding, matching the text column in
    // paintEvent; the padding is subtracted twice, once for each side.
    const double room = width() - (s.paddingHorizontal + s.avatar + s.avatarGap) - s.paddingHorizontal;
    QString message;
    if (width() > 0)
        message = cutLines({{m_name, textStyle13Medium(this).font},
                            {m_detail.value_or(QString()), textStyle12Muted(this).font}},
                           room);
    showCutLines(this, m_cutHint, message);
}

void QvAccountCard::paintEvent(QPaintEvent*)
{
    const QvAccountCardStyle& s = style();
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    QvBoxDecoration target;
    // Hover is the only state that fills the card; a press or a selection adds nothing here.
    target.fill = states.testFlag(QvInteractionState::hovered) ? hoverOverlayColor(t) : ovcolors::transparent;
    const QvBoxDecoration d = m_decoration->follow(target);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    paintBoxDecoration(p, box, d, s.radius);

    const QRectF avatar(s.paddingHorizontal, (box.height() - s.avatar) / 2, s.avatar, s.avatar);
    // With an avatar set, the child widget paints this square itself, so the placeholder's
    // background and icon are left out.
    if (!m_avatar) {
        p.setPen(Qt::NoPen);
        p.setBrush(selectedOverlayColor(t).toQColor());
        p.drawRoundedRect(avatar, s.avatarRadius, s.avatarRadius);
        paintControlIcon(p, this, m_placeholder,
                         QRectF(avatar.center().x() - s.iconSize / 2, avatar.center().y() - s.iconSize / 2, s.iconSize,
                                s.iconSize),
                         t.icon, s.iconSize);
    }

    const double left = avatar.right() + s.avatarGap;
    const QRectF column(left, 0, qMax(0.0, box.width() - left - s.paddingHorizontal), box.height());
    const OvTextStyle name = textStyle13Medium(this);
    const OvTextStyle detail = textStyle12Muted(this);
    const double nameHeight = lineHeightOf(this, name);
    // Zero without a detail, which centres the name alone. In a card 56 high with lines of 18 and
    // 16, the name starts at 11 and the detail at 29.
    const double detailHeight = m_detail ? lineHeightOf(this, detail) : 0;
    const double top = (box.height() - nameHeight - detailHeight) / 2;
    OvTextStyle nameStyle = name;
    nameStyle.color = t.textPrimary;
    drawLine(p, textBox(column, top, nameHeight), nameStyle, m_name);
    if (m_detail)
        drawLine(p, textBox(column, top + nameHeight, detailHeight), detail, *m_detail);

    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, t, s.radius);
}

} // namespace orvanta
