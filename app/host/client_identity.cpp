/*
 * Assembles the identity sent to the cloud from fixed app values and a tidied device name. The
 * name passes through a chain of fallbacks, computer name, host name, then a constant, and only
 * the winner is cut to the length limit.
 */
#include "app/host/client_identity.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace orvanta {

namespace {

QString foldSpaces(const QString& text)
{
    // Every white space character, not only ASCII: names typed on other systems may carry
    // no-break or wide spaces.
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString folded = text;
    // Trimming comes after the folding, when white space at either end is already a single plain
    // space.
    folded.replace(spaces, QStringLiteral(" "));
    return folded.trimmed();
}

QString cleanHostName(const QString& host)
{
    static const QRegularExpression localSuffix(QStringLiteral("\\.local$"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression separators(QStringLiteral("[-_]+"));
    QString name = host.trimmed();
    // Removed while the name is trimmed but otherwise untouched, since the pattern needs ".local"
    // at the very end: "studio-pc.local" becomes "studio-pc", then "studio pc".
    name.remove(localSuffix);
    name.replace(separators, QStringLiteral(" "));
    return foldSpaces(name);
}

// The longest prefix of whole grapheme clusters within the limit, without trailing white space.
QString cutToGraphemes(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    // A cluster that crosses the limit is dropped whole: with limit 80 and boundaries at 78 and 82
    // the cut is at 78. If even the first cluster is too long, the result is empty.
    for (qsizetype next = finder.toNextBoundary(); next != -1 && next <= limit; next = finder.toNextBoundary())
        cut = next;
    QString result = text.left(cut);
    while (!result.isEmpty() && result.back().isSpace())
        result.chop(1);
    return result;
}

} // namespace

QString enumName(DevicePlatform platform)
{
    switch (platform) {
    case DevicePlatform::android: return QStringLiteral("android");
    case DevicePlatform::ios: return QStringLiteral("ios");
    case DevicePlatform::macos: return QStringLiteral("macos");
    case DevicePlatform::windows: return QStringLiteral("windows");
    case DevicePlatform::linux: return QStringLiteral("linux");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

QString enumText(DevicePlatform platform)
{
    return QStringLiteral("DevicePlatform.") + enumName(platform);
}

QString deviceNameFrom(const std::optional<QString>& computerName, const QString& localHostName)
{
    // A computer name of nothing but white space folds to empty and falls back to the host name,
    // just like an absent one.
    QString name = computerName ? foldSpaces(*computerName) : QString();
    if (name.isEmpty())
        name = cleanHostName(localHostName);
    if (name.isEmpty())
        name = QStringLiteral("Linux");
    return cutToGraphemes(name, maxDeviceNameLength);
}

ClientIdentity makeClientIdentity(const std::optional<QString>& computerName, const QString& localHostName)
{
    return ClientIdentity{QStringLiteral("orvanta"), DevicePlatform::linux, QStringLiteral("0.1.0"),
                          deviceNameFrom(computerName, localHostName)};
}

} // namespace orvanta
