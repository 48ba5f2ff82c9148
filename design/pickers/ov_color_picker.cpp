/*
 * Builds the picker's widgets and keeps them in step with one colour, m_current, held as HSV with
 * alpha 1. Input from the area, the hue slider, the fields and the favourite swatches ends in
 * emitColor, either directly or through setColor, which stores the colour, refreshes what is shown
 * and then calls onChanged. Switching format only changes which fields show that colour.
 * Favourites live in a local list beside the last list the owner passed; additions and confirmed
 * removals touch only the local one and are reported through onFavoritesChanged.
 */
#include "design/pickers/ov_color_picker.h"

#include "design/overlays/ov_bottom_sheet.h"
#include "design/controls/ov_categories_row.h"
#include "design/pickers/ov_color_picker_parts.h"
#include "design/pickers/ov_color_swatch.h"
#include "design/theme/ov_haptics.h"
#include "design/controls/ov_icon_button.h"
#include "design/lists/ov_section_header.h"
#include "design/controls/ov_text.h"
#include "design/fields/ov_text_field.h"
#include "design/controls/ov_wrap_layout.h"
#include "engine/one_shot_timer.h"
#include "l10n/draskel_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace orvanta {

namespace {

// One factory, created on first use, serves the pickers that were given none. m_timers is
// therefore a plain pointer that no picker deletes.
TimerFactory* defaultTimers()
{
    static QtTimerFactory timers;
    return &timers;
}

// A child inset 24 px left and right.
QWidget* inset(QWidget* child, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(0);
    // Adding the child to this layout reparents it to box, replacing the parent it was constructed
    // with.
    row->addWidget(child);
    return box;
}

// What one channel field shows and accepts: its short label, its largest value and the unit after
// the number. refreshChannelLabels reads the suffix as UTF-8 because of the degree sign.
struct ChannelSpec {
    const char* shortLabel;
    int maximum;
    const char* suffix;
};

// Hue stops at 359 because 360 is the same angle as 0. Hex has no channels of its own and shares
// the RGB set, so the hidden channel fields still have valid limits while the hex field is shown.
std::array<ChannelSpec, 3> channelSpecs(OvColorPickerFormat format)
{
    switch (format) {
    case OvColorPickerFormat::hsb:
        return {{{"H", 359, "°"}, {"S", 100, "%"}, {"B", 100, "%"}}};
    case OvColorPickerFormat::hsl:
        return {{{"H", 359, "°"}, {"S", 100, "%"}, {"L", 100, "%"}}};
    case OvColorPickerFormat::hex:
    case OvColorPickerFormat::rgb:
        break;
    }
    return {{{"R", 255, ""}, {"G", 255, ""}, {"B", 255, ""}}};
}

// The order must match channelSpecs, because refreshChannelLabels pairs the two results by index.
QStringList channelAccessibleLabels(OvColorPickerFormat format, const DraskelLocalizations& t)
{
    switch (format) {
    case OvColorPickerFormat::hsb: return {t.colorHue(), t.colorSaturation(), t.brightness()};
    case OvColorPickerFormat::hsl: return {t.colorHue(), t.colorSaturation(), t.lightness()};
    case OvColorPickerFormat::hex:
    case OvColorPickerFormat::rgb: break;
    }
    return {t.red(), t.green(), t.blue()};
}

} // namespace

