#pragma once
// The thin status bar at the bottom of a pane (sync state, reminder notices): a line of leading
// entries that takes the width the trailing entries leave; the trailing line is never wider
// than 60 % of the bar. A text its width cuts short wraps at word boundaries onto a second line
// (the bar grows to hold it) and ends in an ellipsis past that, with the whole text in the
// entry's tooltip. An entry is plain text, or a small button when it has an action; it may carry
// an icon and a tooltip, and a live entry is announced when its text changes.
#include "design/icons/ov_icons.h"
#include "design/interaction/qv_interactive.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace orvanta {

class QvShortcutHint;

struct QvStatusEntry {
    QString text;
    std::optional<OvIcons> icon;
    std::function<void()> onPressed;
    std::optional<QString> tooltip;
    bool live = false;
    QString elementKey;
};

struct QvStatusItemStyle {
    double iconSize = 16;
    double iconGap = 4;
    double paddingHorizontal = 4; // with an action only
    double paddingVertical = 2;   // with an action only
    double radius = 4;
};

// One entry: a row as narrow as its content that can shrink (the text then wraps onto a second
// line, which ends in "…" when even two are too few).
class QvStatusItem : public QvInteractive {
    Q_OBJECT
public:
    explicit QvStatusItem(QvStatusEntry entry, QWidget* parent = nullptr);

    static const QvStatusItemStyle& style();

    void setEntry(QvStatusEntry entry);
    const QvStatusEntry& entry() const { return m_entry; }
    QvShortcutHint* hint() const { return m_hint; }
    // At most this many lines of text.
    static constexpr int maxLines = 2;
    // The lines of text as drawn at the current width / at `width`.
    QStringList shownLines() const { return linesAt(width()); }
    QStringList linesAt(int width) const;
    // The lines as drawn, joined by line breaks.
    QString shownText() const { return shownLines().join(QLatin1Char('\n')); }
    // The fill for a state set (transparent for plain text).
    OvColor fill(const OvThemeTokens& tokens, QvInteractionStates states) const;

    QSize sizeHint() const override; // the whole text on one line
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QString accessibleText() const override { return m_entry.text; }
    QAccessible::Role accessibleRole() const override;
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QMarginsF padding() const;
    double textRoom(int width) const;
    bool isCut() const;
    void updateHint();
    void applyEntry(const QvStatusEntry* previous);

    QvStatusEntry m_entry;
    QvShortcutHint* m_hint = nullptr;
    bool m_hintShowsCut = false; // the hint holds the whole text of a cut entry
    QvDecorationAnimator* m_decoration;
};

struct QvStatusLineStyle {
    double separatorPadding = 4;
};

// Entries separated by "·"; as narrow as its content when compact, else the full width, its
// entries aligned to the start or the end.
class QvStatusLine : public QWidget {
    Q_OBJECT
public:
    QvStatusLine(QList<QvStatusEntry> entries, Qt::Alignment alignment, bool compact, QWidget* parent = nullptr);

    static const QvStatusLineStyle& style();

    void setEntries(QList<QvStatusEntry> entries);
    QList<QvStatusItem*> items() const { return m_items; }
    bool isCompact() const { return m_compact; }
    // Each item's width when the line has `width` (items narrower than their share keep their
    // width; the others share what is left).
    QList<int> itemWidths(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override; // of its tallest item at that width

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    double separatorWidth() const;
    void arrange();

    QList<QvStatusItem*> m_items;
    Qt::Alignment m_alignment;
    bool m_compact;
    QList<double> m_separatorsAt; // centre x of each separator
};

struct QvFooterBarStyle {
    double minHeight = 24;
    double paddingHorizontal = 8;
    double gap = 16;              // between the two lines
    double trailingMaxShare = 0.6; // of the row's width
};

class QvFooterBar : public QWidget {
    Q_OBJECT
public:
    QvFooterBar(QList<QvStatusEntry> leading, QList<QvStatusEntry> trailing = {}, QWidget* parent = nullptr);

    static const QvFooterBarStyle& style();

    void setLeading(QList<QvStatusEntry> leading);
    void setTrailing(QList<QvStatusEntry> trailing);
    QvStatusLine* leadingLine() const { return m_leading; }
    QvStatusLine* trailingLine() const { return m_trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The widths of the leading and the trailing line in a bar `width` wide.
    std::pair<int, int> lineWidths(int width) const;
    void arrange();

    QvStatusLine* m_leading;
    QvStatusLine* m_trailing;
};

} // namespace orvanta
