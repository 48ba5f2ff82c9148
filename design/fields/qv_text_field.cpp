/*
 * Builds a text input from a painted box, a Qt editor inside it (QLineEdit for one line,
 * QPlainTextEdit for several) and an error line below. The controller holds the text: a user edit
 * goes to the controller, whose signal comes back to controllerChanged, which writes to the editor
 * only if it differs, and then onChanged runs. Text set from code takes the same signal but does
 * not reach onChanged. In the multi-line editor, m_settingText and m_lastAccepted tell the field's
 * own writes from the user's. applyLook reapplies fonts, colours and height when the theme, font
 * or parent changes.
 */
#include "design/fields/qv_text_field.h"

#include "design/fields/ov_formatter_validator.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/interaction/qv_interaction.h"
#include "design/interaction/qv_live_region.h"
#include "design/controls/qv_scrollbar.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

#include <cmath>

namespace orvanta {

// ---------------------------------------------------------------------------------------------
// Pieces

namespace {

// QLineEdit keeps this much space on each side of its text.
constexpr int kLineEditInnerMargin = 2;
constexpr double kTrailingGap = 4;

// The editors' style: a 2-px text cursor and "•" for every character of an obscured text.
class EditorStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return QvTextField::style().cursorWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* editorStyle()
{
    // One style serves all editors. QWidget::setStyle takes no ownership, so the application owns
    // it; the QPointer turns null when the application goes, and a later call then makes a new
    // one.
    static QPointer<EditorStyle> style;
    if (!style) {
        style = new EditorStyle;
        style->setParent(qApp);
    }
    return style;
}


// Each formatter gets the text before the edit and the result of the formatter ahead of it; the
// first refusal refuses the whole edit. Order matters: "12a4" through "digits only" and then "cut
// to three" gives "124", but the other way round gives "12".
std::optional<QString> runFormatters(const QList<OvInputFormatter>& formatters, const QString& oldText,
                                     const QString& newText)
{
    QString text = newText;
    for (const OvInputFormatter& formatter : formatters) {
        const std::optional<QString> next = formatter(oldText, text);
        if (!next)
            return std::nullopt;
        text = *next;
    }
    return text;
}

class LineEditor : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

class PlainEditor : public QPlainTextEdit {
public:
    explicit PlainEditor(QWidget* parent) : QPlainTextEdit(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The kit's thin scrollbar floats over the text instead of narrowing it.
        QvScrollbar::attach(this);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Tab moves to the next control instead of typing a tab character.
        setTabChangesFocus(true);
        // updateBoxHeight measures the text in a document without a margin; a margin here would
        // make the computed height too small and the wrap width wrong.
        document()->setDocumentMargin(0);
        setViewportMargins(0, 0, 0, 0);
        setContentsMargins(0, 0, 0, 0);
    }
};

} // namespace

// The outlined box around the editor. It has no layout: layOut places the editor and the trailing
// widget by hand, so it must run after any change to the icon, the trailing widget or the size.
class QvTextFieldBox : public QWidget {
public:
    explicit QvTextFieldBox(QvTextField* field) : QWidget(field), m_field(field)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The text area between the leading and trailing slots, inside the padding.
    QRect editorRect() const
    {
        const QvTextFieldStyle& s = QvTextField::style();
        double left = s.paddingHorizontal;
        double right = width() - s.paddingHorizontal;
        if (m_field->m_options.leadingIcon)
            left = s.slotMinWidth;
        // A few pixels clear of a trailing label, so a long text or placeholder never runs
        // into it.
        if (m_field->m_trailing)
            right = width() - qMax(s.slotMinWidth, double(m_field->m_trailing->sizeHint().width())) - kTrailingGap;
        // At least one pixel each way, so that a box narrower than its slots still gives a valid
        // rectangle.
        return QRectF(left, s.paddingVertical, qMax(1.0, right - left), qMax(1.0, height() - 2 * s.paddingVertical))
            .toAlignedRect();
    }

