/*
 * Marks widgets as live regions through a dynamic property and raises their announcements. The
 * property's presence makes a widget live and its text holds the liveness, so
 * qvAnnounceLiveRegion() has no effect on a widget that was not marked first.
 */
#include "design/interaction/qv_live_region.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

namespace orvanta {

namespace {
constexpr const char* kLiveProperty = "qvLiveRegion";
}

void qvMarkLiveRegion(QWidget* widget, QvLiveness liveness)
{
    widget->setProperty(kLiveProperty, liveness == QvLiveness::assertive ? QStringLiteral("assertive")
                                                                         : QStringLiteral("polite"));
}

bool qvIsLiveRegion(const QWidget* widget)
{
    return widget && widget->property(kLiveProperty).isValid();
}

QvLiveness qvLiveness(const QWidget* widget)
{
    // A null or unmarked widget reads as polite, since a missing property converts to an empty
    // string.
    return widget && widget->property(kLiveProperty).toString() == QLatin1String("assertive") ? QvLiveness::assertive
                                                                                               : QvLiveness::polite;
}

void qvAnnounceLiveRegion(QWidget* widget)
{
    // The marker test also rejects null, so it has to come before isVisible().
    if (!qvIsLiveRegion(widget) || !widget->isVisible())
        return;
    QAccessibleEvent shown(widget, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    QAccessibleEvent named(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    emit QvLiveAnnouncements::instance()->announced(widget, qvLiveness(widget));
}

QvLiveAnnouncements* QvLiveAnnouncements::instance()
{
    static QvLiveAnnouncements* announcements = new QvLiveAnnouncements(qApp);
    return announcements;
}

} // namespace orvanta
