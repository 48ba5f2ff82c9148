/*
 * Builds a two-pane settings view: a sidebar with a title and a scrolling list of section rows,
 * and a main pane with header, scrolling content and an optional footer. The section list and the
 * current id are the shared state; rows, Tab entry point and main title are derived from them. A
 * tapped row only reports its id through m_onSelect, and the selection moves when the owner calls
 * setCurrentId. Arrow keys the rows leave unhandled climb to the list widget, which hands them to
 * handleSectionKey to move the focus and scroll the row into view.
 */
#include "design/lists/qv_settings_layout.h"

#include "design/theme/ov_scope.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/controls/qv_icon_button.h"
#include "design/controls/qv_scrollbar.h"
#include "design/interaction/qv_interaction.h"
#include "l10n/quorvel_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace orvanta {

namespace {

// The divider colour of the layout's two rules.
OvColor dividerColor(const OvThemeTokens& t)
{
    return t.highContrast ? t.dividerStrong : t.divider;
}

// The section list's own surface: it never takes the focus itself, it only hears the keys its
// rows leave unhandled.
class SectionList : public QWidget {
public:
    SectionList(QvSettingsLayout* layout, QWidget* parent) : QWidget(parent), m_layout(layout)
    {
        setObjectName(QStringLiteral("qv-settings-sections"));
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Accepting stops the key here; otherwise the base class ignores it and it goes on to the
        // parents.
        if (m_layout->handleSectionKey(event))
            event->accept();
        else
            QWidget::keyPressEvent(event);
    }

private:
    QvSettingsLayout* m_layout;
};

// The sidebar is filled with the panel colour; inside a rounded frame its outer corners follow
// the frame's.
class Sidebar : public QWidget {
public:
    using QWidget::QWidget;
    // Zero or less means square corners; setCornerRadius sets it and asks for the repaint.
    double radius = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor fill = OvThemeTokens::of(this)->panelBackground.toQColor();
        if (radius <= 0) {
            p.fillRect(rect(), fill);
            return;
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // Only the left corners should look round, so the shape is made wider by one radius and
        // the clip cuts the excess. At 200 px wide with radius 12 it is 212 wide, and the
        // right-hand arcs fall outside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, radius, 0), radius, radius);
    }
};

// The footer's band: a 1-px rule over its top edge, then the footer aligned to the end.
class FooterBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), 1), dividerColor(*OvThemeTokens::of(this)).toQColor());
    }
};

QScrollArea* plainScrollArea(QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width, which is why the horizontal bar can stay off.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    QvScrollbar::attach(area);
    return area;
}

} // namespace

