#pragma once
// The small pieces of the event panel's form: a labelled row, the error and note lines under a
// control, and the save-failed banner.
#include "design/icons/ov_icons.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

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

// The save-failed banner: the warning icon at 16 px, 8 px, the message filling the row, then
// the retry button.
class PanelSaveFailedBanner : public QWidget {
    Q_OBJECT
public:
    PanelSaveFailedBanner(std::function<void()> retry, QWidget* parent = nullptr);
    void setTexts(const QString& message, const QString& retryLabel);
    QString text() const;
    QvButton* retryButton() const { return m_retry; }

private:
    OvText* m_text;
    QvButton* m_retry;
};

} // namespace orvanta
