// The application library as the host loads it: the entry is there to be found, and the area
// libraries it is made of keep their symbols to themselves, so that loading it binds none of
// them by name through every library of the process.
#include <QFile>
#include <QLibrary>
#include <gtest/gtest.h>

namespace {

TEST(ApplicationLibrary, OffersTheHostItsEntryAndKeepsTheAreasSymbolsToItself)
{
    QFile file(QStringLiteral(ORVANTA_APP_LIBRARY));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();

    QLibrary library(QStringLiteral(ORVANTA_APP_LIBRARY));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    EXPECT_NE(library.resolve("orvanta_app_main"), nullptr);
    // Functions, a vtable and a type's identity from the area libraries: each is in the library
    // (its own symbol table names it) but not offered to the loader.
    for (const char* symbol : {"_ZN7orvanta10EventStore3allEv", "_ZN7orvanta14renderDockIconEi",
                               "_ZN7orvanta15ServiceRegistry8instanceEv", "_ZTVN7orvanta19ChannelDockIconSinkE",
                               "_ZTIN7orvanta19ChannelDockIconSinkE"}) {
        EXPECT_TRUE(content.contains(QByteArray(symbol) + '\0')) << symbol << " is not in the library at all";
        EXPECT_EQ(library.resolve(symbol), nullptr) << symbol << " is exported";
    }
}

} // namespace
