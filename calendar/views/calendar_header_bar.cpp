/*
 * Lays out the row of calendar controls and routes their presses to the actions the owner
 * supplies. Controls that change shape with the width exist as twins made once in build();
 * arrange() refills the row with one twin of each pair and hides the other. Texts, actions and the
 * current view are set on both twins, so a change of width needs no transfer of state. The actions
 * are looked up in m_actions at the moment of a press, which lets setActions() replace them
 * without touching the controls.
 */
#include "calendar/views/calendar_header_bar.h"

#include "calendar/window/key_bindings.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/controls/qv_segmented_control.h"
#include "design/controls/qv_select.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QEvent>
#include <array>
#include <QHBoxLayout>

namespace orvanta {

// The flags overlap: 700 px gives {true, false} and 600 px gives {true, true}, so compact implies
// narrow. Both limits belong to the wider layout: 860 is not narrow and 640 is not compact.
HeaderBarWidths headerBarWidthsFor(int toolbarWidth)
{
    return {toolbarWidth < 860, toolbarWidth < 640};
}

bool headerTodayAvailable(const VisibleRange& range, FloatingDateTime today, const QString& searchText)
{
    // A search of blanks only counts as no search, so the answer then depends on the dates.
    if (!searchText.trimmed().isEmpty())
        return true;
    // The lookup in range.days compares whole values, so the time of day has to go first or today
    // would not be found.
    const FloatingDateTime day = dateOnly(today);
    // Month view compares months, not visible days: with an anchor in March and today on 1 April
    // the result is true, even if the grid also shows that day. The year counts too, so March of
    // another year is not today's month.
    if (range.view == CalendarView::month) {
        const FloatingFields a = fieldsOf(range.anchor);
        const FloatingFields t = fieldsOf(day);
        return a.year != t.year || a.month != t.month;
    }
    return !range.days.contains(day);
}

// build() has to run before arrange(), which uses the controls without null checks.
CalendarHeaderBar::CalendarHeaderBar(QWidget* parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("header-bar"));
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    build();
    arrange();
}

void CalendarHeaderBar::setView(CalendarView view)
{
    if (view == m_view)
        return;
    m_view = view;
    // The switch shows the new view in place, so its focus and the other controls stay.
    m_viewSegments->setSelectedIndex(int(view));
    // Both twins get the value, also the hidden one, so either can be shown later with the right
    // view. int(view) serves as option value and segment index, which ties the enum's order to the
    // names in applyTexts() and to viewAt in applyActions().
    m_viewSelect->setValue(int(view));
}

void CalendarHeaderBar::setWidths(HeaderBarWidths widths)
{
    // Resizing within one layout ends here: 900 to 1000 px gives the same flags, so the row is not
    // refilled.
    if (widths == m_widths)
        return;
    m_widths = widths;
    arrange();
}

void CalendarHeaderBar::setActions(HeaderBarActions actions)
{
    m_actions = std::move(actions);
    applyActions();
}

void CalendarHeaderBar::setSearchField(QWidget* field)
{
    if (m_searchField == field)
        return;
    m_searchField = field;
    if (field)
        field->setParent(this);
    arrange();
}

QSize CalendarHeaderBar::sizeHint() const
{
    return m_row->sizeHint();
}

void CalendarHeaderBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // build() leaves the labels and tooltips empty, and applyTexts() is the one place that fills
    // them, so running it again is enough for a new language.
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
}