// m_favorites is declared before m_ownerFavorites, so it copies the parameter before the other
// member moves from it. Swapping the two declarations in the class would leave m_favorites with
// the moved-from list. The alpha of the initial colour is dropped.
OvColorPicker::OvColorPicker(const OvColor& initialColor, QList<OvColor> favoriteColors, int maxFavorites,
                             QWidget* parent)
    : QWidget(parent), m_current(OvHsvColor::fromColor(withAlpha(initialColor, 1))), m_favorites(favoriteColors),
      m_ownerFavorites(std::move(favoriteColors)), m_maxFavorites(maxFavorites), m_timers(defaultTimers())
{
    const auto texts = DraskelLocalizations::ofOrEnglish(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_preview = new OvColorPreview(this);
    column->addWidget(inset(m_preview, this));
    column->addSpacing(12);

    m_area = new OvSaturationBrightnessArea(this);
    // The area knows only saturation and value, so the hue is read from m_current at the moment of
    // the call. The increase and decrease steps move the value by 0.05 and stop at the ends: 0.98
    // goes to 1, not to 1.03.
    m_area->onPicked = [this](double s, double v) { emitColor({m_current.hue, s, v, 1}); };
    m_area->onIncrease = [this] { emitColor({m_current.hue, m_current.saturation, std::min(m_current.value + 0.05, 1.0), 1}); };
    m_area->onDecrease = [this] { emitColor({m_current.hue, m_current.saturation, std::max(m_current.value - 0.05, 0.0), 1}); };
    column->addWidget(inset(m_area, this));
    column->addSpacing(8);

    m_hue = new OvHueSlider(this);
    m_hue->onPicked = [this](double h) { emitColor({h, m_current.saturation, m_current.value, 1}); };
    // Hue is a circle, so its steps wrap instead of stopping: 358 + 5 gives 3, and 2 - 5 gives
    // 357.
    m_hue->onIncrease = [this] { emitColor({positiveModulo(m_current.hue + 5, 360), m_current.saturation, m_current.value, 1}); };
    m_hue->onDecrease = [this] { emitColor({positiveModulo(m_current.hue - 5, 360), m_current.saturation, m_current.value, 1}); };
    column->addWidget(inset(m_hue, this));
    column->addSpacing(12);

    // The labels must stay in the order of allColorPickerFormats, since both callbacks turn a tab
    // index into a format through that array.
    m_formatRow = new OvCategoriesRow({QStringLiteral("HEX"), QStringLiteral("RGB"), QStringLiteral("HSB"), QStringLiteral("HSL")},
                                      [this](int i) { return allColorPickerFormats[i] == m_format; },
                                      [this](int i) { selectFormat(allColorPickerFormats[i]); }, 24,
                                      OvCategoriesRowLayout::scroll, OvCategoriesRowSize::small, this);
    m_formatRow->setObjectName(QStringLiteral("ov-color-picker-formats"));
    column->addWidget(m_formatRow);
    column->addSpacing(8);

    // The hex field, or the three channel fields of the other formats.
    m_fields = new QStackedWidget(this);
    OvTextFieldOptions hex;
    hex.placeholder = QStringLiteral("#RRGGBB");
    hex.capitalization = OvTextCapitalization::characters;
    // Seven characters hold the # and six digits.
    hex.formatters = {ovAllowCharacters(QStringLiteral("[#0-9a-fA-F]")), ovLengthLimit(7)};
    hex.onChanged = [this](const QString& text) { onHexChanged(text); };
    hex.onSubmitted = [this](const QString&) { syncFields(); };
    hex.elementKey = QStringLiteral("ov-color-picker-hex");
    m_hexField = new OvTextField(hex, m_fields);
    m_hexField->lineEdit()->setAccessibleName(texts->hexCode());
    // No suggestions or corrections for a colour code.
    m_hexField->lineEdit()->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhPreferUppercase);
    // The hex field has to be added first: selectFormat shows page 0 for hex and page 1 for the
    // channels.
    m_fields->addWidget(m_hexField);

    auto* channels = new QWidget(m_fields);
    auto* channelRow = new QHBoxLayout(channels);
    channelRow->setContentsMargins(0, 0, 0, 0);
    channelRow->setSpacing(4);
    // The same three fields serve RGB, HSB and HSL. The 255 here is only a starting limit, and
    // refreshChannelLabels sets the limit, unit and names of the current format.
    for (int i = 0; i < 3; ++i) {
        auto* cell = new QWidget(channels);
        auto* cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(4);
        auto* label = new OvText(QString(), [](const QWidget* c) { return textStyle(c, 12); }, OvTextOverflow::ellipsis, cell);
        // The one-letter label is kept from screen readers; the line edit carries the full channel
        // name instead.
        label->setAccessibleHidden(true);
        auto* field = new OvNumberField(255, QString(), [this](const QString&) { applyChannels(); }, cell);
        field->setObjectName(QStringLiteral("ov-color-picker-channel-%1").arg(i));
        cellColumn->addWidget(label);
        cellColumn->addWidget(field);
        channelRow->addWidget(cell, 1);
        m_channelLabels.append(label);
        m_channels.append(field);
    }
    m_fields->addWidget(channels);
    m_fields->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(inset(m_fields, this));
    column->addSpacing(16);

    m_add = new OvIconButton(OvIcons::plus, texts->addToFavorites(), [this] { addFavorite(); }, OvButtonSizeType::xxs,
                             true, this);
    m_add->setObjectName(QStringLiteral("ov-color-picker-save"));
    column->addWidget(new OvSectionHeader(texts->colorFavorites(), m_add, this));

    m_caption = new OvText(QString(), captionTextStyle, OvTextOverflow::wrap, this);
    column->addWidget(inset(m_caption, this));
    column->addSpacing(8);

    m_favoritesBox = new QWidget(this);
    m_favoritesWrap = new OvWrapLayout(m_favoritesBox, 8, 8);
    QSizePolicy wrapPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of swatch rows depends on the width, so the box has to ask its layout for a
    // height that fits.
    wrapPolicy.setHeightForWidth(true);
    m_favoritesBox->setSizePolicy(wrapPolicy);
    column->addWidget(inset(m_favoritesBox, this));

    // These calls need the widgets built above. Limits and units are set before syncFields writes
    // the values, so that a value meets the limits of its own format.
    refreshChannelLabels();
    syncFields();
    refreshFavorites();
}

