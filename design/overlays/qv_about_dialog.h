#pragma once
// The product's about window: logo, name, description, version, detail lines and a footnote
// over a single Close button, on the same surface and barrier as every dialog.
//
//     auto task = showQvAboutDialog(this, {.logo = logoWidget, .productName = "Orvanta", ...});
//     co_await task;
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class QScrollArea;

namespace orvanta {

class OvText;
class QvButton;
class QvOverlayEntry;

struct QvAboutDialogParams {
    QWidget* logo = nullptr; // scaled into a 64 x 64 box; the dialog takes it
    QString productName;
    QString version;
    QString description;
    QStringList detailLines;
    QString footnote;
};

class QvAboutDialog : public QWidget {
    Q_OBJECT
public:
    explicit QvAboutDialog(QvAboutDialogParams params, QWidget* parent = nullptr);

    static constexpr int kWidth = 400;
    static constexpr int kLogo = 64;

    QString productName() const { return m_productName; }
    QvButton* closeButton() const { return m_close; }
    QScrollArea* body() const { return m_scroll; }
    void closeDialog();

    // At most 400 wide (exactly 400 where the window less the insets is wider), at most the
    // window's height less the insets, centred.
    QRect placement(QSize window) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {kWidth, heightForWidth(kWidth)}; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_productName;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QWidget* m_footer;
    QvButton* m_close;
};

// Shows the about dialog modally in `context`'s window; completes when it closes.
QvOverlayEntry* presentQvAboutDialog(QWidget* context, QvAboutDialog* dialog);
QCoro::Task<> showQvAboutDialog(QWidget* context, QvAboutDialogParams params);

} // namespace orvanta
