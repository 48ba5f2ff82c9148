#pragma once
// One running Orvanta per user session. The first instance owns the well-known D-Bus name
// (or, without a session bus, a local socket only its user can reach); a later launch tells it
// to reopen its window and ends.
#include <QObject>
#include <QString>

class QLocalServer;

namespace orvanta {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "org.orvanta.Orvanta";
    static constexpr const char* objectPath = "/org/orvanta/Orvanta";
    static constexpr const char* interfaceName = "org.orvanta.Orvanta";

    enum class Claim { first, alreadyRunning };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/orvanta.sock, else orvanta-<uid>.sock in the temporary directory.
    static QString defaultSocketPath();

    // Becomes the running instance, or tells the running one to reopen and answers alreadyRunning.
    Claim claim(const QString& socketPath = defaultSocketPath());

    // "dbus" or "socket" once claimed; empty when neither could be set up (still runs, alone).
    QString channel() const { return channel_; }

public slots:
    // Called over D-Bus by a later launch.
    Q_SCRIPTABLE void Reopen();

signals:
    void reopenRequested();

private:
    bool claimOnBus(Claim& outcome);
    Claim claimOnSocket(const QString& socketPath);

    QLocalServer* server_ = nullptr;
    QString channel_;
};

} // namespace orvanta
