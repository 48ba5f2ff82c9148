// The program as shipped holds no developer harness: none of its extension names, its
// environment switch or its socket name is in the executable or the application library. The
// developer variant built next to it does hold them, which shows the search finds them.
#include <QFile>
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

const QList<QByteArray> harnessMarks = {"ext.orvanta.dev", "ORVANTA_DEV_OUTPUT_DIR", "orvanta-dev/harness.sock",
                                        "DevRpcServer", "registerWindowDevExtensions"};

TEST(ShippedBuild, TheExecutableAndTheApplicationLibraryHoldNoHarness)
{
    for (const char* path : {ORVANTA_SHIPPED_EXECUTABLE, ORVANTA_SHIPPED_LIBRARY}) {
        const QByteArray content = contentOf(path);
        ASSERT_GT(content.size(), 100000) << path;
        for (const QByteArray& mark : harnessMarks)
            EXPECT_FALSE(holds(content, mark)) << path << " holds " << mark.constData();
    }
}

TEST(ShippedBuild, TheDeveloperVariantHoldsTheHarness)
{
    const QByteArray content = contentOf(ORVANTA_HARNESS_LIBRARY);
    ASSERT_GT(content.size(), 100000);
    for (const QByteArray& mark : harnessMarks)
        EXPECT_TRUE(holds(content, mark)) << mark.constData();
}

} // namespace
