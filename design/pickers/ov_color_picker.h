#pragma once
// The full colour picker: a preview, the saturation and brightness area, the hue slider, format
// tabs (HEX, RGB, HSB, HSL) with their fields, and a list of favourite colours to add to and
// remove from. It keeps its colour as HSV so that greys and black keep their hue, reports every
// new colour and every change of the favourites, and never rewrites the field being typed in.
#include "design/theme/ov_color_math.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

class QLineEdit;
class QStackedWidget;

namespace orvanta {

class FavoriteSwatch;
class OvCategoriesRow;
class OvColorPreview;
class OvHueSlider;
class OvIconButton;
class OvNumberField;
class OvSaturationBrightnessArea;
class OvText;
class OvTextField;
class OvWrapLayout;
class TimerFactory;

class OvColorPicker : public QWidget {
    Q_OBJECT
public:
    OvColorPicker(const OvColor& initialColor, QList<OvColor> favoriteColors, int maxFavorites = 16,
                  QWidget* parent = nullptr);
    ~OvColorPicker() override;

    // Every new colour, opaque.
    std::function<void(OvColor)> onChanged;
    // The favourites after an addition or a removal.
    std::function<void(QList<OvColor>)> onFavoritesChanged;

    // The owner's favourites: a list that differs from the one it passed last replaces the local
    // copy; the same list again keeps local changes.
    void setFavoriteColors(const QList<OvColor>& favorites);
    // Timers of the press-and-hold on a favourite (the event loop's by default).
    void setTimerFactory(TimerFactory* timers);

    const OvHsvColor& current() const { return m_current; }
    OvColor currentColor() const;
    OvColorPickerFormat format() const { return m_format; }
    const QList<OvColor>& favorites() const { return m_favorites; }
    int maxFavorites() const { return m_maxFavorites; }

    void emitColor(const OvHsvColor& color);
    void setColor(const OvColor& color);
    void selectFormat(OvColorPickerFormat format);
    void applyChannels();
    void syncFields();
    void addFavorite();
    QCoro::Task<> confirmRemoveFavorite(QString hex);
    bool canAddFavorite() const;

    QLineEdit* hexEdit() const;
    QLineEdit* channelEdit(int index) const;
    OvIconButton* addButton() const { return m_add; }
    OvCategoriesRow* formatRow() const { return m_formatRow; }
    QString captionText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshParts();
    void refreshFavorites(bool rebuildSwatches = false);
    void refreshChannelLabels();
    void onHexChanged(const QString& text);

    OvHsvColor m_current;
    OvColorPickerFormat m_format = OvColorPickerFormat::hex;
    QList<OvColor> m_favorites;
    QList<OvColor> m_ownerFavorites;
    int m_maxFavorites;
    TimerFactory* m_timers;

    OvColorPreview* m_preview;
    OvSaturationBrightnessArea* m_area;
    OvHueSlider* m_hue;
    OvCategoriesRow* m_formatRow;
    QStackedWidget* m_fields;
    OvTextField* m_hexField;
    QList<OvNumberField*> m_channels;
    QList<OvText*> m_channelLabels;
    OvIconButton* m_add;
    OvText* m_caption;
    QWidget* m_favoritesBox;
    OvWrapLayout* m_favoritesWrap;
};

} // namespace orvanta
