#pragma once
// The kit's single-line text field: filled, without an outline (outlined only in high contrast),
// with a placeholder, an optional suffix, an eye toggle for password text, input formatters that
// can change or refuse every edit, change reports coalesced to the next turn of the event loop,
// and a submit (Enter) that delivers a pending report first. The QLineEdit inside is the field's
// text and focus; the owner reads and writes it.
#include "design/theme/ov_color.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QTimer;

namespace orvanta {

class QvIconButton;

enum class OvKeyboardType { text, number, visiblePassword };
enum class OvTextCapitalization { none, characters };

// Given the text before and after an edit: the text to keep, or none to refuse the edit (the
// previous text and selection then stay as they were).
using OvInputFormatter = std::function<std::optional<QString>(const QString& oldText, const QString& newText)>;

// Keeps only the characters matching `allowed` (one character each).
OvInputFormatter ovAllowCharacters(const QString& allowedPattern);
// At most `max` characters: a longer edit is cut, unless the text was full already (refused).
OvInputFormatter ovLengthLimit(int max);
// The number field's rule: at most four digits (or empty), never above `max`.
OvInputFormatter ovNumberLimit(int max);

struct OvTextFieldOptions {
    QString placeholder;
    OvKeyboardType keyboardType = OvKeyboardType::text;
    OvTextCapitalization capitalization = OvTextCapitalization::none;
    QList<OvInputFormatter> formatters;
    int maxLines = 1;
    QString suffix;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted; // none: Enter only gives up the focus
    QString elementKey;
};

struct OvTextFieldStyle {
    double radius = 10;
    double paddingHorizontal = 12;
    double paddingVertical = 16;
    double fontSize = 16;
    double suffixGap = 8;
};

class OvTextField : public QWidget {
    Q_OBJECT
public:
    explicit OvTextField(OvTextFieldOptions options, QWidget* parent = nullptr);
    ~OvTextField() override;

    static const OvTextFieldStyle& style();

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setSuffix(const QString& suffix);
    const OvTextFieldOptions& options() const { return m_options; }

    // Schedules the change report for the next turn (replacing one not yet sent).
    void reportChange(const QString& text);
    // Sends a pending report at once, then calls onSubmitted.
    void submit(const QString& text);
    bool hasPendingReport() const;
    bool isRevealed() const { return m_revealed; }
    QvIconButton* eyeToggle() const { return m_eye; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyLook();
    void toggleRevealed();
    void showSelectionToolbar(const QPoint& at);
    void layoutContent();

    OvTextFieldOptions m_options;
    QLineEdit* m_edit;
    QTimer* m_pending;
    QString m_pendingText;
    QvIconButton* m_eye = nullptr;
    bool m_revealed;
    bool m_watchingOutside = false;
};

// The kit's integer field: up to four digits, never above `maximum`, with a unit after it.
class OvNumberField : public OvTextField {
    Q_OBJECT
public:
    OvNumberField(int maximum, const QString& suffix, std::function<void(const QString&)> onChanged,
                  QWidget* parent = nullptr);
    int maximum() const { return *m_maximum; }
    // Applies to the next edit; the text already there stays.
    void setMaximum(int maximum) { *m_maximum = maximum; }

private:
    OvNumberField(std::shared_ptr<int> maximum, const QString& suffix, std::function<void(const QString&)> onChanged,
                  QWidget* parent);
    std::shared_ptr<int> m_maximum;
};

} // namespace orvanta
