#include "database/event_rows.h"

#include <QDateTime>
#include <QStringList>

namespace orvanta {

namespace {

QString show(const QString& v) { return v; }
QString show(int v) { return QString::number(v); }
QString show(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString show(FloatingDateTime v) { return floatingIsoText(v); }
QString show(Instant v) {
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(v.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}
template <typename T>
QString show(const std::optional<T>& v) {
    return v ? show(*v) : QStringLiteral("null");
}
template <typename T>
QString show(const Value<T>& v) {
    return v.present() ? QStringLiteral("Value(") + show(v.value()) + u')' : QStringLiteral("Value.absent()");
}

class Printer {
public:
    explicit Printer(const char* type) : out_(QString::fromLatin1(type) + u'(') {}
    template <typename T>
    Printer& field(const char* name, const T& value) {
        if (!first_) out_ += QStringLiteral(", ");
        first_ = false;
        out_ += QString::fromLatin1(name) + QStringLiteral(": ") + show(value);
        return *this;
    }
    QString done() { return out_ + u')'; }

private:
    QString out_;
    bool first_ = true;
};

} // namespace

QString EventModelData::toString() const {
    return Printer("EventModelData")
        .field("id", id)
        .field("uid", uid)
        .field("title", title)
        .field("notes", notes)
        .field("location", location)
        .field("searchText", searchText)
        .field("color", color)
        .field("allDay", allDay)
        .field("startAt", startAt)
        .field("endAt", endAt)
        .field("repeat", repeat)
        .field("weekdays", weekdays)
        .field("repeatUntil", repeatUntil)
        .field("reminderMinutes", reminderMinutes)
        .field("reminderDaysBefore", reminderDaysBefore)
        .field("snoozedUntil", snoozedUntil)
        .field("snoozedOccurrenceStartAt", snoozedOccurrenceStartAt)
        .field("createdAt", createdAt)
        .field("updatedAt", updatedAt)
        .field("hlc", hlc)
        .field("deletedAt", deletedAt)
        .done();
}

bool EventModelCompanion::hasPresentField() const {
    return id.present() || uid.present() || title.present() || notes.present() || location.present() ||
           searchText.present() || color.present() || allDay.present() || startAt.present() || endAt.present() ||
           repeat.present() || weekdays.present() || repeatUntil.present() || reminderMinutes.present() ||
           reminderDaysBefore.present() || snoozedUntil.present() || snoozedOccurrenceStartAt.present() ||
           createdAt.present() || updatedAt.present() || hlc.present() || deletedAt.present();
}

QString EventModelCompanion::toString() const {
    return Printer("EventModelCompanion")
        .field("id", id)
        .field("uid", uid)
        .field("title", title)
        .field("notes", notes)
        .field("location", location)
        .field("searchText", searchText)
        .field("color", color)
        .field("allDay", allDay)
        .field("startAt", startAt)
        .field("endAt", endAt)
        .field("repeat", repeat)
        .field("weekdays", weekdays)
        .field("repeatUntil", repeatUntil)
        .field("reminderMinutes", reminderMinutes)
        .field("reminderDaysBefore", reminderDaysBefore)
        .field("snoozedUntil", snoozedUntil)
        .field("snoozedOccurrenceStartAt", snoozedOccurrenceStartAt)
        .field("createdAt", createdAt)
        .field("updatedAt", updatedAt)
        .field("hlc", hlc)
        .field("deletedAt", deletedAt)
        .done();
}

InvalidDataError::InvalidDataError(const QString& message) : std::runtime_error(message.toStdString()) {}

} // namespace orvanta
