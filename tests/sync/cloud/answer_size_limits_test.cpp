// What the cloud service and an AI provider can send is read only up to a bound: an endless HTTP
// answer (with or without a length announced) and a realtime frame of gigabytes are refused at
// their bound, by a reader in a process of its own whose address space is capped far below what
// holding them would take.
#include "ai/providers/ai_http.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/realtime/realtime_socket.h"

#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/test_support.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::CloudFault;
using testing::LocalCloudServer;

// The reader's address space: what it uses before the read plus this.
constexpr int headroomMiB = 512;

// Runs the reader of `mode` against `path` of the server; its exit status, or 100 + the signal
// that ended it.
int readUnderCap(LocalCloudServer& server, const char* mode, const QString& path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(READ_UNDER_CAP),
                {QString::fromLatin1(mode), server.baseUrl().toString(), path, QString::number(headroomMiB)});
    if (!testing::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 90000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the reader did not end";
        return -1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 100 + child.exitCode();
}

TEST(AnswerSizeLimits, EndlessAnswersAreRefusedAtTheirBoundInBoundedMemory)
{
    LocalCloudServer server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    // Far more than the reader's address space could hold.
    constexpr qint64 endless = qint64(16) << 30;
    const QString pull = QStringLiteral("/v1/sync/orvanta/pull");
    const QString chat = QStringLiteral("/v1/chat/completions");
    const QString socket = QStringLiteral("/v1/sync/orvanta/ws");
    CloudFault frame;
    frame.path = socket;
    frame.frameBytes = 1900000000;
    struct Case {
        const char* name;
        const char* mode;
        QString path;
        CloudFault fault;
        qint64 bound;
        bool readToTheBound; // refused only once more than the bound has arrived
    };
    const Case cases[] = {
        {"cloud answer without a length", "cloud", pull, CloudFault::streamed("GET", pull, endless, false),
         CloudApiClient::maxAnswerBytes, true},
        {"cloud answer announcing 16 GiB", "cloud", pull, CloudFault::streamed("GET", pull, endless, true),
         CloudApiClient::maxAnswerBytes, false},
        {"AI reply without a length", "ai", chat, CloudFault::streamed("GET", chat, endless, false), kMaxAiReplyBytes,
         true},
        {"AI reply announcing 16 GiB", "ai", chat, CloudFault::streamed("GET", chat, endless, true), kMaxAiReplyBytes,
         false},
        {"realtime frame of 1.9 GB", "realtime", socket, frame, maxRealtimeMessageBytes, false},
    };
    // What the sockets between the two processes may hold beyond what the reader took.
    const qint64 inFlight = LocalCloudServer::bytesInFlightBound();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearFaults();
        server.addFault(c.fault);
        const qint64 before = server.streamedBytes();
        EXPECT_EQ(readUnderCap(server, c.mode, c.path), 0) << "0: refused; 1: accepted; 2: out of memory";
        const qint64 sent = server.streamedBytes() - before;
        if (c.readToTheBound) {
            EXPECT_GT(sent, c.bound) << "refused before the bound";
        }
        EXPECT_LT(sent, (c.readToTheBound ? c.bound : 0) + inFlight) << "read on past the bound";
    }
    EXPECT_EQ(CloudApiClient::maxAnswerBytes, qint64(64) << 20);
    EXPECT_EQ(kMaxAiReplyBytes, qint64(1) << 20);
}

} // namespace
} // namespace orvanta
