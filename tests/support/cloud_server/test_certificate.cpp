/*
 * Generates a P-256 key and a certificate signed with that same key, entirely in memory, and
 * converts both to Qt's types by way of PEM text. OpenSSL objects sit in owning pointers, so an
 * exception thrown by a failed check part-way through still frees them.
 */
#include "tests/support/cloud_server/test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace orvanta::testing {

namespace {

template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// `step` ends up in the message: check(false, "signing") throws "test certificate: signing
// failed".
void check(bool ok, const char* step)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + step + " failed");
}

QByteArray pem(const std::function<int(BIO*)>& write)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio && write(bio.get()) == 1, "PEM encoding");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The pointer leads into the BIO's own buffer, so the bytes are copied before `bio` frees it.
    return QByteArray(data, size);
}

void addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate, as it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so this one must still be freed here.
    X509_EXTENSION_free(extension);
}

} // namespace

std::pair<QSslCertificate, QSslKey> makeTestCertificate()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    CertPtr certificate(X509_new());
    check(certificate != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    // Signing comes last because the signature covers every field and extension set above.
    // X509_sign returns the signature's length, hence the test for more than zero.
    check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signing");

    const QByteArray certificatePem = pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); });
    const QByteArray keyPem = pem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    QSslKey sslKey(keyPem, QSsl::Ec, QSsl::Pem);
    check(!sslKey.isNull(), "key import");
    return {QSslCertificate(certificatePem, QSsl::Pem), sslKey};
}

} // namespace orvanta::testing
