#pragma once
// The kit's text-selection toolbar: one text button per editing action, in a bar above the
// selection (below it when there is no room above), shown in the window's overlay layer.
#include "design/interaction/qv_interactive.h"

#include <QPointer>

class QLineEdit;

namespace orvanta {

class QvOverlayEntry;

enum class OvSelectionActionType { cut, copy, paste, selectAll, delete_, custom };

struct OvSelectionToolbarItem {
    OvSelectionActionType type = OvSelectionActionType::custom;
    std::optional<QString> label; // none: the platform's text for the type
    std::function<void()> action;
};

// The label of an item: its own, else the editing text of its type ("Delete" upper-cased); a
// custom item without a label has the empty text.
QString selectionItemLabel(const OvSelectionToolbarItem& item, const QWidget* context);

// The actions a line edit offers now: cut and copy for a selection (cut only when editable),
// paste when the clipboard holds text and the edit is editable, select all when not all is selected.
QList<OvSelectionToolbarItem> lineEditSelectionItems(QLineEdit* edit);

struct OvSelectionToolbarStyle {
    double height = 44;
    double radius = 8;
    double outerPadding = 14.5;
    double innerPadding = 9.5;
    double fontSize = 14;
    double gap = 8; // from the anchor
};

class OvSelectionToolbar : public QWidget {
    Q_OBJECT
public:
    explicit OvSelectionToolbar(QList<OvSelectionToolbarItem> items, QWidget* parent = nullptr);

    static const OvSelectionToolbarStyle& style();

    // Shows the toolbar for `items` in the overlay layer of `context`'s window, above
    // `primaryAnchor` or below `secondaryAnchor` (window coordinates). Nothing (null) without items.
    static QvOverlayEntry* show(QWidget* context, QList<OvSelectionToolbarItem> items, QPoint primaryAnchor,
                                std::optional<QPoint> secondaryAnchor = std::nullopt);
    // Where the toolbar of `size` goes in a window of `window` size.
    static QRect placement(QSize size, QSize window, QPoint primaryAnchor, std::optional<QPoint> secondaryAnchor);

    const QList<OvSelectionToolbarItem>& items() const { return m_items; }
    QSize sizeHint() const override;

private:
    QList<OvSelectionToolbarItem> m_items;
};

} // namespace orvanta
