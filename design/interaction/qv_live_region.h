#pragma once
// Live regions: texts that assistive technology announces when they appear or change (an error
// under a field, a notice, a status entry). Qt has no live-region attribute, so a live widget
// carries a marker and raises the show and name-change events that screen readers follow; its
// accessible role is an alert (`assertive`) or a status text (`polite`).
#include <QObject>
#include <QString>

class QWidget;

namespace orvanta {

enum class QvLiveness { polite, assertive };

// Marks `widget` as a live region.
void qvMarkLiveRegion(QWidget* widget, QvLiveness liveness = QvLiveness::polite);
bool qvIsLiveRegion(const QWidget* widget);
QvLiveness qvLiveness(const QWidget* widget);

// Tells assistive technology that the live widget's text was shown or changed (nothing for a
// widget that is not live or not visible).
void qvAnnounceLiveRegion(QWidget* widget);

// Hears every announcement of the process, whether or not a screen reader is running (an
// in-app reader, the tests).
class QvLiveAnnouncements : public QObject {
    Q_OBJECT
public:
    static QvLiveAnnouncements* instance();

signals:
    void announced(QWidget* widget, QvLiveness liveness);

private:
    using QObject::QObject;
};

} // namespace orvanta