void CalendarHeaderBar::build()
{
    m_previous = new QvIconButton(OvIcons::chevronLeft, QString(), {}, this);
    m_previous->setObjectName(QStringLiteral("header-previous"));
    m_previous->setShortcut(mainShortcut(MainIntent::previousPeriod));
    m_next = new QvIconButton(OvIcons::chevronRight, QString(), {}, this);
    m_next->setObjectName(QStringLiteral("header-next"));
    m_next->setShortcut(mainShortcut(MainIntent::nextPeriod));
    m_todayIcon = new QvIconButton(OvIcons::calendarToday, QString(), {}, this);
    m_todayIcon->setShortcut(mainShortcut(MainIntent::today));
    m_todayButton = new QvButton(QString(), {}, QvButtonKind::secondary, this);
    m_todayHint = new QvShortcutHint(m_todayButton, QString(), mainShortcut(MainIntent::today));

    m_viewSelect = new QvSelect(int(m_view), {}, {}, this);
    m_viewSelect->setMinimumWidth(112);
    m_viewSegments = new QvSegmentedControl(QStringList{QString(), QString(), QString()}, int(m_view), {}, this);
    m_viewSegments->setElementKey(QStringLiteral("header-views"));

    m_addIcon = new QvIconButton(OvIcons::plus, QString(), {}, this);
    m_addIcon->setShortcut(mainShortcut(MainIntent::newEvent));
    m_addButton = new QvButton(QString(), {}, QvButtonKind::secondary, this);
    m_addButton->setIcon(OvIcons::plus);
    applyTexts();
    applyActions();
}

void CalendarHeaderBar::applyTexts()
{
    const std::shared_ptr<const AppLocalizations> t = AppLocalizations::of(this);
    m_previous->setTooltip(t->previousPeriod());
    m_next->setTooltip(t->nextPeriod());
    m_todayIcon->setTooltip(t->today());
    m_todayButton->setLabel(t->today());
    m_todayHint->setMessage(t->today());
    const QStringList names{t->viewDay(), t->viewWeek(), t->viewMonth()};
    QList<QvSelectOption> options;
    // Each option's value is its position in names, the same number the segments report: 0 day, 1
    // week, 2 month.
    for (int i = 0; i < 3; ++i)
        options << QvSelectOption{int(i), names[i]};
    m_viewSelect->setOptions(options);
    m_viewSelect->setLabel(t->calendarViewLabel());
    m_viewSegments->setLabels(names);
    m_viewSegments->setAccessibleName(t->calendarViewLabel());
    m_addIcon->setTooltip(t->newEvent());
    m_addButton->setLabel(t->newEvent());
    // New texts can change the width of the buttons, so the parent layout has to ask for the size
    // hint again.
    updateGeometry();
}

void CalendarHeaderBar::applyActions()
{
    // The controls call the actions through this bar; an absent action disables its control.
    const auto action = [this](std::function<void()> HeaderBarActions::*member) -> std::function<void()> {
        // An empty result is what tells keep() to disable the control; a wrapper around an absent
        // action would count as present.
        if (!(m_actions.*member))
            return {};
        return [this, member] {
            // The action is copied before it runs, so a handler that calls setActions() does not
            // destroy the function being executed. The test covers an action that has become
            // absent since the wrapper was installed.
            if (const std::function<void()> run = m_actions.*member)
                run();
        };
    };
    // Skipping the unchanged case is sound because the installed wrapper reads m_actions anew on
    // each press: replacing one "next" action by another needs no new handler.
    const auto keep = [](QvInteractive* control, std::function<void()> run) {
        // Only a change between enabled and disabled touches the control.
        if (control->hasOnPressed() != bool(run))
            control->setOnPressed(std::move(run));
    };
    keep(m_previous, action(&HeaderBarActions::previous));
    keep(m_next, action(&HeaderBarActions::next));
    keep(m_todayIcon, action(&HeaderBarActions::today));
    keep(m_todayButton, action(&HeaderBarActions::today));
    keep(m_addIcon, action(&HeaderBarActions::newEvent));
    keep(m_addButton, action(&HeaderBarActions::newEvent));
    // A switch without an action shows disabled; its segments are made again only then.
    const bool switches = bool(m_actions.viewChanged);
    // m_switches starts as true, so the call from build(), when no action is set yet, passes this
    // check and installs empty handlers in both switches.
    if (switches == m_switches)
        return;
    m_switches = switches;
    // The inverse of int(view), clamped so that a stray index stays within the array: -1 gives day
    // and 5 gives month.
    const auto viewAt = [](int index) {
        return std::array{CalendarView::day, CalendarView::week, CalendarView::month}[std::clamp(index, 0, 2)];
    };
    std::function<void(QVariant)> selectChanged;
    std::function<void(int)> segmentChanged;
    if (switches) {
        selectChanged = [this, viewAt](const QVariant& v) {
            if (const auto f = m_actions.viewChanged)
                f(viewAt(v.toInt()));
        };
        segmentChanged = [this, viewAt](int i) {
            if (const auto f = m_actions.viewChanged)
                f(viewAt(i));
        };
    }
    m_viewSelect->setOnChanged(std::move(selectChanged));
    m_viewSegments->setOnChanged(std::move(segmentChanged));
}

