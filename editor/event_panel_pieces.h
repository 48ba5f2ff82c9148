#pragma once
// The small pieces of the event panel's form: a labelled row, the error and note lines under a
// control, the bordered text field with its length limit, the banners and the empty panel.
#include "design/ov_icons.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace orvanta {

class OvText;
class QvButton;

// A label in the 12-px muted style, 2 px, the control, then an optional error; as short as its
// content, aligned to the start.
class PanelFieldRow : public QWidget {
    Q_OBJECT
public:
    PanelFieldRow(const QString& label, QWidget* control, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const;
    // Adds a widget under the control (errors and notes).
    void addBelow(QWidget* widget);
    QWidget* control() const { return m_control; }

private:
    OvText* m_label;
    QWidget* m_control;
    QVBoxLayout* m_column;
};

// The warning icon at 16 px, 4 px, the text in the 12-px style in the error colour; never cut
// off. The element key is its object name.
class PanelFieldError : public QWidget {
    Q_OBJECT
public:
    PanelFieldError(const QString& text, const QString& key, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    OvText* m_text;
};

// A note in the 12-px muted style with 4 px above it, never cut off.
class PanelFieldNote : public QWidget {
    Q_OBJECT
public:
    PanelFieldNote(const QString& text, const QString& key, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    OvText* m_text;
};

// A bordered text box of one line or of several (growing from minLines to maxLines, then
// scrolling). Input beyond maxLength is cut at the limit without splitting a character; a text
// that was full already refuses more. onEdited hears every edit the user makes, never the
// texts the owner sets. On one line, Enter moves the focus to the next control.
class PanelTextField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString placeholder;
        QString accessibleName;
        int maxLength = 0;
        bool multiLine = false;
        int minLines = 1;
        int maxLines = 1;
    };
    PanelTextField(Options options, std::function<void(const QString&)> onEdited, QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text (no edit report) with the caret at `caret`, clamped to the new length.
    void setText(const QString& text, int caret);
    int caretPosition() const;
    void selectAll();
    // The widget that takes the keyboard focus.
    QWidget* editor() const;
    QLineEdit* lineEdit() const { return m_line; }
    QPlainTextEdit* textEdit() const { return m_plain; }
    // The number of lines the box is tall now.
    int visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyLook();
    void onPlainChanged();
    void updateHeight();
    int lineHeight() const;

    Options m_options;
    std::function<void(const QString&)> m_onEdited;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    QString m_lastText;
    bool m_setting = false;
    int m_lines = 1;
};

// A full-width banner: an icon, the text filling the row, then its buttons (notice and
// save-failed banners).
class PanelBanner : public QWidget {
    Q_OBJECT
public:
    PanelBanner(OvIcons icon, const QString& key, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    // Replaces the buttons: label, element key and action of each.
    struct Action {
        QString label;
        QString key;
        std::function<void()> run;
    };
    void setActions(const QList<Action>& actions);
    QvButton* button(const QString& key) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OvText* m_text;
    QHBoxLayout* m_buttons;
};

// The closed panel: a title, a text and a primary button that starts a new event.
class PanelEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit PanelEmptyView(std::function<void()> newEvent, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& text, const QString& action);
    QvButton* newButton() const { return m_new; }

private:
    OvText* m_title;
    OvText* m_text;
    QvButton* m_new;
};

} // namespace orvanta
