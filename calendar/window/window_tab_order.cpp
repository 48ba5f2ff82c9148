// The window's keyboard order: Tab and Shift+Tab go through the window's areas in a fixed order
// (title bar and header, sidebar, calendar, side panel, status bar), each grid is one stop whose
// items the arrows walk, and a grid that held the focus keeps it on an item across renders.
#include "calendar/window/calendar_window.h"

#include "calendar/views/all_day_band.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_column.h"
#include "calendar/views/time_grid_view.h"
#include "calendar/window/search_results_list.h"
#include "calendar/window/sidebar_pane.h"
#include "design/overlays/qv_menu_bar.h"
#include "design/window/qv_toolbar.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace orvanta {

namespace {

enum FocusArea { titleArea, sidebarSectionsArea, sidebarRestArea, bodyArea, panelArea, statusArea, otherArea };

// The item the keyboard reaches (a shown block or a "+N" mark) whose middle is nearest to `y`
// (column coordinates).
std::optional<int> nearestShownBlock(const TimeGridDayColumn* column, int y)
{
    std::optional<int> best;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < column->itemCount(); ++i) {
        if (!column->isFocusableItem(i))
            continue;
        const int distance = std::abs(column->itemRect(i).center().y() - y);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Reading order inside one area: rows (16-px bands, taken near the top of each widget so a tall
// list sits where it starts), then across the row.
struct ReadingKey {
    int row = 0;
    int x = 0;
    auto operator<=>(const ReadingKey&) const = default;
};

ReadingKey readingKey(const QWidget* root, const QWidget* widget)
{
    const QPoint topLeft = widget->mapTo(root, QPoint(0, 0));
    const int x = topLeft.x() + widget->width() / 2;
    return {(topLeft.y() + std::min(widget->height(), 32) / 2) / 16,
            root->layoutDirection() == Qt::RightToLeft ? -x : x};
}

} // namespace

int CalendarWindow::focusAreaOf(const QWidget* widget) const
{
    const auto inside = [widget](const QWidget* root) { return root && (root == widget || root->isAncestorOf(widget)); };
    if (inside(toolbar_))
        return titleArea;
    const QWidget* sections = sidebarPane_ ? sidebarPane_->scrollArea()->widget() : nullptr;
    if (inside(sections))
        return sidebarSectionsArea;
    if (inside(sidebarPane_))
        return sidebarRestArea;
    if (inside(body_))
        return bodyArea;
    if (inside(inspectorWidget_))
        return panelArea;
    if (inside(statusBar_.data()))
        return statusArea;
    return otherArea;
}

CalendarWindow::GridSpot CalendarWindow::timeGridEntry() const
{
    if (!timeGrid_ || !timeGrid_->isVisibleTo(this))
        return {};
    AllDayBandArea* band = timeGrid_->band()->area();
    if (const std::optional<OccurrenceKey> selection = services_.screen.calendar->state().selection) {
        if (const int bar = band->indexOf(*selection); bar >= 0)
            return {band, bar};
        if (TimeGridDayColumn* column = timeGrid_->columnFor(*selection))
            if (const int block = column->indexOf(*selection); column->isFocusableItem(block))
                return {column, block};
    }
    if (band->itemCount() > 0)
        return {band, 0};
    for (TimeGridDayColumn* column : timeGrid_->columns())
        if (const std::optional<int> first = column->nextFocusable(std::nullopt, 1))
            return {column, *first};
    return {};
}

void CalendarWindow::focusGridSpot(const GridSpot& spot)
{
    if (!spot)
        return;
    // The item the focus moves to is selected, also when its element had it focused before.
    const auto select = [this](const EventOccurrence& occurrence) {
        if (calendar().state().selection != OccurrenceKey{occurrence.event().id, occurrence.start})
            screen_->selectOccurrence(occurrence);
    };
    if (auto* band = qobject_cast<AllDayBandArea*>(spot.element)) {
        // A "+N" count takes the focus and selects nothing.
        if (band->countOfItem(spot.index) >= 0) {
            band->focusBar(spot.index);
            return;
        }
        const EventOccurrence occurrence = band->bars()[size_t(spot.index)].bar.occurrence;
        band->focusBar(spot.index);
        select(occurrence);
        return;
    }
    auto* column = qobject_cast<TimeGridDayColumn*>(spot.element);
    if (!column)
        return;
    // The item's key finds it again if selecting it rendered the grid anew.
    const OccurrenceKey key = column->itemKey(spot.index);
    if (column->markOfItem(spot.index) >= 0) {
        column->focusBlock(spot.index);
    } else {
        const EventOccurrence occurrence = column->blocks()[size_t(spot.index)].occurrence();
        column->focusBlock(spot.index);
        select(occurrence);
    }
    // The hour grid scrolls to show the item.
    QScrollArea* scroll = timeGrid_->scrollArea();
    const int index = column->itemIndex(key);
    if (index < 0)
        return;
    const QRect box = column->itemRect(index);
    if (scroll->widget() && scroll->widget()->isAncestorOf(column)) {
        const QPoint centre = column->mapTo(scroll->widget(), box.center());
        scroll->ensureVisible(centre.x(), centre.y(), 0, std::min(box.height() / 2 + 8, scroll->viewport()->height() / 2));
    }
}

QList<CalendarWindow::FocusStop> CalendarWindow::focusStops() const
{
    const QWidget* menus = menuBar_ ? menuBar_->bar() : nullptr;
    const auto isStop = [this, menus](const QWidget* w) {
        // A control's parts that hand the focus on are not stops of their own.
        return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(this) && w->isEnabled()
            && !w->focusProxy() && !qobject_cast<const QAbstractScrollArea*>(w) && !(menus && menus->isAncestorOf(w));
    };
    QList<FocusStop> stops;
    // The stops under a root, in building order or in reading order, leaving out `skip`'s.
    const auto collect = [&](QWidget* root, int area, bool reading, const QWidget* skip = nullptr) {
        if (!root || !root->isVisibleTo(this))
            return;
        std::vector<std::pair<ReadingKey, QWidget*>> found;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!isStop(w) || (skip && (skip == w || skip->isAncestorOf(w))))
                continue;
            found.emplace_back(reading ? readingKey(root, w) : ReadingKey{}, w);
        }
        if (reading)
            std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : found)
            stops << FocusStop{entry.second, nullptr, area};
    };

    collect(toolbar_, titleArea, true);
    if (sidebarPane_ && sidebarPane_->isVisibleTo(this)) {
        QWidget* sections = sidebarPane_->scrollArea()->widget();
        collect(sections, sidebarSectionsArea, true);
        collect(sidebarPane_, sidebarRestArea, false, sections);
    }
    // The calendar, or what covers it.
    if (results_->isVisibleTo(this)) {
        collect(results_, bodyArea, false);
    } else if (emptyOverlay_->isVisibleTo(this)) {
        collect(emptyOverlay_, bodyArea, false);
    } else if (calendarBody_->isVisibleTo(this)) {
        QWidget* page = calendarStack_->currentWidget();
        if (page == timeRow_) {
            if (const GridSpot entry = timeGridEntry())
                stops << FocusStop{entry.element, timeGrid_, bodyArea};
            collect(dayAgenda_, bodyArea, false);
        } else if (page == monthGrid_) {
            stops << FocusStop{monthGrid_, monthGrid_, bodyArea};
        } else {
            collect(page, bodyArea, false);
        }
    }
    // The panel keeps its own order (the order it was built in, as it walks itself).
    if (inspectorWidget_ && services_.screen.calendar->state().inspectorOpen)
        collect(inspectorWidget_, panelArea, false);
    collect(statusBar_.data(), statusArea, false);
    // Anything else the window holds comes last, so that no control is out of reach.
    for (QWidget* w : findChildren<QWidget*>())
        if (isStop(w) && focusAreaOf(w) == otherArea)
            stops << FocusStop{w, nullptr, otherArea};
    return stops;
}

