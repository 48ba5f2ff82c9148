#pragma once
// The dialog the AI editors open in: a medium dialog around the editor, bound to the editor's
// route, whose buttons follow the editor's actions as its state changes.
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_route.h"

#include <QString>
#include <vector>

class QWidget;

namespace orvanta {

// Lays the dialog out again for what the editor shows now and points its buttons at the editor's
// current actions (the buttons stay, so the focus stays on them).
void followEditorActions(QWidget* editor, QvDialog* dialog, const std::vector<QvDialogAction>& actions);

// Opens `editor` (with its actions() and attachDialog()) in a medium dialog over `context` and binds
// it to `route`; false when the dialog could not be shown.
template <typename Editor, typename R>
bool presentEditorDialog(QWidget* context, Editor* editor, const QvRoute<R>& route, QString title)
{
    QvDialogParams params;
    params.title = std::move(title);
    params.actions = editor->actions();
    params.content = editor;
    params.size = QvDialogSize::medium;
    auto* dialog = new QvDialog(std::move(params));
    editor->attachDialog(dialog);
    QvOverlayEntry* entry = presentQvDialog(context, dialog);
    if (!entry)
        return false;
    route.core()->attach(entry);
    return true;
}

} // namespace orvanta
