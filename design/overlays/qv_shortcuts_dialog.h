#pragma once
// The dialog that lists the application's keyboard shortcuts in groups, with a filter field
// on top: an entry shows when its label contains the filter (trimmed, any case); a group shows
// while one of its entries does. Escape in a filter with text clears it; the next one closes
// the dialog.
#include "design/overlays/qv_dialog.h"
#include "design/interaction/qv_shortcut_pair.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace orvanta {

class OvText;
class QvSearchField;

struct ShortcutEntry {
    QString label;
    ShortcutPair keys;

    bool operator==(const ShortcutEntry&) const = default;
};

struct ShortcutSection {
    QString title;
    QList<ShortcutEntry> entries;

    bool operator==(const ShortcutSection&) const = default;
};

// The sections and entries a filter text shows, in their order.
QList<ShortcutSection> filterShortcutSections(const QList<ShortcutSection>& sections, const QString& filter);

struct QvShortcutsDialogStyle {
    int filterGap = 12;
    int emptyPadding = 24;
    int sectionGap = 8;
    double rowHeight = 28;
    double rowPadding = 8;
    double labelGap = 8;
    QMarginsF keyCapPadding{6, 2, 6, 2};
    double keyCapRadius = 4;
    double keyCapFontSize = 12;
};

// One entry: its label and the keys in a key cap; heard as one node ("Go to today, Ctrl+T").
class QvShortcutRow : public QWidget {
    Q_OBJECT
public:
    explicit QvShortcutRow(ShortcutEntry entry, QWidget* parent = nullptr);

    const ShortcutEntry& entry() const { return m_entry; }
    QString keysText() const;
    // The key cap's box in the row.
    QRectF keyCapRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShortcutEntry m_entry;
};

class QvShortcutsDialog : public QvDialog {
    Q_OBJECT
public:
    // `context` chooses the language of its texts (the window it opens over).
    explicit QvShortcutsDialog(QList<ShortcutSection> sections, const QWidget* context = nullptr);

    static const QvShortcutsDialogStyle& style();

    QvSearchField* filterField() const { return m_filter; }
    QString filterText() const { return m_filterText; }
    // What the list shows now.
    QList<ShortcutSection> shownSections() const { return filterShortcutSections(m_sections, m_filterText); }
    QList<QvShortcutRow*> shownRows() const;
    // "Nothing found" while nothing matches, else null.
    OvText* nothingFound() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QvShortcutsDialog(QList<ShortcutSection> sections, const QWidget* context, QWidget* content);
    void rebuildList();

    QPointer<const QWidget> m_context;
    QList<ShortcutSection> m_sections;
    QString m_filterText;
    QvSearchField* m_filter;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
};

// Opens the shortcuts dialog over `context`'s window, its filter empty and focused; completes
// when it closes.
QCoro::Task<void> showShortcutsDialog(QWidget* context, QList<ShortcutSection> sections);

} // namespace orvanta
