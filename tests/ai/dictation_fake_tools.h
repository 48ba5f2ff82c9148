#pragma once
// A folder of stand-ins for parecord, pactl and ffmpeg (tests/ai/fake_tools) that a test puts on the
// PATH of the environment it gives the recorder; each test picks which tools are there and how they
// behave (FAKE_* variables of that environment).
#include "ai/dictation/recorder_tools.h"
#include "tests/support/isolated_environment.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvanta::testing {

struct FakeTools {
    QString bin = testHome() + QStringLiteral("/fake-bin");
    QString log = testHome() + QStringLiteral("/fake-log");
    ProcessEnvironment environment;

    explicit FakeTools(const QStringList& tools = {QStringLiteral("parecord"), QStringLiteral("pactl"),
                                                   QStringLiteral("ffmpeg")})
    {
        QDir().mkpath(bin);
        QDir().mkpath(log);
        for (const QString& tool : tools)
            add(tool);
        environment.insert(QStringLiteral("PATH"), bin);
        environment.insert(QStringLiteral("FAKE_TOOLS_LOG"), log);
    }
    void add(const QString& tool) const
    {
        const QString target = bin + QLatin1Char('/') + tool;
        QFile::remove(target);
        QFile::copy(sourceDir() + QStringLiteral("/tests/ai/fake_tools/") + tool, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString logged(const QString& name) const
    {
        QFile file(log + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }
};

} // namespace orvanta::testing