QList<QWidget*> CalendarWindow::tabStops() const
{
    QList<QWidget*> widgets;
    for (const FocusStop& stop : focusStops())
        widgets << stop.widget;
    return widgets;
}

void CalendarWindow::enterStop(const FocusStop& stop, bool next)
{
    if (stop.group == timeGrid_) {
        focusGridSpot(timeGridEntry());
        return;
    }
    stop.widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A control of the sidebar's scrolling list comes into view (a list taller than the view
    // shows its focused row itself).
    QScrollArea* scroll = sidebarPane_->scrollArea();
    if (scroll->widget() && scroll->widget()->isAncestorOf(stop.widget)
        && stop.widget->height() < scroll->viewport()->height())
        scroll->ensureWidgetVisible(stop.widget, 0, 8);
}

bool CalendarWindow::focusNextPrevChild(bool next)
{
    QWidget* current = QApplication::focusWidget();
    if (current && current != this && !isAncestorOf(current))
        return QWidget::focusNextPrevChild(next);
    const QList<FocusStop> stops = focusStops();
    if (stops.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const qsizetype n = stops.size();
    qsizetype at = -1;
    for (qsizetype i = 0; i < n && at < 0 && current; ++i)
        if (stops[i].widget == current || (stops[i].group && (stops[i].group == current || stops[i].group->isAncestorOf(current))))
            at = i;
    if (at < 0) {
        // From a place that is no stop (the window itself, a grid without items): the first stop
        // of a later area, or the last one of an earlier area going back.
        at = next ? -1 : n;
        if (current && current != this) {
            const int area = focusAreaOf(current);
            if (next) {
                while (at + 1 < n && stops[at + 1].area <= area)
                    ++at;
            } else {
                while (at - 1 >= 0 && stops[at - 1].area >= area)
                    --at;
            }
        }
    }
    enterStop(stops[((at + (next ? 1 : -1)) % n + n) % n], next);
    return true;
}

bool CalendarWindow::filterGridKey(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !timeGrid_ || !timeGrid_->isAncestorOf(widget))
        return false;
    auto* band = qobject_cast<AllDayBandArea*>(widget);
    auto* column = qobject_cast<TimeGridDayColumn*>(widget);
    if (!band && !column)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const int k = key->key();
    const bool tab = (k == Qt::Key_Tab && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        || k == Qt::Key_Backtab;
    const bool arrow = mods == Qt::NoModifier
        && (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down);
    if (!tab && !arrow)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // The arrows belong to the grid before any window binding.
        if (arrow)
            event->accept();
        return arrow;
    }
    event->accept();
    if (tab) {
        // The grid is one stop: Tab leaves it whichever item holds the focus.
        focusNextPrevChild(k == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return true;
    }
    const QList<TimeGridDayColumn*>& columns = timeGrid_->columns();
    // The nearest block to `y` (global) in the first of `list` from `from` on (in steps of `step`)
    // that shows one.
    const auto nearestIn = [](const QList<TimeGridDayColumn*>& list, qsizetype from, int step, int globalY) -> GridSpot {
        for (qsizetype i = from; i >= 0 && i < list.size(); i += step) {
            const int y = list[i]->mapFromGlobal(QPoint(0, globalY)).y();
            if (const std::optional<int> block = nearestShownBlock(list[i], y))
                return {list[i], *block};
        }
        return {};
    };
    const auto nearestFrom = [&](qsizetype from, int step, int globalY) { return nearestIn(columns, from, step, globalY); };
    if (column) {
        const std::optional<int> at = column->focusedItem();
        const qsizetype index = columns.indexOf(column);
        if (k == Qt::Key_Up || k == Qt::Key_Down) {
            // The blocks and "+N" marks in time order.
            if (const std::optional<int> to = column->nextFocusable(at, k == Qt::Key_Down ? 1 : -1)) {
                focusGridSpot({column, *to});
            } else if (k == Qt::Key_Up) {
                // Above the first item: the lowest item of the band over this day.
                AllDayBandArea* area = timeGrid_->band()->area();
                int best = -1;
                for (int i = 0; i < area->itemCount(); ++i) {
                    const AllDayBandArea::ItemSpan item = area->itemSpan(i);
                    if (item.firstColumn <= index && index <= item.lastColumn
                        && (best < 0 || item.lane > area->itemSpan(best).lane))
                        best = i;
                }
                focusGridSpot({area, best});
            }
            return true;
        }
        // Left and Right: the nearest item in time of the next day that shows one.
        const int y = column->mapToGlobal(at && column->isFocusableItem(*at)
                                              ? column->itemRect(*at).center()
                                              : QPoint(0, column->visibleRegion().boundingRect().top()))
                          .y();
        // The days as they are drawn, left to right, whichever way the grid is laid out.
        QList<TimeGridDayColumn*> drawn = columns;
        std::stable_sort(drawn.begin(), drawn.end(), [](const QWidget* a, const QWidget* b) {
            return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
        });
        const int step = k == Qt::Key_Right ? 1 : -1;
        focusGridSpot(nearestIn(drawn, drawn.indexOf(column) + step, step, y));
        return true;
    }
    // In the band: Left and Right go along the focused item's lane, Up and Down to the nearest
    // lane above or below with an item over the same days, and Down from the lowest to the hours.
    // The "+N" counts lie in the lane under the last one shown.
    using ItemSpan = AllDayBandArea::ItemSpan;
    const std::optional<int> at = band->focusedItem();
    if (!at || *at >= band->itemCount())
        return true;
    const ItemSpan here = band->itemSpan(*at);
    const QRect hereBox = here.rect;
    int best = -1;
    const auto better = [&](int i, auto&& closer) { return best < 0 || closer(band->itemSpan(i), band->itemSpan(best)); };
    for (int i = 0; i < band->itemCount(); ++i) {
        const ItemSpan bar = band->itemSpan(i);
        const bool overlaps = bar.firstColumn <= here.lastColumn && bar.lastColumn >= here.firstColumn;
        const auto nearer = [&here](const ItemSpan& a, const ItemSpan& b) {
            return std::abs(a.firstColumn - here.firstColumn) < std::abs(b.firstColumn - here.firstColumn);
        };
        // Along the lane by where the items are drawn.
        const QRect box = bar.rect;
        if (k == Qt::Key_Left && bar.lane == here.lane && box.right() < hereBox.left()
            && (best < 0 || box.right() > band->itemSpan(best).rect.right()))
            best = i;
        else if (k == Qt::Key_Right && bar.lane == here.lane && box.left() > hereBox.right()
                 && (best < 0 || box.left() < band->itemSpan(best).rect.left()))
            best = i;
        else if (k == Qt::Key_Up && overlaps && bar.lane < here.lane
                 && better(i, [&](const ItemSpan& a, const ItemSpan& b) {
                        return a.lane > b.lane || (a.lane == b.lane && nearer(a, b));
                    }))
            best = i;
        else if (k == Qt::Key_Down && overlaps && bar.lane > here.lane
                 && better(i, [&](const ItemSpan& a, const ItemSpan& b) {
                        return a.lane < b.lane || (a.lane == b.lane && nearer(a, b));
                    }))
            best = i;
    }
    if (best >= 0) {
        focusGridSpot({band, best});
    } else if (k == Qt::Key_Down) {
        // The first block in view from the bar's first day on.
        const int top = timeGrid_->scrollArea()->viewport()->mapToGlobal(QPoint(0, 0)).y();
        focusGridSpot(nearestFrom(here.firstColumn, 1, top));
    }
    return true;
}

void CalendarWindow::keepGridFocus(bool hadFocus)
{
    QWidget* focus = QApplication::focusWidget();
    if (!hadFocus && !(focus && calendarBody_->isAncestorOf(focus)))
        return;
    if (calendar().state().status != CalendarStatus::ready || !calendarBody_->isVisibleTo(this))
        return;
    QWidget* page = calendarStack_->currentWidget();
    if (page == monthGrid_) {
        if (!monthGrid_->hasFocus() && !monthGrid_->isAncestorOf(focus))
            monthGrid_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (page != timeRow_)
        return;
    if (focus && dayAgenda_->isAncestorOf(focus) && focus->isVisible())
        return;
    // The focused element still shows an item with the focus: nothing to do.
    if (auto* column = qobject_cast<TimeGridDayColumn*>(focus); column && timeGrid_->isAncestorOf(column)
        && column->focusedItem() && column->isFocusableItem(*column->focusedItem()))
        return;
    if (auto* band = qobject_cast<AllDayBandArea*>(focus); band && band->focusedItem())
        return;
    if (const GridSpot entry = timeGridEntry())
        focusGridSpot(entry);
    else
        setFocus(Qt::OtherFocusReason); // a day without items: the window keeps the keys
}

} // namespace orvanta
