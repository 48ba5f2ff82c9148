/*
 * Lists keyboard shortcuts by section in a dialog with a filter field above them. Each change of
 * the filter stores the text and rebuilds the list from scratch, after which the overlay entry is
 * asked to place the dialog again because its height follows the list. Rows paint their label and
 * key cap themselves, sharing one cap rectangle between measuring and painting.
 * showShortcutsDialog ties the dialog to a route, so its coroutine ends once the dialog has
 * closed.
 */
#include "design/overlays/qv_shortcuts_dialog.h"

#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/fields/qv_search_field.h"
#include "design/lists/qv_section_header.h"
#include "design/interaction/qv_shortcut_label.h"
#include "l10n/quorvel_localizations.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Reads a row as one list item named by its label and keys, such as "Copy, Ctrl+C". The row paints
// both texts itself, so it is presented as a leaf without children.
class ShortcutRowAccessible : public QAccessibleWidget {
public:
    explicit ShortcutRowAccessible(QvShortcutRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            auto* row = static_cast<QvShortcutRow*>(widget());
            return row->entry().label + QStringLiteral(", ") + row->keysText();
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* shortcutRowFactory(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<QvShortcutRow*>(object))
        return new ShortcutRowAccessible(row);
    return nullptr;
}

// The dialog's column: it answers its height for a width also when nothing in it wraps (the
// dialog sizes itself from that).
class HeightForWidthColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // A negative answer from the base means it has no height for this width; the size hint's
        // height stands in, so the dialog gets a usable number.
        const int h = QVBoxLayout::heightForWidth(width);
        return h >= 0 ? h : sizeHint().height();
    }
};

// Both keyCapRect and paintEvent take their font from here, so the cap is measured with the font
// it is drawn in.
OvTextStyle keyCapTextStyle(const QWidget* context)
{
    return textStyle(context, QvShortcutsDialog::style().keyCapFontSize, OvThemeTokens::of(context)->textPrimary);
}

} // namespace

QList<ShortcutSection> filterShortcutSections(const QList<ShortcutSection>& sections, const QString& filter)
{
    // Spaces around the filter and letter case do not matter: " COPY " finds "Copy link". A blank
    // filter matches every entry.
    const QString needle = filter.trimmed().toLower();
    QList<ShortcutSection> shown;
    for (const ShortcutSection& section : sections) {
        ShortcutSection kept{section.title, {}};
        // Only labels are searched, not section titles or keys. Entries keep their order.
        for (const ShortcutEntry& entry : section.entries)
            if (needle.isEmpty() || entry.label.toLower().contains(needle))
                kept.entries.append(entry);
        // A section with no match disappears together with its title; one that had no entries to
        // begin with is dropped even under a blank filter.
        if (!kept.entries.isEmpty())
            shown.append(std::move(kept));
    }
    return shown;
}

// ---------------------------------------------------------------------------------------------

