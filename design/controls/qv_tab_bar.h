#pragma once
// A row of tabs (the calendar header's day, week and month switch) in a horizontal scroll view
// that keeps the selected tab in sight. Left and Right move the keyboard focus along the tabs.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace orvanta {

class QvTab;

class QvTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 2;

    QvTabBar(QStringList tabs, int selectedIndex, std::function<void(int)> onSelected, QWidget* parent = nullptr);

    void setTabs(QStringList tabs);
    QStringList tabs() const { return m_tabs; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    void setOnSelected(std::function<void(int)> onSelected) { m_onSelected = std::move(onSelected); }

    // The tab at a position (null past the tabs shown).
    QvTab* tab(int index) const;
    QScrollArea* scrollArea() const { return m_scroll; }
    // How many times the bar has brought the selected tab into view (once per selection change).
    int revealCount() const { return m_revealCount; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void retext();
    void scheduleReveal();
    void reveal();

    QStringList m_tabs;
    int m_selected;
    std::function<void(int)> m_onSelected;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_layout;
    QList<QvTab*> m_tabWidgets; // grown to the number of tabs, never shrunk
    std::optional<int> m_revealed;
    bool m_revealPending = false;
    int m_revealCount = 0;
};

} // namespace orvanta
