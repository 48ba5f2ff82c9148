#pragma once
// The push button of the desktop controls: primary (accent fill), secondary (control fill) or
// text (no fill), an optional leading icon, one line of label. A default button is drawn as
// primary whatever its kind.
#include "design/interaction/qv_interactive.h"

namespace orvanta {

enum class QvButtonKind { primary, secondary, text };

// The metrics of a push button.
struct QvButtonStyle {
    double paddingHorizontal = 12;
    double minWidth = 64;
    double minHeight = 32;
    double radius = 6;
    double iconSize = 16;
    double iconGap = 6;
};

// What a button draws for a state set: its box and the colour of its label and icon.
struct QvButtonSurface {
    QvBoxDecoration decoration;
    OvColor foreground;

    bool operator==(const QvButtonSurface&) const = default;
};
QvButtonSurface qvButtonSurface(const OvThemeTokens& tokens, QvButtonKind kind, bool isDefault,
                                QvInteractionStates states);

class QvButton : public QvInteractive {
    Q_OBJECT
public:
    explicit QvButton(const QString& label = {}, std::function<void()> onPressed = {},
                      QvButtonKind kind = QvButtonKind::secondary, QWidget* parent = nullptr);

    static const QvButtonStyle& style();

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setKind(QvButtonKind kind);
    QvButtonKind kind() const { return m_kind; }
    void setDefault(bool isDefault);
    bool isDefault() const { return m_isDefault; }
    void setIcon(std::optional<OvIcons> icon);
    std::optional<OvIcons> icon() const { return m_icon; }

    // The surface drawn now (the target of the animated decoration).
    QvButtonSurface surface() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QString accessibleText() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QvButtonKind m_kind;
    bool m_isDefault = false;
    std::optional<OvIcons> m_icon;
    QvDecorationAnimator* m_decoration;
};

} // namespace orvanta
