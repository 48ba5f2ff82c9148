/*
 * Paints and drives the square tiles used to choose a colour. The tiles draw their box through one
 * helper, which blends the pressed or hovered tint into the fill, and then add their own mark and
 * focus ring. A tile with no colour also keeps a stroke painter, renewed when the theme's border
 * colour changes. The favourite tile adds a second action that can come from a hold timer, the
 * context menu or an accessible action; these routes meet in longPress(), which drops the timer
 * before it runs the callback.
 */
#include "design/pickers/ov_color_swatch.h"

#include "design/theme/ov_color_math.h"
#include "design/theme/ov_haptics.h"
#include "design/controls/ov_painters.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "engine/one_shot_timer.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace orvanta {

namespace {

// The widget is passed for its theme lookup; the geometry comes from `box` alone. Pressed is
// tested before hovered, so a tile in both states gets one overlay, the pressed one.
void paintSwatchBox(QPainter& p, const QWidget* w, const QRectF& box, std::optional<OvColor> fill,
                    QvInteractionStates states)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(w);
    const OvSwatchBorder border = ovSwatchBorder(*tokens);
    const double radius = ColorSwatchTile::style().radius;
    // Without a fill the overlay is blended over transparent, so a no-colour tile still reacts to
    // the pointer.
    OvColor surface = fill.value_or(ovcolors::transparent);
    if (states.testFlag(QvInteractionState::pressed))
        surface = blendOver(pressedOverlayColor(*tokens), surface);
    else if (states.testFlag(QvInteractionState::hovered))
        surface = blendOver(hoverOverlayColor(*tokens), surface);
    paintBoxDecoration(p, box, {surface, border.color, border.width}, radius);
}

// Favourite swatches offer a second action, the removal, to assistive technology.
class FavoriteSwatchAccessible : public QAccessibleWidget {
public:
    explicit FavoriteSwatchAccessible(FavoriteSwatch* swatch) : QAccessibleWidget(swatch, QAccessible::Button) {}
    FavoriteSwatch* swatch() const { return static_cast<FavoriteSwatch*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? swatch()->accessibleText() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.selectable = true;
        s.selected = swatch()->isSelected();
        return s;
    }
    int childCount() const override { return 0; }
    QStringList actionNames() const override { return {pressAction(), swatch()->removeLabel()}; }
    // Both actions bypass the mouse path: removal calls longPress() at once, with no hold time. If
    // the two names were equal, the first test would win and the swatch would be activated.
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            swatch()->activate();
        else if (name == swatch()->removeLabel())
            swatch()->longPress();
    }
};

QAccessibleInterface* favoriteAccessibleFactory(const QString&, QObject* object)
{
    if (auto* swatch = qobject_cast<FavoriteSwatch*>(object))
        return new FavoriteSwatchAccessible(swatch);
    return nullptr;
}

} // namespace

OvSwatchBorder ovSwatchBorder(const OvThemeTokens& t)
{
    return t.highContrast ? OvSwatchBorder{ovcolors::black, 2} : OvSwatchBorder{t.swatchBorder, 1};
}

ColorSwatchTile::ColorSwatchTile(std::optional<OvColor> color, const QString& label, bool selected,
                                 std::function<void()> onActivate, QWidget* parent)
    : QvInteractive(parent), m_color(color), m_label(label)
{
    setSemanticLabel(label);
    setExcludeChildSemantics(true);
    setSelected(selected);
    setOnPressed([onActivate = std::move(onActivate)] {
        requestHapticFeedback(OvHapticFeedback::selectionClick);
        if (onActivate)
            onActivate();
    });
    setFixedSize(sizeHint());
    refreshStroke();
}

ColorSwatchTile::~ColorSwatchTile() = default;

const OvColorSwatchStyle& ColorSwatchTile::style()
{
    static const OvColorSwatchStyle s;
    return s;
}

QSize ColorSwatchTile::sizeHint() const
{
    const int edge = qCeil(style().edge);
    return {edge, edge};
}

// Gives the no-colour tile its painter in the constructor and renews it on a theme change; a
// coloured tile keeps a null m_stroke.
void ColorSwatchTile::refreshStroke()
{
    if (m_color)
        return;
    // The stroke follows the border colour; an unchanged colour keeps the painter (and the picture).
    const OvColor border = ovSwatchBorder(*OvThemeTokens::of(this)).color;
    if (!m_stroke || m_stroke->color() != border) {
        m_stroke = std::make_shared<DiagonalStrokePainter>(border);
        update();
    }
}

