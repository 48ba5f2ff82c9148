#pragma once
// The developer variant of the program running offscreen in a home of its own, and calls to it
// through orvanta-devctl as a script makes them.
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace orvanta::testing {

struct DevctlOutcome {
    int exitCode = -1;
    QJsonObject answer;
    QByteArray errors;
};

class RunningProgram {
public:
    // `prepare` gets the home folder before the program starts (to seed its data folder).
    explicit RunningProgram(const QStringList& extraEnvironment = {},
                            const std::function<void(const QString& home)>& prepare = {})
    {
        const QString root = home_.path();
        for (const char* sub : {"config", "data/orvanta", "cache", "run", "out"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        QFile::setPermissions(root + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (prepare)
            prepare(root);
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment_.insert(QStringLiteral("HOME"), root);
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        environment_.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        environment_.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                            QStringLiteral("unix:path=") + root + QStringLiteral("/run/no-bus"));
        environment_.insert(QStringLiteral("ORVANTA_DEV_OUTPUT_DIR"), root + QStringLiteral("/out"));
        environment_.remove(QStringLiteral("ORVANTA_DEV_SOCKET"));
        for (const QString& entry : extraEnvironment)
            environment_.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        program_.setProcessEnvironment(environment_);
        program_.start(QStringLiteral(ORVANTA_HARNESS_EXECUTABLE), {});
        ready_ = waitUntil(
                     [this] {
                         output_ += program_.readAllStandardOutput();
                         return output_.contains("orvanta: developer harness on")
                             || program_.state() == QProcess::NotRunning;
                     },
                     60000)
            && program_.state() == QProcess::Running;
    }

    ~RunningProgram()
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(10000);
        }
    }

    bool ready() const { return ready_; }
    QByteArray output() const { return output_; }
    QProcess& process() { return program_; }
    QString outPath(const QString& name) const { return home_.path() + QStringLiteral("/out/") + name; }

    DevctlOutcome devctl(const QStringList& words) const
    {
        QProcess client;
        client.setProcessEnvironment(environment_);
        client.start(QStringLiteral(ORVANTA_DEVCTL), QStringList{QStringLiteral("call")} + words);
        DevctlOutcome outcome;
        // The event loop keeps running meanwhile.
        if (!waitUntil([&client] { return client.state() == QProcess::NotRunning; }, 120000)) {
            client.kill();
            client.waitForFinished();
            return outcome;
        }
        outcome.exitCode = client.exitCode();
        outcome.answer = QJsonDocument::fromJson(client.readAllStandardOutput()).object();
        outcome.errors = client.readAllStandardError();
        return outcome;
    }

    // Waits until the first week is shown (bench.json is written) and the time grid has stopped
    // scrolling (its first scroll comes after): what aims at the grid finds it where it stays.
    bool waitForSettledGrid() const
    {
        if (!waitUntil([this] { return QFile::exists(outPath(QStringLiteral("bench.json"))); }, 30000))
            return false;
        double previous = -1;
        return waitUntil(
            [this, &previous] {
                const double offset =
                    devctl({QStringLiteral("state")}).answer.value(QStringLiteral("gridOffset")).toDouble(-2);
                const bool settled = offset == previous;
                previous = offset;
                return settled;
            },
            10000);
    }

    QStringList flushersLog() const
    {
        QFile file(outPath(QStringLiteral("flushers.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines.append(line.section(QLatin1Char(' '), 1));
        return lines;
    }

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    QProcess program_;
    QByteArray output_;
    bool ready_ = false;
};

} // namespace orvanta::testing
