#pragma once
// The host's main window: its content is the slot the application library fills with its root view.
#include <QWidget>

class QVBoxLayout;

namespace orvanta {

class HostWindow : public QWidget {
    Q_OBJECT
public:
    explicit HostWindow(QWidget* parent = nullptr);

    void setRootView(QWidget* view);
    QWidget* rootView() const { return rootView_; }

signals:
    void shown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* layout_;
    QWidget* rootView_ = nullptr;
};

} // namespace orvanta
