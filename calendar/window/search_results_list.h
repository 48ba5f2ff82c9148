#pragma once
// What the window shows in place of the calendar while the search field holds text: the results
// grouped under month headings, a row per event that opens it; a spinner only for a slow search;
// the failed and no-results views.
#include "calendar/views/event_block.h"
#include "calendar/state/search_controller.h"

#include <QWidget>
#include <functional>
#include <memory>

class QScrollArea;

namespace orvanta {

class SearchResultsCanvas;
class WindowEmptyState;
class WindowProgressRing;

// The second line of a result: when the event's first occurrence happens, and how it repeats.
QString searchResultSubtitle(const EventTextFormats& formats, const CalendarEvent& event);

class SearchResultsList : public QWidget {
    Q_OBJECT
public:
    explicit SearchResultsList(QWidget* parent = nullptr);

    void set(const SearchState& state, std::shared_ptr<const GridTexts> texts,
             std::function<void(const CalendarEvent&)> openEvent);

    enum class Shows { nothing, spinner, failed, noResults, results };
    Shows shows() const { return m_shows; }
    // The painted list of headings and rows.
    SearchResultsCanvas* canvas() const { return m_canvas; }
    WindowEmptyState* emptyState() const { return m_empty; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    Shows m_shows = Shows::nothing;
    QString m_query;      // of the results shown
    bool m_partial = false; // only the first results of m_query are shown
    WindowEmptyState* m_empty;
    WindowProgressRing* m_spinner;
    QScrollArea* m_scroll;
    SearchResultsCanvas* m_canvas;
};

} // namespace orvanta
