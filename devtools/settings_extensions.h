#pragma once
// The settings group: the settings dialog as a script sees it (sections, the values its controls
// show, the settings in effect), choosing in its drop-downs, closing the topmost dialog, the
// toolkit's error reports, the test build's scripted file panel, dropping files on the main
// window and the backup controller's state.
#include "devtools/dev_harness.h"

#include <QJsonObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QWidget;

namespace orvanta {

class BackupController;
class FileDialogs;
class QvSelect;
class SettingsController;
struct AppSettings;

struct SettingsDevServices {
    // The main window (null before it exists or after it went).
    std::function<QWidget*()> mainWindow;
    // The application's settings holder (null when it has none).
    std::function<SettingsController*()> settings;
    std::function<std::shared_ptr<FileDialogs>()> fileDialogs;
    std::function<std::shared_ptr<BackupController>()> backups;
    // How long "drop" and "pop" let the app work before answering.
    int dropSettleMs = 600;
    int popSettleMs = 300;
};

// --- The toolkit's error reports ------------------------------------------------------------
// Installs recordDevError as the message handler once, remembering the one before it.
void installDevErrorRecorder();
// Warnings and worse of the toolkit's own categories ("qt.*", "default") are recorded: a report
// that mentions "overflowed" with its text, any other by its type and category. The remembered
// handler then gets every message as before.
void recordDevError(QtMsgType type, const QMessageLogContext& context, const QString& message);
QStringList devErrorLog();
void clearDevErrorLog();

// --- Controls -------------------------------------------------------------------------------
// The text form of a select's option value: the enumeration name with its type for the
// settings dialog's enumerated selects ("OvThemeMode.light"), the value's text otherwise.
QString devSelectValueText(const QString& key, const QVariant& value);
// The option `choose` picks: the one at `index` when it is a whole number within range, else
// the first whose text form, or the part of it after its last ".", equals `value`; -1 for none.
int devChooseOption(const QvSelect& select, const QString& value, const QString& index);
// A select's value as text, a switch's as "true"/"false", a time field's as "8:05"; null for
// anything else or a missing key.
QJsonValue readDevControlValue(const QString& key);
// The settings in effect with their text forms.
QJsonObject appSettingsDevState(const AppSettings& settings);

// Registers "settingsState", "choose", "pop", "errors", "pick", "drop" and "backup", each
// behind the guard, and installs the error recorder.
void registerSettingsDevExtensions(DevExtensionRegistry& registry, SettingsDevServices services);

} // namespace orvanta
