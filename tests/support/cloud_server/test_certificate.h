#pragma once
// A self-signed certificate made when a test runs, for the local servers' TLS: valid for
// 127.0.0.1 and localhost, never trusted unless a test adds it to the trusted set.
#include <QSslCertificate>
#include <QSslKey>
#include <utility>

namespace orvanta::testing {

// An EC P-256 key and a certificate for it, valid from an hour ago for a day. Throws
// std::runtime_error when OpenSSL fails.
std::pair<QSslCertificate, QSslKey> makeTestCertificate();

} // namespace orvanta::testing
