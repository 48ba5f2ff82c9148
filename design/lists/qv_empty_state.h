#pragma once
// What a pane shows when it has nothing (the closed event editor, a search without results, a
// failure): an optional icon, a title heard as a heading, an optional message and a centred,
// wrapping row of actions; at most 400 wide, centred in the space it is given.
#include "design/icons/ov_icons.h"

#include <QList>
#include <QWidget>
#include <optional>

namespace orvanta {

class OvText;
class QvTokenIcon;

struct QvEmptyStateStyle {
    double padding = 24;
    double maxWidth = 400;
    double iconSize = 32;
    double iconGap = 12;
    double messageGap = 8;
    double actionsGap = 16;
    int actionSpacing = 8;
};

class QvEmptyState : public QWidget {
    Q_OBJECT
public:
    // The state takes the action widgets.
    QvEmptyState(const QString& title, std::optional<QString> message = std::nullopt,
                 std::optional<OvIcons> icon = std::nullopt, QList<QWidget*> actions = {}, QWidget* parent = nullptr);

    static const QvEmptyStateStyle& style();

    OvText* titleText() const { return m_title; }
    OvText* messageText() const { return m_message; }
    QvTokenIcon* iconWidget() const { return m_icon; }
    QList<QWidget*> actions() const { return m_actions; }
    // The centred column (its geometry inside the state).
    QWidget* column() const { return m_column; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeColumn();

    QWidget* m_column;
    QvTokenIcon* m_icon = nullptr;
    OvText* m_title;
    OvText* m_message = nullptr;
    QList<QWidget*> m_actions;
};

} // namespace orvanta
