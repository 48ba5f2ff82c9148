/*
 * Builds a row of text buttons from a list of items and opens it as an overlay entry next to a
 * selection. A line edit's state decides which items it offers, each with an action bound to that
 * edit. Showing the row wraps it in a surface that paints the accent background and gives the
 * overlay layer a function that computes the position. Buttons, surface and placement all read one
 * shared style, which keeps their heights and corners in agreement.
 */
#include "design/controls/ov_selection_toolbar.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/overlays/qv_overlay_layer.h"
#include "l10n/quorvel_localizations.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace orvanta {

namespace {

// One button of the bar: the label in the accent's ink, hover and press as a light veil.
class SelectionButton : public QvInteractive {
public:
    SelectionButton(const QString& label, double left, double right, std::function<void()> action, QWidget* parent)
        : QvInteractive(parent), m_label(label), m_left(left), m_right(right)
    {
        setOnPressed(std::move(action));
        setSemanticLabel(label);
    }

    QSize sizeHint() const override
    {
        // The two paddings may differ: a 30 px label in the first of several buttons needs 30 +
        // 14.5 + 9.5 = 54 px. Fractions round up so that the label is not cut.
        const QFontMetricsF metrics(font());
        return QSize(qCeil(metrics.horizontalAdvance(m_label) + m_left + m_right),
                     qCeil(OvSelectionToolbar::style().height));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Clipped to the bar's rounded box, so the end buttons keep its corners.
        if (const QWidget* bar = parentWidget()) {
            const double r = OvSelectionToolbar::style().radius;
            QPainterPath clip;
            // The bar's box in this button's coordinates: a button at x = 60 sees the bar begin at
            // -60. Inner buttons lie away from the rounded corners and stay square.
            clip.addRoundedRect(QRectF(-x(), -y(), bar->width(), bar->height()), r, r);
            p.setClipPath(clip);
        }
        const QvInteractionStates states = interactionState();
        // Pressed is tested before hovered, so a button in both states gets just the stronger
        // veil.
        if (states.testFlag(QvInteractionState::pressed))
            p.fillRect(rect(), withAlpha(tokens->onAccent, 0.16).toQColor());
        else if (states.testFlag(QvInteractionState::hovered))
            p.fillRect(rect(), withAlpha(tokens->onAccent, 0.08).toQColor());
        p.setFont(font());
        p.setPen(tokens->onAccent.toQColor());
        p.drawText(QRectF(m_left, 0, width() - m_left - m_right, height()), Qt::AlignCenter | Qt::TextSingleLine,
                   m_label);
        if (states.testFlag(QvInteractionState::focused))
            paintFocusRing(p, QRectF(rect()), *tokens, 4);
    }

private:
    QString m_label;
    double m_left;
    double m_right;
};

} // namespace

QString selectionItemLabel(const OvSelectionToolbarItem& item, const QWidget* context)
{
    // The optional is tested, not the text, so an own label that is empty still wins over the
    // type's text.
    if (item.label)
        return *item.label;
    const auto texts = QuorvelLocalizations::ofOrEnglish(context);
    switch (item.type) {
    case OvSelectionActionType::cut: return texts->cut();
    case OvSelectionActionType::copy: return texts->copy();
    case OvSelectionActionType::paste: return texts->paste();
    case OvSelectionActionType::selectAll: return texts->selectAll();
    case OvSelectionActionType::delete_:
        // Borrows Qt's own translation for line edits. The ampersand marks a shortcut letter and
        // would be drawn literally here, so "&Delete" becomes "DELETE".
        return QCoreApplication::translate("QLineEdit", "&Delete").remove(QLatin1Char('&')).toUpper();
    case OvSelectionActionType::custom: return {};
    }
    // The switch has no default, which lets a compiler warn about an enumerator without a case;
    // this return covers values outside the enum.
    return {};
}

QList<OvSelectionToolbarItem> lineEditSelectionItems(QLineEdit* edit)
{
    QList<OvSelectionToolbarItem> items;
    // The actions may run after the edit is destroyed; the guarded pointer is then null and they
    // do nothing.
    QPointer<QLineEdit> target(edit);
    const bool editable = !edit->isReadOnly();
    // With any echo mode other than Normal the selection counts as absent, so masked text can be
    // neither cut nor copied from here.
    const bool selection = edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    if (selection && editable)
        items.append({OvSelectionActionType::cut, std::nullopt, [target] { if (target) target->cut(); }});
    if (selection)
        items.append({OvSelectionActionType::copy, std::nullopt, [target] { if (target) target->copy(); }});
    // The clipboard is read once, now; the list does not follow later clipboard changes and has to
    // be built again.
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    if (editable && clipboard && clipboard->hasText() && !clipboard->text().isEmpty())
        items.append({OvSelectionActionType::paste, std::nullopt, [target] { if (target) target->paste(); }});
    // An empty edit has nothing to select. With "ab" selected in "abc" the item is offered; with
    // "abc" selected it is not.
    if (!edit->text().isEmpty() && edit->selectedText() != edit->text())
        items.append({OvSelectionActionType::selectAll, std::nullopt, [target] { if (target) target->selectAll(); }});
    return items;
}

