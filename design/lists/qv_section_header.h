#pragma once
// The muted heading of a group of rows (the shortcuts dialog's sections, the settings pages):
// one line 28 high, heard as a heading.
#include "design/theme/ov_typography.h"

#include <QWidget>

namespace orvanta {

// 14 px at weight 600 in textSecondary.
OvTextStyle sectionHeaderStyle(const QWidget* context);

struct QvSectionHeaderStyle {
    double height = 28;
    double paddingHorizontal = 8;
};

class OvText;

class QvSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit QvSectionHeader(const QString& title, QWidget* parent = nullptr);

    static const QvSectionHeaderStyle& style();

    void setTitle(const QString& title);
    QString title() const;
    OvText* titleText() const { return m_title; }
    QSize sizeHint() const override;

private:
    OvText* m_title;
};

} // namespace orvanta
