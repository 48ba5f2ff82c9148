/*
 * Gives each failure its text while it is being constructed, so that what() only hands out a
 * pointer to a stored string. Each concrete constructor fills its own fields and then passes its
 * toString() to setWhat(). The details of an API error are held as shared, immutable JSON, or as a
 * null pointer when there are none, and details() hides that difference from callers.
 */
#include "sync/cloud/sync_exceptions.h"

#include <nlohmann/json.hpp>

namespace orvanta {

const char* SyncException::what() const noexcept
{
    return what_.c_str();
}

void SyncException::setWhat(const QString& text)
{
    what_ = text.toStdString();
}

namespace {

// A function-local static, so the reference that details() returns for an exception without
// details stays valid after the exception is gone.
const nlohmann::ordered_json& emptyObject()
{
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    return empty;
}

} // namespace

SyncApiException::SyncApiException(int status, QString error, QString message, const nlohmann::ordered_json& details,
                                   std::optional<std::chrono::seconds> retryAfter)
    : status_(status), error_(std::move(error)), message_(std::move(message)),
      details_(details.is_object() ? std::make_shared<const nlohmann::ordered_json>(details) : nullptr),
      retryAfter_(retryAfter)
{
    setWhat(toString());
}

SyncApiException::SyncApiException(int status, QString error, QString message)
    : SyncApiException(status, std::move(error), std::move(message), emptyObject())
{
}

const nlohmann::ordered_json& SyncApiException::details() const
{
    return details_ ? *details_ : emptyObject();
}

// Gives none both for a missing key and for a value of another type: the string "5" and the number
// 5.0 do not count as integers.
std::optional<qint64> SyncApiException::integerDetail(const char* key) const
{
    const nlohmann::ordered_json& all = details();
    const auto found = all.find(key);
    if (found == all.end())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<qint64>();
    return std::nullopt;
}

QString SyncApiException::toString() const
{
    // The last two texts go in with one arg() call, so a "%3" inside the server's error text is
    // not taken for a placeholder.
    return QStringLiteral("SyncApiException(%1 %2: %3)").arg(status_).arg(error_, message_);
}

SyncNetworkException::SyncNetworkException(QString reason, std::optional<QString> cause)
    : reason_(std::move(reason)), cause_(std::move(cause))
{
    setWhat(toString());
}

QString SyncNetworkException::toString() const
{
    return QStringLiteral("SyncNetworkException(") + reason_ + QLatin1Char(')');
}

SyncSessionLostException::SyncSessionLostException(QString message) : message_(std::move(message))
{
    setWhat(toString());
}

QString SyncSessionLostException::toString() const
{
    return QStringLiteral("SyncSessionLostException(") + message_ + QLatin1Char(')');
}

SyncSignedOutException::SyncSignedOutException()
{
    setWhat(toString());
}

QString SyncSignedOutException::toString() const
{
    return QStringLiteral("SyncSignedOutException");
}

} // namespace orvanta
