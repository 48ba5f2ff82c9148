#pragma once
// The two-pane page of a settings dialog: a fixed sidebar with the title and the section list
// (Up, Down, Home and End move the keyboard focus among the enabled sections), a divider, and
// the main pane with the current section's title, a close button, the section's scrolling
// content and an optional footer. The layout never changes the current section itself: it
// reports a choice through onSelect and the owner sets the new current id and content.
#include "design/lists/qv_list_rows.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace orvanta {

class OvText;
class QvIconButton;

struct QvSettingsLayoutStyle {
    int sidebarWidth = 220;
    QMargins sidebarHeaderPadding{16, 16, 16, 12};
    QMargins listPadding{8, 0, 8, 8};
    int rowSpacing = 2;
    QMargins mainHeaderPadding{24, 16, 12, 8};
    int mainHeaderMinHeight = 28;
    QMargins contentPadding{24, 8, 24, 16};
    QMargins footerPadding{24, 12, 24, 12};
    double closeBox = 28;
};

class QvSettingsLayout : public QWidget {
    Q_OBJECT
public:
    explicit QvSettingsLayout(QWidget* parent = nullptr);
    ~QvSettingsLayout() override;

    static const QvSettingsLayoutStyle& style();

    // The corner radius of the frame the layout fills (the sidebar's outer corners follow it).
    void setCornerRadius(double radius);
    void setTitle(const QString& title);
    QString title() const;
    // The sections in display order; rows of ids still present keep their focus.
    void setSections(std::vector<QvSettingsSection> sections);
    const std::vector<QvSettingsSection>& sections() const { return m_sections; }
    void setCurrentId(const QString& id);
    QString currentId() const { return m_currentId; }
    void setOnSelect(std::function<void(const QString& id)> onSelect) { m_onSelect = std::move(onSelect); }
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    // The current section's content (the layout takes it; the previous one is deleted). Each new
    // content starts scrolled to the top.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // The footer under the content, aligned to the end (null: none). The layout takes it.
    void setFooter(QWidget* footer);
    QWidget* footer() const { return m_footer; }

    // The row of a section id (null when the id is not listed).
    QvNavRow* row(const QString& id) const { return m_rows.value(id); }
    // The id the Tab key enters the list at: the current id when an enabled section has it, else
    // the first enabled section's, else empty.
    QString navigationAnchor() const;
    QString mainTitle() const;
    QvIconButton* closeButton() const { return m_close; }
    QScrollArea* contentScrollArea() const { return m_contentScroll; }
    QScrollArea* sectionScrollArea() const { return m_listScroll; }

    // The arrow-key navigation of the section list; true when the key was handled.
    bool handleSectionKey(const QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuildRows();
    void updateRowStates();
    void updateMainTitle();
    void revealRow(QvNavRow* row);

    std::vector<QvSettingsSection> m_sections;
    QString m_currentId;
    std::function<void(const QString&)> m_onSelect;
    std::function<void()> m_onClose;
    QHash<QString, QvNavRow*> m_rows;

    QWidget* m_sidebar = nullptr;
    OvText* m_title = nullptr;
    QScrollArea* m_listScroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    OvText* m_mainTitle = nullptr;
    QvIconButton* m_close = nullptr;
    QScrollArea* m_contentScroll = nullptr;
    QPointer<QWidget> m_content;
    QWidget* m_footerBar = nullptr;
    QPointer<QWidget> m_footer;
    QVariantAnimation* m_reveal = nullptr;
};

} // namespace orvanta
