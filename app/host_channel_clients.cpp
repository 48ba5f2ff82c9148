/*
 * Sorts the replies to host method calls and gives exceptions a short type name for the log. A
 * response is classed by its kind and error code, and throwUnexpectedAnswer turns one the caller
 * cannot use into a HostChannelError. Both errorTypeName overloads end in demangledShortName, the
 * pointer one by rethrowing first.
 */
#include "app/host_channel_clients.h"

#include "engine/encodable_value.h"
#include "engine/standard_codec.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace orvanta {

namespace {

// Codes the engine itself gives; they are transport faults, not the host's own answers.
constexpr const char* malformedAnswerCode = "malformed-answer";

QString demangledShortName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the owner must release it with free, not
    // delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
    // Drop namespaces: the log line only wants the type's own name.
    const int templateStart = name.indexOf(QLatin1Char('<'));
    // The search runs backwards from the first '<', so scopes inside template arguments are
    // ignored: "a::Box<b::Item>" becomes "Box<b::Item>".
    const int scope = name.lastIndexOf(QStringLiteral("::"), templateStart < 0 ? -1 : templateStart);
    if (scope >= 0)
        name = name.mid(scope + 2);
    return name;
}

} // namespace

bool isMissingHandler(const MethodResponse& response)
{
    return response.kind == MethodResponse::Kind::missingHandler
        || response.kind == MethodResponse::Kind::notImplemented;
}

bool isPlatformError(const MethodResponse& response)
{
    return response.kind == MethodResponse::Kind::error && response.error.code != malformedAnswerCode;
}

void throwUnexpectedAnswer(const std::string& channel, const std::string& method, const MethodResponse& response)
{
    std::string what = channel + " " + method + ": ";
    if (response.kind == MethodResponse::Kind::success)
        what += "unexpected answer " + describe(response.value);
    else
        what += response.error.code + " " + response.error.message;
    throw HostChannelError(what);
}

QString errorTypeName(const std::exception& error)
{
    // typeid on the reference gives the dynamic type, so a derived exception is named, not
    // std::exception.
    return demangledShortName(typeid(error));
}

QString errorTypeName(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorTypeName(e);
    } catch (...) {
    }
    // Reached for a null pointer and for a thrown object that does not derive from std::exception.
    return QStringLiteral("unknown");
}

} // namespace orvanta