OvColorPicker::~OvColorPicker() = default;

OvColor OvColorPicker::currentColor() const
{
    OvHsvColor opaque = m_current;
    opaque.alpha = 1;
    return opaque.toColor();
}

QLineEdit* OvColorPicker::hexEdit() const
{
    return m_hexField->lineEdit();
}

QLineEdit* OvColorPicker::channelEdit(int index) const
{
    // value() yields null for an index outside the list, so a wrong index gives a null pointer
    // instead of an out-of-range access.
    return m_channels.value(index) ? m_channels[index]->lineEdit() : nullptr;
}

// Null brings back the shared default factory. The rebuild is forced because swatches receive
// their timers at construction, and the comparison in refreshFavorites looks only at colour and
// selection.
void OvColorPicker::setTimerFactory(TimerFactory* timers)
{
    m_timers = timers ? timers : defaultTimers();
    refreshFavorites(true);
}

void OvColorPicker::setFavoriteColors(const QList<OvColor>& favorites)
{
    // The comparison is with the owner's last list, not the local one. If the owner passed [A] and
    // the user added B, passing [A] again keeps [B, A], while passing [C] replaces it.
    if (favorites == m_ownerFavorites)
        return;
    m_ownerFavorites = favorites;
    m_favorites = favorites;
    refreshFavorites();
}

// The single place where the colour changes after construction. m_current must be set first, since
// both refreshes read it, and onChanged comes last so that a listener querying the picker finds it
// up to date. There is no check for an equal colour here; callers that need one make it
// themselves.
void OvColorPicker::emitColor(const OvHsvColor& color)
{
    m_current = color;
    m_current.alpha = 1;
    syncFields();
    refreshFavorites();
    if (onChanged)
        onChanged(currentColor());
}

// Takes a colour without HSV history, such as a hex text or a favourite. With hue 210 in use,
// choosing #808080 gives saturation 0 and keeps 210, so raising the saturation afterwards returns
// to the same blue instead of jumping to red.
void OvColorPicker::setColor(const OvColor& color)
{
    OvHsvColor hsv = OvHsvColor::fromColor(withAlpha(color, 1));
    // Greys, white and black have no hue of their own: they keep the one in use.
    if (hsv.saturation == 0 || hsv.value == 0)
        hsv.hue = m_current.hue;
    emitColor(hsv);
}

// Writes both field pages, the hidden one included, so that a page already holds the current
// colour when it is shown.
void OvColorPicker::syncFields()
{
    refreshParts();
    auto write = [](QLineEdit* edit, const QString& text) {
        // The field being typed in is never rewritten; an unchanged text is left alone.
        if (edit->hasFocus() || edit->text() == text)
            return;
        edit->setText(text);
        edit->deselect();
    };
    write(hexEdit(), hexColorText(currentColor()));
    const std::array<int, 3> values = colorPickerFieldValues(m_current, m_format);
    for (int i = 0; i < 3; ++i)
        write(channelEdit(i), QString::number(values[size_t(i)]));
}

void OvColorPicker::refreshParts()
{
    m_preview->setColor(currentColor());
    m_area->setColor(m_current);
    m_hue->setColor(m_current);
}

