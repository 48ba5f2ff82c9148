#pragma once
// Searching built program files for texts that must not ship: a switch, a name, an address that
// only the developer variant may carry. The test programs that use it are declared with
// orvanta_shipped_binaries_test (tests/support/CMakeLists.txt), which hands them the paths of the
// shipped executable and application library (ORVANTA_SHIPPED_EXECUTABLE, ORVANTA_SHIPPED_LIBRARY)
// and of the developer variant's executable and library (ORVANTA_HARNESS_EXECUTABLE,
// ORVANTA_HARNESS_LIBRARY).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>

namespace orvanta::testing {

inline QByteArray binaryContent(const char* path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Texts are stored as UTF-8 (plain literals) or as UTF-16 (QStringLiteral): both are sought.
inline bool binaryHolds(const QByteArray& content, const QByteArray& mark)
{
    const QString text = QString::fromUtf8(mark);
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return content.contains(mark) || content.contains(utf16);
}

// Each file (read whole, and large enough to be the real thing) holds none of `marks`.
inline void expectNoneHeld(std::initializer_list<const char*> paths, const QList<QByteArray>& marks)
{
    for (const char* path : paths) {
        const QByteArray content = binaryContent(path);
        ASSERT_GT(content.size(), 100000) << path;
        for (const QByteArray& mark : marks)
            EXPECT_FALSE(binaryHolds(content, mark)) << path << " holds " << mark.constData();
    }
}

// The file holds every one of `marks`: the search that finds none elsewhere can find them.
inline void expectAllHeld(const char* path, const QList<QByteArray>& marks)
{
    const QByteArray content = binaryContent(path);
    ASSERT_GT(content.size(), 100000) << path;
    for (const QByteArray& mark : marks)
        EXPECT_TRUE(binaryHolds(content, mark)) << path << " lacks " << mark.constData();
}

} // namespace orvanta::testing
