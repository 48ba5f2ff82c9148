#pragma once
// Plain SQL values and the table-change announcements of the database.
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

namespace orvanta {

// NULL, INTEGER, REAL or TEXT. Every outside value reaches SQLite as a bound parameter of this type.
using SqlValue = std::variant<std::monostate, std::int64_t, double, QString>;
using SqlParams = std::vector<SqlValue>;
using SqlRow = std::vector<SqlValue>;

inline bool isSqlNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

// The kinds of change the database announces after a write that changed rows.
enum class TableChangeKind { insert, update, delete_ };

// "insert", "update", "delete"
QString enumName(TableChangeKind kind);

struct TableUpdate {
    QString table;
    TableChangeKind kind = TableChangeKind::insert;
    bool operator==(const TableUpdate&) const = default;
};

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::TableUpdate)
