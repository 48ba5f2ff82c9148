#pragma once
// The scheduled theme's switch times (08:00 light, 18:00 dark) and the timer that asks the
// settings to work the mode out anew at each of them.
#include <QDateTime>
#include <QObject>
#include <functional>

class QTimer;

namespace orvanta {

class ThemeSwitchTimer : public QObject {
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;
    using Fired = std::function<void()>;

    // `fired` runs at each switch time (it posts the settings reload); `now` is the local clock.
    explicit ThemeSwitchTimer(Fired fired, Now now = {}, QObject* parent = nullptr);
    ~ThemeSwitchTimer() override;

    // Follows the theme mode: scheduled arms the timer unless one is still pending; any
    // other mode cancels and forgets it.
    void setScheduled(bool scheduled);
    // Cancels any earlier timer and sets one for the next switch time.
    void arm();
    void cancel();

    bool isArmed() const;
    // The switch time the armed timer waits for (invalid when not armed).
    QDateTime armedFor() const { return armedFor_; }
    qint64 armedDelayMs() const;

private:
    void fire();

    Fired fired_;
    Now now_;
    QTimer* timer_ = nullptr;
    QDateTime armedFor_;
};

} // namespace orvanta
