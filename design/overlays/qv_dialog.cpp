/*
 * Provides the common dialog: a title row, a scrolling body and a wrapping row of actions, with
 * the key handling, sizing and shadow that go with them. Opening runs through openQvDialogEntry,
 * which puts a surface into the overlay layer, and presentQvDialog, which adds QvDialog's
 * placement and a delayed choice of focus. Placement measures the three parts at the final width
 * and cuts the height to the window, after which the body scrolls. m_actions is the source for
 * both the buttons and the Enter key, so changes to it go through setActions().
 */
#include "design/overlays/qv_dialog.h"

#include "design/theme/ov_shadow.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/controls/ov_wrap_layout.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_overlay_layer.h"
#include "l10n/quorvel_localizations.h"

#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include "design/interaction/qv_named_accessible.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Where the focus is, in the terms of the Enter rule.
enum class FocusKind { none, singleLineText, multiLineText, interactive };

// Walks from the focused widget up to the dialog and lets the first match decide, so the innermost
// control wins. When the dialog itself has the focus, or no widget has it, the result is none.
FocusKind focusKindWithin(const QWidget* dialog)
{
    for (const QWidget* w = QApplication::focusWidget(); w && w != dialog; w = w->parentWidget()) {
        if (qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w)) {
            // A read-only editor has no use for a line break, so it does not count as multi-line
            // text; the search goes on with the tests below and then with its parents.
            const bool readOnly = qobject_cast<const QPlainTextEdit*>(w)
                ? static_cast<const QPlainTextEdit*>(w)->isReadOnly()
                : static_cast<const QTextEdit*>(w)->isReadOnly();
            if (!readOnly)
                return FocusKind::multiLineText;
        }
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return FocusKind::singleLineText;
        // A custom editor says what it is by its input hints.
        if (w->testAttribute(Qt::WA_InputMethodEnabled) && w->hasFocus()) {
            // A query that yields no number converts to 0, which has no multi-line flag and so
            // counts as a single line. This test comes before the one for controls: a focused
            // widget that takes text input is treated as text even if it is also a control.
            const auto hints = Qt::InputMethodHints(w->inputMethodQuery(Qt::ImHints).toInt());
            return hints.testFlag(Qt::ImhMultiLine) ? FocusKind::multiLineText : FocusKind::singleLineText;
        }
        if (qobject_cast<const QvInteractive*>(w) || qobject_cast<const QComboBox*>(w))
            return FocusKind::interactive;
    }
    return FocusKind::none;
}

// The dialog's scrolling body. Whether it scrolls is decided at its full width: the scroll area
// alone would measure content whose height follows its width at the width left beside a scroll
// bar it shows already, and so keep the bar once shown although the content now fits.
class QvDialogBody : public QScrollArea {
public:
    explicit QvDialogBody(QWidget* parent) : QScrollArea(parent) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The policy is settled before the base class lays out the viewport, so that layout
        // already uses the right width.
        fitScrollBar();
        QScrollArea::resizeEvent(event);
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            fitScrollBar();
        return QScrollArea::event(event);
    }
    // The content is a child of the viewport, whose events QAbstractScrollArea delivers here and
    // not to event(). Both places are needed to catch layout requests of the area and of its
    // content.
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            fitScrollBar();
        return QScrollArea::viewportEvent(event);
    }

private:
    // Compares the content's height at the full inner width with the height available. Say the
    // content needs 300 px at full width but 320 px beside a scroll bar, and 310 px are available:
    // 300 fits, so the bar is switched off and the content keeps the full width. Above 310 the
    // policy becomes as-needed.
    void fitScrollBar()
    {
        const QWidget* content = widget();
        if (!content)
            return;
        const int available = contentsRect().height();
        const int width = contentsRect().width();
        // The minimum height counts too, because the scroll area will not make the content smaller
        // than that, whatever its preferred height says.
        const int needed = qMax(content->minimumSizeHint().height(),
                                content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height());
        const Qt::ScrollBarPolicy policy = needed <= available ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
        // Setting the policy can lay the area out again and lead back here, so it is left alone
        // when nothing changes.
        if (verticalScrollBarPolicy() != policy)
            setVerticalScrollBarPolicy(policy);
    }
};

} // namespace

