#pragma once
// Names of types and of caught failures: log lines name a failure by its type.
#include <QString>
#include <exception>
#include <string>
#include <typeinfo>

namespace orvanta {

// The type's own name without its namespaces ("runtime_error", "HostChannelError").
QString shortTypeName(const std::type_info& type);
// The full name with namespaces ("orvanta::EventStore"), for messages about types themselves.
std::string qualifiedTypeName(const std::type_info& type);
// The same from a mangled name (std::type_index::name()); the mangled name when it cannot be read.
std::string demangledTypeName(const char* mangledName);

// The short type name of a failure, for log lines.
QString errorTypeName(const std::exception& error);
// The same for a failure caught as std::exception_ptr; "unknown" when it is not a std::exception.
QString errorTypeName(std::exception_ptr error);

} // namespace orvanta
