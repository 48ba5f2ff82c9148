// The account picture's cache against a local TLS server trusted through a test CA: one request
// for callers that ask together, https only (redirects too), the answer checks with the size
// limit enforced while the answer arrives, the single file on disk, and the generation that
// keeps a download finishing after a sign-out from leaving anything behind.
#include "sync/account/avatar_cache.h"

#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/cloud_server/test_certificate.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvanta {
namespace {

using testing::CloudFault;
using testing::LocalCloudServer;
using testing::waitForTask;

// Fills an 8 by 8 picture with one colour and encodes it through a buffer that writes straight
// into the returned bytes. The tests compare file contents with a second call, so the same colour
// has to give the same bytes; two colours tell an old picture from a new one, or a linked file
// from the download.
QByteArray pngBytes(QColor color = Qt::red)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Hidden and system entries are listed too, so a leftover part file or a dangling link can't
// escape the checks, and sorting by name makes the list comparable. A missing folder gives the
// same empty list as an empty one; tests that must tell them apart ask QFileInfo::exists.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs the cache against a TLS server, because plain http addresses are refused before any
// request. Every cache made here uses the same folder and reports into the same event list, so a
// second cache sees the first one's file but not its memory.
class AvatarCacheTest : public ::testing::Test {
protected:
    // The order matters: the certificate goes to the server, then its first half is added as a CA,
    // and the cache comes last, so that no connection is tried before the test CA is trusted.
    void SetUp() override
    {
        certificate = testing::makeTestCertificate();
        testing::LocalCloudServerOptions options;
        options.tls = certificate;
        ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();
        // The default TLS configuration belongs to the whole process. It is kept here and put back
        // in TearDown, or later tests in the same program would go on trusting the test CA.
        saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.addCaCertificate(certificate.first);
        QSslConfiguration::setDefaultConfiguration(trusting);
        support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        folder = accountPhotoDirectory(support);
        cache = makeCache();
    }
    // The cache goes first, while the members its callbacks reach through `this` still exist and
    // the test CA is still the default.
    void TearDown() override
    {
        cache.reset();
        QSslConfiguration::setDefaultConfiguration(saved);
    }

    // A cache with empty memory over the same folder, so replacing `cache` plays a restart of the
    // program. Tests also call it to shorten the time-out. The events of the previous cache stay
    // in the list unless the test clears them.
    std::unique_ptr<AvatarCache> makeCache(std::chrono::milliseconds timeout = AvatarCache::defaultTimeout)
    {
        AvatarCache::Options options;
        options.directory = [this] { return folder; };
        options.timeout = timeout;
        // The second argument is what the tests compare: a reason such as "not_image" for a
        // refusal, or the number of bytes for a stored picture.
        options.diagnostics = [this](const QString&, const QString& event) { events << event; };
        return std::make_unique<AvatarCache>(std::move(options));
    }

    // The server's base address is part of the result, and file names are hashes of the full
    // address, so the tests compute the expected names instead of writing them down.
    QString url(const QString& path) const
    {
        QUrl u = server.baseUrl();
        u.setPath(path);
        return u.toString();
    }
    // Queues an answer for one path. The tests call it again before a further request to the same
    // path, for instance when a picture is fetched a second time.
    void serve(const QString& path, QByteArray body, QByteArray type = "image/png", int status = 200)
    {
        server.addFault(CloudFault::answer("GET", path, status, std::move(body), std::move(type)));
    }
    // Returns when the download has ended, so it can't overlap with another call. Tests that need
    // two callers at once, or a clear during a download, use getInto.
    std::optional<QString> get(const QString& address) { return waitForTask(cache->get(address)); }
    // Starts a get in the background; its result lands in `into` (on the heap, so a test that
    // stops early leaves nothing to write into its frame).
    void getInto(const QString& address, std::shared_ptr<std::optional<std::optional<QString>>> into)
    {
        // The lambda captures nothing on purpose. Its parameters are moved into the coroutine's
        // frame and live as long as the download, while the lambda object itself is gone after
        // this statement, and captures would go with it.
        [](QCoro::Task<std::optional<QString>> task, std::shared_ptr<std::optional<std::optional<QString>>> out)
            -> QCoro::Task<> { *out = co_await std::move(task); }(cache->get(address), std::move(into));
    }