    void layOut()
    {
        const QvTextFieldStyle& s = QvTextField::style();
        if (m_field->m_editor) {
            if (m_field->isSingleLine()) {
                // One line: the line edit fills the height so that a press anywhere in it lands;
                // it is widened by its own inner margin so that the text starts at the padding.
                const QRect r = editorRect();
                const int inner = kLineEditInnerMargin;
                m_field->m_editor->setGeometry(r.left() - inner, 0, r.width() + 2 * inner, height());
            } else {
                m_field->m_editor->setGeometry(editorRect());
            }
        }
        if (QWidget* trailing = m_field->m_trailing) {
            const QSize hint = trailing->sizeHint();
            const int slot = qMax(int(s.slotMinWidth), hint.width());
            const int h = qMin(hint.height(), height());
            // Centred in its slot at the right edge: a widget 24 wide in a slot of 40 and a box of
            // 300 starts at 300 - 40 + 8 = 268. A widget as wide as the slot or wider ends flush
            // with the edge.
            trailing->setGeometry(width() - slot + (slot - hint.width()) / 2, (height() - h) / 2, hint.width(), h);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { layOut(); }

    void mousePressEvent(QMouseEvent* event) override
    {
        // A press on the padding or the icon puts the focus into the text.
        if (event->button() == Qt::LeftButton && m_field->isEnabled())
            m_field->focusEditor(Qt::MouseFocusReason);
        QWidget::mousePressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        const QvTextFieldStyle& s = QvTextField::style();
        const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
        // applyLook records the tokens it used, which is what this comparison relies on. It also
        // sets the editor's palette and the box height, so it has to run before the border and
        // colours are worked out below.
        if (tokens != m_field->m_appliedTokens)
            m_field->applyLook(); // an ancestor moved into another theme
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QvTextFieldBorder border = m_field->border();
        // The outline lies inside the box, so a thicker border never moves the text.
        const QRectF box = QRectF(rect()).adjusted(border.width / 2, border.width / 2, -border.width / 2,
                                                   -border.width / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(tokens->background.toQColor());
        p.drawRoundedRect(QRectF(rect()), s.radius, s.radius);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(border.color.toQColor(), border.width));
        // A pen is centred on its path, so the path's radius shrinks by half the pen as well. With
        // a radius of 8 and a border of 2, the path turns at 7 and the outer edge of the stroke at
        // 8, the same as the fill.
        p.drawRoundedRect(box, s.radius - border.width / 2, s.radius - border.width / 2);
        if (const auto icon = m_field->m_options.leadingIcon) {
            const QRectF slot(0, 0, s.slotMinWidth, height());
            OvColor colour = tokens->icon;
            if (!isEnabled())
                colour = withAlpha(colour, colour.a * 0.5);
            paintControlIcon(p, this, *icon, slot, colour, s.iconSize);
        }
    }

private:
    QvTextField* m_field;
};

// The line under a field with an error: a warning icon and the text, wrapped, never cut.
class QvTextFieldError : public QWidget {
public:
    explicit QvTextFieldError(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The height depends on how the text wraps, so the layout has to ask heightForWidth for
        // the width it gives.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        qvMarkLiveRegion(this, QvLiveness::assertive);
    }

    void setText(const QString& text)
    {
        // The same text again is not announced a second time.
        if (m_text == text)
            return;
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
        qvAnnounceLiveRegion(this);
    }
    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QvTextFieldStyle& s = QvTextField::style();
        const QFont font = textStyle12(this).font;
        const QFontMetricsF metrics(font);
        const double textWidth = qMax(1.0, width - s.iconSize - s.errorIconGap);
        // The height of 1e6 is in effect no limit, so the bounds cover all the wrapped lines.
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, m_text);
        return qCeil(qMax(s.iconSize, bounds.height()));
    }
    QSize sizeHint() const override
    {
        const QvTextFieldStyle& s = QvTextField::style();
        const QFontMetricsF metrics(textStyle12(this).font);
        // The preferred width is that of the whole text on one line; a narrower column makes it
        // wrap.
        const int w = qCeil(s.iconSize + s.errorIconGap + metrics.horizontalAdvance(m_text));
        return QSize(w, heightForWidth(w));
    }
    // A minimum width of 0 lets the column shrink freely. Before the line has a width of its own,
    // 200 is assumed for the height.
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width() > 0 ? width() : 200)); }