int qvDialogWidth(QvDialogSize size)
{
    switch (size) {
    case QvDialogSize::small:
        return 400;
    case QvDialogSize::medium:
        return 560;
    case QvDialogSize::large:
        return 880;
    }
    // Reached just for a value outside the enumeration; it is then treated as small.
    return 400;
}

// One shared instance, made on the first call and not changed afterwards, so references to it stay
// valid.
const QvDialogStyle& QvDialog::style()
{
    static const QvDialogStyle s;
    return s;
}

// The actions are moved out of params in the initialiser list; the body must read them from
// m_actions. The other fields of params are still intact there.
QvDialog::QvDialog(QvDialogParams params, QWidget* parent)
    : QWidget(parent), m_size(params.size), m_actions(std::move(params.actions)), m_content(params.content)
{
    // Runs once per process, so that further dialogs do not install the factory again. It is tied
    // to title(), which reads the title widget.
    static const bool factory = [] {
        QAccessible::installFactory(QvNamedAccessible<QvDialog, &QvDialog::title>::factory);
        return true;
    }();
    Q_UNUSED(factory);
    const QvDialogStyle& s = style();
    setObjectName(QStringLiteral("qv-dialog"));
    // The dialog node: it takes the focus when the dialog opens and is skipped by Tab.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("qv-dialog-header"));
    // Header and actions take the height their width gives them (a title or actions that wrap
    // take more lines); a fixed policy would hold them to one line. The body takes the rest.
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(s.headerPadding);
    headerRow->setSpacing(0);
    m_title = new OvText(params.title, [](const QWidget* c) { return textStyle17Semibold(c); }, OvTextOverflow::wrap, m_header);
    m_title->setObjectName(QStringLiteral("qv-dialog-title"));
    m_title->setAccessibleRole(QAccessible::Heading);
    headerRow->addWidget(m_title, 1);
    if (params.showCloseButton) {
        // The button has no label of its own; refreshTexts() at the end of the constructor gives
        // it a tooltip in the current language.
        m_close = new QvIconButton(OvIcons::close, QString(), [this] { closeDialog(); }, m_header);
        m_close->setObjectName(QStringLiteral("qv-dialog-close"));
        m_close->setBoxSize(s.closeBox);
        // Reached by the pointer and Escape, not by Tab.
        m_close->setFocusPolicy(Qt::ClickFocus);
        headerRow->addWidget(m_close, 0, Qt::AlignTop);
    }
    column->addWidget(m_header);

    m_scroll = new QvDialogBody(this);
    m_scroll->setObjectName(QStringLiteral("qv-dialog-body"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The body takes what header and actions leave; it scrolls once the dialog is at its tallest.
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_scroll->setMinimumSize(0, 0);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has no parent until setWidget below hands it to the scroll area. From then on the message,
    // the gap and the content live and die with the dialog.
    m_bodyWidget = new QWidget;
    m_bodyColumn = new QVBoxLayout(m_bodyWidget);
    m_bodyColumn->setContentsMargins(s.bodyPadding);
    m_bodyColumn->setSpacing(0);
    m_message = new OvText(params.message.value_or(QString()),
                           [](const QWidget* c) { return textStyle14(c); }, OvTextOverflow::wrap, m_bodyWidget);
    m_message->setObjectName(QStringLiteral("qv-dialog-message"));
    // The message widget exists even without a message, hidden, so that setMessage() can show one
    // later without touching the layout.
    m_message->setVisible(params.message.has_value());
    m_bodyColumn->addWidget(m_message);
    m_gap = new QWidget(m_bodyWidget);
    m_gap->setFixedHeight(s.messageContentGap);
    // The gap separates the message from the content, so it shows when both are there;
    // setMessage() repeats this rule.
    m_gap->setVisible(params.message.has_value() && m_content);
    m_bodyColumn->addWidget(m_gap);
    if (m_content)
        m_bodyColumn->addWidget(m_content);
    // Keeps the message and content at the top when the body is taller than they need.
    m_bodyColumn->addStretch(1);
    m_scroll->setWidget(m_bodyWidget);
    m_bodyWidget->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_actionRow = new QWidget(this);
    m_actionRow->setObjectName(QStringLiteral("qv-dialog-actions"));
    m_actionRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_actionFlow = new OvWrapLayout(m_actionRow, s.actionSpacing, s.actionRunSpacing);
    m_actionFlow->setContentsMargins(s.actionsPadding);
    m_actionFlow->setAlignEnd(true);
    column->addWidget(m_actionRow);
    // Comes after the action row and its layout exist, since the buttons are made as children of
    // the one and added to the other.
    rebuildActions();
    refreshTexts();
}

QvDialog::~QvDialog() = default;

QString QvDialog::title() const
{
    return m_title->text();
}

// No message and an empty one differ: nullopt hides the text, while an empty string leaves it in
// place. The gap follows the same rule as in the constructor, and an alert is sent for a changed
// message but not for its removal.
void QvDialog::setMessage(std::optional<QString> message)
{
    const bool changed = message.value_or(QString()) != m_message->text() || message.has_value() != m_message->isVisible();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    m_gap->setVisible(message.has_value() && m_content);
    if (changed && message) {
        // Screen readers announce each new message.
        QAccessibleEvent alert(m_message, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    // The dialog's height hint depends on the message, so the surrounding layout is told to ask
    // again.
    updateGeometry();
}

std::optional<QString> QvDialog::message() const
{
    // isHidden() reports the widget's own setting and not whether it is on screen, so the message
    // is also returned before the dialog is shown.
    if (m_message->isHidden())
        return std::nullopt;
    return m_message->text();
}

void QvDialog::setActions(std::vector<QvDialogAction> actions)
{
    m_actions = std::move(actions);
    rebuildActions();
}

// Makes the buttons anew from m_actions. It may be called from a button's own callback, as when an
// action replaces the list, and that decides how the old buttons are removed.
void QvDialog::rebuildActions()
{
    // Asked before the buttons are hidden, because hiding a focused widget moves the focus away.
    const bool hadFocus = [&] {
        for (QvButton* b : m_buttons)
            if (b->hasFocus())
                return true;
        return false;
    }();
    for (QvButton* b : std::as_const(m_buttons)) {
        m_actionFlow->removeWidget(b);
        b->hide();
        // Deleted later, since this button's press may still be running further up the call stack.
        // Taking it out of the layout and hiding it first keeps it from taking up room until then.
        b->deleteLater();
    }
    m_buttons.clear();
    int index = 0;
    for (const QvDialogAction& action : m_actions) {
        auto* button = new QvButton(action.label, action.onPressed, action.kind, m_actionRow);
        // Object names follow the position in the list: the first button ends in 0, the second in
        // 1. They start again at 0 on each rebuild.
        button->setObjectName(QStringLiteral("qv-dialog-action-%1").arg(index++));
        button->setDefault(action.isDefault);
        m_actionFlow->addWidget(button);
        m_buttons.append(button);
    }
    // An empty row would still take up its padding, so it is hidden; heightForWidth() leaves it
    // out by the same sign.
    m_actionRow->setVisible(!m_actions.empty());
    if (hadFocus)
        setFocus(Qt::OtherFocusReason); // the focused button went away: keep the focus inside
    updateGeometry();
}

void QvDialog::refreshTexts()
{
    // A dialog built without the close button has no text to renew here.
    if (m_close)
        m_close->setTooltip(QuorvelLocalizations::ofOrEnglish(this)->close());
}

// A request to the overlay entry; outside an entry nothing happens.
void QvDialog::closeDialog()
{
    if (QvOverlayEntry* entry = QvOverlayEntry::enclosing(this))
        entry->maybePop();
}

int QvDialog::heightForWidth(int width) const
{
    // The parts' own heights: the body's scroll area does not tell what its content needs.
    int height = m_header->layout()->totalHeightForWidth(width);
    height += m_bodyColumn->totalHeightForWidth(width);
    // Tests the explicit hidden state, not visibility, because the height is asked for before the
    // dialog is on screen.
    if (!m_actionRow->isHidden())
        height += m_actionFlow->totalHeightForWidth(width);
    return height;
}

QSize QvDialog::sizeHint() const
{
    const int width = qvDialogWidth(m_size);
    return {width, heightForWidth(width)};
}

QRect QvDialog::placement(QSize window) const
{
    const int inset = style().windowInset;
    // The size never goes below 0, even in a window smaller than both insets. A small dialog in a
    // window 1000 wide is 400 wide at x = 300; with an inset of 20, say, a window 390 wide gives
    // 350 at x = 20. The narrower width is settled first because the height depends on it.
    const int width = qMax(0, qMin(qvDialogWidth(m_size), window.width() - 2 * inset));
    const int height = qMax(0, qMin(heightForWidth(width), window.height() - 2 * inset));
    return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

// Sees the keys that the focused child did not accept. Ignoring an event passes it on to the
// parent, so each branch must either accept a key it acts on or ignore it explicitly.
void QvDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // A dismiss handler replaces the usual way out: it gets Escape, and the overlay entry does
        // not see the key.
        if (m_onDismiss) {
            event->accept();
            m_onDismiss();
            return;
        }
        // The enclosing element decides: one that handles Escape itself, else the overlay entry,
        // which closes the dialog.
        event->ignore();
        return;
    }
    if ((key == Qt::Key_PageDown || key == Qt::Key_PageUp) && event->modifiers() == Qt::NoModifier) {
        // The body takes no focus of its own: a message or content taller than the dialog is read
        // with Page Up and Page Down whatever control has the focus (a field keeps its own).
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // Nothing to scroll: the key is passed on.
        if (bar->maximum() <= bar->minimum()) {
            event->ignore();
            return;
        }
        event->accept();
        bar->triggerAction(key == Qt::Key_PageDown ? QAbstractSlider::SliderPageStepAdd
                                                   : QAbstractSlider::SliderPageStepSub);
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        event->ignore();
        return;
    }
    // If several actions are marked as default, the first in the list wins. A default without a
    // callback does not use up the key.
    const auto defaultAction = std::find_if(m_actions.begin(), m_actions.end(),
                                            [](const QvDialogAction& a) { return a.isDefault; });
    if (defaultAction == m_actions.end() || !defaultAction->onPressed) {
        event->ignore();
        return;
    }
    switch (focusKindWithin(this)) {
    case FocusKind::multiLineText:
    case FocusKind::interactive:
        // The field keeps its line break; a focused control activates itself.
        event->ignore();
        return;
    case FocusKind::singleLineText:
    case FocusKind::none:
        break;
    }
    event->accept();
    const auto onPressed = defaultAction->onPressed; // the action may replace the list
    onPressed();
}

void QvDialog::paintEvent(QPaintEvent*)
{
    const QvDialogStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QvBoxDecoration box{tokens->background, {}, 0};
    // High contrast drops the shadow in applyQvDialogShadows(), so a border in the text colour
    // sets the dialog off from what lies behind it.
    if (tokens->highContrast) {
        box.border = tokens->textPrimary;
        box.borderWidth = s.contrastBorder;
    }
    paintBoxDecoration(p, QRectF(rect()), box, s.radius);
}

// Can be called at any time: it does nothing while the surface is outside an overlay entry. It
// also does nothing for a surface nested in another entry's content, which would otherwise change
// the shadow of its host.
void applyQvDialogShadows(QWidget* surface)
{
    QvOverlayEntry* entry = QvOverlayEntry::enclosing(surface);
    if (!entry || entry->content() != surface)
        return;
    const OvThemeTokensPtr tokens = OvThemeTokens::of(surface);
    // The shadow is the text colour at 30 percent opacity. High contrast sets the opacity to 0,
    // which also clears a shadow applied earlier under another theme.
    const OvColor shadow = withAlpha(tokens->textPrimary, tokens->highContrast ? 0.0 : 0.3);
    entry->setContentShadows(elevationShadows(shadow, QvDialog::style().elevation), QvDialog::style().radius);
}

bool QvDialog::event(QEvent* event)
{
    // Covers both a dialog that has just been placed in an entry and a theme that changes while it
    // is open.
    if (event->type() == OvTreeChangeEvent::eventType())
        applyQvDialogShadows(this);
    switch (event->type()) {
    case QEvent::LanguageChange:
    case QEvent::ParentChange:
        refreshTexts();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// The shared way in for dialog surfaces. It takes over the surface and deletes it when the context
// has no overlay layer, so after a null result the caller must not use the pointer. place is a
// plain function pointer and cannot carry state; it has to find what it needs through content.
QvOverlayEntry* openQvDialogEntry(QWidget* context, QWidget* surface, bool barrierDismissible,
                                  QRect (*place)(QSize window, QWidget* content))
{
    QvOverlayLayer* layer = QvOverlayLayer::of(context);
    if (!layer) {
        delete surface;
        return nullptr;
    }
    // The colours are taken from the context because the surface has no place in the window yet.
    const OvThemeTokensPtr tokens = OvThemeTokens::of(context);
    QvOverlayOptions options;
    options.modal = true;
    options.barrierColor = barrierColor(*tokens);
    options.barrierDismissible = barrierDismissible;
    options.place = place;
    options.transition = QvOverlayTransition::fade;
    QvOverlayEntry* entry = layer->open(context, surface, options);
    // Has to follow open(): before that the surface has no enclosing entry to carry the shadow.
    applyQvDialogShadows(surface);
    return entry;
}

QvOverlayEntry* presentQvDialog(QWidget* context, QvDialog* dialog, bool barrierDismissible)
{
    QvOverlayEntry* entry = openQvDialogEntry(context, dialog, barrierDismissible, [](QSize window, QWidget* content) {
        return static_cast<QvDialog*>(content)->placement(window);
    });
    // The dialog may already be deleted here, so it is not given to the focus step.
    if (!entry)
        return nullptr;
    focusQvDialogAfterFirstFrame(dialog);
    return entry;
}

void focusQvDialogAfterFirstFrame(QWidget* surface)
{
    // Enter runs the default action, so its button holds the focus and shows it (a default
    // button that cannot be pressed leaves the focus on the dialog node). A field inside that
    // took the focus keeps it.
    QPointer<QWidget> guarded(surface);
    // A zero timer runs once control is back in the event loop, after the code that opened the
    // dialog has finished. With the surface as its context object, the call is dropped if the
    // surface is destroyed first.
    QTimer::singleShot(0, surface, [guarded] {
        if (!guarded || !guarded->isVisible())
            return;
        const QWidget* focus = QApplication::focusWidget();
        // The dialog node itself does not count as a field that took the focus, so the search for
        // a default button still runs when it holds it.
        if (focus && focus != guarded && guarded->isAncestorOf(focus))
            return;
        // The search covers the whole tree below the surface, so a default button inside the
        // content can be found as well as one in the action row; the first that can be pressed, is
        // shown and can be reached by Tab gets the focus.
        for (QvButton* button : guarded->findChildren<QvButton*>()) {
            if (button->isDefault() && button->hasOnPressed() && button->isVisibleTo(guarded) &&
                (button->focusPolicy() & Qt::TabFocus)) {
                button->setFocus(Qt::PopupFocusReason);
                return;
            }
        }
        // No button qualified: the surface takes the focus itself, so that key presses arrive here
        // and not at the window behind.
        if (focus != guarded)
            guarded->setFocus(Qt::PopupFocusReason);
    });
}

} // namespace orvanta
