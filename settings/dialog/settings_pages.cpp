/*
 * Builds the appearance, formats and event defaults pages, together with the theme tiles and the
 * texts they show. A page creates its widgets once, with empty texts, then connects to its
 * controller's stateChanged and calls render(), which copies the controller's state into those
 * widgets. A choice in a control goes the other way: its callback passes controller->edit() a
 * function that takes the settings value and returns the changed one, and the next stateChanged
 * brings the result back through render(). While a save runs, render() hands out empty callbacks,
 * so the values stay visible but a choice edits nothing. A language change repeats render(),
 * because the texts are set there and not in the constructors.
 */
#include "settings/dialog/settings_pages.h"

#include "calendar/state/event_date_texts.h"
#include "design/icons/ov_icon.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_variant.h"
#include "design/theme/ov_typography.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/controls/qv_select.h"
#include "design/lists/qv_settings_row.h"
#include "design/fields/qv_time_field.h"
#include "editor/event_panel_fields.h"
#include "editor/event_panel_readings.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/localization_scope.h"
#include "l10n/orvanta_core_localizations.h"
#include "reminders/notification_state.h"
#include "settings/dialog/settings_page_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

using page_parts::column;
using page_parts::DividerBand;
using page_parts::gap;
using page_parts::heading;
using page_parts::mutedText;

// Label, options, value and callback start empty because render() supplies them on every pass. The
// key becomes the object name and takes no part in what is shown.
QvSelect* select(const QString& key, QWidget* parent)
{
    auto* control = new QvSelect({}, {}, {}, parent);
    control->setObjectName(key);
    return control;
}

// The pages derive `enabled` from this, so any status other than saving leaves the controls
// connected to their controller.
bool saving(SettingsSaveStatus status)
{
    return status == SettingsSaveStatus::saving;
}

// Asks the localization scope around the widget, not the system locale, so the times written into
// descriptions and option labels follow the language set for that part of the window.
QString localeNameOf(const QWidget* context)
{
    return LocalizationScope::nearest(context).locale().toString();
}

} // namespace

// --- variant tiles ---------------------------------------------------------------------------

namespace {
// Tile and gap together make a column step of 104 + 8 = 112 px. Six columns take 672 px: the sixth
// tile starts at 560 and ends at 664.
constexpr int kTileWidth = 104;
constexpr int kPreviewHeight = 68;
// Used between tiles in a line and between lines alike.
constexpr int kTileGap = 8;
} // namespace

// The tokens are looked up from the tile's own brightness and variant, so the preview keeps its
// colours whatever theme the window is using.
ThemeVariantTile::ThemeVariantTile(OvBrightness brightness, OvThemeVariant variant, const QString& label,
                                   QWidget* parent)
    : QvInteractive(parent), m_brightness(brightness), m_variant(variant), m_label(label),
      m_tokens(tokensForVariant(brightness, variant))
{
    // The brightness is part of the name because V::standard is in both the light and the dark
    // list; the variant alone would give two tiles the same name.
    setObjectName(QStringLiteral("settings-variant-%1-%2")
                      .arg(brightness == OvBrightness::light ? QStringLiteral("light") : QStringLiteral("dark"),
                           enumName(variant)));
    setSemanticLabel(label);
    setFixedSize(sizeHint());
}

// The label is kept twice, as the painted text and as the semantic label, and both must change
// together. The painted one is drawn by hand, so it needs update() to appear.
void ThemeVariantTile::setLabel(const QString& label)
{
    m_label = label;
    setSemanticLabel(label);
    update();
}

// Reserves room for two label lines even when the name needs one, which keeps the tiles of a
// picker equally tall. With a line spacing of 16 px the height is 68 + 4 + 32 = 104. Rounding up
// keeps a fractional line spacing from cutting off the second line.
QSize ThemeVariantTile::sizeHint() const
{
    const QFontMetricsF metrics(textStyle12Muted(this).font);
    return QSize(kTileWidth, kPreviewHeight + 4 + qCeil(2 * metrics.lineSpacing()));
}