protected:
    // Needed when an error goes away and comes back with the same words: setText returns early
    // then, and only this announces it.
    void showEvent(QShowEvent*) override { qvAnnounceLiveRegion(this); }

    void paintEvent(QPaintEvent*) override
    {
        const QvTextFieldStyle& s = QvTextField::style();
        const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const OvTextStyle text = textStyle12(this);
        const QFontMetricsF metrics(text.font);
        // The icon lines up with the first line of text (both aligned to the top).
        const double iconTop = qMax(0.0, (metrics.height() - s.iconSize) / 2);
        paintControlIcon(p, this, OvIcons::warning, QRectF(0, iconTop, s.iconSize, s.iconSize), tokens->textPrimary,
                         s.iconSize);
        p.setFont(text.font);
        p.setPen(tokens->textPrimary.toQColor());
        const double left = s.iconSize + s.errorIconGap;
        p.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeading | Qt::AlignTop | Qt::TextWordWrap,
                   m_text);
    }

private:
    QString m_text;
};

namespace {

// Gives the error line the alert role and its current text as its name. The cast in text() holds
// because errorLineFactory makes this object for a QvTextFieldError only.
class ErrorLineAccessible : public QAccessibleWidget {
public:
    explicit ErrorLineAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QvTextFieldError*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* errorLineFactory(const QString&, QObject* object)
{
    // The class has no Q_OBJECT macro, so its meta-object's name would not tell it from a plain
    // QWidget; dynamic_cast does. A null result leaves the object to the other factories.
    if (auto* line = dynamic_cast<QvTextFieldError*>(object))
        return new ErrorLineAccessible(line);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Controller

QvTextController::QvTextController(const QString& text, QObject* parent) : QObject(parent), m_text(text) {}

void QvTextController::setText(const QString& text)
{
    // This check ends the round trip between editor and controller: writing back a text already
    // held emits nothing.
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

// ---------------------------------------------------------------------------------------------
// Borders

OvColor qvTextFieldOutlineColor(const OvThemeTokens& tokens, bool hasError)
{
    return hasError || tokens.highContrast ? tokens.textPrimary : tokens.controlOutline;
}

// The order of the cases decides: disabled beats focused, and focused beats error. A focused field
// with an error therefore has the focus colour and width, and shows its error outline again when
// it loses the focus.
QvTextFieldBorder qvTextFieldBorder(const OvThemeTokens& tokens, bool hasError, bool focused, bool enabled)
{
    const QvTextFieldStyle& s = QvTextField::style();
    const OvColor outline = qvTextFieldOutlineColor(tokens, hasError);
    if (!enabled)
        return {withAlpha(outline, outline.a * s.disabledOutlineAlpha), s.borderWidth};
    if (focused)
        return {tokens.highContrast ? tokens.textPrimary : tokens.accent, s.focusedBorderWidth};
    return {outline, hasError ? s.errorBorderWidth : s.borderWidth};
}

// ---------------------------------------------------------------------------------------------
// Field

QvTextField::QvTextField(QvTextFieldOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_box(new QvTextFieldBox(this))
{
    // The static initializer runs once per process, so the factory is installed with the first
    // field and not again.
    static const bool factory = [] {
        QAccessible::installFactory(errorLineFactory);
        return true;
    }();
    Q_UNUSED(factory);
    if (!m_options.elementKey.isEmpty())
        setObjectName(m_options.elementKey);
    // Must come before buildEditor, which fills the editor from the controller. Without a
    // controller from the owner, the field makes one as its own child.
    adoptController(m_options.controller ? m_options.controller : new QvTextController({}, this));
    // From here on m_controller is the one to use; the option must not keep a pointer to an object
    // that its owner may delete.
    m_options.controller = nullptr;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(style().errorGap));
    column->addWidget(m_box);

    buildEditor();
    if (m_options.trailing) {
        QWidget* trailing = m_options.trailing;
        // setTrailing takes ownership and may later delete the widget, so the option gives up its
        // pointer.
        m_options.trailing = nullptr;
        setTrailing(trailing);
    }
    if (m_options.errorText) {
        auto error = m_options.errorText;
        // setErrorText returns early when the new error equals the stored one. Without this reset,
        // an error given in the options would never get its line.
        m_options.errorText.reset();
        setErrorText(error);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_editor);
    // Needs the editor, and sets the first box height.
    applyLook();
}

void QvTextField::adoptController(QvTextController* controller)
{
    m_controller = controller;
    connect(controller, &QvTextController::textChanged, this, &QvTextField::controllerChanged);
    // A controller the field made itself dies with the field, so its end needs no watching.
    if (controller->parent() == this)
        return;
    connect(controller, &QObject::destroyed, this, [this, controller] {
        // The owner's controller went first: the field keeps its text in one of its own.
        if (m_controller == nullptr || m_controller == controller) {
            // The text is read from the editor because the controller is already being destroyed.
            // The new controller starts with that text, so no textChanged is emitted.
            QString text;
            if (auto* line = qobject_cast<QLineEdit*>(m_editor))
                text = line->text();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_editor))
                text = plain->toPlainText();
            adoptController(new QvTextController(text, this));
        }
    });
}

QvTextField::~QvTextField()
{
    // Nothing reaches the field while its parts go away.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    if (m_editor)
        m_editor->removeEventFilter(this);
}

const QvTextFieldStyle& QvTextField::style()
{
    static const QvTextFieldStyle s;
    return s;
}

bool QvTextField::isSingleLine() const
{
    // Obscured text is single-line whatever maxLines says, as only QLineEdit has a password echo
    // mode. The answer also decides the class of m_editor, which updateBoxHeight relies on for its
    // cast.
    return m_options.obscure || m_options.maxLines == 1;
}

int QvTextField::maxLines() const
{
    return isSingleLine() ? 1 : m_options.maxLines;
}

int QvTextField::minLines() const
{
    if (isSingleLine())
        return 1;
    const int min = qMax(1, m_options.minLines.value_or(1));
    // A maxLines of 0 or less means no upper limit. With minLines 5, a maxLines of 3 gives 3 and a
    // maxLines of 0 gives 5; a minLines that is unset or 0 counts as 1.
    return m_options.maxLines > 0 ? qMin(min, m_options.maxLines) : min;
}

QvKeyboardType QvTextField::keyboardType() const
{
    if (m_options.keyboardType)
        return *m_options.keyboardType;
    return isSingleLine() ? QvKeyboardType::text : QvKeyboardType::multiline;
}

QvTextInputAction QvTextField::textInputAction() const
{
    if (m_options.textInputAction)
        return *m_options.textInputAction;
    // The multi-line default makes handleEnter leave Enter to the editor; any other action there
    // turns Enter into a submit.
    return isSingleLine() ? QvTextInputAction::done : QvTextInputAction::newline;
}

void QvTextField::buildEditor()
{
    QList<OvInputFormatter> formatters = m_options.inputFormatters;
    if (m_options.maxLength)
        formatters.append(ovLengthLimit(*m_options.maxLength));

    Qt::InputMethodHints hints;
    switch (keyboardType()) {
    case QvKeyboardType::text: break;
    case QvKeyboardType::multiline: hints |= Qt::ImhMultiLine; break;
    case QvKeyboardType::emailAddress: hints |= Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase; break;
    case QvKeyboardType::url: hints |= Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase; break;
    case QvKeyboardType::number: hints |= Qt::ImhFormattedNumbersOnly; break;
    }
    // Added to the hints of the keyboard type, not in place of them, so an obscured number field
    // still asks for digits.
    if (m_options.obscure)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

    if (isSingleLine()) {
        auto* edit = new LineEditor(m_box);
        edit->setFrame(false);
        edit->setAttribute(Qt::WA_MacShowFocusRect, false);
        edit->setStyle(editorStyle());
        edit->setEchoMode(m_options.obscure ? QLineEdit::Password : QLineEdit::Normal);
        edit->setPlaceholderText(m_options.placeholder);
        edit->setAlignment((m_options.textAlign & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        // Set before the validator is there, so the controller's initial text is not put through
        // the formatters.
        edit->setText(m_controller->text());
        if (!formatters.isEmpty())
            edit->setValidator(new OvFormatterValidator(formatters, edit));
        // textEdited is emitted for the user's edits but not for setText, so a write from
        // controllerChanged does not come back here as an edit.
        connect(edit, &QLineEdit::textEdited, this, &QvTextField::userEdited);
        m_editor = edit;
    } else {
        auto* edit = new PlainEditor(m_box);
        edit->setStyle(editorStyle());
        edit->setCursorWidth(style().cursorWidth);
        edit->setPlaceholderText(m_options.placeholder);
        QTextOption option = edit->document()->defaultTextOption();
        option.setAlignment(m_options.textAlign & Qt::AlignHorizontal_Mask);
        edit->document()->setDefaultTextOption(option);
        edit->setPlainText(m_controller->text());
        m_lastAccepted = m_controller->text();
        // QPlainTextEdit reports every change, also those made by setPlainText, so the flag and
        // the comparison with m_lastAccepted filter out what is not a user's edit. The signal
        // comes after the fact: a refused edit is already in the editor and has to be undone here.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, formatters] {
            if (m_settingText)
                return;
            const QString now = edit->toPlainText();
            if (now == m_lastAccepted)
                return;
            const std::optional<QString> kept = runFormatters(formatters, m_lastAccepted, now);
            if (!kept || *kept != now) {
                // A refused or rewritten edit: the editor shows what is kept, the cursor at the
                // place of the edit as far as the text allows.
                const QString shown = kept.value_or(m_lastAccepted);
                // The cursor moves back by the number of characters dropped. If an X typed into
                // "abcd" gives "abXcd" with the cursor at 3 and is refused, the cursor goes to 3 -
                // (5 - 4) = 2, where it was before.
                const int cursor = qMin(int(shown.size()), edit->textCursor().position() -
                                                              int(now.size() - shown.size()));
                m_settingText = true;
                edit->setPlainText(shown);
                QTextCursor c = edit->textCursor();
                c.setPosition(qMax(0, cursor));
                edit->setTextCursor(c);
                m_settingText = false;
                // The controller still holds the previous text after a refusal, so there is
                // nothing to report.
                if (!kept)
                    return;
            }
            // Stored before userEdited, so that the controller's signal finds editor and accepted
            // text already in agreement.
            m_lastAccepted = kept.value_or(now);
            userEdited(m_lastAccepted);
        });
        m_editor = edit;
    }
    m_editor->setInputMethodHints(hints);
    m_editor->installEventFilter(this);
    m_editor->setObjectName(m_options.elementKey.isEmpty() ? QString() : m_options.elementKey + QStringLiteral("-input"));
    m_box->setFocusProxy(m_editor);
}

QWidget* QvTextField::box() const
{
    return m_box;
}

QWidget* QvTextField::errorLine() const
{
    // isHidden, unlike isVisible, already gives the right answer while the window itself has not
    // been shown.
    return m_error && !m_error->isHidden() ? m_error : nullptr;
}

QString QvTextField::text() const
{
    return m_controller->text();
}

void QvTextField::setText(const QString& text)
{
    // Listeners of textChanged hear of this, but the onChanged option does not: that is for the
    // user's edits.
    m_controller->setText(text);
}

bool QvTextField::hasEditorFocus() const
{
    return m_editor && m_editor->hasFocus();
}

QvTextFieldBorder QvTextField::border() const
{
    return qvTextFieldBorder(*OvThemeTokens::of(this), m_options.errorText.has_value(), hasEditorFocus(), isEnabled());
}

QString QvTextField::semanticLabel() const
{
    return m_options.semanticLabel.isEmpty() ? m_options.placeholder : m_options.semanticLabel;
}

void QvTextField::setSemanticLabel(const QString& label)
{
    m_options.semanticLabel = label;
    updateAccessibility();
}

void QvTextField::setPlaceholder(const QString& placeholder)
{
    m_options.placeholder = placeholder;
    if (auto* line = qobject_cast<QLineEdit*>(m_editor))
        line->setPlaceholderText(placeholder);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_editor))
        plain->setPlaceholderText(placeholder);
    // The placeholder is also the accessible name when no semantic label is set.
    updateAccessibility();
}

