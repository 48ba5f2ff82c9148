#pragma once
// The command-line tools this desktop records with: parecord (PulseAudio, or PipeWire's
// pipewire-pulse) for the microphone, pactl to list the inputs, ffmpeg to encode.
#include <QMap>
#include <QString>
#include <QStringList>

namespace orvanta {

using ProcessEnvironment = QMap<QString, QString>;

// The environment of this process as a map.
ProcessEnvironment currentProcessEnvironment();
// The folders of the environment's "PATH", empty entries dropped.
QStringList pathFolders(const ProcessEnvironment& environment);
// Some folder holds folder + "/" + tool as an existing file with any execute bit.
bool isExecutableOnPath(const QStringList& folders, const QString& tool);
// The full path of the tool found that way, or empty.
QString findExecutable(const QStringList& folders, const QString& tool);
// Of "parecord", "pactl" and "ffmpeg", in this order, those not found on the environment's PATH.
QStringList findMissingTools(const ProcessEnvironment& environment);
// The number of input devices in the output of `pactl list short sources`: one per line with a
// name, monitors of outputs (names ending in ".monitor") not counted.
int countInputSources(const QString& pactlShortSources);

} // namespace orvanta