QvShortcutRow::QvShortcutRow(ShortcutEntry entry, QWidget* parent) : QWidget(parent), m_entry(std::move(entry))
{
    static const bool factory = [] {
        QAccessible::installFactory(shortcutRowFactory);
        return true;
    }();
    Q_UNUSED(factory);
    setFixedHeight(int(QvShortcutsDialog::style().rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString QvShortcutRow::keysText() const
{
    return shortcutLabel(m_entry.keys, qvTargetPlatform());
}

QRectF QvShortcutRow::keyCapRect() const
{
    const QvShortcutsDialogStyle& s = QvShortcutsDialog::style();
    const QFontMetricsF metrics(keyCapTextStyle(this).font);
    const QMarginsF pad = s.keyCapPadding;
    const QSizeF size(metrics.horizontalAdvance(keysText()) + pad.left() + pad.right(),
                      metrics.height() + pad.top() + pad.bottom());
    // The cap hugs the right edge and is centred vertically. In a row 400 wide, with a row padding
    // of 8 and a cap 60 wide, it starts at 400 - 8 - 60 = 332.
    return QRectF(QPointF(width() - s.rowPadding - size.width(), (height() - size.height()) / 2), size);
}

QSize QvShortcutRow::sizeHint() const
{
    const QvShortcutsDialogStyle& s = QvShortcutsDialog::style();
    const QFontMetricsF label(textStyle14(this).font);
    // Only the cap's width is used, as its position depends on the row's current width. The sum is
    // rounded up so that a fraction of a pixel does not elide the label.
    const double w = 2 * s.rowPadding + label.horizontalAdvance(m_entry.label) + s.labelGap + keyCapRect().width();
    return QSize(qCeil(w), int(s.rowHeight));
}

void QvShortcutRow::paintEvent(QPaintEvent*)
{
    const QvShortcutsDialogStyle& s = QvShortcutsDialog::style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF cap = keyCapRect();
    // The key cap: a filled box, or the background outlined in high contrast.
    if (tokens->highContrast) {
        p.setPen(QPen(tokens->textPrimary.toQColor(), 1));
        p.setBrush(tokens->background.toQColor());
        // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole stroke
        // inside the cap.
        p.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), s.keyCapRadius, s.keyCapRadius);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(tokens->controlBackground.toQColor());
        p.drawRoundedRect(cap, s.keyCapRadius, s.keyCapRadius);
    }
    const OvTextStyle keys = keyCapTextStyle(this);
    p.setFont(keys.font);
    p.setPen(tokens->textPrimary.toQColor());
    p.drawText(cap.marginsRemoved(s.keyCapPadding), Qt::AlignCenter | Qt::TextSingleLine, keysText());

    const OvTextStyle label = textStyle14(this);
    // The label gets what the cap leaves free. With the cap at 332, a gap of 12 and a padding of 8
    // it is 312 wide; in a very narrow row the width stops at 0 instead of going negative.
    const QRectF labelBox(s.rowPadding, 0, qMax(0.0, cap.left() - s.labelGap - s.rowPadding), height());
    p.setFont(label.font);
    p.setPen(label.color.value_or(tokens->textPrimary).toQColor());
    p.drawText(labelBox, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(label.font).elidedText(m_entry.label, Qt::ElideRight, labelBox.width()));
}

// ---------------------------------------------------------------------------------------------

const QvShortcutsDialogStyle& QvShortcutsDialog::style()
{
    static const QvShortcutsDialogStyle s;
    return s;
}

namespace {

QvDialogParams shortcutsDialogParams(QWidget* content, const QWidget* context)
{
    QvDialogParams params;
    // The texts are looked up through context because this runs before the dialog itself is
    // constructed.
    params.title = QuorvelLocalizations::ofOrEnglish(context)->keyboardShortcuts();
    params.content = content;
    params.size = QvDialogSize::medium;
    params.showCloseButton = true;
    return params;
}

} // namespace

// Delegates so that the new content widget has a name: the base class receives it in its
// parameters, and the constructor body then fills the same widget.
QvShortcutsDialog::QvShortcutsDialog(QList<ShortcutSection> sections, const QWidget* context)
    : QvShortcutsDialog(std::move(sections), context, new QWidget)
{
}

QvShortcutsDialog::QvShortcutsDialog(QList<ShortcutSection> sections, const QWidget* context, QWidget* content)
    : QvDialog(shortcutsDialogParams(content, context)), m_context(context), m_sections(std::move(sections))
{
    setObjectName(QStringLiteral("qv-shortcuts-dialog"));
    const QvShortcutsDialogStyle& s = style();
    auto* column = new HeightForWidthColumn(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QvSearchFieldOptions filter;
    filter.elementKey = QStringLiteral("qv-shortcuts-filter");
    filter.placeholder = QuorvelLocalizations::ofOrEnglish(context)->filterShortcuts();
    filter.autofocus = true;
    filter.onChanged = [this](const QString& text) {
        m_filterText = text;
        rebuildList();
    };
    m_filter = new QvSearchField(std::move(filter), content);
    column->addWidget(m_filter);
    column->addSpacing(s.filterGap);
    // The list has its own widget beside the filter field, so a rebuild replaces the rows without
    // touching the field being typed in.
    m_list = new QWidget(content);
    m_listColumn = new HeightForWidthColumn(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    column->addWidget(m_list);
    // The first filling needs m_list and m_listColumn, so it comes last.
    rebuildList();
}

void QvShortcutsDialog::rebuildList()
{
    const QvShortcutsDialogStyle& s = style();
    // takeAt hands over the item, which must be deleted separately from its widget; for spacing
    // the widget is null and deleting it does nothing. Widgets are deleted at once, not later, so
    // that shownRows and nothingFound find only the new ones.
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<ShortcutSection> shown = shownSections();
    // The message has the same padding above and below, and the loop over sections then has
    // nothing to add.
    if (shown.isEmpty()) {
        auto* none = new OvText(QuorvelLocalizations::ofOrEnglish(m_context)->nothingFound(),
                                [](const QWidget* c) { return textStyle(c, 14, OvThemeTokens::of(c)->textSecondary); },
                                OvTextOverflow::wrap, m_list);
        none->setObjectName(QStringLiteral("qv-shortcuts-nothing-found"));
        none->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_listColumn->addSpacing(s.emptyPadding);
        m_listColumn->addWidget(none);
        m_listColumn->addSpacing(s.emptyPadding);
    }
    for (const ShortcutSection& section : shown) {
        m_listColumn->addWidget(new QvSectionHeader(section.title, m_list));
        for (const ShortcutEntry& entry : section.entries)
            m_listColumn->addWidget(new QvShortcutRow(entry, m_list));
        m_listColumn->addSpacing(s.sectionGap);
    }
    // Children added to a visible parent start hidden, and a layout leaves hidden widgets out of
    // its measure. They are shown before the dialog is placed so that its height counts them.
    for (QWidget* child : m_list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
    m_list->updateGeometry();
    updateGeometry();
    // During construction no entry encloses the dialog yet, so this step is skipped; showEvent
    // places it later.
    if (QvOverlayEntry* entry = QvOverlayEntry::enclosing(this))
        entry->place(); // the dialog follows its content's height
}

void QvShortcutsDialog::showEvent(QShowEvent* event)
{
    QvDialog::showEvent(event);
    // The list's height is known once the dialog is laid out: the dialog is placed again then.
    QTimer::singleShot(0, this, [this] {
        // The timer is bound to the dialog, so nothing runs if the dialog is destroyed first.
        updateGeometry();
        if (QvOverlayEntry* entry = QvOverlayEntry::enclosing(this))
            entry->place();
    });
}

QList<QvShortcutRow*> QvShortcutsDialog::shownRows() const
{
    // Rows are direct children of the list, so they come back in the order rebuildList created
    // them.
    return m_list->findChildren<QvShortcutRow*>(Qt::FindDirectChildrenOnly);
}

OvText* QvShortcutsDialog::nothingFound() const
{
    // Null whenever the list has at least one section to show.
    return m_list->findChild<OvText*>(QStringLiteral("qv-shortcuts-nothing-found"), Qt::FindDirectChildrenOnly);
}

QCoro::Task<void> showShortcutsDialog(QWidget* context, QList<ShortcutSection> sections)
{
    QvRoute<bool> route;
    QvOverlayEntry* entry = presentQvDialog(context, new QvShortcutsDialog(std::move(sections), context));
    // With nothing shown, no close would ever complete the route, so the coroutine ends here
    // instead of waiting.
    if (!entry)
        co_return;
    // The route is never popped with a value here; the entry's closing completes it empty, so it
    // must be attached before the wait.
    route.core()->attach(entry);
    // Resumes on a later turn of the event loop, when context may already be gone; nothing below
    // touches it.
    const std::optional<bool> closed = co_await route;
    Q_UNUSED(closed);
}

} // namespace orvanta
