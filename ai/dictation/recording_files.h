#pragma once
// Where dictation recordings live and which files count as one. Recordings go into a private
// folder of the user's own ("orvanta_dictation" inside the app's 0700 temporary folder), are named
// "stt_<milliseconds since 1970>.m4a", and only such files are ever deleted.
#include <QString>
#include <QtGlobal>

namespace orvanta {

class AppFolders;

inline constexpr const char* dictationFolderName = "orvanta_dictation";

// The folder, created (0700, not a link) when missing; throws std::runtime_error when it cannot be.
QString dictationFolder(const AppFolders& folders);
// "stt_<ms>.m4a"
QString dictationFileName(qint64 msSinceEpoch);
// Split at every slash and backslash: at least two parts, the second-to-last exactly
// "orvanta_dictation", the last "stt_" + one or more decimal digits + ".m4a".
bool isDictationRecordingPath(const QString& path);
// Deletes the left-over recordings of the folder (direct entries that are files, not links, with a
// recording's name) and gives their number; a failure is logged and gives 0.
int cleanDictationFolder(const AppFolders& folders);

} // namespace orvanta
