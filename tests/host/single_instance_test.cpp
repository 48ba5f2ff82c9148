// The single-instance socket in process: where it lies, and a socket at its name that another user
// answers. The launches between real processes are in host_process_test.cpp.
#include "host/linux/single_instance.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <optional>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using orvanta::ActivationToken;
using orvanta::SingleInstance;
using orvanta::testing::waitUntil;

mode_t folderMode(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : mode_t(0);
}

// A process listening at a path with a plain socket that never accepts by itself: what a
// connection sent to it can be read afterwards without any event loop.
class ListeningSocket {
public:
    explicit ListeningSocket(const QString& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), std::min<std::size_t>(native.size(), sizeof address.sun_path - 1));
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(fd_, 4) == 0;
    }
    ~ListeningSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool listening() const { return listening_; }

    // Everything the next waiting connection sent before it closed; nullopt without one.
    std::optional<QByteArray> receivedByTheNextConnection()
    {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK);
        if (connection < 0)
            return std::nullopt;
        QByteArray received;
        char buffer[512];
        ssize_t count = 0;
        while ((count = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            received.append(buffer, count);
        ::close(connection);
        return received;
    }

private:
    int fd_ = -1;
    bool listening_ = false;
};

TEST(SingleInstanceSocket, LiesInThePrivateRuntimeFolderOrElseTheCacheFolderNeverTheSharedTemporaryFolder)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    EXPECT_EQ(SingleInstance::defaultSocketPath(), runtime + QStringLiteral("/orvanta/instance.sock"));

    qunsetenv("XDG_RUNTIME_DIR");
    const QString path = SingleInstance::defaultSocketPath();
    EXPECT_EQ(path, qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/orvanta/instance.sock"));
    EXPECT_NE(QFileInfo(path).absolutePath(), QDir::tempPath());

    // Claiming makes the folder, closed to everyone else.
    SingleInstance instance;
    ASSERT_EQ(instance.claim(ActivationToken{}, path), SingleInstance::Claim::first);
    EXPECT_EQ(instance.channel(), QStringLiteral("socket"));
    EXPECT_EQ(folderMode(QFileInfo(path).absolutePath()), mode_t(S_IFDIR | 0700));
}

TEST(SingleInstanceSocket, AFolderLeftOpenIsClosedBeforeTheSocketListensInIt)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("orvanta"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    SingleInstance instance;
    ASSERT_EQ(instance.claim(ActivationToken{}, folder + QStringLiteral("/instance.sock")), SingleInstance::Claim::first);
    EXPECT_EQ(instance.channel(), QStringLiteral("socket"));
    EXPECT_EQ(folderMode(folder), mode_t(S_IFDIR | 0700));
}

// The socket at the instance's name is served by a process that is not this user (here the test
// itself, with the instance told it belongs to another user): the launch tells it nothing, not
// the activation token, and becomes the instance in its place.
TEST(SingleInstanceSocket, ASocketAnsweredByAnotherUserHearsNothingAndTheLaunchBecomesTheInstance)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("orvanta"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/instance.sock");
    ListeningSocket squatter(path);
    ASSERT_TRUE(squatter.listening());

    SingleInstance instance;
    instance.setUser(::geteuid() + 1);
    const SingleInstance::Claim claim =
        instance.claim(ActivationToken{"launcher-token-7", "startup-id-3"}, path);
    EXPECT_EQ(claim, SingleInstance::Claim::first);
    EXPECT_EQ(instance.channel(), QStringLiteral("socket"));
    // The launch connected to look at its peer, then closed without a byte.
    EXPECT_EQ(squatter.receivedByTheNextConnection(), std::optional<QByteArray>(QByteArray()));

    // The name is now the instance's own: a later launch reaches it.
    std::vector<ActivationToken> reopened;
    QObject::connect(&instance, &SingleInstance::reopenRequested,
                     [&](const ActivationToken& token) { reopened.push_back(token); });
    QLocalSocket later;
    later.connectToServer(path);
    ASSERT_TRUE(later.waitForConnected(5000));
    later.write("token later-token\nreopen\n");
    ASSERT_TRUE(waitUntil([&] { return later.canReadLine(); }));
    EXPECT_EQ(later.readLine(), QByteArray("ok\n"));
    ASSERT_EQ(reopened.size(), 1);
    EXPECT_EQ(reopened[0].activationToken, QByteArray("later-token"));
}

} // namespace