void QvTextField::setErrorText(std::optional<QString> error)
{
    if (m_options.errorText == error)
        return;
    m_options.errorText = std::move(error);
    if (m_options.errorText) {
        if (!m_error) {
            m_error = new QvTextFieldError(this);
            m_error->setObjectName(m_options.elementKey.isEmpty() ? QString()
                                                                  : m_options.elementKey + QStringLiteral("-error"));
            // The cast holds because the constructor installs a QVBoxLayout. The line is made on
            // the first error and afterwards only hidden, so it keeps its place in the column.
            static_cast<QVBoxLayout*>(layout())->addWidget(m_error);
        }
        m_error->setText(*m_options.errorText);
        if (m_error->isHidden())
            m_error->show();
    } else if (m_error) {
        m_error->hide();
    }
    updateAccessibility();
    // The outline's colour and width depend on whether there is an error.
    m_box->update();
    updateGeometry();
}

// Takes ownership of the widget, and null empties the slot. The previous widget is deleted at
// once, so callers must drop their pointers to it. Passing the current widget again changes
// nothing, where going on would delete the very widget to be shown.
void QvTextField::setTrailing(QWidget* trailing)
{
    if (m_trailing == trailing)
        return;
    delete m_trailing;
    m_trailing = trailing;
    if (m_trailing) {
        m_trailing->setParent(m_box);
        // setParent hides a widget, so it has to be shown again.
        m_trailing->show();
    }
    m_box->layOut();
    m_box->update();
}