// Works with two sets of colours: `v` belongs to the variant and paints the miniature, `current`
// belongs to the window and paints the label, the check mark and the selected border, which have
// to suit the page around the tile.
void ThemeVariantTile::paintEvent(QPaintEvent*)
{
    const OvThemeTokens& current = *OvThemeTokens::of(this);
    const OvThemeTokens& v = *m_tokens;
    const QvInteractionStates states = interactionState();
    const bool selected = isSelected();
    const bool focused = states.testFlag(QvInteractionState::focused);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px because a pen is centred on the outline: the 2 px border then reaches exactly
    // to the widget's edge instead of being clipped by it.
    const QRectF preview(1, 1, kTileWidth - 2, kPreviewHeight - 2);
    // The miniature window in the variant's own colours.
    p.setPen(Qt::NoPen);
    p.setBrush(v.background.toQColor());
    p.drawRoundedRect(preview, 8, 8);
    // The content area of the miniature, 86 by 50 px. The title line, the strip and the bottom
    // line below are all placed relative to it.
    const QRectF inner = preview.adjusted(8, 8, -8, -8);
    p.setBrush(v.textPrimary.toQColor());
    p.drawRoundedRect(QRectF(inner.left(), inner.top(), inner.width() * 0.45, 5), 2.5, 2.5);
    const QRectF strip(inner.left(), inner.top() + 11, inner.width(), 22);
    p.setBrush(v.panelBackground.toQColor());
    p.drawRoundedRect(strip, 4, 4);
    // Five bars with a 4 px gap before, between and after them make six gaps: (86 - 24) / 5 = 12.4
    // px for each bar.
    const double barWidth = (strip.width() - 6 * 4) / 5;
    for (int i = 0; i < 5; ++i) {
        // The middle bar carries the accent and is shorter, 8 px against 12. Subtracting h / 2
        // from the strip's centre keeps both heights on the same middle line.
        const bool accent = i == 2;
        const double h = accent ? 8 : 12;
        p.setBrush((accent ? v.accent : v.textSecondary).toQColor());
        p.drawRoundedRect(QRectF(strip.left() + 4 + i * (barWidth + 4), strip.center().y() - h / 2, barWidth, h), 2, 2);
    }
    p.setBrush(v.textSecondary.toQColor());
    p.drawRoundedRect(QRectF(inner.left(), inner.bottom() - 5, inner.width() * 0.7, 4), 2, 2);
    // The border: the current theme's accent when selected or focused.
    QPen pen;
    // Selection and focus share the 2 px accent border, so hovering has no visible effect on the
    // border of such a tile; it changes the colour of the thin border only.
    if (selected || focused) {
        pen = QPen(current.accent.toQColor(), 2);
    } else {
        pen = QPen((states.testFlag(QvInteractionState::hovered) ? v.textSecondary : v.border).toQColor(), 1);
    }
    p.setPen(pen);
    // Without this the last fill colour would still be set and the border's rounded rectangle
    // would cover the whole miniature.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(preview, 8, 8);
    if (focused) {
        // The accent border alone reads as the selection, and vanishes on a tile of the accent's
        // own darkness: the focus adds a line in the variant's text colour just inside it.
        p.setPen(QPen(v.textPrimary.toQColor(), 1.5));
        // The accent border reaches 1 px inside the preview's edge. A 1.5 px line centred at 2.25
        // covers 1.5 to 3 px, which leaves half a pixel between the two.
        p.drawRoundedRect(preview.adjusted(2.25, 2.25, -2.25, -2.25), 6, 6);
    }
    if (selected)
        paintControlIcon(p, this, OvIcons::success, QRectF(preview.right() - 20, preview.top() + 4, 16, 16), current.accent, 16);
    // The name under the preview, two lines at most.
    OvTextStyle style = selected ? textStyle(this, 12, current.textPrimary, 600) : textStyle(this, 12, current.textPrimary);
    p.setFont(style.font);
    p.setPen(current.textPrimary.toQColor());
    const QFontMetricsF metrics(style.font);
    const QRectF labelBox(0, kPreviewHeight + 4, kTileWidth, height() - kPreviewHeight - 4);
    QString text = m_label;
    // The name is measured as one line against the width of two, 208 px. A longer one is cut to
    // 200 px with an ellipsis, and the 8 px held back allow for space lost where the first line
    // wraps.
    if (metrics.horizontalAdvance(text) > labelBox.width() * 2)
        text = metrics.elidedText(text, Qt::ElideRight, labelBox.width() * 2 - 8);
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

// The order here is both the order on screen and the tab order. The lists are function statics,
// built on first use and kept until the program ends, so the returned reference stays valid for
// callers.
const QList<OvThemeVariant>& ThemeVariantPicker::variants(OvBrightness brightness)
{
    using V = OvThemeVariant;
    static const QList<V> light{V::standard, V::ocean, V::sage,   V::lavender, V::peach, V::rose,
                                V::mint,     V::sand,  V::sky,    V::terracotta, V::mist};
    static const QList<V> dark{V::standard, V::midnight, V::abyss, V::forest, V::wine, V::amethyst,
                               V::amber,    V::petrol,   V::chocolate, V::slate, V::moss};
    return brightness == OvBrightness::light ? light : dark;
}

// The tiles are plain children without a layout: arrange() places them when the picker is resized.
// Their labels are read once here, so a later language change has to go through retext().
ThemeVariantPicker::ThemeVariantPicker(OvBrightness brightness, QWidget* parent)
    : QWidget(parent), m_brightness(brightness)
{
    const auto texts = AppLocalizations::of(this);
    QWidget* previous = nullptr;
    for (OvThemeVariant variant : variants(brightness)) {
        auto* tile = new ThemeVariantTile(brightness, variant, themeVariantLabel(*texts, variant), this);
        m_tiles << tile;
        // Links each tile to the one before it, so the Tab key follows the list order.
        if (previous)
            QWidget::setTabOrder(previous, tile);
        previous = tile;
    }
    // Layouts ask a widget without a layout of its own for heightForWidth() only if its size
    // policy says so. Without this flag the picker would not get more height when the tiles wrap
    // onto more lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Moves the selection mark and replaces the press handlers in one pass. An empty `onChoose` clears
// the handlers but still updates the mark, which is how the page shows the choice during a save. A
// variant outside this picker's list leaves every tile unselected.
void ThemeVariantPicker::setSelection(OvThemeVariant selected, std::function<void(OvThemeVariant)> onChoose)
{
    for (ThemeVariantTile* tile : std::as_const(m_tiles)) {
        tile->setSelected(tile->variant() == selected);
        // Copied into the handler together with `onChoose`, so the handler depends neither on this
        // loop nor on the caller's function object.
        const OvThemeVariant variant = tile->variant();
        tile->setOnPressed(onChoose ? std::function<void()>([onChoose, variant] { onChoose(variant); })
                                    : std::function<void()>());
    }
}

// Returns null for a variant of the other brightness, for example V::midnight in the light picker,
// so callers must check the result.
ThemeVariantTile* ThemeVariantPicker::tile(OvThemeVariant variant) const
{
    for (ThemeVariantTile* tile : m_tiles)
        if (tile->variant() == variant)
            return tile;
    return nullptr;
}

// Changes the labels alone. Selection and handlers stay as setSelection() left them.
void ThemeVariantPicker::retext()
{
    const auto texts = AppLocalizations::of(this);
    for (ThemeVariantTile* tile : std::as_const(m_tiles))
        tile->setLabel(themeVariantLabel(*texts, tile->variant()));
}

// One flow layout for both measuring and placing, so the height reported to the parent layout
// cannot differ from the one the tiles really take. At a width of 300 the second tile ends at 216
// and fits; the third would end at 328 and starts a new line. The result has no gap after the last
// line.
int ThemeVariantPicker::arrange(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (ThemeVariantTile* tile : m_tiles) {
        const QSize size = tile->sizeHint();
        // The test for x > 0 keeps a tile that is wider than the picker at the start of its line;
        // without it, even the first tile would move down and leave an empty line above.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += lineHeight + kTileGap;
            lineHeight = 0;
        }
        if (apply)
            tile->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + kTileGap;
        lineHeight = qMax(lineHeight, size.height());
    }
    return y + lineHeight;
}

// Measures without moving anything, since a layout may ask about widths it does not go on to use.
int ThemeVariantPicker::heightForWidth(int width) const
{
    return arrange(width, false);
}

// Prefers six tiles in a line, 672 px. With eleven variants in each list that gives two lines, six
// and five.
QSize ThemeVariantPicker::sizeHint() const
{
    return QSize(6 * (kTileWidth + kTileGap), heightForWidth(6 * (kTileWidth + kTileGap)));
}

// The only place where tiles are positioned, using the width the picker has really been given.
void ThemeVariantPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

// --- texts -----------------------------------------------------------------------------------

QString themeVariantLabel(const AppLocalizations& t, OvThemeVariant variant)
{
    using V = OvThemeVariant;
    // There is no default case, so a compiler that checks switches over enums can point out a
    // variant without a label. A value outside the enum falls through to the empty string.
    switch (variant) {
    case V::standard: return t.themeVariantDefault();
    case V::ocean: return t.themeVariantOcean();
    case V::sage: return t.themeVariantSage();
    case V::lavender: return t.themeVariantLavender();
    case V::peach: return t.themeVariantPeach();
    case V::rose: return t.themeVariantRose();
    case V::mint: return t.themeVariantMint();
    case V::sand: return t.themeVariantSand();
    case V::sky: return t.themeVariantSky();
    case V::terracotta: return t.themeVariantTerracotta();
    case V::mist: return t.themeVariantMist();
    case V::midnight: return t.themeVariantMidnight();
    case V::abyss: return t.themeVariantAbyss();
    case V::forest: return t.themeVariantForest();
    case V::wine: return t.themeVariantWine();
    case V::amethyst: return t.themeVariantAmethyst();
    case V::amber: return t.themeVariantAmber();
    case V::petrol: return t.themeVariantPetrol();
    case V::chocolate: return t.themeVariantChocolate();
    case V::slate: return t.themeVariantSlate();
    case V::moss: return t.themeVariantMoss();
    }
    return {};
}

// Returns the line shown under the theme select. Only the scheduled mode uses `localeName`,
// because its text contains two clock times.
QString themeModeDescription(const AppLocalizations& t, OvThemeMode mode, const QString& localeName)
{
    switch (mode) {
    case OvThemeMode::light:
        return t.themeLightDescription();
    case OvThemeMode::dark:
        return t.themeDarkDescription();
    case OvThemeMode::system:
        return t.themeSystemDescription();
    case OvThemeMode::scheduled: {
        // The locale's own clock convention, whatever the app's time format.
        const DateFormat format = DateFormat::fromSkeleton(QStringLiteral("jm"), localeName);
        // The day merely completes the QDateTime; the pattern prints hours and minutes. The times
        // 08:00 and 18:00 are constants here and are not read from the settings. In US English
        // they come out as 8:00 AM and 6:00 PM.
        const QDate day(2000, 1, 1);
        return t.themeScheduledDescription(format.format(QDateTime(day, QTime(8, 0))),
                                           format.format(QDateTime(day, QTime(18, 0))));
    }
    }
    return {};
}

// Takes a widget instead of a texts object because the language names come from the core
// localizations, which are looked up from the widget's place in the window.
QString appLanguageLabel(const QWidget* context, AppLanguages language)
{
    const auto core = OrvantaCoreLocalizations::of(context);
    using L = AppLanguages;
    switch (language) {
    case L::portuguese: return core->languagePortuguese();
    case L::brazillianPortuguese: return core->languagePortugueseBrazil();
    case L::english: return core->languageEnglish();
    case L::french: return core->languageFrench();
    case L::spanish: return core->languageSpanish();
    case L::deutsch: return core->languageGerman();
    case L::esperanto: return core->languageEsperanto();
    case L::italian: return core->languageItalian();
    case L::dutch: return core->languageDutch();
    case L::turkish: return core->languageTurkish();
    case L::finnish: return core->languageFinnish();
    case L::polish: return core->languagePolish();
    case L::russian: return core->languageRussian();
    case L::ukrainian: return core->languageUkrainian();
    case L::japanese: return core->languageJapanese();
    }
    return {};
}

// The samples are fixed here and not translated, since they must be in the language selected in
// the settings value, whatever language the page's own texts are in. Both kinds of Portuguese
// share one sentence.
QString fontSampleText(AppLanguages language)
{
    using L = AppLanguages;
    switch (language) {
    case L::portuguese:
    case L::brazillianPortuguese:
        return QStringLiteral("A raposa marrom pula sobre o cachorro preguiçoso.");
    case L::english: return QStringLiteral("The quick brown fox jumps over the lazy dog.");
    case L::french: return QStringLiteral("Le renard brun rapide saute par-dessus le chien paresseux.");
    case L::spanish: return QStringLiteral("El veloz zorro marrón salta sobre el perro perezoso.");
    case L::deutsch: return QStringLiteral("Der schnelle braune Fuchs springt über den faulen Hund.");
    // Every letter of the Esperanto alphabet, the six with diacritics included.
    case L::esperanto: return QStringLiteral("Eĥoŝanĝo ĉiuĵaŭde: laŭ Ludoviko Zamenhof, bonfarto praktike vivigas.");
    case L::italian: return QStringLiteral("La rapida volpe marrone salta sopra il cane pigro.");
    case L::dutch: return QStringLiteral("De snelle bruine vos springt over de luie hond.");
    case L::turkish: return QStringLiteral("Hızlı kahverengi tilki tembel köpeğin üstünden atlar.");
    case L::finnish: return QStringLiteral("Nopea ruskea kettu hyppää laiskan koiran yli.");
    case L::polish: return QStringLiteral("Szybki brązowy lis przeskakuje nad leniwym psem.");
    case L::russian: return QStringLiteral("Быстрая коричневая лиса прыгает через ленивую собаку.");
    case L::ukrainian: return QStringLiteral("Швидка бура лисиця перестрибує через ледачого пса.");
    case L::japanese: return QStringLiteral("いろはにほへと ちりぬるを わかよたれそ つねならむ");
    }
    return {};
}

// --- appearance ------------------------------------------------------------------------------

AppearancePage::AppearancePage(AppearancePageController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("settings-appearance-page"));
    auto* outer = column(this);
    // All content sits in this inner widget so that render() can hide it while there is no value
    // to show, without touching the visibility of the page, which belongs to its parent.
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto* layout = column(m_body);
    m_intro = mutedText(m_body);
    layout->addWidget(m_intro);
    layout->addWidget(gap(12, m_body));
    m_theme = select(QStringLiteral("settings-theme"), m_body);
    // An empty QString marks a row whose description render() fills in later; rows created with
    // std::nullopt are given no description at all.
    m_themeRow = new QvSettingsRow({}, QString(), m_theme, m_body);
    layout->addWidget(m_themeRow);

    // Fills the heading and picker members through the reference parameters and returns the
    // wrapper. The leading gap is inside the wrapper, so hiding a group removes its spacing as
    // well.
    auto makeGroup = [&](OvBrightness brightness, OvText*& headingText, ThemeVariantPicker*& picker) {
        auto* group = new QWidget(m_body);
        auto* groupLayout = column(group);
        groupLayout->addWidget(gap(12, group));
        headingText = heading(group);
        groupLayout->addWidget(headingText);
        groupLayout->addWidget(gap(4, group));
        picker = new ThemeVariantPicker(brightness, group);
        groupLayout->addWidget(picker);
        layout->addWidget(group);
        return group;
    };
    m_lightGroup = makeGroup(OvBrightness::light, m_lightHeading, m_lightPicker);
    m_darkGroup = makeGroup(OvBrightness::dark, m_darkHeading, m_darkPicker);
    layout->addWidget(new DividerBand(24, m_body));
    m_font = select(QStringLiteral("settings-font"), m_body);
    m_fontRow = new QvSettingsRow({}, std::nullopt, m_font, m_body);
    layout->addWidget(m_fontRow);
    // The style is a function of the current state, so the sample takes its font from the
    // controller when the style is worked out. Until a value exists it uses Noto Sans.
    m_sample = new OvText({}, [this](const QWidget* context) {
        OvTextStyle style = fontTextStyle(m_controller.state().value ? m_controller.state().value->font : OvFontFamily::notoSans);
        // The size is stored both in the style and in its QFont, and the two have to agree.
        style.size = 16;
        style.font.setPixelSize(16);
        style.color = OvThemeTokens::of(context)->textPrimary;
        return style;
    }, OvTextOverflow::wrap, m_body);
    m_sample->setObjectName(QStringLiteral("settings-font-sample"));
    layout->addWidget(gap(4, m_body));
    layout->addWidget(m_sample);
    layout->addWidget(gap(4, m_body));
    layout->addWidget(new DividerBand(16, m_body));
    m_language = select(QStringLiteral("settings-language"), m_body);
    m_languageRow = new QvSettingsRow({}, std::nullopt, m_language, m_body);
    layout->addWidget(m_languageRow);

    // Using the page as context object ends the connection when the page is destroyed. The
    // controller is held by reference and must outlive the page.
    connect(&m_controller, &SettingsPageNotifier::stateChanged, this, [this] { render(); });
    // The signal reports later changes only, so the state that already exists has to be shown
    // here.
    render();
}

