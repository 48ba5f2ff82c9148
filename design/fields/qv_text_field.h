#pragma once
// The text input of the desktop controls: the outlined field over the background with an
// optional leading icon and trailing element, an error line under it that screen readers
// announce, and one accessibility label for the whole. The text lives in a QvTextController
// that the owner may keep (to read and set the text) or leave to the field. An obscured field
// (secrets) shows bullets and always has one line; a field of several lines grows from its
// minimum to its maximum number of lines and then scrolls.
#include "design/theme/ov_color.h"
#include "design/icons/ov_icons.h"
#include "design/fields/ov_text_field.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvanta {

class OvThemeTokens;
class QvTextFieldBox;
class QvTextFieldError;

// The text of one or more fields. Setting it tells every field showing it; a field tells it
// what the user typed.
class QvTextController : public QObject {
    Q_OBJECT
public:
    explicit QvTextController(const QString& text = {}, QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void clear() { setText({}); }

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};

enum class QvKeyboardType { text, multiline, emailAddress, url, number };
// What Enter does: submits (done, search, go, send), submits and moves the focus to the next
// control (next), or starts a new line (newline, the default of a field of several lines).
enum class QvTextInputAction { done, next, search, go, send, newline };

struct QvTextFieldOptions {
    QString elementKey;
    QvTextController* controller = nullptr; // none: the field makes its own
    QString placeholder;
    std::function<void(const QString&)> onChanged;   // what the user typed (not what the owner set)
    std::function<void(const QString&)> onSubmitted; // Enter
    bool autofocus = false;
    bool obscure = false;
    std::optional<QvKeyboardType> keyboardType;
    std::optional<QvTextInputAction> textInputAction;
    QList<OvInputFormatter> inputFormatters;
    std::optional<int> maxLength; // characters (UTF-16 code units)
    int maxLines = 1;             // 0: no maximum
    std::optional<int> minLines;
    std::optional<OvIcons> leadingIcon;
    QWidget* trailing = nullptr; // the field takes it
    std::optional<QString> errorText;
    QString semanticLabel; // empty: the placeholder
    Qt::Alignment textAlign = Qt::AlignLeading;
};

struct QvTextFieldStyle {
    double radius = 6;
    double paddingHorizontal = 10;
    double paddingVertical = 8;
    double minHeight = 32;
    double slotMinWidth = 28; // leading icon and trailing element
    double iconSize = 16;
    double borderWidth = 1;
    double errorBorderWidth = 1.5;
    double focusedBorderWidth = 2;
    double disabledOutlineAlpha = 0.5;
    double errorGap = 4;     // between the field and the error line
    double errorIconGap = 4; // between the warning icon and the error text
    int cursorWidth = 2;
};

// The outline of a field in a state: its colour and width.
struct QvTextFieldBorder {
    OvColor color;
    double width = 1;

    bool operator==(const QvTextFieldBorder&) const = default;
};
// textPrimary with an error text or in high contrast, else controlOutline.
OvColor qvTextFieldOutlineColor(const OvThemeTokens& tokens, bool hasError);
QvTextFieldBorder qvTextFieldBorder(const OvThemeTokens& tokens, bool hasError, bool focused, bool enabled);

class QvTextField : public QWidget {
    Q_OBJECT
public:
    explicit QvTextField(QvTextFieldOptions options = {}, QWidget* parent = nullptr);
    ~QvTextField() override;

    static const QvTextFieldStyle& style();

    QvTextController* controller() const { return m_controller; }
    QString text() const;
    void setText(const QString& text);

    void setErrorText(std::optional<QString> error);
    std::optional<QString> errorText() const { return m_options.errorText; }
    void setPlaceholder(const QString& placeholder);
    QString placeholder() const { return m_options.placeholder; }
    void setSemanticLabel(const QString& label);
    // The accessibility label: the semantic label, else the placeholder.
    QString semanticLabel() const;
    // The trailing element (the field takes it; a replaced one is deleted).
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return m_trailing; }
    void setLeadingIcon(std::optional<OvIcons> icon);
    std::optional<OvIcons> leadingIcon() const { return m_options.leadingIcon; }
    void setOnChanged(std::function<void(const QString&)> onChanged) { m_options.onChanged = std::move(onChanged); }
    void setOnSubmitted(std::function<void(const QString&)> onSubmitted)
    {
        m_options.onSubmitted = std::move(onSubmitted);
    }

    // What the field is now: one line (always when obscured), the keyboard offered, what
    // Enter does.
    bool isSingleLine() const;
    QvKeyboardType keyboardType() const;
    QvTextInputAction textInputAction() const;
    bool isObscured() const { return m_options.obscure; }
    int maxLines() const;
    int minLines() const;

    // The widget that takes the text and the keyboard focus (a line edit or a plain-text edit).
    QWidget* editor() const { return m_editor; }
    // The box with the outline, and the error line (null without an error).
    QWidget* box() const;
    QWidget* errorLine() const;
    // The outline drawn now.
    QvTextFieldBorder border() const;
    bool hasEditorFocus() const;

signals:
    // The text changed, typed or set through the controller.
    void textChanged(const QString& text);

public:
    // Runs the submit action as Enter would.
    void submit();
    // Puts the text cursor at the end and takes the focus.
    void focusEditor(Qt::FocusReason reason = Qt::OtherFocusReason);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class QvTextFieldBox;
    void buildEditor();
    void applyLook();
    void updateAccessibility();
    void updateBoxHeight();
    void controllerChanged(const QString& text);
    void userEdited(const QString& text);
    bool handleEnter(QKeyEvent* key);

    QvTextFieldOptions m_options;
    void adoptController(QvTextController* controller);

    QPointer<QvTextController> m_controller;
    QvTextFieldBox* m_box;
    QWidget* m_editor = nullptr;
    QPointer<QWidget> m_trailing;
    QvTextFieldError* m_error = nullptr;
    std::shared_ptr<const OvThemeTokens> m_appliedTokens;
    QString m_lastAccepted; // multi-line: the text before a refused edit
    bool m_settingText = false;
    bool m_autofocusDone = false;
};

} // namespace orvanta
