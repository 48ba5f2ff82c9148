#pragma once
// The calendar's header bar: previous and next period, today, the view switch, the search field's
// place and the new-event button, in three layouts by the width of the toolbar area (wide ≥ 860,
// narrow 640–859, compact < 640).
#include "calendar/state/visible_range.h"
#include "events/floating_time.h"

#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace orvanta {

class QvButton;
class QvIconButton;
class QvSegmentedControl;
class QvSelect;
class QvShortcutHint;

// What the header's actions do; an absent today disables the today control.
struct HeaderBarActions {
    std::function<void()> previous;
    std::function<void()> next;
    std::function<void()> today;
    std::function<void(CalendarView)> viewChanged;
    std::function<void(const QString&)> searchChanged;
    std::function<void(const QString&)> searchSubmitted;
    std::function<void()> newEvent;
};

struct HeaderBarWidths {
    bool narrow = false;  // the toolbar area is narrower than 860 px
    bool compact = false; // narrower than 640 px
    bool operator==(const HeaderBarWidths&) const = default;
};
HeaderBarWidths headerBarWidthsFor(int toolbarWidth);

// Whether the today control acts: the shown period lacks today (day and week: today is not among
// the visible days; month: the anchor's month and year are not today's), or a search is typed.
bool headerTodayAvailable(const VisibleRange& range, FloatingDateTime today, const QString& searchText);

class CalendarHeaderBar : public QWidget {
    Q_OBJECT
public:
    explicit CalendarHeaderBar(QWidget* parent = nullptr);

    void setView(CalendarView view);
    void setWidths(HeaderBarWidths widths);
    void setActions(HeaderBarActions actions);
    // The kit's search field lives in this slot (the window scaffold supplies it).
    void setSearchField(QWidget* field);
    HeaderBarWidths widths() const { return m_widths; }
    CalendarView view() const { return m_view; }

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Makes the controls of every layout once; the layouts then only choose among them.
    void build();
    // Places the controls of the current layout in the row (the others are hidden, not deleted).
    void arrange();
    void applyActions();
    void applyTexts();

    CalendarView m_view = CalendarView::week;
    HeaderBarWidths m_widths;
    HeaderBarActions m_actions;
    QWidget* m_searchField = nullptr;
    bool m_switches = true; // the view switch has an action (true at first, so the first set applies)
    QHBoxLayout* m_row;
    QvIconButton* m_previous = nullptr;
    QvIconButton* m_next = nullptr;
    QvIconButton* m_todayIcon = nullptr;   // compact
    QvButton* m_todayButton = nullptr;     // otherwise
    QvShortcutHint* m_todayHint = nullptr;
    QvSelect* m_viewSelect = nullptr;      // compact
    QvSegmentedControl* m_viewSegments = nullptr; // otherwise
    QvIconButton* m_addIcon = nullptr;     // narrow
    QvButton* m_addButton = nullptr;       // otherwise
};

} // namespace orvanta
