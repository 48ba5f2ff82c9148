#include "events/repeat_rule.h"

#include <QStringList>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace orvanta {

using ::qHash;

namespace {

const char* const kRepeatKindNames[] = {"none", "daily", "weekly", "monthly", "yearly"};

QString untilText(const OptionalDate& until)
{
    return until ? floatingIsoText(*until) : QStringLiteral("null");
}

size_t hashDate(const OptionalDate& date, size_t seed)
{
    return date ? qHash(qint64(date->time_since_epoch().count()), seed) : qHash(-1, seed);
}

} // namespace

QString enumName(RepeatKind kind)
{
    return QString::fromLatin1(kRepeatKindNames[int(kind)]);
}

QString enumText(RepeatKind kind)
{
    return QStringLiteral("RepeatKind.") + enumName(kind);
}

RepeatKind repeatKindByName(const QString& name)
{
    for (int i = 0; i < 5; ++i) {
        if (name == QLatin1String(kRepeatKindNames[i]))
            return RepeatKind(i);
    }
    return RepeatKind::none;
}

WeeklyRepeat::WeeklyRepeat(std::initializer_list<int> weekdays, OptionalDate until)
    : weekdays_(weekdays), until_(until)
{
    init();
}

WeeklyRepeat::WeeklyRepeat(const std::set<int>& weekdays, OptionalDate until)
    : weekdays_(weekdays.begin(), weekdays.end()), until_(until)
{
    init();
}

WeeklyRepeat::WeeklyRepeat(const QList<int>& weekdays, OptionalDate until) : weekdays_(weekdays), until_(until)
{
    init();
}

void WeeklyRepeat::init()
{
    std::sort(weekdays_.begin(), weekdays_.end());
    weekdays_.erase(std::unique(weekdays_.begin(), weekdays_.end()), weekdays_.end());
    mask_ = 0;
    for (int w : weekdays_) {
        if (isValidWeekday(w))
            mask_ |= 1u << (w - 1);
    }
}

RepeatRule RepeatRule::of(RepeatKind kind, OptionalDate until, const std::set<int>& weekdays)
{
    switch (kind) {
    case RepeatKind::none:
        return NoRepeat{};
    case RepeatKind::daily:
        return DailyRepeat{until};
    case RepeatKind::weekly:
        return WeeklyRepeat(weekdays, until);
    case RepeatKind::monthly:
        return MonthlyRepeat{until};
    case RepeatKind::yearly:
        return YearlyRepeat{until};
    }
    return NoRepeat{};
}

OptionalDate RepeatRule::until() const
{
    return std::visit(
        [](const auto& r) -> OptionalDate {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, NoRepeat>)
                return std::nullopt;
            else if constexpr (std::is_same_v<T, WeeklyRepeat>)
                return r.until();
            else
                return r.until;
        },
        rule_);
}

RepeatRule RepeatRule::withUntil(OptionalDate until) const
{
    return std::visit(
        [&](const auto& r) -> RepeatRule {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, NoRepeat>)
                return r;
            else if constexpr (std::is_same_v<T, WeeklyRepeat>)
                return WeeklyRepeat(r.weekdays(), until);
            else
                return T{until};
        },
        rule_);
}

QString RepeatRule::toString() const
{
    switch (kind()) {
    case RepeatKind::none:
        return QStringLiteral("NoRepeat()");
    case RepeatKind::daily:
        return QStringLiteral("DailyRepeat(until: %1)").arg(untilText(until()));
    case RepeatKind::weekly: {
        QStringList days;
        for (int w : as<WeeklyRepeat>()->weekdays())
            days << QString::number(w);
        return QStringLiteral("WeeklyRepeat(weekdays: [%1], until: %2)").arg(days.join(QStringLiteral(", ")), untilText(until()));
    }
    case RepeatKind::monthly:
        return QStringLiteral("MonthlyRepeat(until: %1)").arg(untilText(until()));
    case RepeatKind::yearly:
        return QStringLiteral("YearlyRepeat(until: %1)").arg(untilText(until()));
    }
    return {};
}

std::set<int> decodeWeekdays(const std::optional<QString>& text)
{
    std::set<int> result;
    if (!text || text->isEmpty())
        return result;
    const nlohmann::json parsed = nlohmann::json::parse(text->toStdString(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_array())
        return result;
    for (const nlohmann::json& element : parsed) {
        if (element.is_number_unsigned()) {
            const auto value = element.get<std::uint64_t>();
            if (value >= 1 && value <= 7)
                result.insert(int(value));
        } else if (element.is_number_integer()) {
            const auto value = element.get<std::int64_t>();
            if (value >= 1 && value <= 7)
                result.insert(int(value));
        }
    }
    return result;
}

size_t qHash(const RepeatRule& rule, size_t seed)
{
    size_t h = qHash(int(rule.kind()), seed);
    h = hashDate(rule.until(), h);
    if (const WeeklyRepeat* weekly = rule.as<WeeklyRepeat>()) {
        for (int w : weekly->weekdays())
            h = qHash(w, h);
    }
    return h;
}

} // namespace orvanta
