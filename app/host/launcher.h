#pragma once
// The system's opener for folders and links.
#include <QString>
#include <functional>

class QUrl;

namespace orvanta {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Opens the folder in the system's default way; true when it was opened.
    virtual bool openFolder(const QString& path) = 0;
    // Opens the link in an external application; true when it was opened.
    virtual bool openLink(const QString& uri) = 0;
};

class SystemLauncher final : public Launcher {
public:
    // Opens a URL; the default is QDesktopServices::openUrl. May throw.
    using Opener = std::function<bool(const QUrl&)>;
    explicit SystemLauncher(Opener opener = {});

    bool openFolder(const QString& path) override;
    bool openLink(const QString& uri) override;

private:
    Opener opener_;
};

// Test builds: writes each request as one line to a log file and answers true.
class FileLauncher final : public Launcher {
public:
    explicit FileLauncher(QString logPath);
    bool openFolder(const QString& path) override;
    bool openLink(const QString& uri) override;

private:
    bool append(const QString& line);
    QString logPath_;
};

// The folder as a file URI for a directory (ending in a slash).
QUrl folderUrl(const QString& path);

} // namespace orvanta