ThemeVariantPicker* AppearancePage::picker(OvBrightness brightness) const
{
    return brightness == OvBrightness::light ? m_lightPicker : m_darkPicker;
}

// Rewrites every text, option list, value and callback from the state, so it can be repeated at
// any time. The one exception is the tile labels, which retext() handles.
void AppearancePage::render()
{
    const auto& state = m_controller.state();
    m_body->setVisible(state.value.has_value());
    if (!state.value)
        return;
    const AppearanceSettings value = *state.value;
    const bool enabled = !saving(state.status);
    const auto texts = AppLocalizations::of(this);
    AppearancePageController* controller = &m_controller;
    // Turns a small function of (settings, chosen value) into a select's callback, or into an
    // empty one during a save. The inner lambda borrows `change` and `chosen` by reference, so
    // edit() has to call it before returning.
    auto editor = [controller, enabled](auto change) {
        return enabled ? std::function<void(QVariant)>([controller, change](const QVariant& chosen) {
            controller->edit([&](AppearanceSettings v) { return change(v, chosen); });
        })
                       : std::function<void(QVariant)>();
    };
    m_intro->setText(texts->appearanceIntro());
    m_themeRow->setTitle(texts->settingsTheme());
    m_themeRow->setDescription(themeModeDescription(*texts, value.themeMode, localeNameOf(this)));
    m_theme->setLabel(texts->settingsTheme());
    // Options are identified by the enum's integer value. setValue() and the cast in the callback
    // rely on the same number, so the three must stay in step.
    m_theme->setOptions({{int(OvThemeMode::light), texts->themeLight()},
                         {int(OvThemeMode::dark), texts->themeDark()},
                         {int(OvThemeMode::system), texts->themeSystem()},
                         {int(OvThemeMode::scheduled), texts->themeScheduled()}});
    m_theme->setValue(int(value.themeMode));
    m_theme->setOnChanged(editor([](AppearanceSettings v, const QVariant& chosen) {
        v.themeMode = OvThemeMode(chosen.toInt());
        return v;
    }));
    // Each group is hidden only by the opposite fixed mode. The system and scheduled modes can use
    // either brightness, so both groups are shown for them.
    m_lightGroup->setVisible(value.themeMode != OvThemeMode::dark);
    m_darkGroup->setVisible(value.themeMode != OvThemeMode::light);
    m_lightHeading->setText(texts->lightThemeVariant());
    m_darkHeading->setText(texts->darkThemeVariant());
    // Tiles report a typed variant and not a QVariant, so `editor` does not fit here. The choice
    // changes the light variant alone; the theme mode and the dark variant keep their values.
    m_lightPicker->setSelection(value.lightVariant, enabled ? std::function<void(OvThemeVariant)>([controller](OvThemeVariant chosen) {
        controller->edit([chosen](AppearanceSettings v) {
            v.lightVariant = chosen;
            return v;
        });
    })
                                                            : std::function<void(OvThemeVariant)>());
    m_darkPicker->setSelection(value.darkVariant, enabled ? std::function<void(OvThemeVariant)>([controller](OvThemeVariant chosen) {
        controller->edit([chosen](AppearanceSettings v) {
            v.darkVariant = chosen;
            return v;
        });
    })
                                                          : std::function<void(OvThemeVariant)>());
    m_fontRow->setTitle(texts->settingsFont());
    m_font->setLabel(texts->settingsFont());
    QList<QvSelectOption> fonts;
    for (OvFontFamily family : allFontFamilies)
        fonts.append({int(family), fontFamilyDisplayName(family)});
    m_font->setOptions(fonts);
    m_font->setValue(int(value.font));
    m_font->setOnChanged(editor([](AppearanceSettings v, const QVariant& chosen) {
        v.font = OvFontFamily(chosen.toInt());
        return v;
    }));
    // Follows the language in the settings value, while the font comes from the style function
    // given in the constructor.
    m_sample->setText(fontSampleText(value.language));
    // A new font can arrive with the same text, so the new size and the repaint are requested
    // explicitly.
    m_sample->updateGeometry();
    m_sample->update();
    m_languageRow->setTitle(texts->settingsLanguage());
    m_language->setLabel(texts->settingsLanguage());
    QList<QvSelectOption> languages;
    for (AppLanguages language : allAppLanguages())
        languages.append({int(language), appLanguageLabel(this, language)});
    m_language->setOptions(languages);
    m_language->setValue(int(value.language));
    m_language->setOnChanged(editor([](AppearanceSettings v, const QVariant& chosen) {
        v.language = AppLanguages(chosen.toInt());
        return v;
    }));
}

void AppearancePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The tiles need their own call because render() sets their selection but not their names.
    if (event->type() == QEvent::LanguageChange) {
        m_lightPicker->retext();
        m_darkPicker->retext();
        render();
    }
}

// --- formats ---------------------------------------------------------------------------------

FormatsPage::FormatsPage(FormatsPageController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("settings-formats-page"));
    auto* outer = column(this);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto* layout = column(m_body);
    m_intro = mutedText(m_body);
    layout->addWidget(m_intro);
    layout->addWidget(gap(12, m_body));
    m_time = select(QStringLiteral("settings-time-format"), m_body);
    m_timeRow = new QvSettingsRow({}, QString(), m_time, m_body);
    layout->addWidget(m_timeRow);
    layout->addWidget(new DividerBand(16, m_body));
    m_firstDay = select(QStringLiteral("settings-week-first-day"), m_body);
    m_firstDayRow = new QvSettingsRow({}, std::nullopt, m_firstDay, m_body);
    layout->addWidget(m_firstDayRow);
    connect(&m_controller, &SettingsPageNotifier::stateChanged, this, [this] { render(); });
    render();
}

// Same pattern as the appearance page: without a value the body is hidden and the rest is skipped,
// so nothing below has to deal with a missing value.
void FormatsPage::render()
{
    const auto& state = m_controller.state();
    m_body->setVisible(state.value.has_value());
    if (!state.value)
        return;
    const FormatSettings value = *state.value;
    const bool enabled = !saving(state.status);
    const auto texts = AppLocalizations::of(this);
    FormatsPageController* controller = &m_controller;
    m_intro->setText(texts->formatsIntro());
    m_timeRow->setTitle(texts->settingsTimeFormat());
    // Describes the format in the value and not the other option, so the text changes with the
    // selection.
    m_timeRow->setDescription(value.timeFormat == TimeFormat::full ? texts->clock24Description() : texts->clock12Description());
    m_time->setLabel(texts->settingsTimeFormat());
    m_time->setOptions({{int(TimeFormat::full), texts->clock24()}, {int(TimeFormat::half), texts->clock12()}});
    m_time->setValue(int(value.timeFormat));
    m_time->setOnChanged(enabled ? std::function<void(QVariant)>([controller](const QVariant& chosen) {
        // The function changes one field of the settings it is given and returns them whole, so
        // the first day of the week is carried over untouched.
        controller->edit([&](FormatSettings v) {
            v.timeFormat = TimeFormat(chosen.toInt());
            return v;
        });
    })
                                 : std::function<void(QVariant)>());
    m_firstDayRow->setTitle(texts->settingsStartOfWeek());
    m_firstDay->setLabel(texts->settingsStartOfWeek());
    // Two starting days are offered. As with the clock format, the enum's integer identifies the
    // option and is cast back in the callback.
    m_firstDay->setOptions({{int(OvWeekFirstDay::sunday), texts->weekStartsSunday()},
                            {int(OvWeekFirstDay::monday), texts->weekStartsMonday()}});
    m_firstDay->setValue(int(value.weekFirstDay));
    m_firstDay->setOnChanged(enabled ? std::function<void(QVariant)>([controller](const QVariant& chosen) {
        controller->edit([&](FormatSettings v) {
            v.weekFirstDay = OvWeekFirstDay(chosen.toInt());
            return v;
        });
    })
                                     : std::function<void(QVariant)>());
}

void FormatsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Texts on this page are set in render() alone, so repeating it is enough.
    if (event->type() == QEvent::LanguageChange)
        render();
}

// --- events ----------------------------------------------------------------------------------

EventDefaultsPage::EventDefaultsPage(EventDefaultsPageController& controller, std::function<TimeFormat()> appClock,
                                     QWidget* parent)
    : QWidget(parent), m_controller(controller), m_appClock(std::move(appClock))
{
    setObjectName(QStringLiteral("settings-events-page"));
    auto* outer = column(this);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto* layout = column(m_body);
    m_heading = heading(m_body);
    layout->addWidget(m_heading);
    layout->addWidget(gap(4, m_body));
    m_intro = mutedText(m_body);
    layout->addWidget(m_intro);
    layout->addWidget(gap(12, m_body));
    m_timed = select(QStringLiteral("settings-default-timed"), m_body);
    m_timedRow = new QvSettingsRow({}, std::nullopt, m_timed, m_body);
    layout->addWidget(m_timedRow);
    layout->addWidget(gap(8, m_body));
    m_allDay = select(QStringLiteral("settings-default-all-day"), m_body);
    m_allDayRow = new QvSettingsRow({}, std::nullopt, m_allDay, m_body);
    layout->addWidget(m_allDayRow);
    layout->addWidget(gap(8, m_body));
    m_time = new QvTimeField({}, {}, true, m_body);
    m_time->setObjectName(QStringLiteral("settings-all-day-time"));
    m_timeRow = new QvSettingsRow({}, QString(), m_time, m_body);
    layout->addWidget(m_timeRow);
    layout->addWidget(new DividerBand(24, m_body));
    // The row's title says what the switch does; the switch row keeps the name for screen readers.
    m_remind = new QvSwitchRow({}, false, {}, m_body);
    m_remind->setLabelVisible(false);
    m_remind->setObjectName(QStringLiteral("settings-remind-here"));
    m_remindRow = new QvSettingsRow({}, QString(), m_remind, m_body, 220);
    layout->addWidget(m_remindRow);
    connect(&m_controller, &SettingsPageNotifier::stateChanged, this, [this] { render(); });
    render();
}

