/*
 * Resolves the theme of a widget from the nearest ancestor that has one installed, else from the
 * application-wide theme. An installed theme sits in a holder object that a dynamic property on
 * the widget points to. Changes are stored first and then announced synchronously, so a widget
 * that looks its theme up while handling the event already gets the new one.
 */
#include "design/ov_theme.h"

#include <QApplication>
#include <QWidget>

namespace orvanta {
namespace {

constexpr char kThemeProperty[] = "_orvanta_theme";

// Holds a subtree's theme; a child of the widget, so it lives exactly as long as the widget.
class ThemeHolder : public QObject {
public:
    explicit ThemeHolder(QWidget* owner) : QObject(owner) {}
    OvThemeAttachment theme;
};

ThemeHolder* holderOf(const QWidget* widget)
{
    const QVariant v = widget->property(kThemeProperty);
    // The static cast relies on install being the place that writes this property, with a
    // ThemeHolder.
    return v.isValid() ? static_cast<ThemeHolder*>(v.value<QObject*>()) : nullptr;
}

OvThemeAttachment& applicationThemeRef()
{
    static OvThemeAttachment theme;
    return theme;
}

void notifyWidget(QWidget* widget, OvTreeChangeEvent::What what)
{
    OvTreeChangeEvent event(what);
    QCoreApplication::sendEvent(widget, &event);
    widget->update();
}

} // namespace

OvTreeChangeEvent::OvTreeChangeEvent(What what) : QEvent(eventType()), m_what(what) {}

QEvent::Type OvTreeChangeEvent::eventType()
{
    // Registered once, on first use; registering on each call would give every event a different
    // type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace OvTheme {

void install(QWidget* widget, OvThemeAttachment theme)
{
    Q_ASSERT(widget);
    ThemeHolder* holder = holderOf(widget);
    if (!holder) {
        holder = new ThemeHolder(widget);
        widget->setProperty(kThemeProperty, QVariant::fromValue<QObject*>(holder));
    } else if (holder->theme == theme) {
        return;
    }
    holder->theme = std::move(theme);
    notifySubtree(widget, OvTreeChangeEvent::What::theme);
}

void uninstall(QWidget* widget)
{
    if (ThemeHolder* holder = holderOf(widget)) {
        // The property is cleared before the holder is deleted, so no lookup can reach a dangling
        // pointer. The notification follows, when lookups already fall through to the ancestors.
        widget->setProperty(kThemeProperty, QVariant());
        delete holder;
        notifySubtree(widget, OvTreeChangeEvent::What::theme);
    }
}

std::optional<OvThemeAttachment> maybeOf(const QWidget* widget)
{
    // parentWidget also crosses window borders, so a dialog inherits from its parent. A null
    // widget skips the loop, and of then gives the application theme.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const ThemeHolder* holder = holderOf(w))
            return holder->theme;
    return std::nullopt;
}

OvThemeAttachment of(const QWidget* widget)
{
    if (auto theme = maybeOf(widget))
        return *theme;
    return applicationThemeRef();
}

OvThemeAttachment applicationTheme()
{
    return applicationThemeRef();
}

bool setApplicationTheme(OvThemeAttachment theme)
{
    if (applicationThemeRef() == theme)
        return false;
    applicationThemeRef() = std::move(theme);
    notifyAll(OvTreeChangeEvent::What::theme);
    return true;
}

void notifySubtree(QWidget* root, OvTreeChangeEvent::What what)
{
    if (!root)
        return;
    notifyWidget(root, what);
    // The search is recursive and returns plain pointers, so a handler of the event must not
    // delete widgets of this subtree.
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children)
        notifyWidget(child, what);
}

void notifyAll(OvTreeChangeEvent::What what)
{
    if (!qApp)
        return;
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets)
        notifyWidget(w, what);
}

} // namespace OvTheme

OvThemeTokensPtr OvThemeTokens::of(const QWidget* widget)
{
    const OvThemeAttachment theme = OvTheme::of(widget);
    // Explicit tokens win; brightness decides only when there are none.
    if (theme.tokens)
        return theme.tokens;
    return theme.brightness == OvBrightness::dark ? currentDark() : currentLight();
}

} // namespace orvanta
