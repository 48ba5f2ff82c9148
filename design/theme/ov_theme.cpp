/*
 * Finds a widget's theme by walking up its parents to the nearest attached one, with a single
 * application-wide value as the last resort. Attached themes sit in holder objects indexed by a
 * shared hash. Each change updates the stored state first and notifies afterwards, so a handler
 * that looks its theme up again already gets the new one.
 */
#include "design/theme/ov_theme.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

namespace orvanta {
namespace {

class ThemeHolder;

// Widget -> its theme holder. Controls look their theme up on every paint, up the whole chain
// of parents, so this is a hash probe per ancestor rather than a property lookup.
QHash<const QWidget*, ThemeHolder*>& holders()
{
    static QHash<const QWidget*, ThemeHolder*> map;
    return map;
}

// Holds a subtree's theme; a child of the widget, so it lives exactly as long as the widget.
class ThemeHolder : public QObject {
public:
    explicit ThemeHolder(QWidget* owner) : QObject(owner), m_owner(owner) { holders().insert(owner, this); }
    // Runs while the owner is itself being destroyed, so m_owner serves purely as a hash key and
    // is not dereferenced.
    ~ThemeHolder() override { holders().remove(m_owner); }
    OvThemeAttachment theme;

private:
    const QWidget* m_owner;
};

ThemeHolder* holderOf(const QWidget* widget)
{
    const auto& map = holders();
    return map.isEmpty() ? nullptr : map.value(widget, nullptr);
}

OvThemeAttachment& applicationThemeRef()
{
    // Starts as light without tokens, which means the current light set.
    static OvThemeAttachment theme;
    return theme;
}

void notifyWidget(QWidget* widget, OvTreeChangeEvent::What what)
{
    OvTreeChangeEvent event(what);
    // sendEvent() delivers before it returns, so the event can live on the stack; update() merely
    // schedules the repaint.
    QCoreApplication::sendEvent(widget, &event);
    widget->update();
}

} // namespace

OvTreeChangeEvent::OvTreeChangeEvent(What what) : QEvent(eventType()), m_what(what) {}

QEvent::Type OvTreeChangeEvent::eventType()
{
    // Registered once, on first use, so all events of this class share one type number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace OvTheme {

void install(QWidget* widget, OvThemeAttachment theme)
{
    Q_ASSERT(widget);
    ThemeHolder* holder = holderOf(widget);
    // A first install notifies even when the theme equals the inherited one; installing an equal
    // theme again on the same widget does nothing.
    if (!holder) {
        holder = new ThemeHolder(widget);
    } else if (holder->theme == theme) {
        return;
    }
    holder->theme = std::move(theme);
    notifySubtree(widget, OvTreeChangeEvent::What::theme);
}

void uninstall(QWidget* widget)
{
    if (ThemeHolder* holder = holderOf(widget)) {
        // The destructor takes the holder out of the hash, so it must run before the notification:
        // lookups made by the handlers then reach the ancestors.
        delete holder;
        notifySubtree(widget, OvTreeChangeEvent::What::theme);
    }
}

std::optional<OvThemeAttachment> maybeOf(const QWidget* widget)
{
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
    // Tokens compare by pointer, not by colour: two sets with equal colours still count as a
    // change.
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
    // The search is recursive and also reaches descendants that carry a theme of their own.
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
    if (theme.tokens)
        return theme.tokens;
    // Chosen at each call, so an attachment without tokens follows OvThemeTokens::setCurrent()
    // from the next lookup on.
    return theme.brightness == OvBrightness::dark ? currentDark() : currentLight();
}

} // namespace orvanta
