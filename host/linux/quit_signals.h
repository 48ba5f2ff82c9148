#pragma once
// SIGTERM, SIGINT and SIGHUP as quit requests: the signal handler only writes the signal's
// number into a pipe, and the event loop reads it and asks the application to quit.
#include <QObject>

class QSocketNotifier;

namespace orvanta {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; only one instance per process.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    bool installed() const { return notifier_ != nullptr; }

signals:
    void quitRequested(int signalNumber);

private:
    void drain();
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace orvanta
