#pragma once
// The user's preferences file, $XDG_CONFIG_HOME/orvanta/preferences.ini, through QSettings in INI
// form. All values are read once, on first use, on a worker thread; reads are then answered from
// memory, and writes go through to the file on the same worker in request order, so the UI thread
// never waits for the disk.
#include "settings/preferences_backend.h"

#include <QFuture>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class QThreadPool;

namespace orvanta {

// The one place that names the preferences file: preferences.ini in the application's settings
// folder ($XDG_CONFIG_HOME/orvanta).
QString preferencesFilePath();

// One per file and process: every PreferencesBackend over the file shares its values.
class PreferencesFile {
public:
    explicit PreferencesFile(QString path = preferencesFilePath());
    // Waits for the writes still running, so nothing the user changed is lost at exit.
    ~PreferencesFile();
    PreferencesFile(const PreferencesFile&) = delete;
    PreferencesFile& operator=(const PreferencesFile&) = delete;

    const QString& path() const { return path_; }

    // As PreferencesBackend. Callers keep the file alive until the task completes (the backend
    // below does). The first use loads the file; uses that arrive meanwhile wait for the same
    // load, and a load that failed is tried again by the next use.
    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);

private:
    struct Loaded;
    QCoro::Task<> ensureLoaded();

    QString path_;
    std::unique_ptr<QThreadPool> worker_;
    std::optional<QHash<QString, QString>> values_;
    std::shared_ptr<QFuture<std::shared_ptr<Loaded>>> loading_;
};

// The registry's PreferencesBackend: a small object over the shared file.
class IniPreferencesBackend final : public PreferencesBackend {
public:
    explicit IniPreferencesBackend(std::shared_ptr<PreferencesFile> file);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const std::shared_ptr<PreferencesFile>& file() const { return file_; }

private:
    std::shared_ptr<PreferencesFile> file_;
};

} // namespace orvanta
