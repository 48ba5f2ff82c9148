#pragma once
// Where the application keeps its files on this desktop: its data folder (the database, account
// pictures) and its settings folder, both named with one spelling, "orvanta".
#include <QString>

namespace orvanta {

inline constexpr const char* appFolderName = "orvanta";

// $XDG_DATA_HOME/orvanta (~/.local/share/orvanta); not created here.
QString appDataDirectory();
// $XDG_CONFIG_HOME/orvanta (~/.config/orvanta); not created here.
QString appConfigDirectory();
// The application's own temporary folder (backup staging, recordings), never the shared /tmp:
// $XDG_RUNTIME_DIR/orvanta when the session has a runtime folder, else $XDG_CACHE_HOME/orvanta.
// Not created here: see ensurePrivateFolder.
QString appTemporaryDirectory();
// Creates the folder with its missing parents and makes sure it is this user's own: a real folder
// (not a link), owned by the user, with mode 0700 (a wider mode of the user's own folder is
// narrowed). Throws std::runtime_error naming the path when it cannot be so.
void ensurePrivateFolder(const QString& path);

enum class DataFolderMove {
    nothingToMove, // no data folder of the older spelling
    moved,         // it now has the one spelling, with everything in it
    bothExist,     // both hold files: neither is touched (the older one is named in the log)
    failed,        // the move was refused (logged); the older folder stays as it was
};

// Earlier builds kept their data in $XDG_DATA_HOME/Orvanta. Called once at start, before anything
// opens a file there: renames that folder to the one spelling in one step, so a database is
// never parted from its journal.
DataFolderMove adoptOlderDataFolder();

} // namespace orvanta
