#pragma once
// The caption of a window without a system title bar: a 28-px strip over the top of the window
// that moves the window when dragged, maximises it on a double click, and holds the minimise,
// maximise and close buttons at its right end.
#include <QPointer>
#include <QWidget>

namespace orvanta {

class QvWindow;

class QvWindowCaption : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 28;
    static constexpr int buttonWidth = 40;

    enum class Button { none, minimize, maximize, close };

    QvWindowCaption(QvWindow& window, QWidget* host);

    QRect buttonRect(Button button) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Button buttonAt(QPoint position) const;
    void follow();
    void press(Button button);

    QPointer<QvWindow> window_;
    Button hovered_ = Button::none;
    Button pressed_ = Button::none;
};

} // namespace orvanta
