/*
 * Fetches a picture by its https address and keeps it as one file named after the address's hash.
 * A request looks in memory, then joins a download already running for that address, then looks on
 * disk, and only then goes to the network, where a transfer object judges the answer as it arrives
 * and settles a shared outcome once. The bytes are written beside the target and renamed into
 * place, after which other pictures are removed. Because a download suspends while the transfer
 * runs, it must check afterwards that the cache still exists and that its generation is unchanged
 * before it touches shared state.
 */
#include "sync/account/avatar_cache.h"

#include "platform/app_directories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace orvanta {

QString accountPhotoDirectory(const QString& applicationSupport)
{
    return applicationSupport + QStringLiteral("/veradyne_sync/account_photo");
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The checks run in a fixed order, so a 404 with an HTML body is "status_404", not "not_image". A
// length that is not known passes for now; the call with the received size settles it later.
// Exactly 5,242,880 bytes are accepted, one more is "too_large".
std::optional<QString> checkImageResponse(const ImageResponseHead& head, std::optional<qint64> bodySize)
{
    if (head.status != 200)
        return QStringLiteral("status_") + QString::number(head.status);
    if (!head.contentType.toLower().startsWith("image/"))
        return QStringLiteral("not_image");
    // What has arrived counts; before the body, the announced length already tells.
    const std::optional<qint64> size = bodySize ? bodySize : head.contentLength;
    if (size && *size == 0)
        return QStringLiteral("empty");
    if (size && *size > AvatarCache::maxPictureBytes)
        return QStringLiteral("too_large");
    return std::nullopt;
}

void removeFolderEntries(const QString& folder, const QString& keep)
{
    // A link is left as it is, since listing it would show the entries of the folder it points to.
    const QFileInfo self(folder);
    if (self.isSymLink() || !self.isDir())
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!keep.isEmpty() && entry.fileName() == keep)
            continue;
        // A link goes as a link: what it points to is never touched.
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.filePath());
        else
            removeFolderTree(entry.filePath());
    }
}

void removeFolderTree(const QString& folder)
{
    // The link test must come before exists(), which follows links: a link with a missing target
    // would count as not existing and stay behind.
    const QFileInfo self(folder);
    if (self.isSymLink()) {
        QFile::remove(folder);
        return;
    }
    if (!self.exists())
        return;
    if (!self.isDir()) {
        QFile::remove(folder);
        return;
    }
    removeFolderEntries(folder);
    // rmdir removes only an empty folder, so an entry that could not be deleted keeps the folder
    // too. The result is not reported.
    QDir().rmdir(folder);
}

