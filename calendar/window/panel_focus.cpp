// The keyboard focus between the window and its event panel: an event opened from the keyboard
// (Enter on a block, on a search result or in the search field) puts the focus in the panel's
// first field.
#include "calendar/window/calendar_window.h"

#include "calendar/views/painted_item_accessible.h"
#include "calendar/window/search_results_canvas.h"
#include "calendar/window/search_results_list.h"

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

} // namespace orvanta
