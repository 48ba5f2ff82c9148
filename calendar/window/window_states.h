#pragma once
// The small views the main window shows in place of content: an empty state (icon, title, an
// optional message and an optional primary button) and a round progress indicator.
#include "design/icons/ov_icons.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace orvanta {

class OvIcon;
class QvButton;

class WindowEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit WindowEmptyState(QWidget* parent = nullptr);

    // An absent action leaves the button out.
    void set(OvIcons icon, const QString& title, const QString& message = {}, const QString& actionLabel = {},
             std::function<void()> action = {});
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QvButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QRectF textRect(const QString& text, const QFont& font, double top) const;

    OvIcon* m_icon;
    QvButton* m_button;
    QString m_title;
    QString m_message;
};

// A spinning arc; still (three quarters of a ring) when animations are disabled.
class WindowProgressRing : public QWidget {
    Q_OBJECT
public:
    WindowProgressRing(double size, double stroke, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double m_size;
    double m_stroke;
    QVariantAnimation* m_spin;
};

} // namespace orvanta
