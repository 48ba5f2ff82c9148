#pragma once
// The search input of the desktop controls (the calendar's search box, the shortcuts filter):
// a one-line text field with the search icon, a clear button while there is text (else the
// label of the shortcut that focuses it, when it has one), and Escape to clear. An Escape in an
// empty field is left to the enclosing controls, so that it closes the dialog around it.
#include "design/interaction/qv_shortcut_pair.h"
#include "design/fields/qv_text_field.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace orvanta {

class QvIconButton;
class QvShortcutLabel;

struct QvSearchFieldOptions {
    QString elementKey;
    QvTextController* controller = nullptr; // none: the field makes its own
    QString placeholder;
    std::function<void(const QString&)> onChanged; // every change, the clear button's too
    std::function<void(const QString&)> onSubmitted;
    bool autofocus = false;
    QString semanticLabel; // empty: the placeholder
    std::optional<ShortcutPair> shortcut;
};

struct QvSearchFieldStyle {
    double clearBoxSize = 24;
    double clearIconSize = 16;
    double shortcutEndGap = 4;
};

class QvSearchField : public QWidget {
    Q_OBJECT
public:
    explicit QvSearchField(QvSearchFieldOptions options = {}, QWidget* parent = nullptr);
    ~QvSearchField() override;

    static const QvSearchFieldStyle& style();

    QvTextField* textField() const { return m_field; }
    QvTextController* controller() const { return m_field->controller(); }
    QString text() const { return m_field->text(); }
    QWidget* editor() const { return m_field->editor(); }
    // The suffix shown now: the clear button (while there is text) or the shortcut label.
    QvIconButton* clearButton() const { return m_clear; }
    QvShortcutLabel* shortcutLabel() const { return m_shortcutLabel; }
    void setShortcut(std::optional<ShortcutPair> shortcut);
    void setPlaceholder(const QString& placeholder);

    // Empties the text, then reports the empty text through onChanged.
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateSuffix();

    QvSearchFieldOptions m_options;
    QvTextField* m_field;
    QvIconButton* m_clear = nullptr;
    QvShortcutLabel* m_shortcutLabel = nullptr;
    enum class Suffix { none, clear, shortcut } m_suffix = Suffix::none;
};

} // namespace orvanta
