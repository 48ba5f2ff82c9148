#pragma once
// The modal frame of a settings dialog: a box of the requested size (880 x 600 for the app's
// settings) reduced to the window minus 48 in each direction, on the dialog surface, named for
// assistive technology by its label. Escape (and the content's close button, through
// requestClose) asks the frame to close; a close guard may refuse, and a refused close is handed
// to the content's own handler (which usually asks about unsaved changes).
#include <QPointer>
#include <QWidget>
#include <functional>

namespace orvanta {

class QvOverlayEntry;

struct QvSettingsDialogStyle {
    QSize requestedSize{880, 600};
    int windowInset = 24; // on every side
    double radius = 12;
    double elevation = 12;
    double contrastBorder = 1.5;
};

class QvSettingsDialog : public QWidget {
    Q_OBJECT
public:
    explicit QvSettingsDialog(const QString& label, QSize requestedSize = style().requestedSize,
                              QWidget* parent = nullptr);
    ~QvSettingsDialog() override;

    static const QvSettingsDialogStyle& style();
    // The box for a window: each side the requested one limited to the window's minus 2 x inset,
    // never below 0.
    static QSize frameSize(QSize requested, QSize window);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QSize requestedSize() const { return m_requested; }
    // The frame's content (the frame takes it and fills its whole box with it).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Whether the frame may close now (none: always); when it may not, `onRefused` runs instead.
    void setCloseGuard(std::function<bool()> mayClose, std::function<void()> onRefused);
    // What Escape and the content's close button do: closes when the guard allows it, else hands
    // the request to the guard's refusal; true when the frame closed.
    bool requestClose();
    // Closes the frame without asking (after the content agreed to go).
    void closeNow();
    // The overlay entry that shows the frame (null before it is shown or after it closed).
    QvOverlayEntry* entry() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_label;
    QSize m_requested;
    QPointer<QWidget> m_content;
    QWidget* m_border;
    std::function<bool()> m_mayClose;
    std::function<void()> m_onRefused;
    bool m_focusScheduled = false;
};

// Opens `dialog` (the overlay layer takes it) as a modal entry of `context`'s window: a barrier
// in the theme's barrier colour that a press does not dismiss, the frame centred at its size,
// the dialog shadow under it. Null without a window (the dialog is deleted then).
QvOverlayEntry* showQvSettingsDialog(QWidget* context, QvSettingsDialog* dialog);

} // namespace orvanta
