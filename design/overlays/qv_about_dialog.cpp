/*
 * Lays out a product's details in a scrolling column above a fixed footer with one button, and
 * shows them as a modal dialog. The overlay calls placement(), which relies on heightForWidth() to
 * size the dialog to its wrapped text and cuts it to the window; the column then scrolls. The
 * button and Enter both end in closeDialog(), which asks the enclosing overlay entry to pop.
 * showQvAboutDialog opens the dialog through presentQvAboutDialog and waits on a route attached to
 * that entry.
 */
#include "design/overlays/qv_about_dialog.h"

#include "design/theme/ov_shadow.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_route.h"
#include "l10n/quorvel_localizations.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include "design/interaction/qv_named_accessible.h"

#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The logo, scaled to fit its 64-px box and kept centred in the column.
class LogoBox : public QWidget {
public:
    // Takes the logo over by making it a child. A null logo is allowed and leaves an empty box of
    // the same height, so the rows below keep their places. The logo lets mouse events through and
    // so cannot act as a control here.
    LogoBox(QWidget* logo, QWidget* parent) : QWidget(parent), m_logo(logo)
    {
        setFixedHeight(QvAboutDialog::kLogo);
        if (m_logo) {
            m_logo->setParent(this);
            m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (!m_logo)
            return;
        // A logo without a valid size hint is treated as a 64 px square. Scaling keeps the
        // proportions: a hint of 200 x 100 becomes 64 x 32, placed 16 px from the top. Small logos
        // are scaled up in the same way.
        QSize size = m_logo->sizeHint().isValid() ? m_logo->sizeHint() : QSize(QvAboutDialog::kLogo, QvAboutDialog::kLogo);
        size.scale(QvAboutDialog::kLogo, QvAboutDialog::kLogo, Qt::KeepAspectRatio);
        m_logo->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    }

private:
    QWidget* m_logo;
};

// Makes one wrapped, centred line of the column. The style is a function of the widget, not a
// fixed value, so it can be worked out from the theme in force where the text sits.
OvText* centred(const QString& text, OvText::StyleFunction style, QWidget* parent, const char* name)
{
    auto* t = new OvText(text, std::move(style), OvTextOverflow::wrap, parent);
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    t->setObjectName(QString::fromLatin1(name));
    return t;
}

} // namespace

QvAboutDialog::QvAboutDialog(QvAboutDialogParams params, QWidget* parent)
    : QWidget(parent), m_productName(params.productName)
{
    // A function-local static runs its initialiser once per process, so the accessibility factory
    // is not installed again for each dialog. The factory is tied to productName(), which is why
    // the name is kept as a member.
    static const bool factory = [] {
        QAccessible::installFactory(QvNamedAccessible<QvAboutDialog, &QvAboutDialog::productName>::factory);
        return true;
    }();
    Q_UNUSED(factory);
    setObjectName(QStringLiteral("qv-about-dialog"));
    // Lets the dialog itself hold the focus, by a click or setFocus(), without becoming a stop for
    // Tab.
    setFocusPolicy(Qt::ClickFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area's own size hint says nothing useful about the text's height, so it is
    // ignored vertically: the area takes what the footer leaves and may shrink to nothing.
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_scroll->setMinimumSize(0, 0);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(0);
    auto* logo = new LogoBox(params.logo, m_column);
    logo->setAccessibleName(QString());
    column->addWidget(logo);
    column->addSpacing(12);
    OvText* name = centred(params.productName, [](const QWidget* c) { return textStyle20Semibold(c); }, m_column,
                           "qv-about-name");
    name->setAccessibleRole(QAccessible::Heading);
    column->addWidget(name);
    column->addSpacing(4);
    column->addWidget(centred(params.description,
                              [](const QWidget* c) { return textStyle(c, 14, OvThemeTokens::of(c)->textSecondary); },
                              m_column, "qv-about-description"));
    column->addSpacing(8);
    column->addWidget(centred(params.version, [](const QWidget* c) { return textStyle14(c); }, m_column, "qv-about-version"));
    // The 4 px gap belongs to the detail lines and is left out with them, so an empty list leaves
    // no double spacing.
    if (!params.detailLines.isEmpty()) {
        column->addSpacing(4);
        for (const QString& line : std::as_const(params.detailLines))
            column->addWidget(centred(line, [](const QWidget* c) { return textStyle12Muted(c); }, m_column, "qv-about-detail"));
    }
    column->addSpacing(12);
    column->addWidget(centred(params.footnote, [](const QWidget* c) { return textStyle12Muted(c); }, m_column, "qv-about-footnote"));
    column->addStretch(1);
    m_scroll->setWidget(m_column);
    m_column->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);

    // Outside the scroll area, so the button stays in view while the column scrolls.
    m_footer = new QWidget(this);
    m_footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(24, 8, 24, 16);
    row->addStretch(1);
    // Starts with an empty label; the constructor's last statement fills it in, and event() renews
    // it on a change of language or parent.
    m_close = new QvButton(QString(), [this] { closeDialog(); }, QvButtonKind::secondary, m_footer);
    m_close->setObjectName(QStringLiteral("qv-about-close"));
    m_close->setDefault(true);
    row->addWidget(m_close);
    outer->addWidget(m_footer);
    m_close->setLabel(QuorvelLocalizations::ofOrEnglish(this)->close());
}