    std::pair<QSslCertificate, QSslKey> certificate;
    LocalCloudServer server;
    QSslConfiguration saved;
    QString support;
    QString folder;
    QStringList events;
    std::unique_ptr<AvatarCache> cache;
};

// The largest picture taken.
constexpr qint64 kFiveMebibytes = 5 * 1024 * 1024;

TEST(AvatarCacheNames, FolderAndFileNamesFollowTheAddress)
{
    EXPECT_EQ(accountPhotoDirectory(QStringLiteral("/data")), QStringLiteral("/data/veradyne_sync/account_photo"));
    // SHA-256 of "abc".
    EXPECT_EQ(sha256Hex(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // A SHA-256 digest has 32 bytes, written as two hex digits each: 64 characters, also for text
    // outside ASCII.
    EXPECT_EQ(sha256Hex(QStringLiteral("é")).size(), 64);
    EXPECT_EQ(AvatarCache::Options{}.timeout, std::chrono::seconds(20));
    // An encoding that dropped the accent or replaced the letter could give two addresses the same
    // file name.
    EXPECT_NE(sha256Hex(QStringLiteral("é")), sha256Hex(QStringLiteral("e")));
}

// The cases fix the order of the rules: status, then type, then empty, then too large. An answer
// with status 500, type text/html and a length of limit + 1 breaks three of them and gives
// "status_500"; an empty text/html answer with status 200 gives "not_image", not "empty".
TEST(AvatarCacheNames, TheAnswerCheckTakesTheFirstRuleThatApplies)
{
    const qint64 limit = kFiveMebibytes;
    // `body` is the number of bytes received, or nothing while only the headers are known. The
    // last value of `head` is the announced length, which is empty when the server gave none.
    struct Case {
        ImageResponseHead head;
        std::optional<qint64> body;
        std::optional<QString> reason;
    } const cases[] = {
        {{200, "image/png", {}}, 10, std::nullopt},
        {{200, "IMAGE/PNG", {}}, 10, std::nullopt},
        {{200, "image/jpeg; charset=binary", {}}, 10, std::nullopt},
        {{403, "image/png", {}}, 10, QStringLiteral("status_403")},
        {{204, "image/png", {}}, 0, QStringLiteral("status_204")},
        {{200, "text/html", {}}, 10, QStringLiteral("not_image")},
        {{200, "", {}}, 10, QStringLiteral("not_image")},
        {{200, "application/image/png", {}}, 10, QStringLiteral("not_image")},
        {{200, "image/png", {}}, 0, QStringLiteral("empty")},
        {{200, "text/html", {}}, 0, QStringLiteral("not_image")},
        {{200, "image/png", {}}, limit, std::nullopt},
        {{200, "image/png", {}}, limit + 1, QStringLiteral("too_large")},
        // Before the body: the announced length alone.
        {{200, "image/png", limit}, std::nullopt, std::nullopt},
        {{200, "image/png", limit + 1}, std::nullopt, QStringLiteral("too_large")},
        {{200, "image/png", 0}, std::nullopt, QStringLiteral("empty")},
        {{200, "image/png", {}}, std::nullopt, std::nullopt},
        {{500, "text/html", limit + 1}, std::nullopt, QStringLiteral("status_500")},
    };
    for (const Case& c : cases) {
        // An unknown body size is printed as -1, to keep it apart from a body of 0 bytes.
        EXPECT_EQ(checkImageResponse(c.head, c.body), c.reason)
            << c.head.status << " " << c.head.contentType.toStdString() << " " << c.body.value_or(-1);
    }
}

TEST_F(AvatarCacheTest, TwoCallersAtOnceShareOneRequestAndTheFileServesLaterCallsWithoutOne)
{
    CloudFault slow = CloudFault::answer("GET", "/photo.png", 200, pngBytes(), "image/png");
    // The delay keeps the first download open while the second caller asks. Without it the second
    // call might be served from the finished result and the test would prove nothing about
    // sharing.
    slow.delay = std::chrono::milliseconds(200);
    server.addFault(slow);
    // Two layers of optional: the outer one is empty until the call has ended, the inner one is
    // empty when the call gave no picture.
    auto firstResult = std::make_shared<std::optional<std::optional<QString>>>();
    auto secondResult = std::make_shared<std::optional<std::optional<QString>>>();
    auto& first = *firstResult;
    auto& second = *secondResult;
    getInto(url("/photo.png"), firstResult);
    getInto(url("/photo.png"), secondResult);
    // No event loop has run since the two calls, so both have started and neither can have ended.
    // The count is one because both callers wait for the same download.
    EXPECT_EQ(cache->inFlightCount(), 1);
    ASSERT_TRUE(testing::waitUntil([&] { return first && second; }, 10000));
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(server.requestsTo("/photo.png").size(), 1);
    EXPECT_EQ(**first, folder + u'/' + sha256Hex(url("/photo.png")));
    QFile file(**first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), pngBytes());
    // The finished file is alone in the folder: the temporary file it was written to must be gone
    // as well.
    EXPECT_EQ(folderEntries(folder), QStringList{sha256Hex(url("/photo.png"))});
    EXPECT_EQ(cache->peek(url("/photo.png")), *first);
    EXPECT_EQ(cache->inFlightCount(), 0);
    // One event for the download, not one for each caller, and its text is the size in bytes.
    EXPECT_EQ(events, QStringList{QString::number(pngBytes().size())});

    // A later call from memory, and a new cache (a restart) from the file: no request either.
    EXPECT_EQ(get(url("/photo.png")), *first);
    cache = makeCache();
    // peek looks at memory alone. The file is on disk at this point, yet a fresh cache answers
    // nothing until a get has found it.
    EXPECT_EQ(cache->peek(url("/photo.png")), std::nullopt);
    EXPECT_EQ(get(url("/photo.png")), *first);
    EXPECT_EQ(server.requestsTo("/photo.png").size(), 1);

    // An empty file at the picture's name (a write cut short) is not served: it is fetched again.
    cache = makeCache();
    // The cache was replaced just before, because the old one would answer from memory without
    // looking at the file.
    QFile::resize(**first, 0);
    serve(QStringLiteral("/photo.png"), pngBytes());
    EXPECT_EQ(get(url("/photo.png")), *first);
    EXPECT_EQ(server.requestsTo("/photo.png").size(), 2);
    EXPECT_EQ(QFileInfo(**first).size(), pngBytes().size());
}

// The plain server really listens, so its empty request list shows that the address was refused
// and not that a connection failed. The other addresses lack a host, lack a scheme, use another
// scheme or are empty.
TEST_F(AvatarCacheTest, OnlyHttpsAddressesWithAHostAreRequested)
{
    LocalCloudServer plain;
    ASSERT_TRUE(plain.start());
    QUrl http = plain.baseUrl();
    http.setPath(QStringLiteral("/photo.png"));
    for (const QString& address : {http.toString(), QStringLiteral("https:///photo.png"), QStringLiteral("photo.png"),
                                   QStringLiteral("ftp://127.0.0.1/photo.png"), QString()}) {
        EXPECT_EQ(get(address), std::nullopt) << address.toStdString();
    }
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(events, QStringList(5, QStringLiteral("not_https"))) << "refused before any request";
    // A refused address must not even create the picture folder.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(AvatarCacheTest, RefusedAnswersStoreNothing)
{
    struct Case {
        QByteArray type;
        int status;
        QByteArray body;
        QString reason;
    } const cases[] = {
        {"text/html", 200, "<html></html>", QStringLiteral("not_image")},
        {"", 200, pngBytes(), QStringLiteral("not_image")},
        {"image/png", 403, pngBytes(), QStringLiteral("status_403")},
        {"image/png", 200, "", QStringLiteral("empty")},
    };
    // Gives each case its own path, so a queued answer or a remembered result can't leak from one
    // case into the next.
    int n = 0;
    for (const Case& c : cases) {
        const QString path = QStringLiteral("/refused-%1.png").arg(n++);
        events.clear();
        serve(path, c.body, c.type, c.status);
        EXPECT_EQ(get(url(path)), std::nullopt) << c.reason.toStdString();
        EXPECT_EQ(events, QStringList{c.reason});
        EXPECT_EQ(cache->peek(url(path)), std::nullopt);
    }
    EXPECT_TRUE(folderEntries(folder).isEmpty());
    // Nothing is remembered as refused: the next call asks again.
    serve(QStringLiteral("/refused-0.png"), pngBytes());
    // This path was answered with text/html in the first round; with a picture behind it the same
    // cache has to accept it.
    EXPECT_NE(get(url(QStringLiteral("/refused-0.png"))), std::nullopt);
}

TEST_F(AvatarCacheTest, AnImageTypeInCapitalsIsAccepted)
{
    // The table above checks the rule by itself; here the type passes through a real answer's
    // header first.
    serve(QStringLiteral("/caps.png"), pngBytes(), "IMAGE/PNG");
    EXPECT_NE(get(url(QStringLiteral("/caps.png"))), std::nullopt);
}

TEST_F(AvatarCacheTest, ThePictureMayBeFiveMebibytesAndNotOneByteMore)
{
    // 5 × 1024 × 1024 = 5,242,880 bytes of the letter x. That is no picture, and it is stored all
    // the same: the checks go by status, type and size and don't decode the content.
    const QByteArray exact(kFiveMebibytes, 'x');
    serve(QStringLiteral("/exact.png"), exact);
    const std::optional<QString> stored = get(url(QStringLiteral("/exact.png")));
    ASSERT_NE(stored, std::nullopt);
    EXPECT_EQ(QFileInfo(*stored).size(), kFiveMebibytes);

    // One byte more, announced and then sent all but its last byte: refused as too large from the
    // announced length, without waiting for the body (the time-out would be the reason then) and
    // with the connection closed.
    events.clear();
    cache = makeCache(std::chrono::milliseconds(15000));
    CloudFault big = CloudFault::answer("GET", "/big.png", 200, QByteArray(kFiveMebibytes + 1, 'x'),
                                        "image/png");
    big.stallBody = true;
    server.addFault(big);
    EXPECT_EQ(get(url(QStringLiteral("/big.png"))), std::nullopt);
    EXPECT_EQ(events, QStringList{QStringLiteral("too_large")});
    // Five seconds is well below this cache's time-out of fifteen, so a connection that stayed
    // open until the time-out would fail here.
    EXPECT_TRUE(testing::waitUntil([&] { return server.openConnectionCount() == 0; }, 5000));
    // The refused picture leaves no file, and it doesn't push out the picture stored before.
    EXPECT_EQ(folderEntries(folder), QStringList{sha256Hex(url(QStringLiteral("/exact.png")))});
}

TEST_F(AvatarCacheTest, ARequestWithoutAnAnswerEndsAtTheTimeOut)
{
    // A short limit replaces the default of 20 seconds to keep the test quick.
    cache = makeCache(std::chrono::milliseconds(300));
    server.addFault(CloudFault::hangUp("GET", "/hang.png"));
    EXPECT_EQ(get(url(QStringLiteral("/hang.png"))), std::nullopt);
    EXPECT_EQ(events, QStringList{QStringLiteral("timeout")});
    EXPECT_TRUE(testing::waitUntil([&] { return server.openConnectionCount() == 0; }, 5000));
}

TEST_F(AvatarCacheTest, RedirectsAreFollowedOnlyToHttps)
{
    // The location is relative and resolves against the https server, so this redirect stays on
    // https and may be followed.
    server.addFault(CloudFault::answer("GET", "/moved.png", 302, {}, {}).withHeader("location", "/final.png"));
    serve(QStringLiteral("/final.png"), pngBytes());
    const std::optional<QString> followed = get(url(QStringLiteral("/moved.png")));
    ASSERT_NE(followed, std::nullopt);
    // Stored under the address asked for.
    EXPECT_EQ(*followed, folder + u'/' + sha256Hex(url(QStringLiteral("/moved.png"))));

    LocalCloudServer plain;
    ASSERT_TRUE(plain.start());
    QUrl http = plain.baseUrl();
    http.setPath(QStringLiteral("/photo.png"));
    server.addFault(
        CloudFault::answer("GET", "/down.png", 301, {}, {}).withHeader("location", http.toString().toUtf8()));
    events.clear();
    EXPECT_EQ(get(url(QStringLiteral("/down.png"))), std::nullopt);
    EXPECT_EQ(events, QStringList{QStringLiteral("insecure_redirect")});
    // The redirect has to be refused before the plain server is contacted, since the request alone
    // would already show the address in clear text.
    EXPECT_TRUE(plain.requests().isEmpty());

    // The answer points back at its own path and is repeated without end, so the cache's own limit
    // is what stops the loop.
    server.addFault(CloudFault::answer("GET", "/loop.png", 302, {}, {}).withHeader("location", "/loop.png").withTimes(-1));
    events.clear();
    EXPECT_EQ(get(url(QStringLiteral("/loop.png"))), std::nullopt);
    EXPECT_EQ(events, QStringList{QStringLiteral("too_many_redirects")});
    // The first request is not a redirect, so a limit of N allows N + 1 requests.
    EXPECT_EQ(server.requestsTo("/loop.png").size(), AvatarCache::maxRedirects + 1);
}

TEST_F(AvatarCacheTest, ASignOutDuringTheDownloadLeavesNoFile)
{
    CloudFault slow = CloudFault::answer("GET", "/late.png", 200, pngBytes(), "image/png");
    slow.delay = std::chrono::milliseconds(300);
    server.addFault(slow);
    auto shared = std::make_shared<std::optional<std::optional<QString>>>();
    auto& result = *shared;
    getInto(url("/late.png"), shared);
    // Clearing before the request has arrived would test a download that had not begun. The delay
    // of 300 ms leaves time for the clear before the answer comes.
    ASSERT_TRUE(testing::waitUntil([&] { return !server.requestsTo("/late.png").isEmpty(); }, 5000));
    waitForTask(cache->clear());
    EXPECT_EQ(cache->generation(), 1u);
    // The clear drops the download from the count at once, though its caller is still waiting.
    EXPECT_EQ(cache->inFlightCount(), 0);
    // The caller must still get an answer, an empty one; a dropped download may not leave it
    // waiting for ever.
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(cache->peek(url("/late.png")), std::nullopt);
    EXPECT_TRUE(!QFileInfo::exists(folder) || folderEntries(folder).isEmpty()) << folderEntries(folder).join(u',').toStdString();
}

TEST_F(AvatarCacheTest, ANewPictureLeavesOnlyItsFileAndClearingEmptiesTheFolder)
{
    serve(QStringLiteral("/old.png"), pngBytes(Qt::red));
    serve(QStringLiteral("/new.png"), pngBytes(Qt::blue));
    ASSERT_NE(get(url(QStringLiteral("/old.png"))), std::nullopt);
    // Stands for the remains of an interrupted write. Storing the next picture has to remove it
    // along with the old picture.
    QFile leftover(folder + QStringLiteral("/stale.part"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    ASSERT_NE(get(url(QStringLiteral("/new.png"))), std::nullopt);
    EXPECT_EQ(folderEntries(folder), QStringList{sha256Hex(url(QStringLiteral("/new.png")))});
    EXPECT_EQ(cache->peek(url(QStringLiteral("/old.png"))), std::nullopt);

    waitForTask(cache->clear());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(cache->peek(url(QStringLiteral("/new.png"))), std::nullopt);
}

TEST_F(AvatarCacheTest, ClearingRemovesLinksWithoutFollowingThem)
{
    const QString outside = support + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/inner")));
    QFile keep(outside + QStringLiteral("/inner/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();

    // Links are placed at two depths, one to a folder directly inside and one to a file in a real
    // subfolder, so the removal has to recognise them at each level it walks.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/linked-folder")));
    ASSERT_TRUE(QFile::link(keep.fileName(), folder + QStringLiteral("/sub/linked-file")));
    waitForTask(cache->clear());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(keep.fileName()));

    // The picture folder itself a link: only the link goes.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
    ASSERT_TRUE(QFile::link(outside, folder));
    waitForTask(cache->clear());
    // isSymLink looks at the link itself, whereas exists would follow it and report on the target.
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(keep.fileName()));
    EXPECT_EQ(folderEntries(outside), QStringList{QStringLiteral("inner")});
}

TEST_F(AvatarCacheTest, ThePictureAndItsFolderAreTheUsersAlone)
{
    // lstat reports on the entry itself and not on a link's target. A failed call gives 01000,
    // which lies outside the 0777 mask and so can't equal an expected mode.
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 01000u;
    };
    // With this mask a file made with 0666 ends as 0644 and a folder made with 0777 as 0755. The
    // modes 0600 and 0700 below therefore can't come about by chance: the cache has to ask for
    // them.
    const mode_t umaskBefore = ::umask(022); // what a desktop session usually has
    // A folder made by the cache, and one made earlier with the default mode.
    for (const bool folderExisted : {false, true}) {
        SCOPED_TRACE(folderExisted ? "an earlier folder" : "a new folder");
        waitForTask(cache->clear());
        if (folderExisted) {
            // This folder starts as 0755, so the cache has to tighten a folder it finds and not
            // just the one it makes.
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        const QString path = folderExisted ? QStringLiteral("/later.png") : QStringLiteral("/photo.png");
        serve(path, pngBytes(Qt::red));
        const std::optional<QString> stored = get(url(path));
        ASSERT_NE(stored, std::nullopt);
        EXPECT_EQ(modeOf(*stored), 0600u);
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    ::umask(umaskBefore);
}

TEST_F(AvatarCacheTest, ALinkAtThePicturesNameIsNeitherReadNorWrittenThrough)
{
    const QString outside = support + QStringLiteral("/secret.png");
    ASSERT_TRUE(QDir().mkpath(support));
    QFile secret(outside);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(pngBytes(Qt::green));
    secret.close();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = sha256Hex(url(QStringLiteral("/photo.png")));
    ASSERT_TRUE(QFile::link(outside, folder + u'/' + name));
    // The temporary name is a link as well. Opening it for writing in the ordinary way would
    // follow the link and replace the outside file.
    ASSERT_TRUE(QFile::link(outside, folder + u'/' + name + QStringLiteral(".part")));
    serve(QStringLiteral("/photo.png"), pngBytes(Qt::red));
    const std::optional<QString> stored = get(url(QStringLiteral("/photo.png")));
    ASSERT_NE(stored, std::nullopt);
    EXPECT_FALSE(QFileInfo(*stored).isSymLink());
    // A request was made, so the linked file was not taken for a stored picture.
    EXPECT_EQ(server.requestsTo("/photo.png").size(), 1);
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    // Green was there before and red was served: green bytes show that nothing was written through
    // either link.
    EXPECT_EQ(secret.readAll(), pngBytes(Qt::green));
}

} // namespace
} // namespace orvanta
