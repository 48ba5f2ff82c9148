#include "editor/event_panel_pieces.h"

#include "design/ov_icon.h"
#include "design/ov_text.h"
#include "design/ov_theme.h"
#include "design/ov_typography.h"
#include "design/qv_button.h"
#include "events/event_draft.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr double kFieldRadius = 6;
constexpr int kFieldPaddingH = 10;
constexpr int kFieldPaddingV = 7;
constexpr int kSingleLineHeight = 32;

OvTextStyle errorStyle(const QWidget* context)
{
    // Errors are told by the icon and the strong text colour: the tokens have no error role.
    OvTextStyle style = textStyle12(context);
    style.color = OvThemeTokens::of(context)->textPrimary;
    return style;
}

} // namespace

PanelFieldRow::PanelFieldRow(const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent), m_label(new OvText(label, textStyle12Muted, OvTextOverflow::wrap, this)), m_control(control),
      m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_label);
    m_column->addSpacing(2);
    m_label->setAccessibleHidden(true);
    if (control) {
        control->setParent(this);
        m_column->addWidget(control, 0, Qt::AlignLeft);
    }
}

void PanelFieldRow::setLabel(const QString& label)
{
    m_label->setText(label);
}

QString PanelFieldRow::label() const
{
    return m_label->text();
}

void PanelFieldRow::addBelow(QWidget* widget)
{
    widget->setParent(this);
    m_column->addWidget(widget);
}

PanelFieldError::PanelFieldError(const QString& text, const QString& key, QWidget* parent)
    : QWidget(parent), m_text(new OvText(text, errorStyle, OvTextOverflow::wrap, this))
{
    setObjectName(key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(4);
    auto* icon = new OvIcon(OvIcons::warning, 16, std::nullopt, this);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    setAccessibleName(text);
}

void PanelFieldError::setText(const QString& text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString PanelFieldError::text() const
{
    return m_text->text();
}

PanelFieldNote::PanelFieldNote(const QString& text, const QString& key, QWidget* parent)
    : QWidget(parent), m_text(new OvText(text, textStyle12Muted, OvTextOverflow::wrap, this))
{
    setObjectName(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->addWidget(m_text);
    setAccessibleName(text);
}

void PanelFieldNote::setText(const QString& text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString PanelFieldNote::text() const
{
    return m_text->text();
}

PanelTextField::PanelTextField(Options options, std::function<void(const QString&)> onEdited, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_onEdited(std::move(onEdited))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFieldPaddingH, m_options.multiLine ? kFieldPaddingV : 0, kFieldPaddingH / 2,
                               m_options.multiLine ? kFieldPaddingV : 0);
    if (m_options.multiLine) {
        m_plain = new QPlainTextEdit(this);
        m_plain->setFrameShape(QFrame::NoFrame);
        m_plain->setTabChangesFocus(true);
        m_plain->setPlaceholderText(m_options.placeholder);
        m_plain->setAccessibleName(m_options.accessibleName);
        m_plain->document()->setDocumentMargin(0);
        m_plain->viewport()->setAutoFillBackground(false);
        m_plain->setAutoFillBackground(false);
        m_plain->installEventFilter(this);
        layout->addWidget(m_plain);
        connect(m_plain, &QPlainTextEdit::textChanged, this, &PanelTextField::onPlainChanged);
        connect(m_plain->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { updateHeight(); });
    } else {
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        m_line->setPlaceholderText(m_options.placeholder);
        m_line->setAccessibleName(m_options.accessibleName);
        m_line->installEventFilter(this);
        layout->addWidget(m_line);
        connect(m_line, &QLineEdit::textEdited, this, [this](const QString& edited) {
            QString text = edited;
            const int max = m_options.maxLength;
            if (max > 0 && text.size() > max) {
                const int caret = m_line->cursorPosition();
                // A full field refuses more; otherwise the edit is cut at the limit.
                text = m_lastText.size() >= max ? m_lastText : clipText(text, max);
                m_line->setText(text);
                m_line->setCursorPosition(std::min<int>(caret, text.size()));
                if (text == m_lastText)
                    return;
            }
            m_lastText = text;
            if (m_onEdited)
                m_onEdited(text);
        });
        // On one line Enter moves on to the next control.
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(m_line, &tab);
        });
    }
    m_lines = std::max(1, m_options.minLines);
    applyLook();
    updateHeight();
}

QString PanelTextField::text() const
{
    return m_plain ? m_plain->toPlainText() : m_line->text();
}

void PanelTextField::setText(const QString& text, int caret)
{
    const int at = std::clamp(caret, 0, int(text.size()));
    m_setting = true;
    if (m_plain) {
        m_plain->setPlainText(text);
        QTextCursor cursor = m_plain->textCursor();
        cursor.setPosition(at);
        m_plain->setTextCursor(cursor);
    } else {
        m_line->setText(text);
        m_line->setCursorPosition(at);
    }
    m_setting = false;
    m_lastText = text;
}

int PanelTextField::caretPosition() const
{
    return m_plain ? m_plain->textCursor().position() : m_line->cursorPosition();
}

void PanelTextField::selectAll()
{
    if (m_plain)
        m_plain->selectAll();
    else
        m_line->selectAll();
}

QWidget* PanelTextField::editor() const
{
    return m_plain ? static_cast<QWidget*>(m_plain) : m_line;
}

int PanelTextField::visibleLines() const
{
    return m_lines;
}

void PanelTextField::onPlainChanged()
{
    if (m_setting)
        return;
    QString text = m_plain->toPlainText();
    const int max = m_options.maxLength;
    if (max > 0 && text.size() > max) {
        const int caret = m_plain->textCursor().position();
        text = m_lastText.size() >= max ? m_lastText : clipText(text, max);
        m_setting = true;
        m_plain->setPlainText(text);
        QTextCursor cursor = m_plain->textCursor();
        cursor.setPosition(std::min<int>(caret, text.size()));
        m_plain->setTextCursor(cursor);
        m_setting = false;
        if (text == m_lastText)
            return;
    }
    m_lastText = text;
    if (m_onEdited)
        m_onEdited(text);
}

int PanelTextField::lineHeight() const
{
    return int(std::ceil(QFontMetricsF(editor()->font()).lineSpacing()));
}

void PanelTextField::updateHeight()
{
    int height = kSingleLineHeight;
    if (m_plain) {
        int lines = 0;
        for (QTextBlock block = m_plain->document()->begin(); block.isValid(); block = block.next())
            lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
        m_lines = std::clamp(lines, m_options.minLines, m_options.maxLines);
        height = m_lines * lineHeight() + 2 * kFieldPaddingV + 2;
    }
    if (height != this->height() || minimumHeight() != height) {
        setFixedHeight(height);
        updateGeometry();
    }
}

QSize PanelTextField::sizeHint() const
{
    return {240, height() > 0 ? height() : kSingleLineHeight};
}

QSize PanelTextField::minimumSizeHint() const
{
    return {80, sizeHint().height()};
}

void PanelTextField::applyLook()
{
    const auto tokens = OvThemeTokens::of(this);
    const OvTextStyle style = textStyle14(this);
    QPalette palette = editor()->palette();
    palette.setColor(QPalette::Text, tokens->textPrimary.toQColor());
    palette.setColor(QPalette::PlaceholderText, tokens->inputPlaceholder.toQColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Highlight, tokens->accent.toQColor());
    palette.setColor(QPalette::HighlightedText, tokens->onAccent.toQColor());
    editor()->setPalette(palette);
    editor()->setFont(style.font);
    if (m_plain) {
        m_plain->viewport()->setPalette(palette);
        m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    updateHeight();
}

bool PanelTextField::event(QEvent* event)
{
    // A new theme or font: the editor's colours and font follow.
    if (event->type() == OvTreeChangeEvent::eventType() || event->type() == QEvent::FontChange)
        applyLook();
    return QWidget::event(event);
}

bool PanelTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void PanelTextField::paintEvent(QPaintEvent*)
{
    const auto tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = editor()->hasFocus();
    const double border = focused ? 2 : 1;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen((focused ? tokens->accent : tokens->controlOutline).toQColor(), border));
    p.setBrush(tokens->inputFill.toQColor());
    p.drawRoundedRect(box, kFieldRadius, kFieldRadius);
}

PanelBanner::PanelBanner(OvIcons icon, const QString& key, QWidget* parent)
    : QWidget(parent), m_text(new OvText({}, textStyle14, OvTextOverflow::wrap, this)), m_buttons(new QHBoxLayout)
{
    setObjectName(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new OvIcon(icon, 16, std::nullopt, this), 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    column->addLayout(row);
    m_buttons->setSpacing(8);
    m_buttons->addStretch(1);
    column->addLayout(m_buttons);
}

void PanelBanner::setText(const QString& text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString PanelBanner::text() const
{
    return m_text->text();
}

void PanelBanner::setActions(const QList<Action>& actions)
{
    while (m_buttons->count() > 1) {
        QLayoutItem* item = m_buttons->takeAt(1);
        delete item->widget();
        delete item;
    }
    for (const Action& action : actions) {
        auto* button = new QvButton(action.label, action.run, QvButtonKind::secondary, this);
        button->setObjectName(action.key);
        m_buttons->addWidget(button);
    }
}

QvButton* PanelBanner::button(const QString& key) const
{
    return findChild<QvButton*>(key);
}

void PanelBanner::paintEvent(QPaintEvent*)
{
    const auto tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tokens->controlOutline.toQColor(), 1));
    p.setBrush(tokens->backgroundAlt.toQColor());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

PanelEmptyView::PanelEmptyView(std::function<void()> newEvent, QWidget* parent)
    : QWidget(parent), m_title(new OvText({}, textStyle15Semibold, OvTextOverflow::wrap, this)),
      m_text(new OvText({}, textStyle12Muted, OvTextOverflow::wrap, this)),
      m_new(new QvButton({}, std::move(newEvent), QvButtonKind::primary, this))
{
    m_title->setAlignment(Qt::AlignHCenter);
    m_text->setAlignment(Qt::AlignHCenter);
    m_new->setIcon(OvIcons::plus);
    m_new->setObjectName(QStringLiteral("event-panel-new"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(2);
    column->addWidget(m_title);
    column->addSpacing(6);
    column->addWidget(m_text);
    column->addSpacing(16);
    column->addWidget(m_new, 0, Qt::AlignHCenter);
    column->addStretch(3);
}

void PanelEmptyView::setTexts(const QString& title, const QString& text, const QString& action)
{
    m_title->setText(title);
    m_text->setText(text);
    m_new->setLabel(action);
}

} // namespace orvanta
