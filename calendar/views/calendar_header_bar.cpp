#include "calendar/views/calendar_header_bar.h"

#include "calendar/window/key_bindings.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/controls/qv_segmented_control.h"
#include "design/controls/qv_select.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <array>
#include <QHBoxLayout>

namespace orvanta {

HeaderBarWidths headerBarWidthsFor(int toolbarWidth)
{
    return {toolbarWidth < 860, toolbarWidth < 640};
}

bool headerTodayAvailable(const VisibleRange& range, FloatingDateTime today, const QString& searchText)
{
    if (!searchText.trimmed().isEmpty())
        return true;
    const FloatingDateTime day = dateOnly(today);
    if (range.view == CalendarView::month) {
        const FloatingFields a = fieldsOf(range.anchor);
        const FloatingFields t = fieldsOf(day);
        return a.year != t.year || a.month != t.month;
    }
    return !range.days.contains(day);
}

CalendarHeaderBar::CalendarHeaderBar(QWidget* parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("header-bar"));
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    rebuild();
}

void CalendarHeaderBar::setView(CalendarView view)
{
    if (view == m_view)
        return;
    m_view = view;
    // The switch shows the new view in place, so its focus and the other controls stay.
    for (QWidget* shown : findChildren<QWidget*>(QStringLiteral("header-views"), Qt::FindDirectChildrenOnly)) {
        if (shown->isHidden())
            continue; // a control of an earlier layout, going away
        if (auto* segments = qobject_cast<QvSegmentedControl*>(shown)) {
            segments->setSelectedIndex(int(view));
            return;
        }
        if (auto* select = qobject_cast<QvSelect*>(shown)) {
            select->setValue(int(view));
            return;
        }
    }
    rebuild();
}

void CalendarHeaderBar::setWidths(HeaderBarWidths widths)
{
    if (widths == m_widths)
        return;
    m_widths = widths;
    rebuild();
}

void CalendarHeaderBar::setActions(HeaderBarActions actions)
{
    // The controls call the actions through this bar, so new callbacks need new controls only
    // when an action comes or goes (a control is enabled or disabled).
    const auto present = [](const HeaderBarActions& a) {
        return std::array{bool(a.previous), bool(a.next), bool(a.today), bool(a.viewChanged), bool(a.newEvent)};
    };
    const bool same = m_built && present(actions) == present(m_actions);
    m_actions = std::move(actions);
    if (!same)
        rebuild();
}

void CalendarHeaderBar::setSearchField(QWidget* field)
{
    m_searchField = field;
    if (field)
        field->setParent(this);
    rebuild();
}

QSize CalendarHeaderBar::sizeHint() const
{
    return m_row->sizeHint();
}

void CalendarHeaderBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        rebuild();
}

void CalendarHeaderBar::rebuild()
{
    // Everything but the search field is made again: the layouts differ in kind, not only size.
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != m_searchField) {
            w->hide(); // gone from the screen now, deleted once the event loop is back
            w->deleteLater();
        }
        delete item;
    }
    const std::shared_ptr<const AppLocalizations> t = AppLocalizations::of(this);
    m_built = true;
    const auto action = [this](const std::function<void()>& f) -> std::function<void()> {
        if (!f)
            return {};
        // The member each control calls: the one of the same action in the latest set.
        std::function<void()> HeaderBarActions::*member = &f == &m_actions.previous ? &HeaderBarActions::previous
            : &f == &m_actions.next                                                ? &HeaderBarActions::next
            : &f == &m_actions.today                                               ? &HeaderBarActions::today
                                                                                   : &HeaderBarActions::newEvent;
        return [this, member] {
            if (const std::function<void()> run = m_actions.*member)
                run();
        };
    };

    auto* previous = new QvIconButton(OvIcons::chevronLeft, t->previousPeriod(), action(m_actions.previous), this);
    previous->setObjectName(QStringLiteral("header-previous"));
    previous->setShortcut(mainShortcut(MainIntent::previousPeriod));
    auto* next = new QvIconButton(OvIcons::chevronRight, t->nextPeriod(), action(m_actions.next), this);
    next->setObjectName(QStringLiteral("header-next"));
    next->setShortcut(mainShortcut(MainIntent::nextPeriod));
    m_row->addWidget(previous, 0, Qt::AlignVCenter);
    m_row->addWidget(next, 0, Qt::AlignVCenter);
    m_row->addSpacing(4);

    if (m_widths.compact) {
        auto* today = new QvIconButton(OvIcons::calendarToday, t->today(), action(m_actions.today), this);
        today->setShortcut(mainShortcut(MainIntent::today));
        today->setObjectName(QStringLiteral("header-today"));
        m_row->addWidget(today, 0, Qt::AlignVCenter);
    } else {
        auto* today = new QvButton(t->today(), action(m_actions.today), QvButtonKind::secondary, this);
        today->setObjectName(QStringLiteral("header-today"));
        new QvShortcutHint(today, t->today(), mainShortcut(MainIntent::today));
        m_row->addWidget(today, 0, Qt::AlignVCenter);
    }
    m_row->addSpacing(8);

    const QStringList names{t->viewDay(), t->viewWeek(), t->viewMonth()};
    const auto viewAt = [](int index) { return std::array{CalendarView::day, CalendarView::week, CalendarView::month}[std::clamp(index, 0, 2)]; };
    if (m_widths.compact) {
        QList<QvSelectOption> options;
        for (int i = 0; i < 3; ++i)
            options << QvSelectOption{int(i), names[i]};
        std::function<void(QVariant)> changed;
        if (m_actions.viewChanged)
            changed = [this, viewAt](const QVariant& v) {
                if (const auto f = m_actions.viewChanged)
                    f(viewAt(v.toInt()));
            };
        auto* select = new QvSelect(int(m_view), options, changed, this);
        select->setLabel(t->calendarViewLabel());
        select->setObjectName(QStringLiteral("header-views"));
        select->setMinimumWidth(112);
        m_row->addWidget(select, 0, Qt::AlignVCenter);
    } else {
        std::function<void(int)> changed;
        if (m_actions.viewChanged)
            changed = [this, viewAt](int i) {
                if (const auto f = m_actions.viewChanged)
                    f(viewAt(i));
            };
        auto* segments = new QvSegmentedControl(names, int(m_view), changed, this);
        segments->setElementKey(QStringLiteral("header-views"));
        segments->setAccessibleName(t->calendarViewLabel());
        m_row->addWidget(segments, 0, Qt::AlignVCenter);
    }

    if (m_searchField) {
        m_row->addSpacing(8);
        m_searchField->setFixedWidth(m_widths.narrow ? 120 : 200);
        m_row->addWidget(m_searchField, 0, Qt::AlignVCenter);
    }
    m_row->addSpacing(8);

    if (m_widths.narrow) {
        auto* add = new QvIconButton(OvIcons::plus, t->newEvent(), action(m_actions.newEvent), this);
        add->setShortcut(mainShortcut(MainIntent::newEvent));
        add->setObjectName(QStringLiteral("header-new-event"));
        m_row->addWidget(add, 0, Qt::AlignVCenter);
    } else {
        auto* add = new QvButton(t->newEvent(), action(m_actions.newEvent), QvButtonKind::secondary, this);
        add->setIcon(OvIcons::plus);
        add->setObjectName(QStringLiteral("header-new-event"));
        m_row->addWidget(add, 0, Qt::AlignVCenter);
    }
    updateGeometry();
}

} // namespace orvanta
