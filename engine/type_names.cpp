/*
 * Turns mangled type names into readable text, with the short and exception forms built on top of
 * demangledTypeName.
 */
#include "engine/type_names.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace orvanta {

std::string demangledTypeName(const char* mangledName)
{
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free.
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangledName, nullptr, nullptr, &status),
                                                           std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangledName);
}

std::string qualifiedTypeName(const std::type_info& type)
{
    return demangledTypeName(type.name());
}

QString shortTypeName(const std::type_info& type)
{
    QString name = QString::fromStdString(qualifiedTypeName(type));
    // Drop the namespaces of the type itself, not those inside its template arguments.
    const qsizetype templateStart = name.indexOf(QLatin1Char('<'));
    // Searching back from the '<' turns std::vector<std::string> into vector<std::string>.
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"), templateStart < 0 ? -1 : templateStart);
    if (scope >= 0)
        name = name.mid(scope + 2);
    return name;
}

QString errorTypeName(const std::exception& error)
{
    // typeid on a polymorphic reference gives the object's dynamic type, not std::exception.
    return shortTypeName(typeid(error));
}

QString errorTypeName(std::exception_ptr error)
{
    try {
        // A null pointer must not be rethrown; it falls through to "unknown".
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorTypeName(e);
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

} // namespace orvanta