namespace {

bool isRedirect(int status)
{
    // Other 3xx codes, such as 304, are not followed and end as "status_304".
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One download of a picture: its own HTTP client, redirects followed only to https addresses,
// the answer judged as soon as its head arrives and the body counted as it arrives, so a refused
// or oversized answer is cut off at once instead of being read to its end. The whole request,
// redirects included, is limited to the time-out.
class PictureTransfer : public QObject {
public:
    struct Result {
        std::optional<QByteArray> body;
        QString failure; // with no body
    };

    PictureTransfer(std::chrono::milliseconds timeout) : http_(new QNetworkAccessManager(this))
    {
        // Redirects are handled by hand so that redirect() can judge each new address before
        // anything is sent to it.
        http_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { fail(QStringLiteral("timeout")); });
        // Started once here and not again in send(), so all hops draw on the same time: with 20 s,
        // a redirect after 15 s leaves 5 s for the rest.
        timer_.start(timeout);
    }
    ~PictureTransfer() override { dropReply(); }

    SharedOutcome<Result> outcome() const { return outcome_; }

    void send(const QUrl& url)
    {
        // Each hop starts with a clean head and body, otherwise the next answer would be judged by
        // the redirect's status. The redirect counter is deliberately kept out of this reset, as
        // it counts over the whole request.
        dropReply();
        head_ = {};
        headJudged_ = false;
        body_.clear();
        QNetworkRequest request(url);
        request.setTransferTimeout(0); // the time-out is ours, for the whole request
        request.setRawHeader("Accept", "image/*");
        reply_ = http_->get(request);
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { onHead(); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { onBody(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
    }

private:
    bool readHead()
    {
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status no HTTP answer has arrived yet; onFinished() takes that as a network
        // failure.
        if (!status.isValid())
            return false;
        head_.status = status.toInt();
        head_.contentType = reply_->rawHeader("content-type").trimmed();
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            head_.contentLength = length.toLongLong();
        return true;
    }

    void onHead()
    {
        // The signal can come more than once for a reply, so the flag lets only the first readable
        // head be judged and a redirect be followed once.
        if (outcome_.isSettled() || headJudged_ || !readHead())
            return;
        headJudged_ = true;
        if (isRedirect(head_.status)) {
            redirect();
            return;
        }
        if (const auto reason = checkImageResponse(head_, std::nullopt))
            fail(*reason);
    }

    void onBody()
    {
        // Bytes wait in the reply until the head is judged; onFinished() collects what is still
        // unread. The body of a redirect is never kept.
        if (outcome_.isSettled() || !headJudged_ || isRedirect(head_.status))
            return;
        body_ += reply_->readAll();
        if (body_.size() > AvatarCache::maxPictureBytes)
            fail(QStringLiteral("too_large"));
    }

    void onFinished()
    {
        if (outcome_.isSettled())
            return;
        // A reply can finish before its head was judged. It is then judged here, and a refusal or
        // a redirect has already been dealt with by onHead().
        if (!headJudged_) {
            if (!readHead()) {
                fail(QStringLiteral("network"));
                return;
            }
            onHead();
            if (outcome_.isSettled() || isRedirect(head_.status))
                return;
        }
        if (isRedirect(head_.status))
            return;
        onBody();
        if (outcome_.isSettled())
            return;
        const QNetworkReply::NetworkError error = reply_->error();
        // Qt numbers connection and proxy errors below ContentAccessDenied, and errors that stem
        // from the HTTP answer from there on. The lower ones mean the body may be incomplete even
        // though its status was 200.
        if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) {
            fail(QStringLiteral("network")); // cut off before its end
            return;
        }
        // Judged again with the real size: a 200 image answer that announced no length and brought
        // no bytes passed the first check and becomes "empty" here.
        if (const auto reason = checkImageResponse(head_, body_.size())) {
            fail(*reason);
            return;
        }
        finish(Result{body_, {}});
    }

    void redirect()
    {
        const QUrl location = QUrl::fromEncoded(reply_->rawHeader("location").trimmed());
        const QUrl next = reply_->url().resolved(location);
        if (location.isEmpty() || !next.isValid()) {
            fail(QStringLiteral("status_") + QString::number(head_.status));
            return;
        }
        if (next.scheme() != QLatin1String("https") || next.host().isEmpty()) {
            fail(QStringLiteral("insecure_redirect"));
            return;
        }
        // Counted before the comparison, so five redirects are followed and the sixth fails.
        if (++redirects_ > AvatarCache::maxRedirects) {
            fail(QStringLiteral("too_many_redirects"));
            return;
        }
        // Started from the event loop: the old reply is not deleted inside its own signal.
        QMetaObject::invokeMethod(this, [this, next] {
            if (!outcome_.isSettled())
                send(next);
        }, Qt::QueuedConnection);
    }

    void fail(const QString& reason) { finish(Result{std::nullopt, reason}); }

    void finish(Result result)
    {
        // The first result wins. A time-out, a refusal and the end of the reply may all reach this
        // point, and the outcome is resolved only once.
        if (outcome_.isSettled())
            return;
        timer_.stop();
        outcome_.resolve(std::move(result));
        // Closed at once: an unread rest of the answer is not received.
        QMetaObject::invokeMethod(this, [this] { dropReply(); }, Qt::QueuedConnection);
    }

    void dropReply()
    {
        if (!reply_)
            return;
        // The member is cleared and the signals are cut before abort(), because abort() emits
        // finished() at once and would otherwise lead back into onFinished().
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }

    QNetworkAccessManager* http_;
    QPointer<QNetworkReply> reply_;
    QTimer timer_;
    ImageResponseHead head_;
    bool headJudged_ = false;
    QByteArray body_;
    int redirects_ = 0;
    SharedOutcome<Result> outcome_;
};

// Writes the bytes to a new file that only the user may read (never through an existing file or
// link at that name) and flushes them to the disk.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // A short write counts as a failure. flush() hands Qt's own buffer to the system first, since
    // fsync() can only put on disk what the system already has.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    ::fsync(file.handle());
    file.close();
    return file.error() == QFile::NoError;
}

} // namespace

AvatarCache::AvatarCache(Options options) : options_(std::move(options)), alive_(std::make_shared<bool>(true)) {}

AvatarCache::~AvatarCache()
{
    *alive_ = false;
}

void AvatarCache::report(const QString& url, const QString& event) const
{
    if (options_.diagnostics)
        options_.diagnostics(url, event);
}

std::optional<QString> AvatarCache::peek(const QString& url) const
{
    const auto found = memory_.find(url);
    if (found == memory_.end())
        return std::nullopt;
    return found->second;
}

QCoro::Task<std::optional<QString>> AvatarCache::get(QString url)
{
    if (const auto known = peek(url))
        co_return std::optional<QString>(*known);
    SharedOutcome<std::optional<QString>> shared;
    if (const auto running = inFlight_.find(url); running != inFlight_.end()) {
        shared = running->second;
    } else {
        // Registered before track() starts, because track() may finish at once, for instance when
        // the file is already on disk. Its erase would then come before the entry was added, and a
        // settled entry would stay in the map.
        inFlight_.emplace(url, shared);
        track(url, generation_, shared); // runs on by itself; may end before it returns
    }
    const std::optional<QString> file = co_await shared;
    co_return file;
}

QCoro::Task<> AvatarCache::track(QString url, quint64 generation, SharedOutcome<std::optional<QString>> outcome)
{
    // This copy of the flag outlives the cache, so it can be read after the wait, when `this` may
    // be gone.
    const std::shared_ptr<bool> alive = alive_;
    std::optional<QString> file;
    try {
        QCoro::Task<std::optional<QString>> downloading = download(url, generation);
        file = co_await std::move(downloading);
    } catch (...) {
        file.reset(); // a file-system failure on the way: nothing
    }
    // The flag is tested first because generation_ belongs to the cache. After a clear() the entry
    // under this address may be that of a newer download, which an older one must not remove.
    if (*alive && generation_ == generation)
        inFlight_.erase(url);
    // Reached on every path, exceptions included, so callers waiting in get() are not left
    // hanging; after a failure they receive nothing.
    outcome.resolve(file);
}

QCoro::Task<std::optional<QString>> AvatarCache::download(QString url, quint64 generation)
{
    const std::shared_ptr<bool> alive = alive_;
    const QUrl parsed(url, QUrl::StrictMode);
    // A malformed address is reported as "not_https" too, before the disk or the network is
    // touched.
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty()) {
        report(url, QStringLiteral("not_https"));
        co_return std::nullopt;
    }
    const QString folder = options_.directory();
    const QString name = sha256Hex(url);
    const QString target = folder + QLatin1Char('/') + name;
    const QFileInfo stored(target);
    // Serves a picture kept from an earlier run without a request. Links, folders and empty files
    // do not count, and lead to a new download.
    if (stored.exists() && !stored.isSymLink() && stored.isFile() && stored.size() > 0) {
        if (generation_ != generation)
            co_return std::nullopt;
        memory_[url] = target;
        co_return std::optional<QString>(target);
    }

