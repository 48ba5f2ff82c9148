// Reads one answer from outside in a process of its own, whose address space is capped a fixed
// amount above what it uses before the read: the test of the size bounds runs it against the local
// cloud server's endless answers, so a reader that held them would run out of memory here instead
// of in the test.
//
//   orvanta-read-under-cap cloud|ai|realtime <base URL> <path> <headroom MiB>
//
// Exit status: 0 refused for its size, 1 accepted, 2 out of memory, 3 could not set up, 4 failed
// otherwise, 5 no outcome in time; a signal when it crashed.
#include "ai/providers/ai_http.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/realtime/realtime_socket.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace orvanta;

enum Outcome { refused = 0, accepted = 1, outOfMemory = 2, setupFailed = 3, failedOtherwise = 4, noOutcome = 5 };

bool capAddressSpace(long long headroomBytes)
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages == 0)
        return false;
    const rlim_t used = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
    const rlimit limit{used + rlim_t(headroomBytes), used + rlim_t(headroomBytes)};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

QCoro::Task<int> readCloud(QString base, QString path)
{
    CloudApiClient client(base);
    try {
        co_await client.send(QStringLiteral("GET"), path);
        co_return accepted;
    } catch (const SyncNetworkException& error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(error.toString()), qPrintable(error.cause().value_or(QString())));
        co_return error.reason() == QLatin1String("bad_response") && error.cause()
                && error.cause()->contains(QLatin1String("larger than"))
            ? refused
            : failedOtherwise;
    }
}

QCoro::Task<int> readAi(QUrl address)
{
    QNetworkAccessManager http;
    auto send = [address](QNetworkAccessManager& client) { return client.get(QNetworkRequest(address)); };
    try {
        co_await sendAiRequest(send, nullptr, &http, std::chrono::seconds(60));
        co_return accepted;
    } catch (const AiClientException& error) {
        std::fprintf(stderr, "AiClientException(%s)\n", qPrintable(enumName(error.kind())));
        co_return error.kind() == AiClientErrorKind::requestFailed ? refused : failedOtherwise;
    }
}

QCoro::Task<int> readRealtime(QUrl address)
{
    std::unique_ptr<RealtimeSocket> socket;
    try {
        socket = co_await openRealtimeSocket(SyncSocketOptions{}, address, {});
    } catch (const SyncException& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        co_return failedOtherwise;
    }
    // The socket is open: the frame either arrives whole or ends the connection.
    auto outcome = std::make_shared<int>(-1);
    QObject::connect(socket.get(), &RealtimeSocket::message, socket.get(), [outcome] { *outcome = accepted; });
    QObject::connect(socket.get(), &RealtimeSocket::lost, socket.get(), [outcome] {
        if (*outcome < 0)
            *outcome = refused;
    });
    socket->startDelivery();
    while (*outcome < 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return *outcome;
}

} // namespace

int main(int argc, char** argv)
{
    // One heap for every thread: a thread's own arena would reserve 64 MiB of address space.
    mallopt(M_ARENA_MAX, 1);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return setupFailed;
    const QString mode = args[1];
    const QString base = args[2];
    const QString path = args[3];
    if (!capAddressSpace(args[4].toLongLong() << 20))
        return setupFailed;

    QTimer::singleShot(std::chrono::seconds(60), &app, [] { std::_Exit(noOutcome); });
    auto run = [](QString mode, QString base, QString path) -> QCoro::Task<void> {
        int outcome = failedOtherwise;
        try {
            if (mode == QLatin1String("cloud"))
                outcome = co_await readCloud(base, path);
            else if (mode == QLatin1String("ai"))
                outcome = co_await readAi(QUrl(base + path));
            else if (mode == QLatin1String("realtime"))
                outcome = co_await readRealtime(CloudApiClient(base).socketUriFor(path));
            else
                outcome = setupFailed;
        } catch (const std::bad_alloc&) {
            outcome = outOfMemory;
        }
        std::fflush(stderr);
        std::_Exit(outcome);
    };
    QCoro::Task<void> task = run(mode, base, path);
    Q_UNUSED(task);
    return app.exec();
}