// The order counts: focus leaves the fields while the old format is still set, then m_format
// changes, and only then are labels, values and tabs refreshed, because they all read it.
void OvColorPicker::selectFormat(OvColorPickerFormat format)
{
    if (format == m_format)
        return;
    requestHapticFeedback(OvHapticFeedback::selectionClick);
    // Leaving the fields first lets every one of them show the new format's values. The focus
    // goes to the new format's tab, never to nothing: the dialog around must keep its keys.
    if (QWidget* focus = QApplication::focusWidget(); focus && m_fields->isAncestorOf(focus)) {
        const auto at = std::find(std::begin(allColorPickerFormats), std::end(allColorPickerFormats), format);
        // The position of the format in the array is also its tab index. value() gives null if
        // there is no such tab, and then the focus is simply cleared.
        if (OvTag* tab = m_formatRow->tags().value(int(at - std::begin(allColorPickerFormats))))
            tab->setFocus(Qt::OtherFocusReason);
        else
            focus->clearFocus();
    }
    m_format = format;
    refreshChannelLabels();
    m_fields->setCurrentIndex(format == OvColorPickerFormat::hex ? 0 : 1);
    syncFields();
    m_formatRow->rebuild();
}

void OvColorPicker::refreshChannelLabels()
{
    const auto texts = DraskelLocalizations::ofOrEnglish(this);
    const std::array<ChannelSpec, 3> specs = channelSpecs(m_format);
    const QStringList labels = channelAccessibleLabels(m_format, *texts);
    for (int i = 0; i < 3; ++i) {
        m_channelLabels[i]->setText(QString::fromLatin1(specs[size_t(i)].shortLabel));
        m_channels[i]->setMaximum(specs[size_t(i)].maximum);
        m_channels[i]->setSuffix(QString::fromUtf8(specs[size_t(i)].suffix));
        m_channels[i]->lineEdit()->setAccessibleName(labels[i]);
    }
}

// Reads the three fields together and applies them as one colour. A field that holds no whole
// number, for example one just emptied for retyping, ends the call and leaves the colour as it
// was.
void OvColorPicker::applyChannels()
{
    std::array<int, 3> v{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[size_t(i)] = channelEdit(i)->text().toInt(&ok);
        if (!ok)
            return;
    }
    auto percent = [](int value) { return std::clamp(value, 0, 100) / 100.0; };
    switch (m_format) {
    // HSB values go straight to emitColor without a trip through RGB, which would round them: 210,
    // 50, 100 becomes hue 210, saturation 0.5 and value 1.
    case OvColorPickerFormat::hsb:
        // The typed hue stays exactly as typed (a grey keeps it).
        emitColor({positiveModulo(v[0], 360), percent(v[1]), percent(v[2]), 1});
        return;
    case OvColorPickerFormat::rgb:
    case OvColorPickerFormat::hex: {
        // Each channel is clamped to a byte before packing, so it cannot spill into its neighbour:
        // 18, 52, 86 becomes 0x123456.
        const OvColor color = OvColor::fromRgb24(std::uint32_t(std::clamp(v[0], 0, 255)) << 16 |
                                                 std::uint32_t(std::clamp(v[1], 0, 255)) << 8 |
                                                 std::uint32_t(std::clamp(v[2], 0, 255)));
        // Fields show rounded numbers, so text that already matches the current colour is ignored.
        // Applying it would replace the finer HSV values in m_current with ones derived from the
        // rounded colour.
        if (opaqueArgb(color) != opaqueArgb(currentColor()))
            setColor(color);
        return;
    }
    case OvColorPickerFormat::hsl: {
        const OvColor color = OvHslColor{positiveModulo(v[0], 360), percent(v[1]), percent(v[2]), 1}.toColor();
        if (opaqueArgb(color) != opaqueArgb(currentColor()))
            setColor(color);
        return;
    }
    }
}

// Text that does not parse, such as a half-typed code, changes nothing. Text equal to the current
// colour is skipped too, which also ends the round trip when syncFields writes this field.
void OvColorPicker::onHexChanged(const QString& text)
{
    const std::optional<OvColor> color = parseHexColor(text);
    if (color && opaqueArgb(*color) != opaqueArgb(currentColor()))
        setColor(*color);
}

// Refuses a colour already in the list and a list that has reached m_maxFavorites.
bool OvColorPicker::canAddFavorite() const
{
    const std::uint32_t current = opaqueArgb(currentColor());
    const bool known = std::any_of(m_favorites.begin(), m_favorites.end(),
                                   [current](const OvColor& c) { return c.toArgb32() == current; });
    return !known && m_favorites.size() < m_maxFavorites;
}

void OvColorPicker::addFavorite()
{
    // Tested again here because the method is public and can be called without the button. The
    // newest favourite goes to the front.
    if (!canAddFavorite())
        return;
    requestHapticFeedback(OvHapticFeedback::selectionClick);
    m_favorites.prepend(currentColor());
    refreshFavorites();
    if (onFavoritesChanged)
        onFavoritesChanged(m_favorites);
}

