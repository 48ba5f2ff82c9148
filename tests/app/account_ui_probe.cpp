// Linked only into the sign-in end-to-end build of the application library (sign_in_e2e.cmake):
// presses keys as a keyboard does and reads back what the running program's screens show.
//
// Protocol on the local socket ORVANTA_TEST_PROBE_SOCKET: one JSON object per line each way.
// {"op": "key", "key": "tab"|"enter"|"space"|"escape"|"up"|"down", "shift": bool}: one press and
// release at the focus, through the application's shortcuts and the focus chain as a keyboard's
// would go; {"op": "texts", "prefix"}: every shown widget whose key (object name) begins with the
// prefix, as {"key", "text", "focused"}; {"op": "focus"}: the focused control's key and text;
// {"op": "dialogs"}: the titles of the open dialogs.
#include "design/interaction/qv_interactive.h"
#include "design/overlays/qv_dialog.h"
#include "tests/support/app_control/json_lines.h"

#include <QApplication>
#include <QLocalSocket>
#include <QTest>
#include <QVariant>
#include <QWidget>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvanta {
namespace {

using Json = nlohmann::json;

std::string text(const QString& value)
{
    return value.toStdString();
}

// What a person reads on the widget: a control's accessible text, a text's own text, else the
// texts inside it, one per line.
QString shownText(const QWidget* widget)
{
    if (const auto* interactive = qobject_cast<const QvInteractive*>(widget))
        return interactive->accessibleText();
    if (const QVariant own = widget->property("text"); own.isValid())
        return own.toString();
    QStringList lines;
    for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        if (const QString line = shownText(child); !line.isEmpty())
            lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

void collect(const QWidget* widget, const QString& prefix, Json& out)
{
    if (!widget->isVisible())
        return;
    if (!widget->objectName().isEmpty() && widget->objectName().startsWith(prefix))
        out.push_back(Json{{"key", text(widget->objectName())},
                           {"text", text(shownText(widget))},
                           {"focused", widget->hasFocus()}});
    for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        collect(child, prefix, out);
}

std::optional<Qt::Key> keyNamed(const std::string& name)
{
    static const std::map<std::string, Qt::Key> keys = {
        {"tab", Qt::Key_Tab},     {"enter", Qt::Key_Return}, {"space", Qt::Key_Space},
        {"escape", Qt::Key_Escape}, {"up", Qt::Key_Up},       {"down", Qt::Key_Down},
    };
    const auto found = keys.find(name);
    return found == keys.end() ? std::nullopt : std::optional<Qt::Key>(found->second);
}

QWidget* keyTarget()
{
    if (QWidget* focused = QApplication::focusWidget())
        return focused;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            return top;
    return nullptr;
}

Json handle(const Json& request)
{
    const std::string op = request.value("op", "");
    if (op == "key") {
        const std::optional<Qt::Key> key = keyNamed(request.value("key", ""));
        QWidget* target = keyTarget();
        if (!key || !target)
            return Json{{"ok", false}, {"error", key ? "nothing to type into" : "unknown key"}};
        const Qt::KeyboardModifiers modifiers = request.value("shift", false) ? Qt::ShiftModifier : Qt::NoModifier;
        // Tab with Shift is what a keyboard sends as Backtab.
        const Qt::Key sent = *key == Qt::Key_Tab && modifiers ? Qt::Key_Backtab : *key;
        QTest::keyClick(target, sent, modifiers);
        return Json{{"ok", true}};
    }
    if (op == "texts") {
        const QString prefix = QString::fromStdString(request.value("prefix", ""));
        Json found = Json::array();
        for (const QWidget* top : QApplication::topLevelWidgets())
            collect(top, prefix, found);
        return Json{{"ok", true}, {"widgets", found}};
    }
    if (op == "focus") {
        const QWidget* focused = QApplication::focusWidget();
        QString key;
        for (const QWidget* w = focused; w && key.isEmpty(); w = w->parentWidget())
            key = w->objectName();
        return Json{{"ok", true},
                    {"key", text(key)},
                    {"text", focused ? text(shownText(focused)) : std::string()},
                    {"widget", focused ? focused->metaObject()->className() : ""}};
    }
    if (op == "dialogs") {
        Json titles = Json::array();
        for (const QWidget* top : QApplication::topLevelWidgets())
            for (const QvDialog* dialog : top->findChildren<QvDialog*>())
                if (dialog->isVisible())
                    titles.push_back(text(dialog->title()));
        return Json{{"ok", true}, {"titles", titles}};
    }
    return Json{{"ok", false}, {"error", "unknown op"}};
}

void answer(QLocalSocket* socket, const QByteArray& line)
{
    const Json request = Json::parse(line.toStdString(), nullptr, false);
    const Json reply = request.is_object() ? handle(request) : Json{{"ok", false}, {"error", "not JSON"}};
    socket->write(QByteArray::fromStdString(reply.dump()) + '\n');
    socket->flush();
}

// The library is loaded by the host once its application object exists.
const bool started = testing::serveLinesWhenRunning("ORVANTA_TEST_PROBE_SOCKET", "test probe", answer);

} // namespace
} // namespace orvanta
