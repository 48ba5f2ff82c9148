#include "settings/preferences_file.h"

#include "platform/app_directories.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

SecretKeyRefused::SecretKeyRefused(const QString& key)
    : std::invalid_argument("the key \"" + key.toStdString() + "\" belongs in the secret vault")
{
}

bool isSecretPreferenceKey(const QString& key)
{
    return key.startsWith(QLatin1String(secretKeyPrefix));
}

QString preferencesFilePath()
{
    return appConfigDirectory() + QStringLiteral("/preferences.ini");
}

namespace {

// A stored value as text: another writer may have left a flag or a number, or a text with
// commas unquoted, which INI reads back as a list.
QString storedText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

QString statusText(QSettings::Status status)
{
    return status == QSettings::FormatError ? QStringLiteral("the file is not in INI form")
                                            : QStringLiteral("the file cannot be accessed");
}

// Only a regular file (or none yet) is read or written: a named pipe or a device under the
// file's name would hold the reader forever.
bool regularOrAbsent(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

// Settings are the user's alone: a folder made for the file is 0700 and a new file 0600 (the
// rewrite of an existing file keeps its mode).
void createPrivately(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// One change on the worker. A change the file refused is taken back, so it is not written with
// the next change that succeeds. Answers an error text, empty when stored.
QString applyChange(const QString& path, const QString& key, const std::optional<QString>& value)
{
    if (!regularOrAbsent(path))
        return statusText(QSettings::AccessError);
    createPrivately(path);
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return statusText(settings.status());
    const QVariant previous = settings.value(key);
    if (value)
        settings.setValue(key, *value);
    else
        settings.remove(key);
    settings.sync();
    const QSettings::Status status = settings.status();
    if (status == QSettings::NoError)
        return {};
    if (previous.isValid())
        settings.setValue(key, previous);
    else
        settings.remove(key);
    return statusText(status);
}

} // namespace

struct PreferencesFile::Loaded {
    QHash<QString, QString> values;
    QString error;
};

PreferencesFile::PreferencesFile(QString path) : path_(std::move(path)), worker_(std::make_unique<QThreadPool>())
{
    // One thread: the load and the writes run one at a time, in the order they were asked for.
    worker_->setMaxThreadCount(1);
}

PreferencesFile::~PreferencesFile()
{
    worker_->waitForDone();
}

QCoro::Task<> PreferencesFile::ensureLoaded()
{
    if (values_)
        co_return;
    if (!loading_) {
        loading_ = std::make_shared<QFuture<std::shared_ptr<Loaded>>>(QtConcurrent::run(worker_.get(), [path = path_] {
            auto loaded = std::make_shared<Loaded>();
            if (!regularOrAbsent(path)) {
                loaded->error = statusText(QSettings::AccessError);
                return loaded;
            }
            QSettings settings(path, QSettings::IniFormat);
            if (settings.status() != QSettings::NoError) {
                loaded->error = statusText(settings.status());
                return loaded;
            }
            for (const QString& key : settings.allKeys())
                loaded->values.insert(key, storedText(settings.value(key)));
            return loaded;
        }));
    }
    const auto mine = loading_;
    QFuture<std::shared_ptr<Loaded>> loading = *mine;
    const std::shared_ptr<Loaded> loaded = co_await loading;
    if (values_)
        co_return; // another use that waited for the same load took it
    if (loading_ == mine)
        loading_.reset();
    if (!loaded->error.isEmpty())
        throw PreferencesError("the preferences file cannot be read: " + loaded->error.toStdString());
    values_ = loaded->values;
}

QCoro::Task<std::optional<QString>> PreferencesFile::read(QString key)
{
    co_await ensureLoaded();
    const auto found = values_->constFind(key);
    if (found == values_->cend())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> PreferencesFile::write(QString key, QString value)
{
    if (isSecretPreferenceKey(key))
        throw SecretKeyRefused(key);
    co_await ensureLoaded();
    QFuture<QString> change = QtConcurrent::run(worker_.get(), [path = path_, key, value] {
        return applyChange(path, key, value);
    });
    const QString error = co_await change;
    if (!error.isEmpty())
        throw PreferencesError("the preferences file cannot be written: " + error.toStdString());
    values_->insert(key, value);
}

QCoro::Task<> PreferencesFile::remove(QString key)
{
    co_await ensureLoaded();
    QFuture<QString> change = QtConcurrent::run(worker_.get(), [path = path_, key] {
        return applyChange(path, key, std::nullopt);
    });
    const QString error = co_await change;
    if (!error.isEmpty())
        throw PreferencesError("the preferences file cannot be written: " + error.toStdString());
    values_->remove(key);
}

IniPreferencesBackend::IniPreferencesBackend(std::shared_ptr<PreferencesFile> file) : file_(std::move(file))
{
}

// Each call keeps the file alive until it completes, whatever happens to this backend meanwhile.
QCoro::Task<std::optional<QString>> IniPreferencesBackend::read(QString key)
{
    const std::shared_ptr<PreferencesFile> file = file_;
    QCoro::Task<std::optional<QString>> task = file->read(std::move(key));
    co_return co_await task;
}

QCoro::Task<> IniPreferencesBackend::write(QString key, QString value)
{
    const std::shared_ptr<PreferencesFile> file = file_;
    QCoro::Task<> task = file->write(std::move(key), std::move(value));
    co_await task;
}

QCoro::Task<> IniPreferencesBackend::remove(QString key)
{
    const std::shared_ptr<PreferencesFile> file = file_;
    QCoro::Task<> task = file->remove(std::move(key));
    co_await task;
}

} // namespace orvanta