// Runs as a coroutine that waits for the answer in the sheet. hex is taken by value so that it
// lives in the coroutine frame, even after the swatch that supplied it is deleted.
QCoro::Task<> OvColorPicker::confirmRemoveFavorite(QString hex)
{
    const auto texts = DraskelLocalizations::ofOrEnglish(this);
    QPointer<OvColorPicker> self(this);
    auto question = showOvConfirmSheet(this, {texts->removeFavoriteTitle(), texts->removeFavoriteMessage(hex),
                                              texts->keep(), texts->removeAction()});
    const bool remove = co_await question;
    // The picker may have been destroyed while the sheet was open, so from here on members are
    // reached only through self.
    if (!remove || !self)
        co_return;
    // Removal goes by hex text, so duplicates of the same colour leave together.
    self->m_favorites.removeIf([&hex](const OvColor& c) { return hexColorText(c) == hex; });
    self->refreshFavorites();
    if (self->onFavoritesChanged)
        self->onFavoritesChanged(self->m_favorites);
}

QString OvColorPicker::captionText() const
{
    const auto texts = DraskelLocalizations::ofOrEnglish(this);
    if (m_favorites.isEmpty())
        return texts->favoritesEmpty();
    // Emptiness is tested before this, so a maximum of 0 with no favourites gives the empty text,
    // not the full one.
    if (m_favorites.size() >= m_maxFavorites)
        return texts->favoritesFull(m_maxFavorites);
    return texts->favoritesHint();
}

// Updates the add button and caption on each call, but rebuilds the swatches only when a colour,
// its order or the selected one has changed. This keeps a drag across the area from recreating
// them at every step.
void OvColorPicker::refreshFavorites(bool rebuildSwatches)
{
    // The button gets an empty function when the current colour cannot be added.
    m_add->setOnPressed(canAddFavorite() ? std::function<void()>([this] { addFavorite(); }) : std::function<void()>());
    m_caption->setText(captionText());

    // The swatches only change with the list or the selection.
    const QString currentHex = hexColorText(currentColor());
    const auto texts = DraskelLocalizations::ofOrEnglish(this);
    QList<FavoriteSwatch*> existing = m_favoritesBox->findChildren<FavoriteSwatch*>(Qt::FindDirectChildrenOnly);
    // Replaced swatches stay children of the box until the event loop deletes them. Counting them
    // would make the comparison with m_favorites fail.
    existing.removeIf([](FavoriteSwatch* s) { return s->isHidden() && s->property("ovRetired").toBool(); });
    bool same = !rebuildSwatches && existing.size() == m_favorites.size();
    for (qsizetype i = 0; same && i < existing.size(); ++i)
        same = existing[i]->color() == m_favorites[i] && existing[i]->isSelected() == (hexColorText(m_favorites[i]) == currentHex);
    if (same)
        return;
    while (QLayoutItem* item = m_favoritesWrap->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Later: the swatch being tapped may have caused this.
            w->setProperty("ovRetired", true);
            // Clearing the name lets a lookup by object name find the new swatch and not the
            // retired one.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item, which must be deleted here; the widget it held is a
        // separate object.
        delete item;
    }
    for (const OvColor& color : m_favorites) {
        const QString hex = hexColorText(color);
        auto* swatch = new FavoriteSwatch(
            color, hex == currentHex,
            [this, hex] {
                if (const std::optional<OvColor> parsed = parseHexColor(hex))
                    setColor(*parsed);
            },
            [this, hex] {
                // A QCoro task starts at once and keeps running after its handle is dropped, so
                // the result need not be kept.
                auto removal = confirmRemoveFavorite(hex);
                Q_UNUSED(removal);
            },
            texts->removeHint(), m_timers, m_favoritesBox);
        swatch->setObjectName(QStringLiteral("ov-color-picker-favorite-%1").arg(hex));
        m_favoritesWrap->addWidget(swatch);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        swatch->show();
    }
    m_favoritesBox->setVisible(!m_favorites.isEmpty());
    m_favoritesBox->updateGeometry();
}

void OvColorPicker::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        const auto texts = DraskelLocalizations::ofOrEnglish(this);
        m_add->setLabel(texts->addToFavorites());
        m_hexField->lineEdit()->setAccessibleName(texts->hexCode());
        refreshChannelLabels();
        m_caption->setText(captionText());
    }
    QWidget::changeEvent(event);
}

} // namespace orvanta
