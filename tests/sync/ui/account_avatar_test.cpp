// The avatar: the picture downloaded from a local TLS server and drawn in a rounded square, the
// initial in its place while hidden, without a picture or for an http address, the person icon
// without a name or e-mail, and decoding at the drawn size only.
#include "sync/ui/account_avatar.h"

#include "design/icons/ov_icon.h"
#include "sync/account/avatar_cache.h"
#include "tests/support/cloud_server/test_certificate.h"
#include "tests/support/task_wait.h"
#include "tests/sync/ui/account_ui_support.h"

#include <QBuffer>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::AccountUiHarness;
using testing::CloudFault;
using testing::LocalCloudServer;
using testing::settle;
using testing::waitForTask;
using testing::waitUntil;

// Encodes a one-colour picture in memory. The fill matters because a new QImage holds undefined
// pixels, and one known colour lets a test recognise the picture from a single pixel.
QByteArray png(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes the bytes under the test home and returns the full path. The QFile closes as it leaves
// scope, so the data is flushed before the caller decodes it. A second call with the same name
// replaces the file.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testing::testHome() + u'/' + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Renders the widget onto a transparent image. Without DrawWindowBackground in the flags, pixels
// the widget leaves unpainted keep alpha 0, which the rounded corner check relies on.
QImage grab(QWidget* w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(AvatarDecoding, DecodesAtTheDrawnWidthAndRefusesWhatItCannot)
{
    // The result is square whatever the source's shape: 400 x 200 asked for at 56 gives 56 x 56.
    const QImage wide = decodeAvatarFile(writeFile(QStringLiteral("wide.png"), png({400, 200}, Qt::red)), 56);
    EXPECT_EQ(wide.size(), QSize(56, 56));
    EXPECT_EQ(QColor(wide.pixel(28, 28)).red(), 255);
    // A source smaller than the request is scaled up: 20 x 30 becomes 84 x 84.
    const QImage small = decodeAvatarFile(writeFile(QStringLiteral("small.png"), png({20, 30}, Qt::blue)), 84);
    EXPECT_EQ(small.size(), QSize(84, 84));
    EXPECT_TRUE(decodeAvatarFile(writeFile(QStringLiteral("junk.png"), "not a picture"), 56).isNull());
    EXPECT_TRUE(decodeAvatarFile(testing::testHome() + QStringLiteral("/missing.png"), 56).isNull());
    // Larger than any avatar needs on a side: not decoded at all.
    EXPECT_TRUE(decodeAvatarFile(writeFile(QStringLiteral("huge.png"), png({9000, 4}, Qt::green)), 56).isNull());
    // The radius is two sevenths of the side: 28 * 2 / 7 = 8, and 48 * 2 / 7 = 96 / 7, about 13.7.
    EXPECT_DOUBLE_EQ(avatarCornerRadius(28), 8);
    EXPECT_DOUBLE_EQ(avatarCornerRadius(48), 96.0 / 7);
}

class AccountAvatarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        certificate = testing::makeTestCertificate();
        testing::LocalCloudServerOptions options;
        options.tls = certificate;
        ASSERT_TRUE(pictures.start(options));
        // The default TLS configuration is shared by the whole process, so it is kept here for
        // TearDown to put back. The test certificate must be trusted before an avatar starts its
        // download, or the handshake with the local server fails.
        saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.addCaCertificate(certificate.first);
        QSslConfiguration::setDefaultConfiguration(trusting);
        ASSERT_TRUE(h.start());
        AvatarCache::Options cacheOptions;
        cacheOptions.directory = [] {
            return accountPhotoDirectory(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        };
        cache = std::make_shared<AvatarCache>(cacheOptions);
    }
    void TearDown() override
    {
        // The avatar goes first, while the account, cache and window it was given are still alive.
        avatar.reset();
        QSslConfiguration::setDefaultConfiguration(saved);
    }
    // Keeps the server's scheme, host and port and replaces only the path.
    QString photo(const QString& path) const
    {
        QUrl u = pictures.baseUrl();
        u.setPath(path);
        return u.toString();
    }
    AccountAvatar* open()
    {
        avatar.reset(new AccountAvatar(h.account, cache, 48, h.window.get()));
        avatar->move(10, 10);
        avatar->show();
        settle();
        return avatar.get();
    }

    std::pair<QSslCertificate, QSslKey> certificate;
    LocalCloudServer pictures;
    QSslConfiguration saved;
    AccountUiHarness h;
    std::shared_ptr<AvatarCache> cache;
    // Declared last, so destroyed first: it leaves its parent window before the harness deletes
    // that window, and is not deleted twice.
    std::unique_ptr<AccountAvatar> avatar;
};

TEST_F(AccountAvatarTest, ThePictureIsShownAndHidingItSwapsToTheInitialWithoutADownload)
{
    // The answer is registered before sign-in, so it is in place whenever the picture is asked
    // for.
    pictures.addFault(CloudFault::answer("GET", "/ana.png", 200, png({96, 96}, QColor(200, 30, 30)), "image/png"));
    h.signIn(QStringLiteral("ana"), QStringLiteral("ana@example.org"), QStringLiteral("ana lima"), photo(QStringLiteral("/ana.png")));
    open();
    ASSERT_TRUE(waitUntil([&] { return avatar->showsPicture(); }));
    EXPECT_FALSE(avatar->initials()->isVisible());
    const QImage shown = grab(avatar.get());
    // The centre of the 48 px avatar carries the red of the served picture, 200.
    EXPECT_EQ(QColor(shown.pixel(24, 24)).red(), 200);
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0); // the rounded corner is clipped
    EXPECT_EQ(pictures.requestsTo(QStringLiteral("/ana.png")).size(), 1);

    h.account->setPhotoHidden(true);
    settle();
    EXPECT_FALSE(avatar->showsPicture());
    EXPECT_TRUE(avatar->initials()->isVisible());
    // Only the first letter of "ana lima" is used, in upper case.
    EXPECT_EQ(avatar->initials()->initial(), QStringLiteral("A"));
    h.account->setPhotoHidden(false);
    settle();
    EXPECT_TRUE(avatar->showsPicture());
    // Still one request: showing the picture again reuses what was already loaded.
    EXPECT_EQ(pictures.requestsTo(QStringLiteral("/ana.png")).size(), 1);

    // A second avatar of the same account finds the picture in memory.
    AccountAvatar second(h.account, cache, 28, h.window.get());
    // Checked with no wait after construction, so the picture must be there by the time the
    // constructor returns, even at 28 px instead of 48.
    EXPECT_TRUE(second.showsPicture());
    EXPECT_EQ(pictures.requestsTo(QStringLiteral("/ana.png")).size(), 1);
}