bool ColorSwatchTile::event(QEvent* event)
{
    if (event->type() == OvTreeChangeEvent::eventType())
        refreshStroke();
    return QvInteractive::event(event);
}

void ColorSwatchTile::paintEvent(QPaintEvent*)
{
    const OvColorSwatchStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, s.edge, s.edge);
    const QvInteractionStates states = interactionState();
    paintSwatchBox(p, this, box, m_color, states);
    // A selected no-colour tile shows the check mark in place of the stroke. With no fill to
    // contrast against, the check takes the theme's icon colour.
    if (isSelected()) {
        const OvColor check = m_color ? contrastingForeground(*m_color, *tokens) : tokens->icon;
        paintControlIcon(p, this, OvIcons::success, box, check, s.checkSize);
    } else if (!m_color && m_stroke) {
        m_stroke->paint(p, box.size());
    }
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, *tokens, s.radius);
}

MoreColorsTile::MoreColorsTile(const QString& label, std::function<void()> onActivate, QWidget* parent)
    : QvInteractive(parent), m_label(label)
{
    setSemanticLabel(label);
    setExcludeChildSemantics(true);
    setOnPressed(std::move(onActivate));
    setFixedSize(sizeHint());
}

QSize MoreColorsTile::sizeHint() const
{
    const int edge = qCeil(ColorSwatchTile::style().edge);
    return {edge, edge};
}

void MoreColorsTile::paintEvent(QPaintEvent*)
{
    const OvColorSwatchStyle& s = ColorSwatchTile::style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, s.edge, s.edge);
    paintSwatchBox(p, this, box, std::nullopt, interactionState());
    paintControlIcon(p, this, OvIcons::plus, box, tokens->icon, s.plusSize);
    if (interactionState().testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, *tokens, s.radius);
}

// The tile's label, and so its accessible name, is the colour's hex text. `timers` is kept as a
// plain pointer and not owned; when it is null, holding starts no timer, but the context menu and
// the accessible action still work.
FavoriteSwatch::FavoriteSwatch(const OvColor& color, bool selected, std::function<void()> onTap,
                               std::function<void()> onLongPress, const QString& removeLabel, TimerFactory* timers,
                               QWidget* parent)
    : ColorSwatchTile(color, hexColorText(color), selected, std::move(onTap), parent),
      m_onLongPress(std::move(onLongPress)), m_removeLabel(removeLabel), m_timers(timers)
{
    static const bool factory = [] {
        QAccessible::installFactory(favoriteAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factory);
    // The desktop's own gesture for a second action: the context menu.
    setOnContextMenu([this](QPoint) { longPress(); });
}

// Defined here because the header only forward-declares OneShotTimer, and unique_ptr needs the
// full type to delete it.
FavoriteSwatch::~FavoriteSwatch() = default;

void FavoriteSwatch::longPress()
{
    m_hold.reset();
    if (m_onLongPress) {
        // The local copy keeps the callable alive if the callback removes this swatch and its
        // members with it.
        auto onLongPress = m_onLongPress;
        onLongPress();
    }
}

void FavoriteSwatch::mousePressEvent(QMouseEvent* event)
{
    ColorSwatchTile::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && m_timers) {
        // Released after 300 ms, the press is an ordinary tap; still down at 500 ms, it turns into
        // the long press.
        m_hold = m_timers->start(kLongPress, [this] {
            // Held long enough: the press becomes the long press, never also a tap.
            cancelPress();
            longPress();
        });
    }
}

void FavoriteSwatch::mouseMoveEvent(QMouseEvent* event)
{
    ColorSwatchTile::mouseMoveEvent(event);
    // Leaving the tile ends the hold for good: coming back with the button still down does not
    // start a new one.
    if (!rect().contains(event->position().toPoint()))
        m_hold.reset();
}

void FavoriteSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    // Stopped before the base class sees the release, so the timer can't fire once the tap is
    // being handled.
    m_hold.reset();
    ColorSwatchTile::mouseReleaseEvent(event);
}

} // namespace orvanta
