#pragma once
// Copies text to the clipboard.
#include <QString>

namespace orvanta {

class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    // A failure reaches the caller.
    virtual void copyText(const QString& text) = 0;
};

// The system clipboard (throws std::runtime_error when the platform has none).
class SystemClipboardService final : public ClipboardService {
public:
    void copyText(const QString& text) override;
};

// The test-double build's clipboard: writes the text to a file and flushes it at once.
class FileClipboardService final : public ClipboardService {
public:
    explicit FileClipboardService(QString path) : path_(std::move(path)) {}
    void copyText(const QString& text) override;
    const QString& path() const { return path_; }

private:
    QString path_;
};

} // namespace orvanta