void QvTextField::setLeadingIcon(std::optional<OvIcons> icon)
{
    m_options.leadingIcon = icon;
    m_box->layOut();
    m_box->update();
}

void QvTextField::focusEditor(Qt::FocusReason reason)
{
    if (!m_editor)
        return;
    m_editor->setFocus(reason);
}

void QvTextField::applyLook()
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    m_appliedTokens = tokens;
    const OvTextStyle body = textStyle14(this);
    m_editor->setFont(body.font);
    QPalette palette = m_editor->palette();
    // The box paints the background and the outline, and the editor lies on top, so its own
    // background must let them through.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, tokens->textPrimary.toQColor());
    // setColor without a group writes all groups, so the disabled colour must be set after the
    // general one.
    palette.setColor(QPalette::Disabled, QPalette::Text, tokens->disabledText.toQColor());
    palette.setColor(QPalette::PlaceholderText, tokens->inputPlaceholder.toQColor());
    palette.setColor(QPalette::Highlight, withAlpha(tokens->accent, 0.3).toQColor());
    palette.setColor(QPalette::HighlightedText, tokens->textPrimary.toQColor());
    m_editor->setPalette(palette);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_editor))
        plain->viewport()->setAutoFillBackground(false);
    // Comes after setFont, since the multi-line measurement uses the editor's font.
    updateBoxHeight();
    updateAccessibility();
    m_box->update();
}

