/*
 * Checks the text made from C++ types for the log, starting from an exception, an exception_ptr or
 * a type_info, in both its short and its fully qualified form.
 */
#include "engine/type_names.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace orvanta {
namespace {

struct LocalFailure : std::runtime_error {
    LocalFailure() : std::runtime_error("local") {}
};

template <typename T> struct Holder {};

TEST(TypeNames, LogLinesUseTheTypesOwnName)
{
    EXPECT_EQ(errorTypeName(std::runtime_error("x")), QStringLiteral("runtime_error"));
    EXPECT_EQ(errorTypeName(std::make_exception_ptr(LocalFailure())), QStringLiteral("LocalFailure"));
    // A thrown int has no std::exception base, and an empty exception_ptr holds nothing to
    // rethrow; both come out as unknown.
    EXPECT_EQ(errorTypeName(std::make_exception_ptr(42)), QStringLiteral("unknown"));
    EXPECT_EQ(errorTypeName(std::exception_ptr()), QStringLiteral("unknown"));
    // Namespaces inside template arguments stay; only the outer type's own are dropped.
    EXPECT_EQ(shortTypeName(typeid(Holder<std::string>)), QStringLiteral("Holder<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > >"));
    EXPECT_EQ(qualifiedTypeName(typeid(LocalFailure)), "orvanta::(anonymous namespace)::LocalFailure");
    // Text that cannot be demangled comes back unchanged.
    EXPECT_EQ(demangledTypeName("not a mangled name"), "not a mangled name");
}

} // namespace
} // namespace orvanta
