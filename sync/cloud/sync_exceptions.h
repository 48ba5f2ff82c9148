#pragma once
// The failures of every call to the cloud service. Callers catch the family at once through
// SyncException and tell the outcomes apart by type: SyncNetworkException means no usable answer,
// SyncApiException an error status with the server's decoded reason. None of them ever carries a
// token or a request body.
#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace orvanta {

class SyncException : public std::exception {
public:
    // The text form, e.g. "SyncNetworkException(timeout)".
    virtual QString toString() const = 0;
    const char* what() const noexcept override;

protected:
    // Filled once by the subclass's constructor, for what().
    void setWhat(const QString& text);

private:
    std::string what_;
};

// The server answered with a status of 400 or more.
class SyncApiException : public SyncException {
public:
    // `details`: every entry of the error body other than "error" and "message", in the body's
    // order (an object; a null value counts as empty).
    SyncApiException(int status, QString error, QString message, const nlohmann::ordered_json& details,
                     std::optional<std::chrono::seconds> retryAfter = std::nullopt);
    SyncApiException(int status, QString error, QString message);

    int status() const { return status_; }
    const QString& error() const { return error_; }
    const QString& message() const { return message_; }
    const nlohmann::ordered_json& details() const;
    // A detail that is a JSON integer (the index of a rejected change, the server's time).
    std::optional<qint64> integerDetail(const char* key) const;
    std::optional<std::chrono::seconds> retryAfter() const { return retryAfter_; }
    // "SyncApiException(" + status + " " + error + ": " + message + ")"
    QString toString() const override;

private:
    int status_;
    QString error_;
    QString message_;
    std::shared_ptr<const nlohmann::ordered_json> details_;
    std::optional<std::chrono::seconds> retryAfter_;
};

// No usable answer. Reasons: "socket", "tls", "timeout", "client", "bad_response", "websocket".
class SyncNetworkException : public SyncException {
public:
    explicit SyncNetworkException(QString reason, std::optional<QString> cause = std::nullopt);

    const QString& reason() const { return reason_; }
    // The underlying error in words (the transport's error name and text), or none.
    const std::optional<QString>& cause() const { return cause_; }
    // "SyncNetworkException(" + reason + ")"
    QString toString() const override;

private:
    QString reason_;
    std::optional<QString> cause_;
};

// The server refused the session for good; the account was signed out locally.
class SyncSessionLostException : public SyncException {
public:
    explicit SyncSessionLostException(QString message);
    const QString& message() const { return message_; }
    // "SyncSessionLostException(" + message + ")"
    QString toString() const override;

private:
    QString message_;
};

// No account is signed in.
class SyncSignedOutException : public SyncException {
public:
    SyncSignedOutException();
    // "SyncSignedOutException"
    QString toString() const override;
};

} // namespace orvanta
