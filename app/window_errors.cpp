/*
 * Rethrows the stored exception to learn its type, then turns the mangled type name into readable
 * text, keeping the mangled form if demangling fails.
 */
#include "app/window_errors.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace orvanta {

Q_LOGGING_CATEGORY(lcWindow, "orvanta.janela")

QString windowErrorTypeName(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown");
    const std::type_info* type = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // The reference keeps the thrown object's own class, and the type_info outlives this
        // handler.
        type = &typeid(e);
    } catch (...) {
        type = abi::__cxa_current_exception_type();
    }
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type->name());
    std::free(demangled);
    return name;
}

} // namespace orvanta
