#pragma once
// The left column of the main window: a strip that moves the window while the system title bar
// is hidden, the sections in a vertically scrolling list, and under a divider the footer (the
// account card). Assistive technology hears it as one labelled group.
#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace orvanta {

class QvTitleBar;
class QvWindowHandle;
class TimerFactory;

struct QvSidebarStyle {
    double stripHeight = 28;
    double stripInset = 8;
    double sectionsEndSpacer = 8;
    double footerPadding = 4;
};

class QvSidebar : public QWidget {
    Q_OBJECT
public:
    // The sidebar takes the sections and the footer.
    QvSidebar(QvWindowHandle* window, QList<QWidget*> sections, QWidget* footer, const QString& semanticLabel,
              QWidget* parent = nullptr, TimerFactory* timers = nullptr);

    static const QvSidebarStyle& style();

    void setSections(QList<QWidget*> sections);
    void setFooter(QWidget* footer);
    QWidget* footer() const { return m_footer; }
    // The window-moving strip (null while the system title bar is shown).
    QvTitleBar* strip() const { return m_strip; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Shows or removes the strip as the window's title bar is hidden or shown.
    void updateStrip();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QvWindowHandle* m_window;
    TimerFactory* m_timers;
    QVBoxLayout* m_column;
    QvTitleBar* m_strip = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_sectionsBox;
    QVBoxLayout* m_sections;
    QWidget* m_divider;
    QWidget* m_footerBox;
    QPointer<QWidget> m_footer;
};

} // namespace orvanta
