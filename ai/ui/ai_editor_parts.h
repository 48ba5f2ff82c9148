#pragma once
// Pieces the AI editors share: a field's label above it and its helper text below, and the
// warning row of an error.
#include "design/controls/ov_text.h"

#include <QWidget>

class QVBoxLayout;

namespace orvanta {

class OvIcon;

namespace ai_parts {

// 13 px medium, above a field.
OvText* label(const QString& text, QWidget* parent);
// 12 px muted, wrapping, under a field.
OvText* helper(const QString& text, QWidget* parent);
// A column without margins.
QVBoxLayout* column(QWidget* widget, int spacing = 0);

} // namespace ai_parts

// A notice line: an information icon, or a warning icon, and a wrapping text beside it.
class AiNotice : public QWidget {
    Q_OBJECT
public:
    explicit AiNotice(bool warning = true, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text->text(); }
    void setWarning(bool warning);
    bool isWarning() const { return m_warning; }

private:
    bool m_warning;
    OvIcon* m_icon;
    OvText* m_text;
};

} // namespace orvanta
