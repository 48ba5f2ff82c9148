#pragma once

#include <QAccessibleWidget>

namespace orvanta {

// A dialog-like widget whose accessible name is one of its own texts (a title, a product name),
// read when asked so that it follows the widget. Installed with QAccessible::installFactory.
template <typename Widget, QString (Widget::*Name)() const, QAccessible::Role Role = QAccessible::Dialog>
class QvNamedAccessible : public QAccessibleWidget {
public:
    explicit QvNamedAccessible(Widget* widget) : QAccessibleWidget(widget, Role) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return (static_cast<Widget*>(widget())->*Name)();
        return QAccessibleWidget::text(t);
    }

    static QAccessibleInterface* factory(const QString&, QObject* object)
    {
        if (auto* w = qobject_cast<Widget*>(object))
            return new QvNamedAccessible(w);
        return nullptr;
    }
};

} // namespace orvanta
