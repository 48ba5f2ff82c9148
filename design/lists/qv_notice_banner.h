#pragma once
// An inline notice with actions (the editor's conflict notice, the sidebar's reminder notice):
// an icon, a message that screen readers announce when it shows or changes, and text buttons.
// Narrower than 520 px with actions, the buttons go on a line of their own under the message.
#include "design/icons/ov_icons.h"

#include <QList>
#include <QWidget>
#include <functional>

namespace orvanta {

class OvText;
class QvButton;
class QvTokenIcon;

struct QvNoticeAction {
    QString label;
    std::function<void()> onPressed;
    QString elementKey;
};

struct QvNoticeBannerStyle {
    double radius = 8;
    double borderWidth = 1;
    double highContrastBorderWidth = 1.5;
    double paddingHorizontal = 12;
    double paddingVertical = 8;
    double iconSize = 16;
    double textTopPadding = 2; // icon and message, so the icon lines up with the first line
    double iconGap = 8;
    double actionGap = 4;     // before each action in one row; between actions when stacked
    double stackedGap = 4;    // between the message row and the actions line
    double stackedInset = 16; // the actions line's inset from the left
    double stackBelow = 520;  // narrower than this (with actions): stacked
};

class QvNoticeBanner : public QWidget {
    Q_OBJECT
public:
    QvNoticeBanner(const QString& elementKey, const QString& message, OvIcons icon,
                   QList<QvNoticeAction> actions = {}, QWidget* parent = nullptr);

    static const QvNoticeBannerStyle& style();

    void setMessage(const QString& message);
    QString message() const;
    OvText* messageText() const { return m_message; }
    QvTokenIcon* iconWidget() const { return m_icon; }
    QList<QvButton*> actionButtons() const { return m_buttons; }
    // Whether the actions stand on a line of their own at `width`.
    bool isStackedAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Lays the children out for `width` (placing them when `apply`); returns the height.
    int arrange(int width, bool apply) const;

    QvTokenIcon* m_icon;
    OvText* m_message;
    QList<QvButton*> m_buttons;
};

} // namespace orvanta
