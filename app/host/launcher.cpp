/*
 * Opens folders and links through a replaceable opener, or records the requests as lines in a log
 * file. Both variants report failure as false, and both build folder addresses with folderUrl, so
 * the log shows the same URL the system variant would open.
 */
#include "app/host/launcher.h"

#include "app/host/host_channel_clients.h"

#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QUrl>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcLauncher, "orvanta.app.launcher")

} // namespace

QUrl folderUrl(const QString& path)
{
    QString folder = path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QUrl::fromLocalFile(folder);
}

SystemLauncher::SystemLauncher(Opener opener) : opener_(std::move(opener))
{
    if (!opener_)
        opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool SystemLauncher::openFolder(const QString& path)
{
    try {
        return opener_(folderUrl(path));
    } catch (...) {
        qCWarning(lcLauncher).noquote() << QStringLiteral("lançador: a pasta não abriu (")
                + errorTypeName(std::current_exception()) + QLatin1Char(')');
        return false;
    }
}

bool SystemLauncher::openLink(const QString& uri)
{
    try {
        const QUrl url(uri, QUrl::StrictMode);
        // Text such as "notes" can parse as a relative URL with no scheme, so validity alone is
        // not enough. The throw lands in the catch below, which logs and returns false.
        if (!url.isValid() || url.scheme().isEmpty())
            throw std::invalid_argument("not an absolute URI");
        return opener_(url);
    } catch (...) {
        qCWarning(lcLauncher).noquote() << QStringLiteral("lançador: o link não abriu (")
                + errorTypeName(std::current_exception()) + QLatin1Char(')');
        return false;
    }
}

FileLauncher::FileLauncher(QString logPath) : logPath_(std::move(logPath)) {}

bool FileLauncher::append(const QString& line)
{
    QFile file(logPath_);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return false;
    // write gives -1 on an error, which becomes false.
    return file.write((line + QLatin1Char('\n')).toUtf8()) >= 0;
}

bool FileLauncher::openFolder(const QString& path)
{
    return append(QStringLiteral("folder ") + folderUrl(path).toString());
}

bool FileLauncher::openLink(const QString& uri)
{
    return append(QStringLiteral("link ") + uri);
}

} // namespace orvanta
