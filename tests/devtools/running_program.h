#pragma once
// The developer variant of the program running offscreen in a home of its own, and calls to it
// through orvanta-devctl as a script makes them.
#include "tests/support/harness_process.h"
#include "tests/support/test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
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
        if (prepare)
            prepare(program_.home());
        program_.start(QStringLiteral(ORVANTA_HARNESS_EXECUTABLE), extraEnvironment);
    }

    bool ready() const { return program_.ready(); }
    QByteArray output() const { return program_.output(); }
    QProcess& process() { return program_.process(); }
    QString outPath(const QString& name) const { return program_.home() + QStringLiteral("/out/") + name; }

    DevctlOutcome devctl(const QStringList& words) const
    {
        QProcess client;
        client.setProcessEnvironment(program_.environment());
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
    HarnessProcess program_;
};

} // namespace orvanta::testing
