#pragma once
// A square button showing one 16-px icon, its tooltip (with the shortcut, when it has one) as
// its accessibility label, and a selected look for toggles such as the sidebar button.
#include "design/interaction/qv_interactive.h"
#include "design/interaction/qv_shortcut_pair.h"

namespace orvanta {

class QvShortcutHint;

struct QvIconButtonStyle {
    double boxSize = 28; // the settings search field's clear button uses 24
    double iconSize = 16;
    double radius = 6;
};

// Overlay fill and icon colour of an icon button for a state set.
struct QvIconButtonSurface {
    OvColor overlay;
    OvColor icon;

    bool operator==(const QvIconButtonSurface&) const = default;
};
QvIconButtonSurface qvIconButtonSurface(const OvThemeTokens& tokens, QvInteractionStates states);

class QvIconButton : public QvInteractive {
    Q_OBJECT
public:
    QvIconButton(OvIcons icon, const QString& tooltip, std::function<void()> onPressed = {},
                 QWidget* parent = nullptr);

    static const QvIconButtonStyle& style();

    void setIcon(OvIcons icon);
    OvIcons icon() const { return m_icon; }
    void setTooltip(const QString& tooltip);
    QString tooltip() const;
    void setShortcut(std::optional<ShortcutPair> shortcut);
    void setBoxSize(double size);
    double boxSize() const { return m_boxSize; }
    QvShortcutHint* hint() const { return m_hint; }

    QvIconButtonSurface surface() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OvIcons m_icon;
    double m_boxSize;
    QvShortcutHint* m_hint;
    QvDecorationAnimator* m_decoration;
};

} // namespace orvanta