// Fixes the box's height from the font and, for several lines, from the wrapped text. It has to
// run again whenever the text, the font or the editor's width changes.
void QvTextField::updateBoxHeight()
{
    const QvTextFieldStyle& s = style();
    const QFontMetricsF metrics(textStyle14(this).font);
    int lines = 1;
    if (!isSingleLine()) {
        // As many lines as the text needs at the editor's width, between the minimum and the
        // maximum; beyond the maximum the editor scrolls.
        auto* plain = static_cast<QPlainTextEdit*>(m_editor);
        // A separate document with the editor's font, text width and zero margin, so that its line
        // breaks match those on screen.
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(m_editor->font());
        doc.setPlainText(plain->toPlainText());
        const int width = m_box->editorRect().width();
        doc.setTextWidth(qMax(1, width));
        int needed = 0;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
            needed += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
        lines = qMax(minLines(), needed);
        if (m_options.maxLines > 0)
            lines = qMin(lines, m_options.maxLines);
    }
    // The plain-text editor gives every line a whole number of pixels, and scrolls unless one
    // pixel more than the lines is free.
    const double textHeight = isSingleLine() ? metrics.height() : lines * std::ceil(metrics.lineSpacing()) + 1;
    const int height = qCeil(qMax(s.minHeight, textHeight + 2 * s.paddingVertical));
    // A new height resizes the multi-line editor, and its Resize event schedules this method
    // again; doing nothing when the height already fits ends that cycle.
    if (m_box->height() != height || m_box->minimumHeight() != height) {
        m_box->setFixedHeight(height);
        updateGeometry();
    }
    m_box->layOut();
}

