#include "calendar/window/search_results_list.h"

#include "calendar/state/event_date_texts.h"

#include "calendar/window/sidebar_pane.h"
#include "calendar/window/window_states.h"
#include "design/lists/qv_list_rows.h"
#include "design/controls/qv_scrollbar.h"
#include "design/lists/qv_section_header.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/orvanta_core_localizations.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvanta {

QString searchResultSubtitle(const EventTextFormats& formats, const CalendarEvent& event)
{
    QString text = occurrenceWhenText(formats, EventOccurrence::atEventStart(event));
    if (formats.core && event.repeat.kind() != RepeatKind::none)
        text += QStringLiteral(" · ") + repeatKindLabel(*formats.core, event.repeat.kind());
    return text;
}

SearchResultsList::SearchResultsList(QWidget* parent)
    : QWidget(parent), m_empty(new WindowEmptyState), m_spinner(new WindowProgressRing(24, 2)),
      m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("search-results-area"));
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackOne);
    auto* blank = new QWidget;
    auto* spinnerBox = new QWidget;
    auto* centre = new QVBoxLayout(spinnerBox);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    auto* inner = new QWidget;
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(16, 8, 16, 8);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("search-results"));
    m_scroll->setWidget(inner);
    inner->setAutoFillBackground(false);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    QvScrollbar::attach(m_scroll);
    stack->addWidget(blank);
    stack->addWidget(spinnerBox);
    stack->addWidget(m_empty);
    stack->addWidget(m_scroll);
}

QvListRow* SearchResultsList::firstRow() const
{
    for (QWidget* entry : m_entries)
        if (auto* row = qobject_cast<QvListRow*>(entry))
            return row;
    return nullptr;
}

void SearchResultsList::clearEntries()
{
    for (QWidget* entry : m_entries)
        delete entry;
    m_entries.clear();
}

void SearchResultsList::set(const SearchState& state, std::shared_ptr<const GridTexts> texts,
                            std::function<void(const CalendarEvent&)> openEvent)
{
    auto* stack = static_cast<QStackedLayout*>(layout());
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
    m_shows = Shows::results;
    clearEntries();
    QWidget* inner = m_scroll->widget();
    inner->setAccessibleName(t.searchResultsLabel());
    m_scroll->setAccessibleName(t.searchResultsLabel());
    int at = 0;
    for (const SearchResultGroup& group : groupSearchResults(state.results)) {
        const QString title = capitalizeFirst(
            DateFormat::fromSkeleton(QStringLiteral("yMMMM"), texts->formats.localeName).format(dateOnly(group.month)));
        auto* heading = new QvSectionHeader(title, inner);
        // 4 px more above each month than a header's own height: the groups stand apart.
        heading->setContentsMargins(0, 4, 0, 0);
        heading->setFixedHeight(int(QvSectionHeader::style().height) + 4);
        m_column->insertWidget(at++, heading);
        m_entries << heading;
        for (const CalendarEvent& event : group.events) {
            auto* row = new QvListRow(event.title, searchResultSubtitle(texts->formats, event),
                                      openEvent ? std::function<void()>([openEvent, event] { openEvent(event); })
                                                : std::function<void()>{},
                                      inner);
            row->setObjectName(QStringLiteral("search-row-%1").arg(event.id));
            row->setLeading(new EventDot(event.color, 10, row));
            m_column->insertWidget(at++, row);
            m_entries << row;
        }
    }
    stack->setCurrentWidget(m_scroll);
}

} // namespace orvanta
