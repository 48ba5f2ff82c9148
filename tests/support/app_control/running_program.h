#pragma once
// A copy of the real program for end-to-end tests and benchmarks: the orvanta host beside the test
// build of the application library (tests/support/app_control), in a private home, signed in
// to the local cloud server, driven over its control socket (app_test_control.cpp).
#include "sync/account/account_session.h"
#include "sync/account/file_session_store.h"
#include "tests/support/app_control/json_lines.h"
#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/task_wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <string>

namespace orvanta::testing {

// What the program writes once its calendar window has painted (ORVANTA_TEST_REPORT_FIRST_FRAME).
inline constexpr char kPaintedLine[] = "orvanta: calendar painted";

// One installed, running copy of the program with its own home.
class RunningProgram {
public:
    // `executable`: the orvanta host; `appLibrary`: the test build of the application library.
    RunningProgram(const QString& name, LocalCloudServer& server, const QString& executable, const QString& appLibrary)
        : name_(name), server_(server)
    {
        home_ = dir_.filePath(QStringLiteral("home"));
        runtime_ = dir_.filePath(QStringLiteral("run"));
        for (const QString& sub : {QStringLiteral("home/config"), QStringLiteral("home/data"), QStringLiteral("run"),
                                   QStringLiteral("bin")})
            QDir(dir_.path()).mkpath(sub);
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The host loads the application library that lies beside it.
        program_ = dir_.filePath(QStringLiteral("bin/orvanta"));
        QFile::copy(executable, program_);
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::link(appLibrary, dir_.filePath(QStringLiteral("bin/libApp.so")));
    }

    ~RunningProgram()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }

    // Signs `user` in at the server for this installation's device and leaves the session where
    // the program's session store reads it.
    void signIn(const QString& user)
    {
        const QString folder = home_ + QStringLiteral("/data/orvanta/test-doubles");
        QDir().mkpath(folder);
        FileSessionStore store(folder + QStringLiteral("/session.json"));
        deviceId_ = waitForTask(store.deviceId());
        const auto grant = server_.service().signIn(user, user + QStringLiteral("@example.org"), user, deviceId_);
        AccountSession session;
        session.accessToken = grant.accessToken;
        session.refreshToken = grant.refreshToken;
        session.accessExpiresAt = AccountSession::Instant(std::chrono::milliseconds(server_.clock().nowMs()))
            + std::chrono::seconds(grant.expiresInSeconds);
        session.user = AccountUser{user, user, user + QStringLiteral("@example.org")};
        session.provider = QStringLiteral("google");
        waitForTask(store.write(session));
        token_ = grant.accessToken;
    }

    // Starts the program and waits for its first painted calendar.
    bool start()
    {
        QProcessEnvironment env = privateHomeEnvironment(home_, runtime_);
        env.insert(QStringLiteral("ORVANTA_TEST_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("ORVANTA_TEST_CLOUD_URL"), server_.baseUrl().toString());
        env.insert(QStringLiteral("ORVANTA_TEST_CONTROL_SOCKET"), controlPath());
        env.remove(QStringLiteral("ORVANTA_TEST_QUIT_AFTER_MS"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(program_, {});
        if (!process_.waitForStarted(10000))
            return false;
        return waitFor(
            [&] {
                output_ += process_.readAllStandardOutput();
                return output_.contains(kPaintedLine) || process_.state() == QProcess::NotRunning;
            },
            60000) && output_.contains(kPaintedLine);
    }

    // One request over the program's control socket; {"ok": false, "error"} when it fails.
    nlohmann::json call(const nlohmann::json& request) { return askOverLine(controlPath(), request); }

    // Title by uid of the live events.
    std::map<std::string, std::string> events()
    {
        std::map<std::string, std::string> byUid;
        const nlohmann::json answer = call({{"op", "events"}});
        if (answer.value("ok", false))
            for (const nlohmann::json& event : answer["events"])
                byUid[event["uid"].get<std::string>()] = event["title"].get<std::string>();
        return byUid;
    }
    std::string status() { return call({{"op", "status"}}).value("status", std::string()); }
    std::string theme() { return call({{"op", "theme"}}).value("mode", std::string()); }

    const QString& token() const { return token_; }
    QString diagnostics()
    {
        output_ += process_.readAllStandardOutput();
        return name_ + QStringLiteral(": ") + QString::fromStdString(status()) + QStringLiteral("\n") +
               QString::fromUtf8(output_.right(2000)) + QString::fromUtf8(process_.readAllStandardError().right(4000));
    }

private:
    QString controlPath() const { return runtime_ + QStringLiteral("/control"); }

    QString name_;
    LocalCloudServer& server_;
    QTemporaryDir dir_;
    QString home_;
    QString runtime_;
    QString program_;
    QString deviceId_;
    QString token_;
    QProcess process_;
    QByteArray output_;
};

} // namespace orvanta::testing
