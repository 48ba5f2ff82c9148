#include "ai/ui/ai_editor_dialog.h"

#include "design/controls/qv_button.h"

#include <QLayout>
#include <QWidget>

namespace orvanta {

void followEditorActions(QWidget* editor, QvDialog* dialog, const std::vector<QvDialogAction>& actions)
{
    // The dialog grows with what was shown (its body would otherwise scroll it out of sight).
    if (QLayout* own = editor->layout())
        own->activate();
    dialog->updateGeometry();
    const QList<QvButton*> buttons = dialog->actionButtons();
    for (int i = 0; i < buttons.size() && i < int(actions.size()); ++i)
        buttons[i]->setOnPressed(actions[size_t(i)].onPressed);
}

} // namespace orvanta
