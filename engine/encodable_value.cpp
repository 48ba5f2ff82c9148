/*
 * Looks up, compares and prints the values that cross a channel. find() and describe() both work
 * from the kind a value holds at that moment: find() asks for a map and gives up on anything else,
 * while describe() visits the variant and recurses through lists and maps into one shared stream.
 * None of them changes the value.
 */
#include "engine/encodable_value.h"

#include <sstream>

namespace orvanta {

// Scans entries in insertion order, so the first of two equal text keys wins and keys of other
// kinds are passed over. The result points into this map and is valid only while the map stays
// unchanged.
const EncodableValue* EncodableValue::find(std::string_view key) const
{
    const auto* map = get<EncodableMap>();
    if (!map)
        return nullptr;
    for (const auto& entry : *map) {
        if (const auto* text = entry.key.get<std::string>(); text && *text == key)
            return &entry.value;
    }
    return nullptr;
}

// The variant compares the kind first: the integer 1 and the double 1.0 differ. Maps are vectors,
// so the same entries in another order are unequal too.
bool EncodableValue::operator==(const EncodableValue& other) const
{
    return value_ == other.value_;
}

namespace {

void write(std::ostringstream& out, const EncodableValue& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out << "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out << (v ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
                // Default stream formatting applies, so a double of 1.0 prints as 1, just like the
                // integer.
                out << v;
            } else if constexpr (std::is_same_v<T, std::string>) {
                out << '"' << v << '"';
            } else if constexpr (std::is_same_v<T, EncodableBytes>) {
                // Only the length is printed, so three bytes give bytes[3].
                out << "bytes[" << v.size() << "]";
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                out << '[';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i)
                        out << ", ";
                    write(out, v[i]);
                }
                out << ']';
            } else {
                out << '{';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i)
                        out << ", ";
                    write(out, v[i].key);
                    out << ": ";
                    write(out, v[i].value);
                }
                out << '}';
            }
        },
        value.variant());
}

} // namespace

std::string describe(const EncodableValue& value)
{
    std::ostringstream out;
    write(out, value);
    return out.str();
}

} // namespace orvanta