QvSettingsLayout::QvSettingsLayout(QWidget* parent) : QWidget(parent)
{
    const QvSettingsLayoutStyle& s = style();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Sidebar: title, then the scrolling section list.
    auto* sidebar = new Sidebar(this);
    m_sidebar = sidebar;
    sidebar->setObjectName(QStringLiteral("qv-settings-sidebar"));
    sidebar->setFixedWidth(s.sidebarWidth);
    auto* sideColumn = new QVBoxLayout(sidebar);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    m_title = new OvText({}, textStyle15Semibold, OvTextOverflow::ellipsis, sidebar);
    m_title->setObjectName(QStringLiteral("qv-settings-title"));
    m_title->setAccessibleRole(QAccessible::Heading);
    auto* titleBox = new QWidget(sidebar);
    auto* titleLayout = new QVBoxLayout(titleBox);
    titleLayout->setContentsMargins(s.sidebarHeaderPadding);
    titleLayout->addWidget(m_title);
    sideColumn->addWidget(titleBox);

    m_listScroll = plainScrollArea(sidebar);
    m_list = new SectionList(this, m_listScroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(s.listPadding);
    m_listLayout->setSpacing(s.rowSpacing);
    m_listLayout->addStretch(1);
    m_listScroll->setWidget(m_list);
    // This has to come after setWidget, which turns the background filling on.
    m_list->setAutoFillBackground(false); // the sidebar's panel colour shows through
    sideColumn->addWidget(m_listScroll, 1);
    row->addWidget(sidebar);
    // The 1-px vertical divider is painted by the layout itself, between the two panes.
    row->addSpacing(1);

    // Main pane: header, content, footer.
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("qv-settings-main"));
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    auto* header = new QWidget(main);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(s.mainHeaderPadding);
    headerRow->setSpacing(8);
    // The header's margins lie inside its height, so they are added to the minimum meant for the
    // contents.
    header->setMinimumHeight(s.mainHeaderMinHeight + s.mainHeaderPadding.top() + s.mainHeaderPadding.bottom());
    m_mainTitle = new OvText({}, textStyle17Semibold, OvTextOverflow::wrap, header);
    m_mainTitle->setObjectName(QStringLiteral("qv-settings-section-title"));
    m_mainTitle->setMaxLines(2);
    m_mainTitle->setAccessibleRole(QAccessible::Heading);
    m_mainTitle->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    headerRow->addWidget(m_mainTitle, 1, Qt::AlignVCenter);
    m_close = new QvIconButton(OvIcons::close, QuorvelLocalizations::ofOrEnglish(this)->close(),
                               [this] {
                                   if (m_onClose)
                                       m_onClose();
                               },
                               header);
    m_close->setObjectName(QStringLiteral("qv-settings-close"));
    m_close->setBoxSize(s.closeBox);
    headerRow->addWidget(m_close, 0, Qt::AlignVCenter);
    mainColumn->addWidget(header);

    m_contentScroll = plainScrollArea(main);
    m_contentScroll->setObjectName(QStringLiteral("qv-settings-content"));
    mainColumn->addWidget(m_contentScroll, 1);

    m_footerBar = new FooterBar(main);
    m_footerBar->setObjectName(QStringLiteral("qv-settings-footer"));
    auto* footerRow = new QHBoxLayout(m_footerBar);
    // The extra pixel at the top keeps the footer clear of the rule that FooterBar paints there.
    footerRow->setContentsMargins(s.footerPadding.left(), s.footerPadding.top() + 1, s.footerPadding.right(),
                                  s.footerPadding.bottom());
    footerRow->addStretch(1);
    m_footerBar->hide();
    mainColumn->addWidget(m_footerBar);
    row->addWidget(main, 1);

    // A control of the content that takes the keyboard focus comes into view, wherever the focus
    // came from: Tab from the close button or the section list does not pass the scroll area.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The holder is looked up at each focus change because setContent replaces it. Focus that
        // did not come with keyboard navigation leaves the scroll position alone, so a click does
        // not make the content jump.
        QWidget* holder = m_contentScroll->widget();
        if (now && holder && holder->isAncestorOf(now) && keyboardNavigationActive())
            m_contentScroll->ensureWidgetVisible(now, 0, 16);
    });

    m_reveal = new QVariantAnimation(this);
    connect(m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_listScroll->verticalScrollBar()->setValue(value.toInt());
    });
    // Puts an empty holder in place, so the content area has a widget from the start.
    setContent(nullptr);
}

QvSettingsLayout::~QvSettingsLayout() = default;

const QvSettingsLayoutStyle& QvSettingsLayout::style()
{
    static const QvSettingsLayoutStyle s;
    return s;
}

void QvSettingsLayout::setCornerRadius(double radius)
{
    // The cast holds because the constructor makes m_sidebar a Sidebar and it must stay one.
    static_cast<Sidebar*>(m_sidebar)->radius = radius;
    m_sidebar->update();
}

void QvSettingsLayout::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString QvSettingsLayout::title() const
{
    return m_title->text();
}

void QvSettingsLayout::setSections(std::vector<QvSettingsSection> sections)
{
    // The comparison covers every field, so a changed label, icon, enabled flag or reason also
    // leads to a rebuild.
    if (sections == m_sections)
        return;
    m_sections = std::move(sections);
    rebuildRows();
}

// Does not call m_onSelect, so an owner may call it from that callback without a loop. An id that
// is not listed selects no row and leaves the main title blank.
void QvSettingsLayout::setCurrentId(const QString& id)
{
    if (id == m_currentId)
        return;
    m_currentId = id;
    updateRowStates();
}

// Picks the one row where Tab enters the list: the current section if it is enabled, else the
// first enabled one. With a disabled and b and c enabled, a current id of a gives b.
QString QvSettingsLayout::navigationAnchor() const
{
    for (const QvSettingsSection& section : m_sections)
        if (section.enabled && section.id == m_currentId)
            return section.id;
    for (const QvSettingsSection& section : m_sections)
        if (section.enabled)
            return section.id;
    return {};
}

