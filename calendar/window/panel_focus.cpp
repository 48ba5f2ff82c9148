// The keyboard focus between the window and its event panel: an event opened from the keyboard
// (Enter on a block, on a search result or in the search field) puts the focus in the panel's
// first field, and when the panel closes with the focus inside it (Escape, Cancel, the close
// button, a delete) the focus goes back to what opened the panel: the block, the result row, the
// search field, the control that started a new event. When that is gone, the window takes it,
// so its keys keep working.
#include "calendar/window/calendar_window.h"

#include "calendar/views/painted_item_accessible.h"
#include "calendar/window/search_results_canvas.h"
#include "calendar/window/search_results_list.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTimer>

namespace orvanta {

namespace {

constexpr int kFirstFieldTries = 40;
constexpr int kFirstFieldRetryMs = 30;

} // namespace

bool CalendarWindow::inPanel(const QWidget* widget) const
{
    return widget && inspectorWidget_ && (widget == inspectorWidget_ || inspectorWidget_->isAncestorOf(widget));
}

CalendarWindow::PanelOpener CalendarWindow::openerHere() const
{
    PanelOpener opener;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return opener;
    if (inPanel(focus)) {
        opener.inPanel = true;
        return opener;
    }
    opener.widget = focus;
    SearchResultsCanvas* rows = results_->canvas();
    if (focus == rows) {
        if (const std::optional<int> entry = rows->focusedEntry())
            if (const int event = rows->entries()[size_t(*entry)].event; event >= 0)
                opener.resultEvent = rows->results()[event].id;
    } else if (const auto* host = dynamic_cast<const PaintedItemHost*>(focus)) {
        if (const std::optional<int> item = host->focusedItem())
            opener.item = host->itemKey(*item);
    }
    return opener;
}

void CalendarWindow::rememberOpener(const PanelOpener& opener)
{
    // The panel's own controls (its new-event button) keep what opened the panel before.
    if (!opener.inPanel)
        panelOpener_ = opener;
}

QWidget* CalendarWindow::panelFirstField() const
{
    if (!inspectorWidget_)
        return nullptr;
    if (inspectorFirstField_)
        return inspectorFirstField_();
    for (QWidget* w = inspectorWidget_->nextInFocusChain(); w && w != inspectorWidget_; w = w->nextInFocusChain()) {
        if (!inspectorWidget_->isAncestorOf(w))
            break;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

void CalendarWindow::focusPanelFirstField(int triesLeft, QPointer<QWidget> from)
{
    // The panel may still be sliding in, loading its event or building its fields: look again
    // shortly. The focus is taken only from where the opening left it.
    QWidget* now = QApplication::focusWidget();
    if (inPanel(now) || (now && now != from.data()))
        return;
    QWidget* field = calendar().state().inspectorOpen ? panelFirstField() : nullptr;
    if (field && field->isVisible() && field->isEnabled()) {
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (triesLeft <= 0)
        return;
    QTimer::singleShot(kFirstFieldRetryMs, this, [this, alive = alive_, triesLeft, from] {
        if (*alive)
            focusPanelFirstField(triesLeft - 1, from);
    });
}

void CalendarWindow::handOverToPanel(const PanelOpener& opener)
{
    if (opener.widget)
        focusPanelFirstField(kFirstFieldTries, opener.widget);
}

bool CalendarWindow::focusOpener(const PanelOpener& opener)
{
    QWidget* widget = opener.widget.data();
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    if (opener.resultEvent) {
        SearchResultsCanvas* rows = results_->canvas();
        const int row = widget == rows ? rows->rowOf(*opener.resultEvent) : -1;
        if (row < 0)
            return false;
        rows->focusEntry(row);
        return rows->hasFocus();
    }
    if (opener.item) {
        auto* host = dynamic_cast<PaintedItemHost*>(widget);
        const int index = host ? host->itemIndex(*opener.item) : -1;
        if (index < 0)
            return false;
        host->itemAction(index, QAccessibleActionInterface::setFocusAction());
        return widget->hasFocus();
    }
    widget->setFocus(Qt::OtherFocusReason);
    return widget->hasFocus();
}

void CalendarWindow::returnFocusLater(const PanelOpener& opener, int triesLeft)
{
    // Meanwhile the window holds the focus; anything else that took it since keeps it.
    if (triesLeft <= 0 || !opener.widget || QApplication::focusWidget() != this)
        return;
    if (focusOpener(opener))
        return;
    QTimer::singleShot(kFirstFieldRetryMs, this, [this, alive = alive_, opener, triesLeft] {
        if (*alive)
            returnFocusLater(opener, triesLeft - 1);
    });
}

void CalendarWindow::panelFocusLost(QWidget* old, QWidget* now)
{
    // Only a control of the panel hidden because the panel closed; a click or Tab elsewhere, a
    // dialog over the panel, or the panel changing its form while open leave the focus alone.
    if (!old || old->isVisible() || !inPanel(old))
        return;
    const bool panelOpen = services_.screen.panel ? services_.screen.panel->report().open : true;
    if (calendar().state().inspectorOpen && panelOpen)
        return;
    if (now && now != window() && !isAncestorOf(now))
        return;
    // Once the panel has finished its own changes (it may hand the focus to its empty state on
    // the way), the focus goes back; unless something else took it meanwhile.
    const PanelOpener opener = std::exchange(panelOpener_, PanelOpener{});
    QTimer::singleShot(0, this, [this, alive = alive_, opener, landed = QPointer<QWidget>(now)] {
        if (!*alive)
            return;
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != this && focus != window() && focus != landed.data() && !inPanel(focus))
            return;
        if (focusOpener(opener))
            return;
        setFocus(Qt::OtherFocusReason);
        // A control hidden while the panel takes its room (the header's labelled buttons in a
        // narrower window) shows again once the panel has gone.
        returnFocusLater(opener, kFirstFieldTries);
    });
}

} // namespace orvanta
