#pragma once
// The application's two folders: its own data folder and the temporary folder.
#include <QString>
#include <functional>

namespace orvanta {

class AppFolders {
public:
    using DirectoryGetter = std::function<QString()>;

    // The platform folders: the application's data folder (appDataDirectory) and its own private
    // temporary folder (appTemporaryDirectory), never the shared /tmp.
    AppFolders();
    AppFolders(DirectoryGetter applicationSupport, DirectoryGetter temporary);

    // Each created with its missing parents when absent; a folder that cannot be created
    // throws std::runtime_error naming the path. The temporary folder is made private (0700, the
    // user's own) and refused when it cannot be.
    QString applicationSupport() const;
    QString temporary() const;

private:
    DirectoryGetter applicationSupport_;
    DirectoryGetter temporary_;
};

} // namespace orvanta