OvSelectionToolbar::OvSelectionToolbar(QList<OvSelectionToolbarItem> items, QWidget* parent)
    : QWidget(parent), m_items(std::move(items))
{
    const OvSelectionToolbarStyle& s = style();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Set before the loop, because each button is given this font and measures its label with it.
    setFont(textStyle(this, s.fontSize, std::nullopt, 500).font);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // Three items get left/right paddings of 14.5/9.5, 9.5/9.5 and 9.5/14.5; a single item is
        // both first and last and gets 14.5 on both sides.
        const bool first = i == 0;
        const bool last = i == m_items.size() - 1;
        const OvSelectionToolbarItem& item = m_items[i];
        // Copied into the press handler, so that running it does not read the toolbar's item list
        // after the entry has been popped.
        auto action = item.action;
        auto* button = new SelectionButton(selectionItemLabel(item, this), first ? s.outerPadding : s.innerPadding,
                                           last ? s.outerPadding : s.innerPadding,
                                           [this, action] {
                                               // The bar closes first; the action then runs on the text.
                                               if (QvOverlayEntry* entry = QvOverlayEntry::enclosing(this))
                                                   entry->pop();
                                               if (action)
                                                   action();
                                           },
                                           this);
        button->setFont(font());
        row->addWidget(button);
    }
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
}

const OvSelectionToolbarStyle& OvSelectionToolbar::style()
{
    static const OvSelectionToolbarStyle s;
    return s;
}

QSize OvSelectionToolbar::sizeHint() const
{
    // Without items the bar takes no room, instead of the style's minimum height.
    if (m_items.isEmpty())
        return {0, 0};
    return QWidget::sizeHint().expandedTo(QSize(0, qCeil(style().height)));
}

QRect OvSelectionToolbar::placement(QSize size, QSize window, QPoint primaryAnchor, std::optional<QPoint> secondaryAnchor)
{
    const int gap = qRound(style().gap);
    // A 200 x 44 bar anchored at (300, 100) with gap 8 gets left 200 and top 100 - 8 - 44 = 48.
    // Anchored at y = 40 its top would be -12, so it moves below: a secondary anchor at y = 60
    // gives top 68. Without a secondary anchor the primary one serves for both sides. Overflow at
    // the other edges is left to the final clamp.
    QRect rect(QPoint(primaryAnchor.x() - size.width() / 2, primaryAnchor.y() - gap - size.height()), size);
    if (rect.top() < 0) {
        const QPoint below = secondaryAnchor.value_or(primaryAnchor);
        rect.moveTo(below.x() - size.width() / 2, below.y() + gap);
    }
    return qvClampIntoWindow(rect, window);
}

QvOverlayEntry* OvSelectionToolbar::show(QWidget* context, QList<OvSelectionToolbarItem> items, QPoint primaryAnchor,
                                         std::optional<QPoint> secondaryAnchor)
{
    // Callers must expect null, both for an empty list and when no overlay layer is found for the
    // context.
    if (items.isEmpty())
        return nullptr;
    QvOverlayLayer* layer = QvOverlayLayer::of(context);
    if (!layer)
        return nullptr;
    // Created without a parent; adding it to the surface's layout below makes the surface its
    // parent and owner.
    auto* toolbar = new OvSelectionToolbar(std::move(items));
    // The bar is drawn on the accent colour; painted by its own widget so that it can round.
    class Surface : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(OvThemeTokens::of(this)->accent.toQColor());
            const double r = OvSelectionToolbar::style().radius;
            p.drawRoundedRect(QRectF(rect()), r, r);
        }
    };
    auto* surface = new Surface;
    auto* box = new QHBoxLayout(surface);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(toolbar);
    QvOverlayOptions options;
    options.dismissOnOutsidePress = true;
    // The bar asks for no focus, so that the widget holding the selection can keep it.
    options.takesFocus = false;
    options.anchor = context;
    // The anchors are captured by value, so the function stays valid after this call returns. The
    // window size is an argument, so each call places the bar for the size it is given.
    options.place = [primaryAnchor, secondaryAnchor](QSize window, QWidget* content) {
        return placement(qvPreferredSize(content), window, primaryAnchor, secondaryAnchor);
    };
    return layer->open(context, surface, options);
}

} // namespace orvanta
