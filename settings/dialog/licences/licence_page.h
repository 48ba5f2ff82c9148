#pragma once
// The licence page: a full page over the window with the program's name and version, the
// packages whose licences are registered and the text of the chosen one. Leaving it (its close
// button or Escape) returns to whatever was open below it.
#include "app/startup/startup_licences.h"

#include <QWidget>

class QScrollArea;

namespace orvanta {

class OvText;
class QvOverlayEntry;
class QvListRow;

// The packages in the order they first appear, each with the licences that name it.
struct LicencePackage {
    QString name;
    QList<QStringList> licences; // paragraphs of each licence
    bool operator==(const LicencePackage&) const = default;
};
QList<LicencePackage> groupLicencesByPackage(const QList<LicenceEntry>& entries);

class LicencePage : public QWidget {
    Q_OBJECT
public:
    // `entries` are what the registry collected; `onClose` leaves the page.
    LicencePage(QList<LicenceEntry> entries, std::function<void()> onClose, QWidget* parent = nullptr);

    const QList<LicencePackage>& packages() const { return m_packages; }
    int selectedIndex() const { return m_selected; }
    void select(int index);
    // The text shown for the selected package.
    QString shownText() const;
    QvListRow* packageRow(int index) const;
    // The licence text holds the keyboard focus and shows its ring.
    bool textHasKeyboardFocus() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retext();

    QList<LicencePackage> m_packages;
    std::function<void()> m_onClose;
    OvText* m_title;
    OvText* m_program;
    QList<QvListRow*> m_rows;
    OvText* m_text;
    QScrollArea* m_textScroll;
    int m_selected = -1;
};

// Opens the licence page over `context`'s window with the licences of `registry`. When a source
// fails, the failure is logged and the page opens without entries.
QvOverlayEntry* showLicenses(QWidget* context, const LicenceRegistry& registry = LicenceRegistry::instance());

} // namespace orvanta
