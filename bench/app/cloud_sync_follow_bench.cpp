// How long a change saved in one running program takes to show in another signed in to the same
// account: two copies of the real program (offscreen, private homes) and one local cloud server.
// Each iteration renames one event in the first and waits until the second holds the new title;
// the path is the save, the 2 s wait before the push, the push, the server's realtime "changed",
// and the second program's pull.
#include "tests/support/app_control/running_program.h"

#include <QDate>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace orvanta {
namespace {

using testing::LocalCloudServer;
using testing::RunningProgram;
using testing::waitFor;

void BM_SavedEventShowsInTheOtherProgram(benchmark::State& state)
{
    LocalCloudServer server;
    if (!server.start()) {
        state.SkipWithError("the local cloud server cannot listen");
        return;
    }
    RunningProgram a(QStringLiteral("a"), server, QStringLiteral(ORVANTA_EXECUTABLE), QStringLiteral(ORVANTA_E2E_APP));
    RunningProgram b(QStringLiteral("b"), server, QStringLiteral(ORVANTA_EXECUTABLE), QStringLiteral(ORVANTA_E2E_APP));
    a.signIn(QStringLiteral("ana"));
    b.signIn(QStringLiteral("ana"));
    if (!a.start() || !b.start()) {
        state.SkipWithError("a program did not start");
        return;
    }
    const auto ready = [](RunningProgram& p) {
        const std::string s = p.status();
        return s.find("SyncState.idle") != std::string::npos && s.find("realtime=true") != std::string::npos;
    };
    if (!waitFor([&] { return ready(a) && ready(b); }, 30000)) {
        state.SkipWithError("the programs did not sync and connect");
        return;
    }
    const std::string day = QDate::currentDate().addDays(1).toString(Qt::ISODate).toStdString();
    const nlohmann::json created =
        a.call({{"op", "create"}, {"title", "Round 0"}, {"start", day + "T09:00:00"}, {"end", day + "T10:00:00"}});
    if (!created.value("ok", false)) {
        state.SkipWithError("the event was not saved");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        const std::string title = "Round " + std::to_string(++round);
        QElapsedTimer timer;
        timer.start();
        a.call({{"op", "update"}, {"id", created["id"]}, {"title", title}});
        const bool shown = waitFor(
            [&] {
                const auto events = b.events();
                return std::any_of(events.begin(), events.end(), [&](const auto& e) { return e.second == title; });
            },
            30000);
        if (!shown) {
            state.SkipWithError("the change never reached the other program");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SavedEventShowsInTheOtherProgram)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta
