/*
 * Wraps one text field and keeps its trailing slot in step with the state: a clear button while
 * there is text, else the shortcut's label if one is set, else nothing. Every change of text
 * arrives through the inner field's textChanged signal at updateSuffix, which rebuilds the slot
 * only when the kind of suffix changes. The inner field owns the widget in the slot and deletes it
 * on replacement, so m_clear and m_shortcutLabel are borrowed pointers that must be reset whenever
 * the slot is refilled.
 */
#include "design/fields/qv_search_field.h"

#include "design/controls/qv_icon_button.h"
#include "design/interaction/qv_shortcut_label.h"
#include "l10n/quorvel_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvanta {

QvSearchField::QvSearchField(QvSearchFieldOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    if (!m_options.elementKey.isEmpty())
        setObjectName(m_options.elementKey);
    QvTextFieldOptions field;
    // The names nest: with the key "find", this widget is "find", the text field "find-field", its
    // editor "find-field-input" and the clear button "find-clear".
    field.elementKey = m_options.elementKey.isEmpty() ? QString() : m_options.elementKey + QStringLiteral("-field");
    field.controller = m_options.controller;
    field.placeholder = m_options.placeholder;
    field.onChanged = [this](const QString& text) {
        if (m_options.onChanged)
            m_options.onChanged(text);
    };
    field.onSubmitted = [this](const QString& text) {
        if (m_options.onSubmitted)
            m_options.onSubmitted(text);
    };
    field.autofocus = m_options.autofocus;
    field.textInputAction = QvTextInputAction::search;
    field.textAlign = Qt::AlignLeading;
    field.leadingIcon = OvIcons::search;
    field.semanticLabel = m_options.semanticLabel.isEmpty() ? m_options.placeholder : m_options.semanticLabel;
    m_field = new QvTextField(std::move(field), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_field->editor());

    // The suffix follows the text, whoever changed it.
    connect(m_field, &QvTextField::textChanged, this, &QvSearchField::updateSuffix);
    // Qt asks the filter installed last first, so Escape is seen here before the text field's own
    // filter on the same editor.
    m_field->editor()->installEventFilter(this);
    updateSuffix();
}

QvSearchField::~QvSearchField()
{
    // The editor is destroyed later, by the QWidget destructor, and would otherwise still send its
    // events here.
    m_field->editor()->removeEventFilter(this);
}

const QvSearchFieldStyle& QvSearchField::style()
{
    static const QvSearchFieldStyle s;
    return s;
}

void QvSearchField::setShortcut(std::optional<ShortcutPair> shortcut)
{
    m_options.shortcut = shortcut;
    // A label already on show is updated in place. While the clear button is shown, the new pair
    // is only stored, and appears once the text is empty.
    if (m_shortcutLabel && shortcut) {
        m_shortcutLabel->setPair(*shortcut);
        return;
    }
    // Reached with a label on show only when the shortcut was taken away; the pointer goes first
    // because setTrailing deletes the label with its holder.
    if (m_suffix == Suffix::shortcut) {
        m_suffix = Suffix::none;
        m_shortcutLabel = nullptr;
        m_field->setTrailing(nullptr);
    }
    updateSuffix();
}

void QvSearchField::setPlaceholder(const QString& placeholder)
{
    m_options.placeholder = placeholder;
    m_field->setPlaceholder(placeholder);
    if (m_options.semanticLabel.isEmpty())
        m_field->setSemanticLabel(placeholder);
}

void QvSearchField::clear()
{
    m_field->controller()->clear();
    // The inner field calls onChanged for user edits only, not for a change made through the
    // controller, so the report is made here.
    if (m_options.onChanged)
        m_options.onChanged(QString());
}

void QvSearchField::updateSuffix()
{
    const Suffix wanted = !m_field->text().isEmpty() ? Suffix::clear
        : m_options.shortcut                         ? Suffix::shortcut
                                                     : Suffix::none;
    if (wanted == m_suffix)
        return;
    m_suffix = wanted;
    m_clear = nullptr;
    m_shortcutLabel = nullptr;
    switch (wanted) {
    case Suffix::clear: {
        const QvSearchFieldStyle& s = style();
        m_clear = new QvIconButton(OvIcons::close, QuorvelLocalizations::ofOrEnglish(this)->clear(), [this] { clear(); });
        m_clear->setBoxSize(s.clearBoxSize);
        if (!m_options.elementKey.isEmpty())
            m_clear->setObjectName(m_options.elementKey + QStringLiteral("-clear"));
        m_field->setTrailing(m_clear);
        break;
    }
    case Suffix::shortcut: {
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, int(style().shortcutEndGap), 0);
        m_shortcutLabel = new QvShortcutLabel(*m_options.shortcut, holder);
        row->addWidget(m_shortcutLabel);
        // A press on the label falls through to the box beneath, which focuses the editor.
        holder->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_field->setTrailing(holder);
        break;
    }
    case Suffix::none:
        m_field->setTrailing(nullptr);
        break;
    }
}

bool QvSearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field->editor() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (!m_field->text().isEmpty()) {
                clear();
                return true;
            }
            // An empty field leaves Escape to what encloses it (a dialog closes).
            key->ignore();
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool QvSearchField::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_clear)
        m_clear->setTooltip(QuorvelLocalizations::ofOrEnglish(this)->clear());
    return QWidget::event(event);
}

} // namespace orvanta
