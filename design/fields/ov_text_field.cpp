/*
 * Wraps a QLineEdit in a themed text field with optional suffix, password eye and input
 * formatters, and derives a number field from it. A typed edit passes the formatters inside the
 * validator, then waits in a zero-delay timer before onChanged hears it; Enter reports a waiting
 * change at once, ahead of onSubmitted. applyLook and layoutContent recompute colours, font and
 * geometry whenever theme, suffix, size or password visibility changes. While the edit has the
 * focus, the field also filters the application's events to notice presses elsewhere.
 */
#include "design/fields/ov_text_field.h"

#include "design/controls/ov_selection_toolbar.h"
#include "design/fields/ov_formatter_validator.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_overlay_layer.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPointer>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QValidator>

namespace orvanta {

namespace {


OvInputFormatter upperCase()
{
    return [](const QString&, const QString& text) -> std::optional<QString> { return text.toUpper(); };
}

} // namespace

OvInputFormatter ovAllowCharacters(const QString& allowedPattern)
{
    // The group keeps the anchors around the whole pattern even if it contains alternatives. It is
    // matched against one UTF-16 code unit at a time, so it has to describe a single character.
    const QRegularExpression allowed(QStringLiteral("^(?:%1)$").arg(allowedPattern));
    return [allowed](const QString&, const QString& text) -> std::optional<QString> {
        QString kept;
        for (QChar c : text)
            if (allowed.match(QString(c)).hasMatch())
                kept += c;
        // Unwanted characters are dropped and the edit is not refused: with [0-9], pasting 1a2
        // gives 12.
        return kept;
    };
}

OvInputFormatter ovLengthLimit(int max)
{
    // With a limit of 5, pasting that turns abc into abcdefg is cut to abcde. If the old text
    // already has 5, a longer one is refused whole, so typing in the middle can't push characters
    // off the end.
    return [max](const QString& oldText, const QString& text) -> std::optional<QString> {
        if (text.size() <= max)
            return text;
        if (oldText.size() >= max)
            return std::nullopt;
        // The cut never leaves half of a character written with two code units.
        int keep = max;
        // Two letters and a two-unit character make four units; a limit of 3 would split the pair,
        // so only the two letters stay. Reading at(keep) is in range because the text is longer
        // than max here.
        if (keep > 0 && text.at(keep - 1).isHighSurrogate() && text.at(keep).isLowSurrogate())
            --keep;
        return text.left(keep);
    };
}

namespace {

// Accepts up to four digits with a value no greater than the limit. The limit is read through the
// pointer on each edit, so whoever shares it can change it after the formatter is installed.
OvInputFormatter numberLimit(std::shared_ptr<const int> max)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{0,4}$"));
    return [max](const QString&, const QString& text) -> std::optional<QString> {
        if (!digits.match(text).hasMatch())
            return std::nullopt;
        // An empty text passes, so the field can be cleared. With a limit of 59, 5 and 59 pass and
        // 60 is refused; four digits can't overflow an int.
        if (!text.isEmpty() && text.toInt() > *max)
            return std::nullopt;
        return text;
    };
}

} // namespace

OvInputFormatter ovNumberLimit(int max)
{
    return numberLimit(std::make_shared<const int>(max));
}

