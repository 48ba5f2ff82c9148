#pragma once
// The session store of the test-doubles build: one JSON object {"session", "device_id"} in a file
// of the test-doubles folder ("session.json"), so automated runs need no keyring. The shipped build
// never selects it. The file is the user's alone (0600) and is replaced whole by every write.
// Every operation reads and writes the file in one synchronous step, so overlapping calls
// cannot interleave.
#include "sync/account/session_store.h"

#include <nlohmann/json_fwd.hpp>

namespace orvanta {

class FileSessionStore final : public SessionStore {
public:
    explicit FileSessionStore(QString filePath);

    // Any failure to read a session gives none; nothing is deleted.
    QCoro::Task<std::optional<AccountSession>> read() override;
    QCoro::Task<> write(AccountSession session) override;
    QCoro::Task<> remove() override;
    QCoro::Task<QString> deviceId() override;

private:
    // A missing file, text that is not JSON or JSON that is not an object read as {}.
    nlohmann::ordered_json readObject() const;
    // Throws std::runtime_error when the file cannot be written.
    void writeObject(const nlohmann::ordered_json& object) const;

    QString filePath_;
};

} // namespace orvanta
