#pragma once
// A section's title (16 px semibold) and the header row that pairs it with a trailing control.
#include "design/controls/ov_text.h"

namespace orvanta {

class OvSectionTitle : public OvText {
    Q_OBJECT
public:
    explicit OvSectionTitle(const QString& text, OvTextOverflow overflow = OvTextOverflow::ellipsis,
                            QWidget* parent = nullptr);
};

// The title filling the row (nothing elided), then 8 px and the trailing control; padded 24 px
// left and right and 4 px below.
class OvSectionHeader : public QWidget {
    Q_OBJECT
public:
    OvSectionHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    OvSectionTitle* title() const { return m_title; }
    QWidget* trailing() const { return m_trailing; }

private:
    OvSectionTitle* m_title;
    QWidget* m_trailing;
};

} // namespace orvanta
