#pragma once
// The signed-in user's picture on disk: downloaded once per address over https, checked to be a
// reasonably small image while it arrives, kept as one file in the application's data folder and
// remembered in memory. A clear (sign-out, another user) raises a generation, so a download that
// outlives it stores nothing and leaves no file behind. Everything runs on the event loop.
#include "sync/account/shared_outcome.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvanta {

// The folder of the picture under the application's data folder.
QString accountPhotoDirectory(const QString& applicationSupport);
// The SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
QString sha256Hex(const QString& text);

// What an answer looks like to the picture check, as far as it has arrived.
struct ImageResponseHead {
    int status = 0;
    QByteArray contentType;               // empty when the header is missing
    std::optional<qint64> contentLength;  // the announced length, when there is one
};

// The refusal of an answer, or nothing when it is acceptable: "status_<code>", "not_image",
// "empty" or "too_large". `bodySize` is what arrived so far; without a body yet, only the head is
// judged (an announced length above the limit already refuses).
std::optional<QString> checkImageResponse(const ImageResponseHead& head, std::optional<qint64> bodySize);

class AvatarCache {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{20000};
    static constexpr qint64 maxPictureBytes = 5 * 1024 * 1024;
    static constexpr int maxRedirects = 5;

    struct Options {
        // The picture folder (accountPhotoDirectory of the app's data folder); asked at every use.
        std::function<QString()> directory;
        std::chrono::milliseconds timeout = defaultTimeout;
        // Told each download's refusal reason, "timeout" or "network", or the stored byte count.
        std::function<void(const QString& url, const QString& event)> diagnostics;
    };

    explicit AvatarCache(Options options);
    ~AvatarCache();
    AvatarCache(const AvatarCache&) = delete;
    AvatarCache& operator=(const AvatarCache&) = delete;

    // The picture's file path, or nothing when it cannot be had. Callers asking for the same
    // address at the same time share one download.
    QCoro::Task<std::optional<QString>> get(QString url);
    // The file known in memory only; never starts a download.
    std::optional<QString> peek(const QString& url) const;
    // Forgets everything and deletes the folder (links inside it are removed, never followed).
    QCoro::Task<> clear();

    quint64 generation() const { return generation_; }
    // Downloads running now.
    int inFlightCount() const { return int(inFlight_.size()); }

private:
    QCoro::Task<std::optional<QString>> download(QString url, quint64 generation);
    QCoro::Task<> track(QString url, quint64 generation, SharedOutcome<std::optional<QString>> outcome);
    void report(const QString& url, const QString& event) const;

    Options options_;
    std::map<QString, QString> memory_;
    std::map<QString, SharedOutcome<std::optional<QString>>> inFlight_;
    quint64 generation_ = 0;
    // Cleared by the destructor: a download that ends later touches nothing of the cache.
    std::shared_ptr<bool> alive_;
};

// Empties `folder` without following any link: links and files are removed, sub-folders emptied
// the same way; `keep` (a file name) stays. A folder that is itself a link is only unlinked.
void removeFolderEntries(const QString& folder, const QString& keep = {});
// Removes the folder and everything in it the same way.
void removeFolderTree(const QString& folder);

} // namespace orvanta
