/*
 * Frames arbitrary settings content in a modal box that can refuse to close. Escape and the
 * content's own close button meet in requestClose, which asks the guard and then either pops the
 * overlay entry or runs the refusal handler; closeNow skips the guard. The frame does not store
 * its entry but looks it up from its place in the widget tree, so closing works only while it is
 * shown. The outline is a separate child that must stay above the content, and both setContent and
 * resizeEvent raise it again.
 */
#include "design/overlays/qv_settings_dialog.h"

#include "design/theme/ov_shadow.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/interaction/qv_interaction.h"
#include "design/overlays/qv_overlay_layer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

class SettingsDialogAccessible : public QAccessibleWidget {
public:
    explicit SettingsDialogAccessible(QvSettingsDialog* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}
    QString text(QAccessible::Text t) const override
    {
        // The name is read from the dialog on each query, so a label changed by setLabel needs no
        // copy here.
        if (t == QAccessible::Name)
            return static_cast<QvSettingsDialog*>(widget())->label();
        return QAccessibleWidget::text(t);
    }
};

// Null for any other object leaves it to the other installed factories.
QAccessibleInterface* settingsDialogAccessibleFactory(const QString&, QObject* object)
{
    if (auto* dialog = qobject_cast<QvSettingsDialog*>(object))
        return new SettingsDialogAccessible(dialog);
    return nullptr;
}

// The high-contrast outline, drawn above the content so that no child covers it.
class FrameBorder : public QWidget {
public:
    explicit FrameBorder(QWidget* parent) : QWidget(parent)
    {
        // The outline covers the whole frame, so without this it would swallow every click meant
        // for the content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvThemeTokens& t = *OvThemeTokens::of(this);
        if (!t.highContrast)
            return;
        const QvSettingsDialogStyle& s = QvSettingsDialog::style();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QvBoxDecoration box{ovcolors::transparent, t.textPrimary, s.contrastBorder};
        paintBoxDecoration(p, QRectF(rect()), box, s.radius);
    }
};

} // namespace

QvSettingsDialog::QvSettingsDialog(const QString& label, QSize requestedSize, QWidget* parent)
    : QWidget(parent), m_label(label), m_requested(requestedSize), m_border(new FrameBorder(this))
{
    // A static local is initialised once, so the factory is installed a single time however many
    // dialogs are made.
    static const bool factory = [] {
        QAccessible::installFactory(settingsDialogAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factory);
    setObjectName(QStringLiteral("QvSettingsDialog"));
    // The dialog's own node takes the focus when nothing inside has it, but Tab never stops on it.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

QvSettingsDialog::~QvSettingsDialog() = default;

const QvSettingsDialogStyle& QvSettingsDialog::style()
{
    static const QvSettingsDialogStyle s;
    return s;
}

QSize QvSettingsDialog::frameSize(QSize requested, QSize window)
{
    // With the default inset of 24 this is 48. A request of 880 x 600 in an 800 x 700 window gives
    // min(880, 752) by min(600, 652), so 752 x 600. A window 40 wide would give -8, which becomes
    // 0.
    const int inset = 2 * style().windowInset;
    return QSize(qMax(0, qMin(requested.width(), window.width() - inset)),
                 qMax(0, qMin(requested.height(), window.height() - inset)));
}

void QvSettingsDialog::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    setAccessibleName(label);
    // Assistive technology is told explicitly, after m_label is set, because it reads the new name
    // back through label().
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

void QvSettingsDialog::setContent(QWidget* content)
{
    if (content == m_content)
        return;
    if (m_content) {
        // The old content leaves the layout at once but is deleted later, so it may ask for its
        // own replacement from one of its handlers.
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        // Reparenting hides a widget, hence the explicit show. The new child also lands on top of
        // its siblings, so the outline is raised afterwards.
        content->setParent(this);
        layout()->addWidget(content);
        content->show();
    }
    m_border->raise();
}

void QvSettingsDialog::setCloseGuard(std::function<bool()> mayClose, std::function<void()> onRefused)
{
    m_mayClose = std::move(mayClose);
    m_onRefused = std::move(onRefused);
}

bool QvSettingsDialog::requestClose()
{
    // Without a guard the frame closes at once. A refusal with no handler set just returns false.
    if (m_mayClose && !m_mayClose()) {
        if (m_onRefused)
            m_onRefused();
        return false;
    }
    closeNow();
    return true;
}

void QvSettingsDialog::closeNow()
{
    if (QvOverlayEntry* shown = entry())
        shown->pop();
}

QvOverlayEntry* QvSettingsDialog::entry() const
{
    QvOverlayEntry* shown = QvOverlayEntry::enclosing(this);
    // An entry that is already closing counts as none, so a second closeNow does not pop it again.
    return shown && !shown->isClosing() ? shown : nullptr;
}

void QvSettingsDialog::paintEvent(QPaintEvent*)
{
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBoxDecoration(p, QRectF(rect()), QvBoxDecoration{t.background, ovcolors::transparent, 0}, style().radius);
}

void QvSettingsDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The outline is not in the layout, so its geometry has to follow the frame by hand.
    m_border->setGeometry(rect());
    m_border->raise();
}

void QvSettingsDialog::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape counts, with the keypad flag ignored; Shift+Escape goes on to the base
    // class.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QvSettingsDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show schedules the focus step; showing the frame again leaves the focus where
    // it is.
    if (m_focusScheduled)
        return;
    m_focusScheduled = true;
    // After the first frame: the dialog's own node takes the focus unless something inside
    // already has it.
    QTimer::singleShot(0, this, [this] {
        const QWidget* focus = QApplication::focusWidget();
        if (isVisible() && !(focus && (focus == this || isAncestorOf(focus))))
            setFocus(Qt::PopupFocusReason);
    });
}

QvOverlayEntry* showQvSettingsDialog(QWidget* context, QvSettingsDialog* dialog)
{
    QvOverlayLayer* layer = QvOverlayLayer::of(context);
    if (!layer) {
        // The dialog is gone when this returns null, so the caller must not use its pointer
        // afterwards.
        delete dialog;
        return nullptr;
    }
    const OvThemeTokens& t = *OvThemeTokens::of(context);
    QvOverlayOptions options;
    options.modal = true;
    options.barrierColor = barrierColor(t);
    options.barrierDismissible = false;
    options.barrierLabel = dialog->label();
    // The frame hears Escape itself, so that its close guard decides.
    options.escapeCloses = false;
    // The size is worked out from the window passed in. For 1000 x 700 the default request fits
    // whole, and the frame sits at (60, 50).
    options.place = [](QSize window, QWidget* content) {
        const auto* frame = static_cast<QvSettingsDialog*>(content);
        const QSize size = QvSettingsDialog::frameSize(frame->requestedSize(), window);
        return QRect(QPoint((window.width() - size.width()) / 2, (window.height() - size.height()) / 2), size);
    };
    options.transition = QvOverlayTransition::fade;
    QvOverlayEntry* entry = layer->open(context, dialog, options);
    // In high contrast the outline marks the edge instead of a shadow. The shadow takes the
    // frame's radius so that its corners match.
    if (entry && !t.highContrast)
        entry->setContentShadows(elevationShadows(withAlpha(t.textPrimary, 0.3), QvSettingsDialog::style().elevation),
                                 QvSettingsDialog::style().radius);
    return entry;
}

} // namespace orvanta