QString QvSettingsLayout::mainTitle() const
{
    return m_mainTitle->text();
}

// The layout takes ownership: the content becomes a child of the holder and is deleted with it at
// the next replacement. Passing the present content again moves it to the new holder first, so it
// survives.
void QvSettingsLayout::setContent(QWidget* content)
{
    const QvSettingsLayoutStyle& s = style();
    // A fresh holder for every content, so each section starts at the top.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("qv-settings-content-holder"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(s.contentPadding);
    column->setSpacing(0);
    if (content)
        column->addWidget(content);
    column->addStretch(1);
    // Taking the old holder out first matters, because setWidget would delete it at once. With
    // deleteLater the call may come from a handler of a control inside the old content.
    QWidget* previous = m_contentScroll->takeWidget();
    m_contentScroll->setWidget(holder);
    holder->setAutoFillBackground(false);
    // The scroll bar belongs to the area and outlives the holders, so it would keep the last
    // section's position.
    m_contentScroll->verticalScrollBar()->setValue(0);
    m_content = content;
    if (previous) {
        // The focus must not stay on a widget that is about to go.
        if (QWidget* focus = QApplication::focusWidget(); focus && previous->isAncestorOf(focus))
            setFocus(Qt::OtherFocusReason);
        previous->hide();
        previous->deleteLater();
    }
}

// Takes ownership of the footer and deletes the one it replaces. Null hides the whole band,
// including its rule.
void QvSettingsLayout::setFooter(QWidget* footer)
{
    if (footer == m_footer)
        return;
    auto* row = static_cast<QHBoxLayout*>(m_footerBar->layout());
    if (m_footer) {
        row->removeWidget(m_footer);
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer) {
        footer->setParent(m_footerBar);
        row->addWidget(footer, 0, Qt::AlignVCenter);
        // Changing the parent hides a widget, so it has to be shown again.
        footer->show();
    }
    m_footerBar->setVisible(footer != nullptr);
}

