#pragma once

#include "design/fields/ov_text_field.h"

#include <QLineEdit>
#include <QValidator>

namespace orvanta {

// Runs the formatters over every edit of a line edit; a refused edit leaves the text as it was.
// Shared by the kit text field and the desktop text field, which take the same formatters.
class OvFormatterValidator : public QValidator {
public:
    OvFormatterValidator(QList<OvInputFormatter> formatters, QLineEdit* edit)
        : QValidator(edit), m_formatters(std::move(formatters)), m_last(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_last = text; });
    }

    State validate(QString& input, int& position) const override
    {
        QString text = input;
        for (const OvInputFormatter& formatter : m_formatters) {
            const std::optional<QString> next = formatter(m_last, text);
            if (!next)
                return Invalid;
            text = *next;
        }
        if (text != input) {
            position = int(qBound(qsizetype(0), qsizetype(position) - (input.size() - text.size()), text.size()));
            input = text;
        }
        return Acceptable;
    }

private:
    QList<OvInputFormatter> m_formatters;
    QString m_last;
};

} // namespace orvanta
