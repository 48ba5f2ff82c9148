#pragma once
// The values that cross a method channel: null, bool, int64, double, UTF-8 text,
// byte arrays, lists and maps (keys and values of any of these kinds).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvanta {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableBytes = std::vector<std::uint8_t>;
struct EncodableEntry;
// Maps keep their insertion order: answers such as a state map list their keys in a fixed order.
using EncodableMap = std::vector<EncodableEntry>;

class EncodableValue {
public:
    using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string, EncodableBytes,
                                 EncodableList, EncodableMap>;

    // Defined below EncodableEntry: a constructor of the variant needs every alternative complete.
    EncodableValue() = default;
    EncodableValue(std::nullptr_t);
    EncodableValue(bool v);
    EncodableValue(int v);
    EncodableValue(std::int64_t v);
    EncodableValue(double v);
    EncodableValue(const char* v);
    EncodableValue(std::string v);
    EncodableValue(EncodableBytes v);
    EncodableValue(EncodableList v);
    EncodableValue(EncodableMap v);

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    template <typename T> bool is() const { return std::holds_alternative<T>(value_); }
    template <typename T> const T* get() const { return std::get_if<T>(&value_); }
    template <typename T> T* get() { return std::get_if<T>(&value_); }
    const Variant& variant() const { return value_; }

    // The value under a text key when this is a map, else nullptr.
    const EncodableValue* find(std::string_view key) const;

    bool operator==(const EncodableValue& other) const;

private:
    Variant value_;
};

struct EncodableEntry {
    EncodableValue key;
    EncodableValue value;
    bool operator==(const EncodableEntry&) const = default;
};

inline EncodableValue::EncodableValue(std::nullptr_t) {}
inline EncodableValue::EncodableValue(bool v) : value_(v) {}
inline EncodableValue::EncodableValue(int v) : value_(std::int64_t(v)) {}
inline EncodableValue::EncodableValue(std::int64_t v) : value_(v) {}
inline EncodableValue::EncodableValue(double v) : value_(v) {}
inline EncodableValue::EncodableValue(const char* v) : value_(std::string(v)) {}
inline EncodableValue::EncodableValue(std::string v) : value_(std::move(v)) {}
inline EncodableValue::EncodableValue(EncodableBytes v) : value_(std::move(v)) {}
inline EncodableValue::EncodableValue(EncodableList v) : value_(std::move(v)) {}
inline EncodableValue::EncodableValue(EncodableMap v) : value_(std::move(v)) {}

// A short human-readable form for logs and test failures.
std::string describe(const EncodableValue& value);

} // namespace orvanta