    auto* transfer = new PictureTransfer(options_.timeout);
    // Deletion is left to the event loop because this coroutine may be resumed from within
    // finish(), which still queues a call on the transfer after resolving the outcome.
    const std::unique_ptr<PictureTransfer, void (*)(PictureTransfer*)> owner(
        transfer, [](PictureTransfer* t) { t->deleteLater(); });
    transfer->send(parsed);
    const SharedOutcome<PictureTransfer::Result> transferring = transfer->outcome();
    const PictureTransfer::Result result = co_await transferring;
    // Must be the first check after the wait, as report() and generation_ both belong to the
    // cache.
    if (!*alive)
        co_return std::nullopt;
    if (!result.body) {
        report(url, result.failure);
        co_return std::nullopt;
    }
    if (generation_ != generation)
        co_return std::nullopt;

    // The user's own folder, closed to others; a link or another user's folder throws: no picture.
    ensurePrivateFolder(folder);
    // The bytes go to a side name first, so a write that breaks off never leaves a partial picture
    // under the target name, where the next lookup would accept any non-empty file.
    const QString part = target + QStringLiteral(".part");
    if (!writeNewFile(part, *result.body)) {
        QFile::remove(part);
        co_return std::nullopt;
    }
    if (generation_ != generation) {
        QFile::remove(part);
        co_return std::nullopt;
    }
    // A rename within the folder replaces an older file of that name in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        co_return std::nullopt;
    }
    // Older pictures go only now that the new one is in place, so a failed download leaves them
    // usable.
    removeFolderEntries(folder, name);
    if (generation_ != generation) {
        QFile::remove(target);
        co_return std::nullopt;
    }
    // The files behind the other remembered paths have just been deleted, so keeping those entries
    // would make peek() hand out paths that no longer exist.
    memory_.clear();
    memory_[url] = target;
    report(url, QString::number(result.body->size()));
    co_return std::optional<QString>(target);
}

// Running transfers are not aborted; they end by themselves and their result is dropped. If a
// download began under generation 3, this makes it 4, and the check after its wait returns
// nothing. Emptying the in-flight map lets the next get() for the same address start afresh
// instead of joining the outdated download.
QCoro::Task<> AvatarCache::clear()
{
    ++generation_;
    memory_.clear();
    inFlight_.clear();
    removeFolderTree(options_.directory());
    co_return;
}

} // namespace orvanta
