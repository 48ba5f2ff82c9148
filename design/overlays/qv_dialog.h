#pragma once
// The one dialog look of the desktop controls: a titled box with an optional message, optional
// content, a row of action buttons and an optional close button, shown modally over the dimmed
// window in its overlay layer. Escape closes it, Enter runs the default action, and the focus
// is inside the dialog from its first frame on.
//
//     QvRoute<bool> route;
//     auto task = showQvDialog(this, route, {.title = tr("Sign out?"),
//                                            .actions = {{tr("Sign Out"), route.popWith(true),
//                                                         QvButtonKind::primary, true}}});
//     const std::optional<bool> answer = co_await task; // empty: Escape or the close button
//     if (!self) co_return;                              // a QPointer to the caller
#include "design/controls/qv_button.h"
#include "design/overlays/qv_route.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace orvanta {

class OvText;
class OvWrapLayout;
class QvIconButton;
class QvOverlayEntry;

enum class QvDialogSize { small, medium, large };

// 400, 560 or 880 logical pixels.
int qvDialogWidth(QvDialogSize size);

struct QvDialogAction {
    QString label;
    std::function<void()> onPressed; // absent: the button is disabled
    QvButtonKind kind = QvButtonKind::secondary;
    bool isDefault = false; // drawn as primary; the action Enter runs
};

struct QvDialogStyle {
    int windowInset = 24; // kept free around the dialog on every side of the window
    double radius = 12;
    double contrastBorder = 1.5;
    double elevation = 12;
    QMargins headerPadding{24, 16, 12, 8};
    QMargins bodyPadding{24, 0, 24, 16};
    QMargins actionsPadding{24, 8, 24, 16};
    int messageContentGap = 12;
    int actionSpacing = 8;
    int actionRunSpacing = 8;
    double closeBox = 28;
};

struct QvDialogParams {
    QString title;
    std::optional<QString> message;
    QWidget* content = nullptr; // the dialog takes it
    std::vector<QvDialogAction> actions;
    QvDialogSize size = QvDialogSize::small;
    bool showCloseButton = true;
};

class QvDialog : public QWidget {
    Q_OBJECT
public:
    explicit QvDialog(QvDialogParams params, QWidget* parent = nullptr);
    ~QvDialog() override;

    static const QvDialogStyle& style();

    QString title() const;
    QvDialogSize dialogSize() const { return m_size; }
    // The message shown now (empty without one); a change is announced to screen readers.
    void setMessage(std::optional<QString> message);
    std::optional<QString> message() const;
    QWidget* content() const { return m_content; }
    // Replaces the action row (the progress dialog's cancel button changes its label).
    void setActions(std::vector<QvDialogAction> actions);
    const std::vector<QvDialogAction>& actions() const { return m_actions; }
    QList<QvButton*> actionButtons() const { return m_buttons; }
    QvIconButton* closeButton() const { return m_close; }
    QWidget* actionRow() const { return m_actionRow; }
    QScrollArea* body() const { return m_scroll; }

    // What Escape does instead of closing (the progress dialog cancels its task). Without one
    // the key goes on to what encloses the dialog, which closes it unless it handles the key.
    void setOnDismiss(std::function<void()> onDismiss) { m_onDismiss = std::move(onDismiss); }
    // Closes the dialog without a value (the close button does this).
    void closeDialog();

    // Where the dialog stands in a window of `window` size: at most its size's width and the
    // window less the insets, as tall as its content needs up to the window less the insets,
    // centred.
    QRect placement(QSize window) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuildActions();
    void refreshTexts();

    QvDialogSize m_size;
    std::vector<QvDialogAction> m_actions;
    std::function<void()> m_onDismiss;
    OvText* m_title;
    QvIconButton* m_close = nullptr;
    QWidget* m_header;
    QScrollArea* m_scroll;
    QWidget* m_bodyWidget;
    QVBoxLayout* m_bodyColumn;
    OvText* m_message;
    QWidget* m_gap;
    QWidget* m_content;
    QWidget* m_actionRow;
    OvWrapLayout* m_actionFlow;
    QList<QvButton*> m_buttons;
};

// Shows `dialog` modally in the overlay layer of `context`'s window (barrier colour, fade,
// shadows, placement); the entry is returned, or null without a context (the dialog is then
// deleted). `barrierDismissible`: a press on the barrier closes it without a value, as Escape
// does (a dialog that must not be left that way passes false).
QvOverlayEntry* presentQvDialog(QWidget* context, QvDialog* dialog, bool barrierDismissible = true);

// Opens `surface` as a modal dialog entry of `context`'s overlay layer: the barrier colour, the
// fade, `place` and the dialog's shadows. Without a layer the surface is deleted and null returned.
QvOverlayEntry* openQvDialogEntry(QWidget* context, QWidget* surface, bool barrierDismissible,
                                  QRect (*place)(QSize window, QWidget* content));

// After the first frame, unless a field inside `surface` took the focus: the focus goes to the
// default button when it can be pressed, else to the surface itself (the dialog node).
void focusQvDialogAfterFirstFrame(QWidget* surface);

// Gives the entry showing `surface` the dialog's shadow (elevation 12 in textPrimary at 0.3, none
// in high contrast) in the colours of the surface's theme; again whenever that theme changes.
void applyQvDialogShadows(QWidget* surface);

// Opens a dialog with `params` (close button shown) and completes with the value its route was
// popped with, or empty when it was closed by Escape, the close button, a press outside it or its
// window going away.
// Actions pop `route` with their value (route.popWith(value)). After co_await, check that the
// caller's window still exists before touching it.
template <class T>
QCoro::Task<std::optional<T>> showQvDialog(QWidget* context, QvRoute<T> route, QvDialogParams params)
{
    params.showCloseButton = true;
    QvOverlayEntry* entry = presentQvDialog(context, new QvDialog(std::move(params)));
    if (!entry)
        co_return std::nullopt;
    route.core()->attach(entry);
    const std::optional<T> value = co_await route;
    co_return value;
}

} // namespace orvanta
