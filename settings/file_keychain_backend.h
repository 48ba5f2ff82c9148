#pragma once
// The keyring of the test-doubles build: the secrets as one JSON object in a file of the
// test-doubles folder ("secrets.json"), so automated runs need no keyring. Never in the shipped
// build.
#include "settings/keychain_backend.h"

#include <QHash>

namespace orvanta {

class FileKeychainBackend final : public KeychainBackend {
public:
    explicit FileKeychainBackend(QString filePath);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // The whole map: no file, contents that are not a JSON object or a format error give the
    // empty map; only text values are kept. A file that exists but cannot be opened fails.
    QHash<QString, QString> readAll() const;
    // Whole-file reads made by every file keyring of the process (each operation makes one).
    static int operationCount();

private:
    void writeAll(const QHash<QString, QString>& values) const;

    QString filePath_;
};

} // namespace orvanta
