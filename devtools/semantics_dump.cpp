/*
 * Turns the accessibility trees of the shown windows into text lines and a JSON answer.
 * devSemanticsRoots() picks the windows, walk() reads each one's tree into lines, and
 * devSemanticsAnswer() filters the result. No function here creates a DevSemanticsHandle, so the
 * caller decides how long accessibility stays switched on.
 */
#include "devtools/semantics_dump.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QWidget>
#include <QWindow>
#include <unordered_set>

namespace orvanta {

namespace {

// Deeper than any real screen; stops a tree whose nodes point back at their ancestors.
constexpr int kMaxDepth = 200;

bool isButton(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
        return true;
    default:
        return false;
    }
}

// A push button labelled "Salvar" with the description "Ctrl+S" gives "Salvar (Ctrl+S) [botão]".
// An empty result tells walk() to add no line, though it still reads the children.
QString lineOf(QAccessibleInterface* node, const QAccessible::State& state)
{
    const QString label = node->text(QAccessible::Name);
    if (label.isEmpty())
        return QString();
    QStringList parts{label};
    if (const QString hint = node->text(QAccessible::Description); !hint.isEmpty())
        parts.append(QLatin1Char('(') + hint + QLatin1Char(')'));
    const QAccessible::Role role = node->role();
    if (role == QAccessible::Heading)
        parts.append(QStringLiteral("[cabeçalho]"));
    if (isButton(role))
        parts.append(QStringLiteral("[botão]"));
    if (state.selected)
        parts.append(QStringLiteral("[selecionado]"));
    return parts.join(QLatin1Char(' '));
}

void walk(QAccessibleInterface* node, int depth, std::unordered_set<const QAccessibleInterface*>& seen,
          QStringList& lines)
{
    // insert() reports false for a node already visited, so a node reached by two paths gives its
    // lines once and a cycle ends at the first repeat.
    if (!node || !node->isValid() || depth > kMaxDepth || !seen.insert(node).second)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    if (const QString line = lineOf(node, state); !line.isEmpty())
        lines.append(line);
    const int count = node->childCount();
    for (int i = 0; i < count; ++i)
        walk(node->child(i), depth + 1, seen, lines);
}

} // namespace

DevSemanticsHandle::DevSemanticsHandle()
{
    if (!QAccessible::isActive()) {
        QAccessible::setActive(true);
        switchedOn_ = true;
    }
}

DevSemanticsHandle::~DevSemanticsHandle()
{
    if (switchedOn_)
        QAccessible::setActive(false);
}

QList<QWidget*> devSemanticsRoots(QWidget* first)
{
    QList<QWidget*> roots;
    if (first && first->isVisible())
        roots.append(first);
    const QWidgetList widgets = QApplication::topLevelWidgets();
    // Top-level widgets come in no particular order; their windows in the order they were made.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        for (QWidget* widget : widgets) {
            // A widget that has no native window yet has a null windowHandle() and matches none of
            // the windows. The contains() test keeps `first` from being listed twice.
            if (widget->windowHandle() == window && widget->isVisible() && !roots.contains(widget))
                roots.append(widget);
        }
    }
    return roots;
}

QStringList devSemanticsLines(QAccessibleInterface* node)
{
    QStringList lines;
    // The set is new for each root, so repeats are dropped within one tree but not between roots.
    std::unordered_set<const QAccessibleInterface*> seen;
    walk(node, 0, seen, lines);
    return lines;
}

QStringList devSemanticsLines(const QList<QWidget*>& roots)
{
    QStringList lines;
    for (QWidget* root : roots)
        lines += devSemanticsLines(QAccessible::queryAccessibleInterface(root));
    return lines;
}

QJsonObject devSemanticsAnswer(const QStringList& lines, const QString& contains)
{
    QJsonArray labels;
    for (const QString& line : lines) {
        if (contains.isEmpty() || line.contains(contains, Qt::CaseSensitive))
            labels.append(line);
    }
    // The count ignores the filter: 40 lines of which 3 match give a count of 40 and 3 labels.
    return {{QStringLiteral("count"), qint64(lines.size())}, {QStringLiteral("labels"), labels}};
}

} // namespace orvanta