void CalendarHeaderBar::arrange()
{
    // The layouts differ in kind (icon or labelled buttons, a menu or segments): each has its own
    // controls, made once; the focus follows to the shown twin of a control that goes.
    QWidget* focused = QApplication::focusWidget();
    // Deleting a layout item does not delete its widget, so the controls survive and can be added
    // again. The focused widget was noted before this, because hiding a control in choose() would
    // already move the focus away.
    while (QLayoutItem* item = m_row->takeAt(0))
        delete item;
    const bool compact = m_widths.compact;
    const auto choose = [focused](QWidget* shown, QWidget* hidden, const QString& key) {
        // Shows one twin and hides the other, and clears the hidden one's object name so that a
        // lookup by name meets only the visible control. The shown twin is made visible before it
        // gets the focus, and it gets it only if the hidden twin or a child of it had it. With an
        // empty key the object name of the shown control is left alone.
        hidden->hide();
        hidden->setObjectName(QString());
        if (!key.isEmpty())
            shown->setObjectName(key);
        shown->show();
        if (focused && (focused == hidden || hidden->isAncestorOf(focused)))
            shown->setFocus(Qt::OtherFocusReason);
        return shown;
    };

    m_row->addWidget(m_previous, 0, Qt::AlignVCenter);
    m_row->addWidget(m_next, 0, Qt::AlignVCenter);
    m_row->addSpacing(4);
    // The today control and the view switch change form at compact, while the new-event button and
    // the search width already change at narrow. At 700 px the row has a labelled today button and
    // segments, but a 120 px search field and a plus icon.
    m_row->addWidget(compact ? choose(m_todayIcon, m_todayButton, QStringLiteral("header-today"))
                             : choose(m_todayButton, m_todayIcon, QStringLiteral("header-today")),
                     0, Qt::AlignVCenter);
    m_row->addSpacing(8);
    if (compact) {
        m_viewSelect->setValue(int(m_view));
        m_row->addWidget(choose(m_viewSelect, m_viewSegments, QStringLiteral("header-views")), 0, Qt::AlignVCenter);
    } else {
        m_viewSegments->setSelectedIndex(int(m_view));
        m_row->addWidget(choose(m_viewSegments, m_viewSelect, {}), 0, Qt::AlignVCenter);
        m_viewSegments->setElementKey(QStringLiteral("header-views"));
    }
    if (m_searchField) {
        m_row->addSpacing(8);
        m_searchField->setFixedWidth(m_widths.narrow ? 120 : 200);
        m_row->addWidget(m_searchField, 0, Qt::AlignVCenter);
    }
    m_row->addSpacing(8);
    m_row->addWidget(m_widths.narrow ? choose(m_addIcon, m_addButton, QStringLiteral("header-new-event"))
                                     : choose(m_addButton, m_addIcon, QStringLiteral("header-new-event")),
                     0, Qt::AlignVCenter);
    // The row now holds other controls, so the size hint taken from it is out of date.
    updateGeometry();
}

} // namespace orvanta