OvTextField::OvTextField(OvTextFieldOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_edit(new QLineEdit(this)), m_pending(new QTimer(this)),
      m_revealed(m_options.keyboardType != OvKeyboardType::visiblePassword)
{
    if (!m_options.elementKey.isEmpty())
        setObjectName(m_options.elementKey);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setPlaceholderText(m_options.placeholder);
    m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    QList<OvInputFormatter> formatters = m_options.formatters;
    // Runs after the other formatters, which see letters as typed: a pattern allowing only
    // capitals would drop lower-case letters before they could be raised.
    if (m_options.capitalization == OvTextCapitalization::characters)
        formatters.append(upperCase());
    if (!formatters.isEmpty())
        m_edit->setValidator(new OvFormatterValidator(std::move(formatters), m_edit));
    if (m_options.keyboardType == OvKeyboardType::number)
        m_edit->setInputMethodHints(Qt::ImhDigitsOnly);

    m_pending->setSingleShot(true);
    // A zero interval fires once control is back in the event loop, so several edits made in one
    // go are reported together, with the last text.
    m_pending->setInterval(0);
    connect(m_pending, &QTimer::timeout, this, [this] {
        // A local copy, so the callback's argument stays valid if the handler changes or destroys
        // the field; the repaint is requested beforehand for the same reason.
        const QString text = m_pendingText;
        update();
        if (m_options.onChanged)
            m_options.onChanged(text);
    });
    // Only what the user typed is reported; texts the owner writes are not.
    connect(m_edit, &QLineEdit::textEdited, this, &OvTextField::reportChange);
    connect(m_edit, &QLineEdit::customContextMenuRequested, this, &OvTextField::showSelectionToolbar);

    if (m_options.keyboardType == OvKeyboardType::visiblePassword) {
        // Exists only for visiblePassword, which starts masked despite its name; the other
        // keyboard types always show their text.
        m_eye = new QvIconButton(OvIcons::eyeCross, QString(), [this] { toggleRevealed(); }, this);
        m_eye->setObjectName(objectName().isEmpty() ? QString() : objectName() + QStringLiteral("-eye"));
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyLook();
}

OvTextField::~OvTextField() = default;

const OvTextFieldStyle& OvTextField::style()
{
    static const OvTextFieldStyle s;
    return s;
}

QString OvTextField::text() const
{
    return m_edit->text();
}

void OvTextField::setSuffix(const QString& suffix)
{
    if (m_options.suffix == suffix)
        return;
    m_options.suffix = suffix;
    // The edit's width depends on the suffix, so it has to be laid out again.
    layoutContent();
    update();
}

void OvTextField::reportChange(const QString& text)
{
    m_pendingText = text;
    // Starting a running timer restarts it, so only the newest text is reported.
    m_pending->start();
}

bool OvTextField::hasPendingReport() const
{
    return m_pending->isActive();
}

void OvTextField::submit(const QString& text)
{
    // Stopping the timer first keeps the same change from being reported a second time later. With
    // nothing waiting, only onSubmitted runs.
    if (m_pending->isActive()) {
        m_pending->stop();
        update();
        if (m_options.onChanged)
            m_options.onChanged(text);
    }
    if (m_options.onSubmitted)
        m_options.onSubmitted(text);
}

void OvTextField::toggleRevealed()
{
    m_revealed = !m_revealed;
    applyLook();
}

void OvTextField::applyLook()
{
    // Also the response to a theme change, so whatever depends on the tokens is set here and not
    // once in the constructor.
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const OvTextStyle body = textStyle(this, style().fontSize, tokens->textPrimary);
    m_edit->setFont(body.font);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, tokens->textPrimary.toQColor());
    palette.setColor(QPalette::PlaceholderText, tokens->inputPlaceholder.toQColor());
    palette.setColor(QPalette::Highlight, withAlpha(tokens->accent, 0.3).toQColor());
    palette.setColor(QPalette::HighlightedText, tokens->textPrimary.toQColor());
    m_edit->setPalette(palette);
    m_edit->setEchoMode(m_revealed ? QLineEdit::Normal : QLineEdit::Password);
    if (m_eye)
        m_eye->setIcon(m_revealed ? OvIcons::eyeOpen : OvIcons::eyeCross);
    // Comes after setFont, because the suffix is measured in the edit's font.
    layoutContent();
    update();
}

QSize OvTextField::sizeHint() const
{
    const OvTextFieldStyle& s = style();
    const QFontMetricsF metrics(m_edit->font());
    return QSize(200, qCeil(metrics.height() + 2 * s.paddingVertical));
}

QSize OvTextField::minimumSizeHint() const
{
    // Keeps 16 px for the text between the two paddings.
    return QSize(qCeil(2 * style().paddingHorizontal + 16), sizeHint().height());
}

void OvTextField::layoutContent()
{
    const OvTextFieldStyle& s = style();
    // Works inwards from the right edge: the eye first, then the suffix, and the edit takes the
    // rest. With width 200, padding 10, gap 8 and a suffix 20 wide, right goes from 190 to 162 and
    // the edit gets 10 to 162, or 152 px. The edit never gets narrower than 1 px.
    double right = width() - s.paddingHorizontal;
    if (m_eye) {
        m_eye->move(qRound(right - m_eye->width()), (height() - m_eye->height()) / 2);
        right -= m_eye->width() + s.suffixGap;
    }
    if (!m_options.suffix.isEmpty())
        right -= QFontMetricsF(m_edit->font()).horizontalAdvance(m_options.suffix) + s.suffixGap;
    m_edit->setGeometry(qRound(s.paddingHorizontal), 0, qMax(1, qRound(right - s.paddingHorizontal)), height());
}

void OvTextField::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

void OvTextField::paintEvent(QPaintEvent*)
{
    const OvTextFieldStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QvBoxDecoration box{tokens->inputFill, {}, 0};
    if (tokens->highContrast) {
        // Outlined only in high contrast: 1.5 px, 2 px while focused, black.
        box.border = ovcolors::black;
        // Depends on the focus, which is why the event filter calls update on FocusIn and
        // FocusOut.
        box.borderWidth = m_edit->hasFocus() ? 2.0 : 1.5;
    }
    paintBoxDecoration(p, QRectF(rect()), box, s.radius);
    if (!m_options.suffix.isEmpty()) {
        // The unit follows the text where it ends.
        p.setFont(m_edit->font());
        p.setPen(tokens->textPrimary.toQColor());
        const QFontMetricsF metrics(m_edit->font());
        // Undoes the subtraction in layoutContent: an edit ending at 162 with a gap of 8 puts the
        // suffix at 170.
        const double x = m_edit->geometry().right() + 1 + s.suffixGap;
        p.drawText(QRectF(x, 0, metrics.horizontalAdvance(m_options.suffix) + 1, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_options.suffix);
    }
}

bool OvTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only once per press: while the field is focused this filter also watches the whole
            // application, so the press can pass here twice; the first pass takes the focus away.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_options.maxLines == 1 &&
                m_edit->hasFocus()) {
                // A single-line field gives up the focus on Enter; a submit handler then hears
                // the pending change first and the submit after it. The key then goes on to the
                // enclosing form or dialog, whose default action Enter runs.
                const QString text = m_edit->text();
                // Handlers run by the focus loss or the submit may delete the edit, so its life is
                // tracked from before both calls.
                const QPointer<QLineEdit> edit = m_edit;
                m_edit->clearFocus();
                if (m_options.onSubmitted)
                    submit(text);
                // Returns true only if the edit is gone, which stops Qt from delivering the key to
                // a destroyed object. Otherwise the key travels on.
                return !edit;
            }
            break;
        }
        case QEvent::FocusIn:
            // The flag pairs each install with one removal, so the application-wide filter is in
            // place only while the edit has the focus.
            if (!m_watchingOutside) {
                qApp->installEventFilter(this);
                m_watchingOutside = true;
            }
            update();
            break;
        case QEvent::FocusOut:
            if (m_watchingOutside) {
                qApp->removeEventFilter(this);
                m_watchingOutside = false;
            }
            update();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && m_edit->hasFocus()) {
        // A press outside the field takes the keyboard focus away from it.
        auto* target = qobject_cast<QWidget*>(watched);
        // Presses in other windows, in the field itself or its children such as the eye, and
        // inside an overlay entry leave the focus alone. The press isn't consumed, so its target
        // still receives it.
        if (target && target->isWidgetType() && target->window() == window() && target != this && !isAncestorOf(target) &&
            !QvOverlayEntry::enclosing(target))
            m_edit->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

bool OvTextField::event(QEvent* event)
{
    if (event->type() == OvTreeChangeEvent::eventType())
        applyLook();
    return QWidget::event(event);
}

void OvTextField::showSelectionToolbar(const QPoint& at)
{
    QList<OvSelectionToolbarItem> items = lineEditSelectionItems(m_edit);
    // Both anchors take x from the click and y from the edit's top and bottom edges, in window
    // coordinates.
    const QPoint topAnchor = m_edit->mapTo(window(), QPoint(at.x(), 0));
    const QPoint bottomAnchor = m_edit->mapTo(window(), QPoint(at.x(), m_edit->height()));
    OvSelectionToolbar::show(m_edit, std::move(items), topAnchor, bottomAnchor);
}

OvNumberField::OvNumberField(int maximum, const QString& suffix, std::function<void(const QString&)> onChanged,
                             QWidget* parent)
    : OvNumberField(std::make_shared<int>(maximum), suffix, std::move(onChanged), parent)
{
}

// The base class needs its options before any member exists, so a lambda called on the spot builds
// them. The formatter copies the shared pointer there, before m_maximum takes it over, and both
// then refer to the same number: a new maximum applies from the next edit.
OvNumberField::OvNumberField(std::shared_ptr<int> maximum, const QString& suffix,
                             std::function<void(const QString&)> onChanged, QWidget* parent)
    : OvTextField(
          [&] {
              OvTextFieldOptions o;
              o.placeholder = QStringLiteral("0");
              o.keyboardType = OvKeyboardType::number;
              o.formatters = {numberLimit(maximum)};
              o.suffix = suffix;
              o.onChanged = std::move(onChanged);
              return o;
          }(),
          parent),
      m_maximum(std::move(maximum))
{
}

} // namespace orvanta
