#pragma once
// The results of a search as one painted list: month headings and a row per event laid out once
// per result set, only the rows in view painted (a row's second line is formatted when it first
// shows). Rows are hit-tested, hovered and focused inside the widget; arrows, Home, End and the
// page keys move the focus between rows (Up on the first row hands it back to where the list is
// entered from), Enter or Space opens the focused one. Assistive
// technology sees each heading and row as a virtual child of the list.
#include "calendar/views/event_block.h"
#include "events/calendar_event.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class SearchResultsCanvas : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        int top = 0;
        int height = 0;
        int event = -1;   // index into the results; -1 for a month heading
        QString heading;  // a heading's text
    };

    explicit SearchResultsCanvas(QWidget* parent = nullptr);
    ~SearchResultsCanvas() override;

    // New results, grouped under their month headings; hover and focus start over, unless the new
    // results continue the shown ones (`continues`: the rest of the same search), whose rows keep
    // their places, focus and hover.
    void setResults(const QList<CalendarEvent>& results, std::shared_ptr<const GridTexts> texts,
                    std::function<void(const CalendarEvent&)> openEvent, bool continues = false);

    const std::vector<Entry>& entries() const { return m_entries; }
    const QList<CalendarEvent>& results() const { return m_results; }
    // "search-row-<id>" for a row, "search-heading-<n>" for the n-th heading.
    QString entryKey(int entry) const;
    QString entryTitle(int entry) const;
    // A row's second line (formatted once, then kept).
    QString entrySubtitle(int entry) const;
    // What assistive technology hears for the entry.
    QString entryLabel(int entry) const;
    QRect entryRect(int entry) const;
    QRect globalEntryRect(int entry) const;
    // The entry at a point of the widget, -1 for none.
    int entryAt(QPoint point) const;
    // The first entry that is a row, -1 without results.
    int firstRow() const;
    // The row of the event with this id, -1 when it is not among the results.
    int rowOf(int eventId) const;
    // The entries that intersect `area` (of the widget), as [first, last).
    std::pair<int, int> entriesIn(const QRect& area) const;

    std::optional<int> focusedEntry() const { return m_focused; }
    std::optional<int> hoveredEntry() const { return m_hovered; }
    // Gives the keyboard focus to a row and scrolls it into view.
    void focusEntry(int entry);
    void openEntry(int entry);
    // How many rows were painted by the last paint (those in view).
    int paintedRows() const { return m_paintedRows; }
    // Raised by every new result set (the accessible children of older ones go stale).
    int generation() const { return m_generation; }

signals:
    // The focused row moved (the owner scrolls it into view).
    void focusMoved(int entry);
    // Up on the first row: the owner takes the focus back (the search field).
    void leftAtTop();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutEntries();
    void setHovered(std::optional<int> entry);
    void repaintEntry(std::optional<int> entry);
    int stepRow(int from, int delta) const;

    QList<CalendarEvent> m_results;
    std::shared_ptr<const GridTexts> m_texts;
    std::function<void(const CalendarEvent&)> m_open;
    std::vector<Entry> m_entries;
    mutable std::vector<std::optional<QString>> m_subtitles; // by result
    std::optional<int> m_focused;
    std::optional<int> m_hovered;
    std::optional<int> m_pressed;
    int m_paintedRows = 0;
    int m_generation = 0;
};

// Installs the accessibility factory of the results list (once per process).
void installSearchResultsAccessibility();

} // namespace orvanta