void EventDefaultsPage::render()
{
    const auto& state = m_controller.state();
    m_body->setVisible(state.value.has_value());
    if (!state.value)
        return;
    const EventDefaults value = *state.value;
    const bool enabled = !saving(state.status);
    const auto texts = AppLocalizations::of(this);
    const auto core = OrvantaCoreLocalizations::of(this);
    // Asked anew on each pass, so the page holds no clock format that could go stale. Without a
    // callback the 24-hour clock is used.
    const TimeFormat clock = m_appClock ? m_appClock() : TimeFormat::full;
    EventDefaultsPageController* controller = &m_controller;
    // Builds the choices for timed or all-day events. The notification time is passed to the
    // labels, so they have to be rebuilt when that time, the clock format or the locale changes.
    auto options = [&](bool allDay) {
        const QString timeText = clockTimeText(localeNameOf(this), clock, value.allDayReminderMinute);
        QList<QvSelectOption> list;
        for (const EventReminder& reminder : reminderOptions(allDay))
            list.append({reminderOptionKey(reminder), reminderOptionLabel(*core, reminder, timeText)});
        return list;
    };
    // The select reports a key, and the matching reminder is looked up in the same list that
    // options() used. An unknown key changes nothing. The loop goes on after a match, so keys must
    // be unique within a list for one choice to make one edit. `allDay` decides which of the two
    // fields is assigned.
    auto chooser = [&](bool allDay) -> std::function<void(QVariant)> {
        if (!enabled)
            return {};
        return [controller, allDay](const QVariant& chosen) {
            for (const EventReminder& reminder : reminderOptions(allDay))
                if (reminderOptionKey(reminder) == chosen.toString())
                    controller->edit([&](EventDefaults v) {
                        (allDay ? v.allDayReminder : v.timedReminder) = reminder;
                        return v;
                    });
        };
    };
    m_heading->setText(texts->defaultReminderTitle());
    m_intro->setText(texts->defaultReminderDescription());
    m_timedRow->setTitle(texts->remindersTimedEvents());
    m_timed->setLabel(texts->remindersTimedEvents());
    m_timed->setOptions(options(false));
    m_timed->setValue(reminderOptionKey(value.timedReminder));
    m_timed->setOnChanged(chooser(false));
    m_allDayRow->setTitle(texts->remindersAllDayEvents());
    m_allDay->setLabel(texts->remindersAllDayEvents());
    m_allDay->setOptions(options(true));
    m_allDay->setValue(reminderOptionKey(value.allDayReminder));
    m_allDay->setOnChanged(chooser(true));
    m_timeRow->setTitle(texts->remindersNotificationTime());
    m_timeRow->setDescription(texts->allDayReminderTimeDescription());
    m_time->setSemanticLabel(texts->remindersNotificationTime());
    m_time->setUse24HourFormat(clock == TimeFormat::full);
    // The setting is one number, minutes since midnight, and the field wants hours and minutes:
    // 545 becomes 9 and 5. The callback reverses it with 9 * 60 + 5 and drops the seconds.
    m_time->setValue(QvTimeValue{value.allDayReminderMinute / 60, value.allDayReminderMinute % 60, 0});
    m_time->setOnChanged(enabled ? std::function<void(QvTimeValue)>([controller](QvTimeValue time) {
        controller->edit([&](EventDefaults v) {
            v.allDayReminderMinute = time.hour * 60 + time.minute;
            return v;
        });
    })
                                 : std::function<void(QvTimeValue)>());
    m_remindRow->setTitle(texts->remindOnThisComputer());
    m_remindRow->setDescription(texts->remindersOtherDevices());
    m_remind->setLabel(texts->remindOnThisComputer());
    m_remind->setValue(value.remindOnThisDevice);
    m_remind->setOnChanged(enabled ? std::function<void(bool)>([controller](bool on) {
        controller->edit([&](EventDefaults v) {
            v.remindOnThisDevice = on;
            return v;
        });
    })
                                   : std::function<void(bool)>());
}

void EventDefaultsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Also renews the reminder labels, whose clock time is written according to the locale.
    if (event->type() == QEvent::LanguageChange)
        render();
}

} // namespace orvanta
