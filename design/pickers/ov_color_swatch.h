#pragma once
// The square colour swatches of the colour chooser and picker: a colour (or no colour) tile
// with its check mark when selected, the more-colours tile, and the favourite swatch that can
// also be pressed and held.
#include "design/interaction/qv_interactive.h"

#include <memory>

namespace orvanta {

class DiagonalStrokePainter;
class OneShotTimer;
class TimerFactory;

enum class OvColorSwatchSize { m };
enum class OvColorSwatchShape { roundedSquare };

struct OvColorSwatchStyle {
    double edge = 36;        // size m
    double radius = 9;       // shape roundedSquare
    double checkSize = 22;
    double plusSize = 20;
};

// The swatch border: 2 px black in high contrast, else 1 px in swatchBorder.
struct OvSwatchBorder {
    OvColor color;
    double width;
};
OvSwatchBorder ovSwatchBorder(const OvThemeTokens& tokens);

// A colour swatch, or the no-colour swatch (no colour: a diagonal stroke until selected).
class ColorSwatchTile : public QvInteractive {
    Q_OBJECT
public:
    ColorSwatchTile(std::optional<OvColor> color, const QString& label, bool selected, std::function<void()> onActivate,
                    QWidget* parent = nullptr);
    ~ColorSwatchTile() override;

    static const OvColorSwatchStyle& style();

    std::optional<OvColor> color() const { return m_color; }
    QString label() const { return m_label; }
    // What the no-colour tile draws while not selected (kept while its colour stays the same).
    const DiagonalStrokePainter* strokePainter() const { return m_stroke.get(); }

    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refreshStroke();

    std::optional<OvColor> m_color;
    QString m_label;
    std::shared_ptr<const DiagonalStrokePainter> m_stroke;
};

// The tile that opens the full colour choice: the swatch's box with a plus sign.
class MoreColorsTile : public QvInteractive {
    Q_OBJECT
public:
    MoreColorsTile(const QString& label, std::function<void()> onActivate, QWidget* parent = nullptr);

    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
};

// A favourite colour of the picker: a tap applies it; pressing and holding (or the context-menu
// gesture, or the accessible action named `removeLabel`) asks to remove it.
class FavoriteSwatch : public ColorSwatchTile {
    Q_OBJECT
public:
    FavoriteSwatch(const OvColor& color, bool selected, std::function<void()> onTap, std::function<void()> onLongPress,
                   const QString& removeLabel, TimerFactory* timers, QWidget* parent = nullptr);
    ~FavoriteSwatch() override;

    static constexpr std::chrono::milliseconds kLongPress{500};

    void longPress();
    QString removeLabel() const { return m_removeLabel; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onLongPress;
    QString m_removeLabel;
    TimerFactory* m_timers;
    std::unique_ptr<OneShotTimer> m_hold;
};

} // namespace orvanta
