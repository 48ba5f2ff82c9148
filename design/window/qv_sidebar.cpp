/*
 * Stacks a sidebar from top to bottom: an optional strip that moves the window, the scrolling
 * sections, a divider line and the footer. The constructor builds the fixed frame first and then
 * fills it through setSections, setFooter and updateStrip, which can also be called later to
 * change one part. Sections and footer handed in belong to the sidebar, which deletes them once
 * they are replaced. The scroll area's viewport and contents paint no background, so the fill from
 * paintEvent shows behind them.
 */
#include "design/window/qv_sidebar.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/controls/qv_scrollbar.h"
#include "design/window/qv_title_bar.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// A one-pixel line in the theme's divider colour (dividerStrong in high contrast).
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvThemeTokens& t = *OvThemeTokens::of(this);
        QPainter(this).fillRect(rect(), (t.highContrast ? t.dividerStrong : t.divider).toQColor());
    }
};

} // namespace

const QvSidebarStyle& QvSidebar::style()
{
    static const QvSidebarStyle s;
    return s;
}

QvSidebar::QvSidebar(QvWindowHandle* window, QList<QWidget*> sections, QWidget* footer, const QString& semanticLabel,
                     QWidget* parent, TimerFactory* timers)
    : QWidget(parent), m_window(window), m_timers(timers)
{
    const QvSidebarStyle& s = style();
    setAccessibleName(semanticLabel);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The sections' controls take the focus; the scroll area itself would be a stop that shows none.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_sectionsBox = new QWidget;
    m_sectionsBox->setAutoFillBackground(false);
    m_sections = new QVBoxLayout(m_sectionsBox);
    m_sections->setContentsMargins(0, 0, 0, int(s.sectionsEndSpacer));
    m_sections->setSpacing(0);
    m_scroll->setWidget(m_sectionsBox);
    // The scroll area fills the widget it is given; the sidebar's own fill shows through.
    m_sectionsBox->setAutoFillBackground(false);
    QvScrollbar::attach(m_scroll, timers);
    // The stretch gives the sections the spare height; the parts above and below keep their own.
    m_column->addWidget(m_scroll, 1);

    m_divider = new Divider(this);
    m_column->addWidget(m_divider);
    m_footerBox = new QWidget(this);
    auto* footerLayout = new QVBoxLayout(m_footerBox);
    const int fp = int(s.footerPadding);
    footerLayout->setContentsMargins(fp, fp, fp, fp);
    m_column->addWidget(m_footerBox);

    setSections(std::move(sections));
    setFooter(footer);
    updateStrip();
}

// Sections that also appear in the new list survive and are only placed again; the others are
// deleted. The layout items are deleted in either case, including the stretch at the end, which
// has no widget.
void QvSidebar::setSections(QList<QWidget*> sections)
{
    while (QLayoutItem* item = m_sections->takeAt(0)) {
        if (QWidget* w = item->widget(); w && !sections.contains(w))
            delete w;
        delete item;
    }
    for (QWidget* section : sections)
        m_sections->addWidget(section);
    // Takes up the height left over, so that a few short sections stay at the top.
    m_sections->addStretch(1);
}

void QvSidebar::setFooter(QWidget* footer)
{
    // Without this return, setting the same footer again would delete it and then add the dead
    // pointer.
    if (m_footer == footer)
        return;
    delete m_footer;
    m_footer = footer;
    if (m_footer)
        m_footerBox->layout()->addWidget(m_footer);
    m_footerBox->setVisible(m_footer != nullptr);
}

// Reads the window's state only when called, so it has to be called again after that state
// changes. Repeated calls are harmless: nothing happens while the strip already matches. Without a
// window there is no strip.
void QvSidebar::updateStrip()
{
    const bool wanted = m_window && m_window->titleBarHidden();
    if (wanted == (m_strip != nullptr))
        return;
    if (!wanted) {
        delete m_strip;
        m_strip = nullptr;
        return;
    }
    const QvSidebarStyle& s = style();
    // The strip lies under the floating caption buttons and moves the window.
    auto* inner = new QWidget;
    inner->setContentsMargins(int(s.stripInset), 0, int(s.stripInset), 0);
    m_strip = new QvTitleBar(m_window, inner, this, m_timers);
    m_strip->setObjectName(QStringLiteral("qv-sidebar-strip"));
    m_strip->setFixedHeight(int(s.stripHeight));
    // Index 0 puts the strip above the scroll area, even when it is created long after the rest of
    // the column.
    m_column->insertWidget(0, m_strip);
}

void QvSidebar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), OvThemeTokens::of(this)->panelBackground.toQColor());
}

} // namespace orvanta
