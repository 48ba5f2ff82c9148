#pragma once
// The 44-px bar at the top of a pane: leading controls, a title that takes the remaining width
// and trailing controls, over the background with a thin line below. Dragging an empty part of
// it moves the window.
#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace orvanta {

class QvTitleBar;
class QvWindowHandle;
class TimerFactory;

struct QvToolbarStyle {
    double height = 44;
    double paddingHorizontal = 8;
    double spacing = 2;
    double titleGap = 4; // after the leading controls, when there are any
};

class QvToolbar : public QWidget {
    Q_OBJECT
public:
    QvToolbar(QvWindowHandle* window, QWidget* title = nullptr, QList<QWidget*> leading = {},
              QList<QWidget*> trailing = {}, QWidget* parent = nullptr, TimerFactory* timers = nullptr);

    static const QvToolbarStyle& style();

    // The bar takes the widgets it is given; a replaced one is deleted.
    void setTitle(QWidget* title);
    void setLeading(QList<QWidget*> leading);
    void setTrailing(QList<QWidget*> trailing);
    QWidget* title() const { return m_title; }
    QvTitleBar* titleBar() const { return m_titleBar; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildRow();

    QvTitleBar* m_titleBar;
    QWidget* m_row;
    QHBoxLayout* m_layout;
    QPointer<QWidget> m_title;
    QList<QPointer<QWidget>> m_leading;
    QList<QPointer<QWidget>> m_trailing;
};

} // namespace orvanta