TEST_F(AccountAvatarTest, AnHttpAddressOrARefusedAnswerShowsTheInitial)
{
    LocalCloudServer plain;
    ASSERT_TRUE(plain.start());
    QUrl http = plain.baseUrl();
    http.setPath(QStringLiteral("/ana.png"));
    h.signIn(QStringLiteral("ana"), QStringLiteral("ana@example.org"), QStringLiteral("Ana"), http.toString());
    open();
    settle();
    EXPECT_FALSE(avatar->showsPicture());
    EXPECT_TRUE(avatar->initials()->isVisible());
    // No request at all reached the plain server, so the address is turned down before anything is
    // fetched.
    EXPECT_TRUE(plain.requests().isEmpty());

    // The same avatar stays open across the change of account and has to follow it.
    waitForTask(h.account->signOut());
    pictures.addFault(CloudFault::answer("GET", "/page.png", 200, "<html></html>", "text/html"));
    h.signIn(QStringLiteral("bia"), QStringLiteral("bia@example.org"), QStringLiteral("Bia"), photo(QStringLiteral("/page.png")));
    // Waits for the request to arrive; otherwise the checks below could pass before the download
    // was even tried.
    ASSERT_TRUE(waitUntil([&] { return !pictures.requestsTo(QStringLiteral("/page.png")).isEmpty(); }));
    settle();
    EXPECT_FALSE(avatar->showsPicture());
    EXPECT_EQ(avatar->initials()->initial(), QStringLiteral("B"));
}

TEST_F(AccountAvatarTest, SignedOutNothingIsDrawnAndWithoutNameOrEmailThePersonIcon)
{
    open();
    EXPECT_FALSE(avatar->initials()->isVisible());
    EXPECT_FALSE(avatar->showsPicture());
    AccountInitials none(AccountProfile{AccountUser{QStringLiteral("u1"), std::nullopt, std::nullopt}, std::nullopt, false},
                         48);
    EXPECT_EQ(none.initial(), QString());
    // This widget is never shown, so isVisible() would be false either way; isVisibleTo() tells
    // whether the icon would appear along with its parent.
    EXPECT_TRUE(none.findChild<OvIcon*>()->isVisibleTo(&none));
    AccountInitials named(AccountProfile{AccountUser{QStringLiteral("u1"), QStringLiteral("élan"), std::nullopt}, std::nullopt, false},
                          48);
    // Upper-casing covers letters outside ASCII: "élan" gives "É".
    EXPECT_EQ(named.initial(), QStringLiteral("É"));
    EXPECT_FALSE(named.findChild<OvIcon*>()->isVisibleTo(&named));
}

} // namespace
} // namespace orvanta
