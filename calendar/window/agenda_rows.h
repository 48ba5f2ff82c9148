#pragma once
// The rows of a day's agenda (the sidebar's today list, the list beside a wide day view) as one
// painted widget: a row per occurrence with its colour dot, title and time, laid out once per
// change and painted only where they show. Rows are hovered, pressed and focused inside the
// widget; Up, Down, Home, End and the page keys move the focus between rows, Enter or Space opens
// the focused one. Assistive technology sees each row as a list item child of the list.
#include "calendar/views/painted_item_accessible.h"
#include "events/day_items.h"

#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;

namespace orvanta {

struct AgendaRow {
    EventOccurrence occurrence;
    QString title;
    QString subtitle; // the time text
    bool faded = false;    // drawn at half opacity (the occurrence is over)
    bool selected = false; // the calendar's selection
    bool operator==(const AgendaRow&) const = default;
};

class AgendaRows : public QWidget, public PaintedItemHost {
    Q_OBJECT
public:
    explicit AgendaRows(QWidget* parent = nullptr);
    ~AgendaRows() override;

    // Shows other rows; focus and hover stay on the occurrences still shown, and an unchanged
    // list repaints nothing.
    void setRows(QList<AgendaRow> rows);
    // What a row opens (read when it is opened).
    void setOpen(std::function<void(const EventOccurrence&)> open) { m_open = std::move(open); }
    // The element key of a row's occurrence; rows carry none without it.
    void setRowKeys(std::function<QString(const EventOccurrence&)> keys) { m_rowKeys = std::move(keys); }
    // Fades or unfades the rows in place: one flag per row.
    void setFaded(const QList<bool>& faded);

    const QList<AgendaRow>& rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    int rowHeight() const;
    QRect rowRect(int index) const;
    int rowAt(QPoint local) const;
    // "<title>, <time>": what a row says.
    QString rowLabel(int index) const;
    std::optional<int> focusedRow() const { return m_focus; }
    std::optional<int> hoveredRow() const { return m_hover; }
    // Gives the keyboard focus to a row.
    void focusRow(int index, Qt::FocusReason reason = Qt::OtherFocusReason);
    // Opens a row as a click would.
    void openRow(int index);
    // How many rows the last paint drew (those in view).
    int paintedRows() const { return m_paintedRows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The rows as accessible items.
    int itemCount() const override { return rowCount(); }
    int itemIndex(const OccurrenceKey& key) const override;
    OccurrenceKey itemKey(int index) const override;
    QString itemLabel(int index) const override { return rowLabel(index); }
    QRect itemGlobalRect(int index) const override;
    QAccessible::State itemState(int index) const override;
    int itemAt(QPoint local) const override { return rowAt(local); }
    std::optional<int> focusedItem() const override { return m_focus; }
    void itemAction(int index, const QString& action) override;
    QAccessible::Role itemRole() const override { return QAccessible::ListItem; }
    QString itemElementKey(int index) const override;
    QAccessible::Role hostRole() const override { return QAccessible::List; }

signals:
    // The focused row moved (the owner scrolls it into view).
    void focusMoved(int index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setHover(std::optional<int> index);
    void updateRow(std::optional<int> index);
    void revealRow(int index);
    QScrollArea* scrollArea() const;
    void relayout();

    QList<AgendaRow> m_rows;
    std::function<void(const EventOccurrence&)> m_open;
    std::function<QString(const EventOccurrence&)> m_rowKeys;
    std::optional<int> m_focus;
    std::optional<int> m_hover;
    std::optional<int> m_pressed;
    int m_paintedRows = 0;
};

} // namespace orvanta
