#pragma once
// Row-shaped controls: the general clickable list row (search results, today's events, the rows
// of the AI and data settings), the section row of the settings layout, and the sidebar's
// account card that opens a menu. Each is a QvInteractive with its own surface.
#include "design/icons/ov_icons.h"
#include "design/theme/ov_typography.h"
#include "design/interaction/qv_interactive.h"
#include "design/overlays/qv_menu_model.h"

#include <QPointer>
#include <optional>
#include <vector>

namespace orvanta {

class QvShortcutHint;

// The height of one line of "Ag" in `style` (the row metrics line leading elements up with it).
double lineHeightOf(const QWidget* context, const OvTextStyle& style);

struct QvListRowStyle {
    double paddingHorizontal = 8;
    double paddingVertical = 2;
    double radius = 6;
    double minHeightWithSubtitle = 44;
    double minHeight = 32;
    double minHeightDense = 28;
    double leadingSlot = 16;
    double leadingGap = 8;
};

// The fill of a list row: selected (also while pressed), else pressed, else hovered.
OvColor qvListRowFill(const OvThemeTokens& tokens, QvInteractionStates states);

class QvListRow : public QvInteractive {
    Q_OBJECT
public:
    explicit QvListRow(const QString& title = {}, std::optional<QString> subtitle = std::nullopt,
                       std::function<void()> onPressed = {}, QWidget* parent = nullptr);

    static const QvListRowStyle& style();

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    void setSubtitle(std::optional<QString> subtitle);
    std::optional<QString> subtitle() const { return m_subtitle; }
    // The leading element (the row takes it), in a 16-px slot before the texts.
    void setLeading(QWidget* leading);
    QWidget* leading() const { return m_leading; }
    void setDense(bool dense);
    bool isDense() const { return m_dense; }
    // Drawn at half opacity (e.g. an item that is over). The leading element is the caller's to
    // fade: it paints itself.
    void setFaded(bool faded);
    bool isFaded() const { return m_faded; }

    double minimumRowHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QString accessibleText() const override;
    // The tooltip that shows the title and subtitle whole while the row's width cuts one of them
    // short (null while both fit).
    QvShortcutHint* cutTextHint() const { return m_cutHint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void interactionStateChanged(QvInteractionStates previous) override;

private:
    void placeLeading();
    double contentHeight() const;
    void updateCutHint();

    QString m_title;
    std::optional<QString> m_subtitle;
    QPointer<QWidget> m_leading;
    bool m_dense = false;
    bool m_faded = false;
    QvDecorationAnimator* m_decoration;
    QvShortcutHint* m_cutHint = nullptr;
};

// A clickable row of a settings page (the add-provider dialog's rows): a 16-px icon, a title and
// an optional second line; 44 high with a second line, else 32 (28 when compact).
class SettingsRowButton : public QvListRow {
    Q_OBJECT
public:
    SettingsRowButton(std::optional<OvIcons> icon, const QString& title, std::optional<QString> subtitle = std::nullopt,
                      std::function<void()> onPressed = {}, QWidget* parent = nullptr);
    void setIcon(std::optional<OvIcons> icon);
};

// One entry of the settings layout's section list.
struct QvSettingsSection {
    QString id; // unique in the list (the app's section names)
    QString label;
    std::optional<OvIcons> icon;
    bool enabled = true;
    std::optional<QString> disabledReason; // shown as a hint on a disabled row

    bool operator==(const QvSettingsSection&) const = default;
};

struct QvNavRowStyle {
    double paddingHorizontal = 8;
    double height = 32;
    double radius = 6;
    double iconSize = 16;
    double iconGap = 8;
};

// The section row of the settings layout: icon and label; a disabled section cannot be
// activated, shows no hover and tells its reason in a tooltip.
class QvNavRow : public QvInteractive {
    Q_OBJECT
public:
    QvNavRow(QvSettingsSection section, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    static const QvNavRowStyle& style();
    // The fill for a state set (no pressed fill; no hover while disabled).
    static OvColor fill(const OvThemeTokens& tokens, QvInteractionStates states, bool enabled);

    void setSection(QvSettingsSection section);
    const QvSettingsSection& section() const { return m_section; }
    void setOnTap(std::function<void()> onTap);
    QvShortcutHint* reasonHint() const { return m_hint; }
    // Left out of Tab traversal (the focus still comes by a click or by the owner's keys).
    void setSkipTraversal(bool skip);
    bool skipsTraversal() const { return m_skipTraversal; }

    QSize sizeHint() const override;
    QString accessibleText() const override { return m_section.label; }

    // Whether the label is cut short at the row's width (it then shows whole in a tooltip).
    bool labelElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applySection();
    void updateLabelTip();

    QvSettingsSection m_section;
    std::function<void()> m_onTap;
    QvShortcutHint* m_hint = nullptr;
    QvShortcutHint* m_labelHint = nullptr;
    QvDecorationAnimator* m_decoration;
    bool m_skipTraversal = false;
};

struct QvAccountCardStyle {
    double paddingHorizontal = 8;
    double paddingVertical = 6;
    double radius = 6;
    double avatar = 28;
    double avatarRadius = 8;
    double avatarGap = 8;
    double iconSize = 16;
};

// The sidebar's account card: avatar, name and detail line. Activating it reports the card's
// bottom-left corner so that the owner opens its menu under it; with menu items a secondary
// click (or Shift+F10) opens them where the pointer is.
class QvAccountCard : public QvInteractive {
    Q_OBJECT
public:
    QvAccountCard(const QString& name, std::optional<QString> detail = std::nullopt,
                  std::function<void(QPoint)> onTap = {}, QWidget* parent = nullptr);

    static const QvAccountCardStyle& style();

    void setName(const QString& name);
    QString name() const { return m_name; }
    void setDetail(std::optional<QString> detail);
    std::optional<QString> detail() const { return m_detail; }
    // The picture in the 28-px box (the card takes it); none: the placeholder icon.
    void setAvatar(QWidget* avatar);
    QWidget* avatar() const { return m_avatar; }
    void setPlaceholderIcon(OvIcons icon);
    void setOnTap(std::function<void(QPoint)> onTap);
    void setMenuItems(std::vector<MenuEntry> items);

    // The card's bottom-left corner in global coordinates (the origin before it has a box).
    QPoint anchorPoint() const;
    QSize sizeHint() const override;
    QString accessibleText() const override;
    // The tooltip that shows the name and detail whole while the card's width cuts one of them
    // short (null while both fit).
    QvShortcutHint* cutTextHint() const { return m_cutHint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateSemantics();
    void placeAvatar();
    void updateCutHint();

    QString m_name;
    std::optional<QString> m_detail;
    QPointer<QWidget> m_avatar;
    OvIcons m_placeholder = OvIcons::person;
    std::function<void(QPoint)> m_onTap;
    std::vector<MenuEntry> m_menuItems;
    QvDecorationAnimator* m_decoration;
    QvShortcutHint* m_cutHint = nullptr;
};

} // namespace orvanta
