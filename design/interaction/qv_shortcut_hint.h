#pragma once
// A tooltip for a control: its message and, two spaces after it, the shortcut's label for the
// current platform in the secondary text colour, shown after the pointer rests 600 ms. The
// bubble is a widget inside the control's window (never a separate popup window).
#include "design/interaction/qv_shortcut_pair.h"

#include <QObject>
#include <QPointer>
#include <optional>

class QTimer;
class QWidget;

namespace orvanta {

class QvShortcutHint : public QObject {
    Q_OBJECT
public:
    // Watches `target` (and is owned by it). Unless `excludeFromSemantics`, the message is the
    // target's accessible description.
    QvShortcutHint(QWidget* target, QString message, std::optional<ShortcutPair> shortcut = std::nullopt,
                   bool excludeFromSemantics = false);
    ~QvShortcutHint() override;

    void setMessage(const QString& message);
    QString message() const { return m_message; }
    void setShortcut(std::optional<ShortcutPair> shortcut);
    std::optional<ShortcutPair> shortcut() const { return m_shortcut; }
    // The shortcut's label as the tooltip shows it (empty without a shortcut).
    QString shortcutText() const;

    // Shows the bubble at once (as the rest timer would) / hides it.
    void showNow();
    void hide();
    bool isShowing() const;
    // The bubble while shown (for tests and screenshots).
    QWidget* bubble() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSemantics();

    QWidget* m_target;
    QString m_message;
    std::optional<ShortcutPair> m_shortcut;
    bool m_excludeFromSemantics;
    QTimer* m_timer;
};

} // namespace orvanta
