#pragma once
// The compact colour chooser: recent and favourite colours as small swatches, with a no-colour
// swatch and a tile that opens the full picker; a single "Choose color" button when both lists
// are empty. It stores nothing: the owner passes the colour and the lists and hears the choice.
#include "design/theme/ov_color.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvanta {

class ColorSwatchTile;
class MoreColorsTile;
class OvLabelButton;

struct OvColorChooserData {
    std::optional<OvColor> color; // none: no colour
    QList<OvColor> recentColors;
    QList<OvColor> favoriteColors;
    bool operator==(const OvColorChooserData&) const = default;
};

class OvColorChooser : public QWidget {
    Q_OBJECT
public:
    explicit OvColorChooser(const OvColorChooserData& data = {}, QWidget* parent = nullptr);

    std::function<void(OvColor)> onSelected;
    std::function<void()> onMore;
    std::function<void()> onNone;

    void setData(const OvColorChooserData& data);
    const OvColorChooserData& data() const { return m_data; }

    // The swatch keys: "ov-color-chooser-" + section + "-" + "#RRGGBB".
    static QString swatchKey(const QString& section, const OvColor& color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    OvColorChooserData m_data;
};

} // namespace orvanta
