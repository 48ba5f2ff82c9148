#pragma once
// How an event repeats: never, daily, weekly on a set of weekdays, monthly on the start's
// day of the month, yearly on the start's month and day; each with an optional last date.
#include "events/floating_time.h"

#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>
#include <set>
#include <variant>

namespace orvanta {

enum class RepeatKind { none, daily, weekly, monthly, yearly };

// "none", "daily", ... (the stored form).
QString enumName(RepeatKind kind);
// "RepeatKind.weekly"
QString enumText(RepeatKind kind);
// The kind whose name equals the text; anything else gives none.
RepeatKind repeatKindByName(const QString& name);

using OptionalDate = std::optional<FloatingDateTime>;

struct NoRepeat {
    bool operator==(const NoRepeat&) const = default;
};

struct DailyRepeat {
    OptionalDate until;
    bool operator==(const DailyRepeat&) const = default;
};

// Weekdays are 1 = Monday .. 7 = Sunday. The set is kept sorted and without duplicates, so
// the order in which days were given never matters. Values outside 1..7 are kept until a
// draft is normalised (validation reports what is left).
class WeeklyRepeat {
public:
    WeeklyRepeat() = default;
    WeeklyRepeat(std::initializer_list<int> weekdays, OptionalDate until = std::nullopt);
    WeeklyRepeat(const std::set<int>& weekdays, OptionalDate until = std::nullopt);
    WeeklyRepeat(const QList<int>& weekdays, OptionalDate until = std::nullopt);

    const QList<int>& weekdays() const { return weekdays_; }
    bool hasWeekday(int weekday) const { return weekdays_.contains(weekday); }
    // Bit (w - 1) is set for every valid weekday w in the set.
    unsigned validWeekdayMask() const { return mask_; }
    const OptionalDate& until() const { return until_; }

    bool operator==(const WeeklyRepeat& other) const
    {
        return weekdays_ == other.weekdays_ && until_ == other.until_;
    }

private:
    void init();
    QList<int> weekdays_;
    unsigned mask_ = 0;
    OptionalDate until_;
};

struct MonthlyRepeat {
    OptionalDate until;
    bool operator==(const MonthlyRepeat&) const = default;
};

struct YearlyRepeat {
    OptionalDate until;
    bool operator==(const YearlyRepeat&) const = default;
};

class RepeatRule {
public:
    using Variant = std::variant<NoRepeat, DailyRepeat, WeeklyRepeat, MonthlyRepeat, YearlyRepeat>;

    RepeatRule() = default; // NoRepeat
    RepeatRule(NoRepeat r) : rule_(r) {}
    RepeatRule(DailyRepeat r) : rule_(std::move(r)) {}
    RepeatRule(WeeklyRepeat r) : rule_(std::move(r)) {}
    RepeatRule(MonthlyRepeat r) : rule_(std::move(r)) {}
    RepeatRule(YearlyRepeat r) : rule_(std::move(r)) {}

    // none gives NoRepeat (until and weekdays ignored); weekly keeps the weekday set.
    static RepeatRule of(RepeatKind kind, OptionalDate until, const std::set<int>& weekdays);

    RepeatKind kind() const { return RepeatKind(rule_.index()); }
    bool repeats() const { return rule_.index() != 0; }
    // The last date on which an occurrence may start (inclusive); absent for NoRepeat.
    OptionalDate until() const;
    // A copy with another last date; NoRepeat stays NoRepeat.
    RepeatRule withUntil(OptionalDate until) const;

    template <typename T> bool is() const { return std::holds_alternative<T>(rule_); }
    template <typename T> const T* as() const { return std::get_if<T>(&rule_); }
    const Variant& variant() const { return rule_; }

    // "NoRepeat()", "DailyRepeat(until: ...)", "WeeklyRepeat(weekdays: [1, 3], until: ...)"
    QString toString() const;

    bool operator==(const RepeatRule&) const = default;

private:
    Variant rule_;
};

// The weekday column: a JSON list whose integer elements 1..7 count; anything else gives
// the empty set (never an error).
std::set<int> decodeWeekdays(const std::optional<QString>& text);

size_t qHash(const RepeatRule& rule, size_t seed = 0);

} // namespace orvanta
