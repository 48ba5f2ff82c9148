#pragma once
// The host's main window: its content is the slot the application library fills with its root view.
#include <QWidget>

class QVBoxLayout;

namespace orvanta {

// Whether the background-only switch's value turns the mode on: exactly "1" (no trimming, no
// other spelling). The switch is read only by the test and developer variants of the program.
bool isBackgroundOnlyValue(const QByteArray& value, bool isSet);

class HostWindow : public QWidget {
    Q_OBJECT
public:
    // Background-only: no taskbar or pager entry, fully transparent, no shadow, never takes the
    // pointer nor the keyboard focus; the window exists and works for automated runs but nobody
    // sees, clicks or types into it.
    explicit HostWindow(bool backgroundOnly = false, QWidget* parent = nullptr);

    void setRootView(QWidget* view);
    void setVisible(bool visible) override;
    bool backgroundOnly() const { return backgroundOnly_; }
    // True once the window really closed (a close that was not refused).
    bool closedForReal() const { return closed_; }

signals:
    void shown();
    // The window closed for real; `wasVisible` tells whether it was on screen until then.
    void closed(bool wasVisible);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* layout_;
    QWidget* rootView_ = nullptr;
    bool backgroundOnly_ = false;
    bool closed_ = false;
};

} // namespace orvanta
