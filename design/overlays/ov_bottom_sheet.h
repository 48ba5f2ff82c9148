#pragma once
// The kit's bottom sheet (a titled box with a close button over scrolling content, shown at the
// bottom of the window in its overlay layer) and the confirm sheet built on it, which asks one
// yes-or-no question.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

namespace orvanta {

class OvIconButton;
class OvLabelButton;
class QvOverlayEntry;

struct OvBottomSheetStyle {
    double radius = 10;
    double contrastBorder = 1.5;
    double handleWidth = 60;
    double handleHeight = 4;
    double windowMargin = 32;   // kept free above the sheet
    double maxWidth = 640;
    double sideMargin = 8;      // around the sheet inside the window
};

class OvBottomSheet : public QWidget {
    Q_OBJECT
public:
    OvBottomSheet(const QString& title, const QString& message, std::function<void()> onClose, QWidget* content,
                  QWidget* parent = nullptr);

    static const OvBottomSheetStyle& style();

    OvIconButton* closeButton() const { return m_close; }
    QWidget* content() const { return m_content; }
    // The sheet's place in a window of `window` size for its preferred `size`: at the bottom,
    // centred, at most the window's height minus 32 px.
    static QRect placement(QSize size, QSize window);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    OvIconButton* m_close;
    QWidget* m_content;
};

// Shows `sheet` modally at the bottom of `context`'s window (barrier, Escape and a press outside
// dismiss it). The caller pops the entry (or a route attached to it) to close it.
QvOverlayEntry* showOvBottomSheet(QWidget* context, OvBottomSheet* sheet);

struct OvConfirmSheetTexts {
    QString title;
    QString message;
    QString keepLabel;
    QString confirmLabel;
};

// Asks the question in a confirm sheet: true only for the confirm button; the keep button, the
// close button and any dismissal give false. Check that your widget still exists after awaiting.
QCoro::Task<bool> showOvConfirmSheet(QWidget* context, OvConfirmSheetTexts texts);

} // namespace orvanta
