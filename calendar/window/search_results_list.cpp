/*
 * Switches a stack of four pages (blank, spinner, message, scrolled canvas) to match the latest
 * search state. set() tests for a failure first, then for a running search, then for an empty
 * result, and records the outcome in m_shows. Results go to the canvas, which reports focus moves
 * back so that the scroll area can follow them. The query and the partial flag kept from the last
 * results decide whether new ones hold the scroll position or start at the top.
 */
#include "calendar/window/search_results_list.h"

#include "calendar/state/event_date_texts.h"

#include "calendar/window/search_results_canvas.h"
#include "calendar/window/window_states.h"
#include "design/controls/qv_scrollbar.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/orvanta_core_localizations.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvanta {

QString searchResultSubtitle(const EventTextFormats& formats, const CalendarEvent& event)
{
    QString text = occurrenceWhenText(formats, EventOccurrence::atEventStart(event));
    // A one-off event, or formats without core texts, keeps the time alone with no separator.
    if (formats.core && event.repeat.kind() != RepeatKind::none)
        text += QStringLiteral(" · ") + repeatKindLabel(*formats.core, event.repeat.kind());
    return text;
}

SearchResultsList::SearchResultsList(QWidget* parent)
    : QWidget(parent), m_empty(new WindowEmptyState), m_spinner(new WindowProgressRing(24, 2)),
      m_scroll(new QScrollArea), m_canvas(new SearchResultsCanvas)
{
    setObjectName(QStringLiteral("search-results-area"));
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackOne);
    auto* blank = new QWidget;
    auto* spinnerBox = new QWidget;
    auto* centre = new QVBoxLayout(spinnerBox);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_scroll->setObjectName(QStringLiteral("search-results"));
    m_scroll->setWidget(m_canvas);
    m_canvas->setAutoFillBackground(false);
    // The canvas follows the viewport's width; with the horizontal bar off, anything wider could
    // not be reached.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    QvScrollbar::attach(m_scroll);
    connect(m_canvas, &SearchResultsCanvas::focusMoved, this, [this](int entry) {
        // The first row shows with its heading, the last with the list's bottom margin.
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // Tested before the last row, so a list with a single row scrolls to its top.
        if (entry == m_canvas->firstRow()) {
            bar->setValue(0);
        } else if (size_t(entry) + 1 == m_canvas->entries().size()) {
            bar->setValue(bar->maximum());
        } else {
            const QRect row = m_canvas->entryRect(entry);
            // The margin is half the row plus 8: a row 48 high at 100 has its centre at 123 and
            // asks for 91 to 155.
            m_scroll->ensureVisible(row.center().x(), row.center().y(), 0, row.height() / 2 + 8);
        }
    });
    // The order matters: set() picks the blank page as index 0 and the spinner as index 1.
    stack->addWidget(blank);
    stack->addWidget(spinnerBox);
    stack->addWidget(m_empty);
    stack->addWidget(m_scroll);
}

void SearchResultsList::set(const SearchState& state, std::shared_ptr<const GridTexts> texts,
                            std::function<void(const CalendarEvent&)> openEvent)
{
    auto* stack = static_cast<QStackedLayout*>(layout());
    // Without texts nothing can be worded, so the page and m_shows stay as they are.
    if (!texts)
        return;
    const AppLocalizations& t = *texts->texts;
    if (state.status == SearchStatus::failed) {
        m_shows = Shows::failed;
        m_empty->set(OvIcons::search, t.searchFailed());
        stack->setCurrentWidget(m_empty);
        return;
    }
    if (state.status == SearchStatus::searching) {
        // The previous query's results are not shown while a new one runs.
        m_shows = state.slow ? Shows::spinner : Shows::nothing;
        stack->setCurrentIndex(state.slow ? 1 : 0);
        return;
    }
    if (state.results.isEmpty()) {
        m_shows = Shows::noResults;
        m_empty->set(OvIcons::search, t.searchNoResults(state.query.trimmed()), t.searchBackHint());
        stack->setCurrentWidget(m_empty);
        return;
    }
    // The rest of a search whose first results show keeps the place in the list.
    const bool continues = m_shows == Shows::results && m_partial && m_query == state.query;
    // These fields are overwritten only after `continues` has been read from them. A searching
    // state in between changes m_shows, so the results after it start over.
    m_shows = Shows::results;
    m_query = state.query;
    m_partial = !state.complete;
    m_canvas->setAccessibleName(t.searchResultsLabel());
    m_scroll->setAccessibleName(t.searchResultsLabel());
    m_canvas->setResults(state.results, texts, std::move(openEvent), continues);
    if (!continues)
        m_scroll->verticalScrollBar()->setValue(0);
    stack->setCurrentWidget(m_scroll);
}

} // namespace orvanta
