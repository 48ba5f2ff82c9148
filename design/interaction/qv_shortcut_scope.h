#pragma once
// Binds key combinations to intents for a part of a window: each intent's ShortcutPair gives
// the activator of the current platform; an intent without an action leaves its keys to the
// parents. While a text field has the focus, the combinations text editing needs stay with it.
// The scope answers the shortcut-override step of a key press (before any widget sees the key),
// runs the intent there and swallows the press that follows, unless the focused control claims
// the key in that same step; key repeats run it again. Nothing
// runs while the part lies behind an open modal dialog of its window.
#include "design/interaction/qv_shortcut_pair.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace orvanta {

struct QvShortcutBinding {
    QString intent;
    ShortcutPair pair;
};

class QvShortcutScope : public QObject {
    Q_OBJECT
public:
    // Covers `root` and its descendants (and is owned by `root`).
    explicit QvShortcutScope(QWidget* root);
    ~QvShortcutScope() override;

    void setBindings(std::vector<QvShortcutBinding> bindings);
    const std::vector<QvShortcutBinding>& bindings() const { return m_bindings; }
    // Intent -> action; an intent missing here is disabled.
    void setActions(QHash<QString, std::function<void()>> actions);
    // The activator -> intent map in force for the current platform.
    QHash<QvKeyActivator, QString> activatorMap() const;

    // The scope covering `widget` (its own or the nearest ancestor's), if any: where the
    // controls below read the bindings (the tooltips of the header's buttons).
    static QvShortcutScope* of(const QWidget* widget);

    // The intent whose activator matches the key press for the current platform, if it has an
    // action and the focused text field does not claim the key; empty otherwise.
    QString intentFor(const QKeyEvent& key, const QWidget* focus) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool covers(const QWidget* widget) const;
    // True when the focused control (or one of its parts below the root) accepts the key's
    // shortcut-override: a control that uses a key gets it before any binding.
    bool claimedByFocus(const QKeyEvent& key, QWidget* focus) const;

    QWidget* m_root;
    std::vector<QvShortcutBinding> m_bindings;
    QHash<QString, std::function<void()>> m_actions;
    // The press whose override ran an intent: it is swallowed when it arrives.
    struct Swallow {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
    };
    std::optional<Swallow> m_swallow;
};

} // namespace orvanta
