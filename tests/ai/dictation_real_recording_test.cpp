// One real recording: a private PulseAudio server with a sine-tone source stands in for the
// microphone, and the recorder runs the real parecord and ffmpeg; ffprobe must read the result as
// AAC, 44.1 kHz, two channels. Skipped (never passed) where the tools are not installed.
#include "ai/dictation/linux_audio_recorder.h"
#include "ai/dictation/recording_files.h"
#include "ai/dictation/system_dictation_recorder.h"
#include "app/startup/app_folders.h"
#include "tests/support/isolated_environment.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::testHome;
using testing::waitForTask;
using testing::waitUntil;

// A PulseAudio server of the test's own, on a socket in the test's folder, whose only source is a
// 440 Hz tone; ended with the test.
class ToneServer {
public:
    explicit ToneServer(const QString& folder) : folder_(folder)
    {
        QDir().mkpath(folder_);
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment_ = currentProcessEnvironment();
        environment_.insert("HOME", folder_);
        environment_.insert("XDG_RUNTIME_DIR", folder_);
        environment_.insert("XDG_CONFIG_HOME", folder_ + "/config");
        environment_.insert("PULSE_SERVER", "unix:" + socket());
        environment_.insert("PULSE_COOKIE", folder_ + "/cookie");
        QProcessEnvironment processEnvironment;
        for (auto it = environment_.constBegin(); it != environment_.constEnd(); ++it)
            processEnvironment.insert(it.key(), it.value());
        server_.setProcessEnvironment(processEnvironment);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(QStringLiteral("pulseaudio"),
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
                       "--system=no", "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket(), "-L",
                       "module-sine-source source_name=tone frequency=440 rate=44100"});
        started_ = server_.waitForStarted(5000) && waitUntil([this] { return answers(); }, 10000);
    }
    ~ToneServer()
    {
        server_.kill();
        server_.waitForFinished(5000);
    }
    bool started() const { return started_; }
    QString log() { return QString::fromLocal8Bit(server_.readAll()); }
    const ProcessEnvironment& environment() const { return environment_; }

private:
    QString socket() const { return folder_ + "/native"; }
    bool answers()
    {
        if (server_.state() != QProcess::Running)
            return false;
        QProcess info;
        QProcessEnvironment processEnvironment = server_.processEnvironment();
        info.setProcessEnvironment(processEnvironment);
        info.start(QStringLiteral("pactl"), {"info"});
        return info.waitForFinished(3000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
    }

    QString folder_;
    ProcessEnvironment environment_;
    QProcess server_;
    bool started_ = false;
};

TEST(DictationRealRecording, RecordsAToneThatFfprobeReads)
{
    const QStringList needed = {"pulseaudio", "parecord", "pactl", "ffmpeg", "ffprobe"};
    QStringList absent;
    for (const QString& tool : needed) {
        if (!isExecutableOnPath(pathFolders(currentProcessEnvironment()), tool))
            absent << tool;
    }
    if (!absent.isEmpty()) {
        testing::markSkippedForMissingFacility("the recording tools");
        GTEST_SKIP() << "not installed here: " << absent.join(", ").toStdString()
                     << " (scripts/install-deps installs them)";
    }
    ToneServer server(testHome() + "/pulse");
    ASSERT_TRUE(server.started()) << server.log().toStdString();

    const QString home = testHome();
    SystemDictationRecorder::Options options;
    options.environment = server.environment();
    SystemDictationRecorder recorder(
        std::make_shared<AppFolders>([home] { return home + "/support"; }, [home] { return home + "/runtime/orvanta"; }),
        std::move(options));
    EXPECT_EQ(waitForTask(recorder.check()), RecorderCheck{});

    waitForTask(recorder.start());
    std::vector<double> levels;
    const auto subscription = recorder.subscribeLevels(std::chrono::milliseconds(100), [&](double l) { levels.push_back(l); });
    // About a second of tone.
    ASSERT_TRUE(waitUntil([&] { return levels.size() >= 10; }, 10000));
    const std::optional<QString> path = waitForTask(recorder.stop());
    ASSERT_TRUE(path);
    EXPECT_TRUE(isDictationRecordingPath(*path)) << path->toStdString();
    EXPECT_GT(QFileInfo(*path).size(), 1000);
    // The tone is loud: the level shows it.
    EXPECT_GT(levels.back(), -20.0);

    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                                            "-show_entries", "format=format_name,duration", "-of",
                                            "default=noprint_wrappers=1", *path});
    ASSERT_TRUE(probe.waitForFinished(10000));
    EXPECT_EQ(probe.exitCode(), 0);
    const QString report = QString::fromUtf8(probe.readAllStandardOutput());
    for (const char* line : {"codec_name=aac", "sample_rate=44100", "channels=2", "format_name=mov,mp4,m4a,3gp,3g2,mj2"})
        EXPECT_TRUE(report.contains(QLatin1String(line))) << line << " in " << report.toStdString();
    const QStringList lines = report.split('\n');
    for (const QString& l : lines) {
        if (l.startsWith("duration="))
            EXPECT_GT(l.mid(9).toDouble(), 0.5) << report.toStdString();
    }

    waitForTask(recorder.dispose());
    EXPECT_FALSE(QFileInfo::exists(*path));
}

} // namespace
} // namespace orvanta
