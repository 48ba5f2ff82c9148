#pragma once
// One running Orvanta per user session. The first instance owns the well-known D-Bus name, the
// desktop's application id, and answers org.freedesktop.Application there (so a launcher or a
// D-Bus activation reaches it too); without a session bus it listens on a local socket in the
// user's private runtime folder. A later launch tells it to bring its window back, passing on the
// launcher's activation token so the desktop lets that window come forward, and ends; it says
// nothing to a socket that another user answers.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <sys/types.h>

class QLocalServer;
class QWindow;

namespace orvanta {

// What a launcher hands a program so the desktop lets its window take the focus: the Wayland
// activation token (XDG_ACTIVATION_TOKEN) and the X11 startup id (DESKTOP_STARTUP_ID).
struct ActivationToken {
    QByteArray activationToken;
    QByteArray startupId;

    static ActivationToken fromEnvironment();
    bool operator==(const ActivationToken&) const = default;
};

// Gives the token to `window` before it is shown or raised: Qt's Wayland client uses
// XDG_ACTIVATION_TOKEN at the next activation, and on X11 the window carries the startup id.
void handOnActivationToken(QWindow* window, const ActivationToken& token);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "org.orvanta.Orvanta";
    static constexpr const char* objectPath = "/org/orvanta/Orvanta";
    static constexpr int replyTimeoutMs = 3000;

    enum class Claim {
        first,          // this process is the running instance
        alreadyRunning, // the running instance was told and answered
        notAnswering,   // another instance holds the name but did not answer in time
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // "instance.sock" in the application's private temporary folder ($XDG_RUNTIME_DIR/orvanta,
    // else the cache folder's), never the shared temporary folder.
    static QString defaultSocketPath();

    // The user whose instance this is (this process's user unless a test names another): whoever
    // answers on the socket must be that user, or the launch trusts it with nothing.
    void setUser(uid_t user) { user_ = user; }

    // Becomes the running instance, or tells the running one to bring its window back with `token`.
    Claim claim(const ActivationToken& token = ActivationToken::fromEnvironment(),
                const QString& socketPath = defaultSocketPath());

    // "dbus" or "socket" once claimed; empty when neither could be set up (still runs, alone).
    QString channel() const { return channel_; }

    // org.freedesktop.Application.Activate and Open, from a later launch or the desktop.
    void activate(const QVariantMap& platformData);

signals:
    void reopenRequested(const orvanta::ActivationToken& token);

private:
    bool claimOnBus(const ActivationToken& token, Claim& outcome);
    Claim claimOnSocket(const ActivationToken& token, const QString& socketPath);

    void listenOnSocket(const QString& socketPath);

    QLocalServer* server_ = nullptr;
    QString channel_;
    uid_t user_;
};

} // namespace orvanta
