#pragma once
// The desktop's colour-scheme preference, read from the desktop portal
// (org.freedesktop.portal.Settings, "org.freedesktop.appearance" "color-scheme") and followed
// while the app runs. Without a portal, or with no preference, the answer is light.
#include <QDBusConnection>
#include <QObject>
#include <optional>

class QDBusVariant;

namespace orvanta {

// The portal's value: 1 prefers dark, 0 (no preference) and 2 (prefers light) are light.
// Unwraps nested variants (older portals answer Read with a variant inside a variant);
// anything that is not such a number gives none.
std::optional<bool> parsePortalColorScheme(const QVariant& value);

class OvSystemColorScheme : public QObject {
    Q_OBJECT
public:
    explicit OvSystemColorScheme(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);

    // Asks the portal once and listens for its changes from then on.
    void start();

    bool prefersDark() const { return m_prefersDark; }
    // Whether the portal has answered with a usable value.
    bool isKnown() const { return m_known; }
    // Whether the first question has been answered or has failed (ready() was emitted).
    bool isReady() const { return m_ready; }

signals:
    void changed(bool prefersDark);
    // Emitted once the first question has been answered or has failed.
    void ready();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    // Asks with ReadOne, falling back to Read on portals that lack it.
    void ask(const QString& method);
    void setValue(std::optional<bool> dark);

    QDBusConnection m_bus;
    bool m_prefersDark = false;
    bool m_known = false;
    bool m_started = false;
    bool m_ready = false;
};

} // namespace orvanta