// Does nothing while the dialog is not inside an overlay entry.
void QvAboutDialog::closeDialog()
{
    if (QvOverlayEntry* entry = QvOverlayEntry::enclosing(this))
        entry->maybePop();
}

// Adds the two parts by hand because the scroll area between them would hide the column's real
// height. The column's margins are included in its total.
int QvAboutDialog::heightForWidth(int width) const
{
    // The footer's one button does not depend on the width.
    return m_column->layout()->totalHeightForWidth(width) + m_footer->sizeHint().height();
}

QRect QvAboutDialog::placement(QSize window) const
{
    const int inset = QvDialog::style().windowInset;
    // qMax keeps the size from going negative in a window smaller than the two insets. With an
    // inset of 20, say, a window 360 wide gives a width of 320 and x = 20. The height is measured
    // at this final width, so the order of the two lines matters.
    const int width = qMax(0, qMin(kWidth, window.width() - 2 * inset));
    const int height = qMax(0, qMin(heightForWidth(width), window.height() - 2 * inset));
    return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
}

// Handles both Enter keys for the dialog as a whole and leaves other keys, Escape among them, to
// the enclosing widgets.
void QvAboutDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        event->ignore();
        return;
    }
    // Walks from the focused widget up to the dialog, since the focus may be on a part inside a
    // control. If the dialog itself has the focus the loop ends at once and Enter closes it.
    for (const QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        if (qobject_cast<const QvInteractive*>(w)) {
            event->ignore(); // the focused control activates itself
            return;
        }
    }
    event->accept();
    closeDialog();
}

void QvAboutDialog::paintEvent(QPaintEvent*)
{
    const QvDialogStyle& s = QvDialog::style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QvBoxDecoration box{tokens->background, {}, 0};
    if (tokens->highContrast) {
        box.border = tokens->textPrimary;
        box.borderWidth = s.contrastBorder;
    }
    paintBoxDecoration(p, QRectF(rect()), box, s.radius);
}

bool QvAboutDialog::event(QEvent* event)
{
    // The shadow's colour comes from the theme, so it is worked out again when the surrounding
    // tree changes.
    if (event->type() == OvTreeChangeEvent::eventType())
        applyQvDialogShadows(this);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        m_close->setLabel(QuorvelLocalizations::ofOrEnglish(this)->close());
    return QWidget::event(event);
}

// Takes over the dialog: openQvDialogEntry deletes it when there is no overlay layer, so it must
// not be used after a null result. The lambda captures nothing because a plain function pointer is
// expected, and it gets the dialog back through its content argument.
QvOverlayEntry* presentQvAboutDialog(QWidget* context, QvAboutDialog* dialog)
{
    QvOverlayEntry* entry = openQvDialogEntry(context, dialog, true, [](QSize window, QWidget* content) {
        return static_cast<QvAboutDialog*>(content)->placement(window);
    });
    if (entry)
        focusQvDialogAfterFirstFrame(dialog);
    return entry;
}

// The route's value is not used, as there is nothing to answer; it serves to wait for the entry to
// close. Without an overlay layer the task completes at once.
QCoro::Task<> showQvAboutDialog(QWidget* context, QvAboutDialogParams params)
{
    QvRoute<bool> route;
    QvOverlayEntry* entry = presentQvAboutDialog(context, new QvAboutDialog(std::move(params)));
    if (!entry)
        co_return;
    route.core()->attach(entry);
    co_await route;
}

} // namespace orvanta