// Matches rows to sections by id, so ids must be unique: two sections with one id would share a
// row. With rows a, b, c and new sections c, a, d, the rows c and a are kept and moved, b is
// deleted and d is created. Keeping rows lets one that has the focus hold it through a rebuild.
void QvSettingsLayout::rebuildRows()
{
    // Rows of ids no longer listed go (their focus with them); the others are kept.
    QHash<QString, QvNavRow*> kept;
    // take empties m_rows of the ids still listed, so what remains in it afterwards is exactly the
    // rows to delete.
    for (const QvSettingsSection& section : m_sections)
        if (QvNavRow* existing = m_rows.take(section.id))
            kept.insert(section.id, existing);
    for (QvNavRow* gone : std::as_const(m_rows)) {
        m_listLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_rows = kept;
    while (m_listLayout->count() > 0)
        delete m_listLayout->takeAt(0); // layout items only; the rows stay
    for (const QvSettingsSection& section : m_sections) {
        QvNavRow* row = m_rows.value(section.id);
        // The handler needs its own copy of the id, since it outlives this loop and m_sections may
        // be replaced. It reads m_currentId when tapped, so a tap on the section already current
        // reports nothing.
        const QString id = section.id;
        auto activate = [this, id] {
            if (id != m_currentId && m_onSelect)
                m_onSelect(id);
        };
        if (!row) {
            row = new QvNavRow(section, false, activate, m_list);
            row->setObjectName(QStringLiteral("QvSettingsLayout ") + id);
            m_rows.insert(id, row);
        } else {
            row->setOnTap(activate);
            row->setSection(section);
        }
        m_listLayout->addWidget(row);
        row->show();
    }
    m_listLayout->addStretch(1);
    // Tab order: the section list's rows in display order, before the close button and the
    // content (new rows join the end of the window's chain). Qt orders only widgets that take
    // the focus, so the list and every row do for a moment.
    m_list->setFocusPolicy(Qt::TabFocus);
    // Each setTabOrder call puts a row right after the previous one, so starting from the list
    // widget chains them in display order.
    QWidget* previous = m_list;
    for (const QvSettingsSection& section : m_sections) {
        QvNavRow* row = m_rows.value(section.id);
        row->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(previous, row);
        previous = row;
    }
    m_list->setFocusPolicy(Qt::NoFocus);
    for (QvNavRow* row : std::as_const(m_rows))
        row->setSection(row->section()); // its own focus policy again
    // New rows were created unselected, and the anchor may have moved with the new list.
    updateRowStates();
}

void QvSettingsLayout::updateRowStates()
{
    const QString anchor = navigationAnchor();
    for (const QvSettingsSection& section : m_sections) {
        QvNavRow* row = m_rows.value(section.id);
        if (!row)
            continue;
        // Selection and Tab entry are separate: a disabled current section stays marked as
        // selected while Tab goes to another row.
        row->setSelected(section.id == m_currentId);
        // Tab enters the list at one row only; the arrows move between the others.
        row->setSkipTraversal(section.id != anchor);
    }
    updateMainTitle();
}

void QvSettingsLayout::updateMainTitle()
{
    QString label;
    for (const QvSettingsSection& section : m_sections)
        if (section.id == m_currentId) {
            label = section.label;
            break;
        }
    m_mainTitle->setText(label);
}

// Moves the focus among enabled rows without changing the selection. It returns true for a key it
// used, also at either end, where the focus stays put: there is no wrapping. Shift is let through,
// while Alt, Meta and Control leave the key to others.
bool QvSettingsLayout::handleSectionKey(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier | Qt::ControlModifier))
        return false;
    std::vector<const QvSettingsSection*> enabled;
    for (const QvSettingsSection& section : m_sections)
        if (section.enabled)
            enabled.push_back(&section);
    const int n = int(enabled.size());
    if (n == 0)
        return false;
    // -1 means that no enabled row has the focus; Down then goes to the first and Up to the last.
    int i = -1;
    for (int k = 0; k < n; ++k) {
        QvNavRow* row = m_rows.value(enabled[k]->id);
        if (row && row->hasFocus()) {
            i = k;
            break;
        }
    }
    int target = 0;
    switch (event->key()) {
    case Qt::Key_Down:
        // With four enabled rows, Down on index 3 gives qMin(4, 3) = 3.
        target = i < 0 ? 0 : qMin(i + 1, n - 1);
        break;
    case Qt::Key_Up:
        target = i < 0 ? n - 1 : qMax(i - 1, 0);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = n - 1;
        break;
    default:
        return false;
    }
    if (QvNavRow* row = m_rows.value(enabled[target]->id)) {
        row->setFocus(Qt::TabFocusReason);
        revealRow(row);
    }
    return true;
}

// Scrolls just far enough to show the row, in the list's own coordinates, which are also the
// scroll bar's. With a viewport of 200 at value 0, a 32-px row at 210 ends at 242, so the value
// becomes 42. For a row taller than the viewport the second test wins and its top is shown.
void QvSettingsLayout::revealRow(QvNavRow* row)
{
    QScrollBar* bar = m_listScroll->verticalScrollBar();
    const int viewport = m_listScroll->viewport()->height();
    const QRect box(row->mapTo(m_list, QPoint(0, 0)), row->size());
    int value = bar->value();
    // First visible at the end, then visible at the start.
    if (box.bottom() + 1 > value + viewport)
        value = box.bottom() + 1 - viewport;
    if (box.top() < value)
        value = box.top();
    value = qBound(bar->minimum(), value, bar->maximum());
    // A reveal still running would overwrite the new position, also when the value is set directly
    // below.
    m_reveal->stop();
    const auto duration = motionDuration(this, ovmotion::stateChange);
    if (duration.count() == 0 || value == bar->value()) {
        bar->setValue(value);
        return;
    }
    m_reveal->setStartValue(bar->value());
    m_reveal->setEndValue(value);
    m_reveal->setDuration(int(duration.count()));
    m_reveal->start();
}

void QvSettingsLayout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The rule fills the 1-px gap that the constructor left after the fixed-width sidebar.
    p.fillRect(QRect(style().sidebarWidth, 0, 1, height()), dividerColor(*OvThemeTokens::of(this)).toQColor());
}

// The close tooltip is the one text this class fetches itself; titles and labels come from the
// owner, who has to set them again in the new language.
void QvSettingsLayout::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_close->setTooltip(QuorvelLocalizations::ofOrEnglish(this)->close());
}

} // namespace orvanta
