#pragma once
// The thin scrollbar of every vertical scroll view of the kit: a rounded thumb that floats over
// the content's edge (the content keeps its whole width), fades in when the view scrolls and out
// 2 s after the last scroll. The thumb can be dragged; a press on the track pages.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QScrollBar;
class QVariantAnimation;

namespace orvanta {

class OneShotTimer;
class TimerFactory;

struct QvScrollbarStyle {
    double minThumbLength = 18;
    double mainAxisMargin = 0;
    int fadeInMs = 300;
    int fadeOutMs = 300;
    int timeToFadeMs = 2000;
};

class QvScrollbar : public QWidget {
    Q_OBJECT
public:
    // Puts the overlay scrollbar on the vertical axis of `area` (once; a second call returns the
    // first). Qt's own vertical bar stays as the model but is never shown. `timers` (kept by the
    // caller) measures the 2 s before the fade-out; the event loop's without one.
    static QvScrollbar* attach(QAbstractScrollArea* area, TimerFactory* timers = nullptr);
    static QvScrollbar* of(const QAbstractScrollArea* area);
    ~QvScrollbar() override;

    static const QvScrollbarStyle& style();

    // The thumb's opacity now (0: hidden).
    double opacity() const { return m_opacity; }
    // The thumb in the scrollbar's coordinates (empty when there is nothing to scroll).
    QRectF thumbRect() const;
    // Shows the thumb and starts the wait before it fades out (what a scroll does).
    void flash();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QvScrollbar(QAbstractScrollArea* area, TimerFactory* timers);
    QScrollBar* model() const;
    void place();
    void fadeTo(double target);
    void setOpacity(double opacity);
    void scheduleFadeOut();

    QPointer<QAbstractScrollArea> m_area;
    const QObject* m_areaObject; // the same area, for comparing addresses while it is torn down
    std::unique_ptr<TimerFactory> m_ownTimers;
    TimerFactory* m_timers;
    std::unique_ptr<OneShotTimer> m_fadeTimer;
    QVariantAnimation* m_fade;
    double m_opacity = 0;
    std::optional<double> m_dragOffset; // pointer position inside the thumb while dragging
};

} // namespace orvanta
