#pragma once
// A build of the program with the developer harness, running offscreen in a temporary home of its
// own: HOME and the XDG folders point into it (config, data, cache, state, run with mode 0700, and
// out, where the harness writes), the session bus is one that does not exist, and a harness socket
// named by the caller's environment is not inherited. It is ready once it says its harness is on.
#include "tests/support/program_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace orvanta::testing {

class HarnessProcess {
public:
    HarnessProcess()
    {
        for (const char* sub : {"config", "data/orvanta", "cache", "run", "out"})
            QDir().mkpath(home() + QLatin1Char('/') + QLatin1String(sub));
        QFile::setPermissions(home() + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    ~HarnessProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    QString home() const { return home_.path(); }

    // Starts `executable` with `extraEnvironment` ("NAME=value") on top of the home's, and waits
    // until its harness is on or it has ended; answers ready().
    bool start(const QString& executable, const QStringList& extraEnvironment = {})
    {
        const QString root = home();
        environment_ = privateHomeEnvironment(root, root + QStringLiteral("/run"));
        environment_.insert(QStringLiteral("ORVANTA_DEV_OUTPUT_DIR"), root + QStringLiteral("/out"));
        environment_.remove(QStringLiteral("ORVANTA_DEV_SOCKET"));
        for (const QString& entry : extraEnvironment)
            environment_.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        process_.setProcessEnvironment(environment_);
        process_.start(executable, {});
        ready_ = waitFor(
                     [this] {
                         output_ += process_.readAllStandardOutput();
                         return output_.contains("orvanta: developer harness on")
                             || process_.state() == QProcess::NotRunning;
                     },
                     60000)
            && process_.state() == QProcess::Running;
        return ready_;
    }

    bool ready() const { return ready_; }
    // What the program printed until it was ready.
    QByteArray output() const { return output_; }
    // The end of what it has printed so far, and of its errors: for a failure's message.
    QString diagnostics()
    {
        output_ += process_.readAllStandardOutput();
        return QString::fromUtf8(output_.right(3000) + process_.readAllStandardError().right(3000));
    }
    QProcess& process() { return process_; }
    const QProcessEnvironment& environment() const { return environment_; }

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    QProcess process_;
    QByteArray output_;
    bool ready_ = false;
};

} // namespace orvanta::testing
