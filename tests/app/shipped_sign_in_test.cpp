// The program as shipped has no way to sign in anywhere but at the provider it was built for, to
// use another cloud, or to trust another certificate: the test builds' environment switches and
// the fetch that plays the browser are not in the executable or the application library. The
// developer variant holds them, which shows the search finds them.
#include <QFile>
#include <QList>
#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const char* path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Texts are stored as UTF-8 (plain literals) or as UTF-16 (QStringLiteral): both are sought.
bool holds(const QByteArray& content, const QByteArray& mark)
{
    const QString text = QString::fromUtf8(mark);
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return content.contains(mark) || content.contains(utf16);
}

const QList<QByteArray> localSignInMarks = {"ORVANTA_TEST_SIGN_IN_URL", "ORVANTA_TEST_CA_FILE", "ORVANTA_TEST_CLOUD_URL",
                                            "FetchingBrowserOpener", "/oauth/authorize"};

TEST(ShippedSignIn, TheExecutableAndTheApplicationLibraryHoldNoLocalSignIn)
{
    for (const char* path : {ORVANTA_SHIPPED_EXECUTABLE, ORVANTA_SHIPPED_LIBRARY}) {
        const QByteArray content = contentOf(path);
        ASSERT_GT(content.size(), 100000) << path;
        for (const QByteArray& mark : localSignInMarks)
            EXPECT_FALSE(holds(content, mark)) << path << " holds " << mark.constData();
    }
}

TEST(ShippedSignIn, TheDeveloperVariantHoldsTheLocalSignIn)
{
    const QByteArray content = contentOf(ORVANTA_HARNESS_LIBRARY);
    ASSERT_GT(content.size(), 100000);
    for (const QByteArray& mark : localSignInMarks)
        EXPECT_TRUE(holds(content, mark)) << mark.constData();
}

} // namespace
