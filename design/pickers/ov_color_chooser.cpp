/*
 * Builds a column of colour swatches from the data it is given and reports presses through the
 * onSelected, onNone and onMore callbacks. It keeps no selection of its own: a press changes
 * nothing here until the owner passes new data to setData(). New data or a language change throws
 * the whole content away and builds it again in rebuild(), while the column layout itself stays.
 */
#include "design/pickers/ov_color_chooser.h"

#include "design/theme/ov_color_math.h"
#include "design/pickers/ov_color_swatch.h"
#include "design/controls/ov_label_button.h"
#include "design/controls/ov_text.h"
#include "design/controls/ov_wrap_layout.h"
#include "l10n/draskel_localizations.h"

#include <QEvent>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// A section title in the caption style; it never elides.
OvText* sectionTitle(const QString& text, QWidget* parent)
{
    return new OvText(text, captionTextStyle, OvTextOverflow::visible, parent);
}

} // namespace

OvColorChooser::OvColorChooser(const OvColorChooserData& data, QWidget* parent) : QWidget(parent), m_data(data)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rebuild();
}

QString OvColorChooser::swatchKey(const QString& section, const OvColor& color)
{
    // The section is part of the key because one colour may be in both lists; red would be
    // "ov-color-chooser-recent-#FF0000" in one and "ov-color-chooser-favorite-#FF0000" in the
    // other.
    return QStringLiteral("ov-color-chooser-%1-%2").arg(section, hexColorText(color));
}

void OvColorChooser::setData(const OvColorChooserData& data)
{
    // Equal data keeps the present tiles, so an owner may pass its state again without a rebuild.
    if (data == m_data)
        return;
    m_data = data;
    rebuild();
}

void OvColorChooser::changeEvent(QEvent* event)
{
    // The labels are fixed when the tiles are built, so a new language needs new tiles.
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    QWidget::changeEvent(event);
}

void OvColorChooser::rebuild()
{
    // Stateless: every change builds the content again.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // takeAt() hands the item over but leaves its widget alive, so the two are disposed of
    // separately; spacings and stretches have no widget.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Later: the tile being tapped may be the reason for this rebuild.
            for (QWidget* child : w->findChildren<QWidget*>())
                child->setObjectName(QString());
            // The old widgets exist until the event loop deletes them; without names, a search by
            // key finds just the new ones.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const auto texts = DraskelLocalizations::ofOrEnglish(this);
    const bool hasRecent = !m_data.recentColors.isEmpty();
    const bool hasFavorites = !m_data.favoriteColors.isEmpty();

    if (!hasRecent && !hasFavorites) {
        auto* choose = new OvLabelButton(texts->chooseColor(), [this] { if (onMore) onMore(); }, false,
                                         OvIcons::palette, this);
        choose->setObjectName(QStringLiteral("ov-color-chooser-choose"));
        column->addWidget(choose);
        column->addStretch(1);
        return;
    }

    // Empty when no colour is chosen, so no colour swatch is marked and the no-colour swatch is
    // marked instead. A colour in both lists is marked in both.
    const std::optional<std::uint32_t> current =
        m_data.color ? std::optional<std::uint32_t>(opaqueArgb(*m_data.color)) : std::nullopt;
    auto noneSwatch = [&](QWidget* parent) {
        auto* none = new ColorSwatchTile(std::nullopt, texts->colorNone(), !m_data.color,
                                         [this] { if (onNone) onNone(); }, parent);
        none->setObjectName(QStringLiteral("ov-color-chooser-none"));
        return none;
    };
    // The press handler copies the colour, as the list it came from may be replaced later. The
    // callback is tested at the press, so the owner can set it after construction.
    auto colorSwatch = [&](const QString& section, const OvColor& color, QWidget* parent) {
        auto* swatch = new ColorSwatchTile(color, hexColorText(color), current && color.toArgb32() == *current,
                                           [this, color] { if (onSelected) onSelected(color); }, parent);
        swatch->setObjectName(swatchKey(section, color));
        return swatch;
    };
    auto moreTile = [&](QWidget* parent) {
        auto* more = new MoreColorsTile(texts->colorMore(), [this] { if (onMore) onMore(); }, parent);
        more->setObjectName(QStringLiteral("ov-color-chooser-more"));
        return more;
    };
    // Adds one titled section to the column. `fill` runs before this returns, so it may capture
    // the locals of rebuild() by reference.
    auto wrap = [&](const QString& title, auto&& fill) {
        column->addWidget(sectionTitle(title, this));
        column->addSpacing(4);
        auto* swatches = new QWidget(this);
        auto* flow = new OvWrapLayout(swatches, 8, 8);
        fill(swatches, flow);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Rows wrap, so a narrower chooser needs more height; the policy tells the column so.
        policy.setHeightForWidth(true);
        swatches->setSizePolicy(policy);
        column->addWidget(swatches);
    };

    // The no-colour swatch opens the first section shown and the "more" tile ends the last one.
    // Two recent and three favourite colours give none, 2 swatches, then 3 swatches, more; with
    // recent colours alone, all of it stands in one section.
    if (hasRecent) {
        wrap(texts->recentColors(), [&](QWidget* parent, OvWrapLayout* flow) {
            flow->addWidget(noneSwatch(parent));
            for (const OvColor& c : m_data.recentColors)
                flow->addWidget(colorSwatch(QStringLiteral("recent"), c, parent));
            if (!hasFavorites)
                flow->addWidget(moreTile(parent));
        });
    }
    if (hasFavorites) {
        if (hasRecent)
            column->addSpacing(8);
        wrap(texts->colorFavorites(), [&](QWidget* parent, OvWrapLayout* flow) {
            if (!hasRecent)
                flow->addWidget(noneSwatch(parent));
            for (const OvColor& c : m_data.favoriteColors)
                flow->addWidget(colorSwatch(QStringLiteral("favorite"), c, parent));
            flow->addWidget(moreTile(parent));
        });
    }
    // Takes the spare height, so the sections stay at the top.
    column->addStretch(1);
}

} // namespace orvanta