void QvTextField::updateAccessibility()
{
    const QString label = semanticLabel();
    // The editor is what holds the focus, so it carries the name as well as the field, and the
    // error text as its description.
    m_editor->setAccessibleName(label);
    m_editor->setAccessibleDescription(m_options.errorText.value_or(QString()));
    setAccessibleName(label);
}

void QvTextField::controllerChanged(const QString& text)
{
    // A listener may delete the field while it handles the signal; no member may be touched after
    // that.
    QPointer<QvTextField> self(this);
    emit textChanged(text);
    if (!self)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(m_editor)) {
        // After typing, the editor already holds this text. Setting it again would throw the
        // cursor to the end in the middle of an edit.
        if (line->text() != text)
            line->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_editor)) {
        if (plain->toPlainText() != text) {
            m_settingText = true;
            plain->setPlainText(text);
            QTextCursor c = plain->textCursor();
            c.movePosition(QTextCursor::End);
            plain->setTextCursor(c);
            m_settingText = false;
        }
        // The next edit is compared with this text, and the formatters get it as the old one.
        m_lastAccepted = text;
        updateBoxHeight();
    }
}

void QvTextField::userEdited(const QString& text)
{
    // The controller comes first, so that an onChanged handler that calls text() gets the new
    // value.
    m_controller->setText(text);
    if (!isSingleLine())
        updateBoxHeight();
    if (m_options.onChanged) {
        // The call runs on a copy, as the handler may destroy the field and the stored function
        // with it. Nothing of the field is used afterwards.
        auto onChanged = m_options.onChanged;
        onChanged(text);
    }
}

void QvTextField::submit()
{
    const QvTextInputAction action = textInputAction();
    const QString current = text();
    QPointer<QvTextField> self(this);
    if (m_options.onSubmitted) {
        auto onSubmitted = m_options.onSubmitted;
        onSubmitted(current);
    }
    // The focus moves on only if the handler left both the field and its focus in place; a handler
    // that focused something else keeps its choice.
    if (self && action == QvTextInputAction::next && m_editor && m_editor->hasFocus())
        focusNextChild();
}

// Returns true when the key is used up and the editor must not see it. Shift+Enter and the
// keypad's Enter count as plain Enter.
bool QvTextField::handleEnter(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (!isSingleLine() && textInputAction() == QvTextInputAction::newline)
        return false; // the editor starts a new line
    if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false; // Ctrl+Enter and the like belong to the window's shortcuts
    // A field that does something with Enter keeps it; otherwise Enter goes on to the enclosing
    // form or dialog, whose default action it runs.
    const bool used = bool(m_options.onSubmitted) || textInputAction() == QvTextInputAction::next;
    QPointer<QvTextField> self(this);
    submit();
    // If the field is gone, the event must stop here: passing it on would hand it to an editor
    // that no longer exists.
    return used || !self;
}

bool QvTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (handleEnter(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::EnabledChange:
            // The box draws the focus and disabled looks, but these events go to the editor, so
            // the box has to be told to repaint.
            m_box->update();
            break;
        case QEvent::Resize:
            if (!isSingleLine())
                QTimer::singleShot(0, this, [this] { updateBoxHeight(); });
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QvTextField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_options.autofocus && !m_autofocusDone) {
        // Only the first show counts, so hiding the field and showing it again does not pull the
        // focus back.
        m_autofocusDone = true;
        // After the first frame, unless something inside the window took the focus meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && isEnabled() && m_editor)
                m_editor->setFocus(Qt::OtherFocusReason);
        });
    }
}

void QvTextField::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        m_box->update();
    QWidget::changeEvent(event);
}

bool QvTextField::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ParentChange:
    case QEvent::Polish:
        // A field made before it joined its window takes that window's theme now.
        applyLook();
        break;
    default:
        // Qt sends ParentChange only to the widget that was moved, not to those inside it, so a
        // moved ancestor has to be noticed in another way: here, or by the tokens check in the
        // box's paintEvent.
        if (event->type() == OvTreeChangeEvent::eventType())
            applyLook();
        break;
    }
    return QWidget::event(event);
}

} // namespace orvanta
