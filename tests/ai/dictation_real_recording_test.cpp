// One real recording: a private PulseAudio server with a sine-tone source stands in for the
// microphone, and the recorder runs the real parecord and ffmpeg; ffprobe must read the result as
// AAC, 44.1 kHz, two channels. Skipped (never passed) where the tools are not installed.
#include "ai/ai_client_factory.h"
#include "ai/dictation/dictation_session.h"
#include "ai/dictation/linux_audio_recorder.h"
#include "ai/dictation/recording_files.h"
#include "ai/dictation/system_dictation_recorder.h"
#include "app/startup/app_folders.h"
#include "tests/support/ai_server/ai_provider_server.h"
#include "tests/support/isolated_environment.h"
#include "tests/support/preferences_fakes.h"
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
    // Starts the server and blocks until it takes clients or the waits run out. The constructor
    // cannot report failure itself, so a test must check started() before using the server.
    explicit ToneServer(const QString& folder) : folder_(folder)
    {
        QDir().mkpath(folder_);
        // The folder doubles as XDG_RUNTIME_DIR, which the XDG base directory specification wants
        // open to its owner alone.
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Starting from this process's own variables keeps PATH, so the tools are still found; the
        // inserts below replace only what would lead them to the user's own sound server and
        // settings.
        environment_ = currentProcessEnvironment();
        environment_.insert("HOME", folder_);
        environment_.insert("XDG_RUNTIME_DIR", folder_);
        environment_.insert("XDG_CONFIG_HOME", folder_ + "/config");
        // PulseAudio clients read PULSE_SERVER, so pactl and parecord run with this environment
        // connect to the socket in the test's folder.
        environment_.insert("PULSE_SERVER", "unix:" + socket());
        environment_.insert("PULSE_COOKIE", folder_ + "/cookie");
        QProcessEnvironment processEnvironment;
        // QProcess takes only a QProcessEnvironment, so the variables are copied over one by one.
        for (auto it = environment_.constBegin(); it != environment_.constEnd(); ++it)
            processEnvironment.insert(it.key(), it.value());
        server_.setProcessEnvironment(processEnvironment);
        // Merging stderr into stdout lets log() return both from a single read.
        server_.setProcessChannelMode(QProcess::MergedChannels);
        // With -n no default script is loaded, so the two -L modules are all there is.
        // --daemonize=no keeps the server a direct child that the destructor can kill, and
        // --exit-idle-time=-1 stops it from quitting while no client is connected.
        server_.start(QStringLiteral("pulseaudio"),
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
                       "--system=no", "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket(), "-L",
                       "module-sine-source source_name=tone frequency=440 rate=44100"});
        // waitForStarted() tells only that the process runs, not that its socket is open, so pactl
        // is asked until it gets an answer. If the program cannot be started, the && skips that
        // second wait of up to ten seconds.
        started_ = server_.waitForStarted(5000) && waitUntil([this] { return answers(); }, 10000);
    }
    ~ToneServer()
    {
        // The wait after the kill reaps the child, so server_ is not destroyed while its process
        // still runs.
        server_.kill();
        server_.waitForFinished(5000);
    }
    bool started() const { return started_; }
    // Reading drains the buffer: a second call returns only what the server wrote since the first.
    QString log() { return QString::fromLocal8Bit(server_.readAll()); }
    const ProcessEnvironment& environment() const { return environment_; }

private:
    QString socket() const { return folder_ + "/native"; }
    // Runs one "pactl info" against the server and reports whether it succeeded. A server that has
    // already ended gives false without a client being started.
    bool answers()
    {
        if (server_.state() != QProcess::Running)
            return false;
        QProcess info;
        QProcessEnvironment processEnvironment = server_.processEnvironment();
        info.setProcessEnvironment(processEnvironment);
        info.start(QStringLiteral("pactl"), {"info"});
        // The exit code means something only after a normal exit, so a crash of pactl is ruled out
        // first.
        return info.waitForFinished(3000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
    }

    QString folder_;
    ProcessEnvironment environment_;
    QProcess server_;
    // Stays false unless the server both started and answered; it is set once and does not notice
    // a server that ends later.
    bool started_ = false;
};

// The tools a real recording needs that are not on this machine's PATH.
QStringList absentRecordingTools()
{
    QStringList absent;
    for (const char* tool : {"pulseaudio", "parecord", "pactl", "ffmpeg", "ffprobe"}) {
        if (!isExecutableOnPath(pathFolders(currentProcessEnvironment()), tool))
            absent << tool;
    }
    return absent;
}

// A macro, not a function, because GTEST_SKIP() returns from the function it stands in; inside a
// helper it would leave the test running. It has to come before the ToneServer, which needs these
// tools.
#define SKIP_WITHOUT_RECORDING_TOOLS()                                                                                 \
    if (const QStringList absent = absentRecordingTools(); !absent.isEmpty()) {                                        \
        testing::markSkippedForMissingFacility("the recording tools");                                                 \
        GTEST_SKIP() << "not installed here: " << absent.join(", ").toStdString()                                      \
                     << " (scripts/install-deps installs them)";                                                       \
    }

TEST(DictationRealRecording, RecordsAToneThatFfprobeReads)
{
    SKIP_WITHOUT_RECORDING_TOOLS();
    // Declared before the recorder and so destroyed after it: the sound server is still there
    // while the recorder is taken down.
    ToneServer server(testHome() + "/pulse");
    ASSERT_TRUE(server.started()) << server.log().toStdString();

    const QString home = testHome();
    SystemDictationRecorder::Options options;
    // The recorder's tools get the server's environment, which leads them to the tone and still
    // carries PATH.
    options.environment = server.environment();
    SystemDictationRecorder recorder(
        std::make_shared<AppFolders>([home] { return home + "/support"; }, [home] { return home + "/runtime/orvanta"; }),
        std::move(options));
    // A default RecorderCheck means no problem and no missing tool. The tone counts as an input
    // because its source name does not end in ".monitor".
    EXPECT_EQ(waitForTask(recorder.check()), RecorderCheck{});

    waitForTask(recorder.start());
    // Declared before the subscription, whose callback writes to it by reference, so that it is
    // destroyed after the subscription.
    std::vector<double> levels;
    const auto subscription = recorder.subscribeLevels(std::chrono::milliseconds(100), [&](double l) { levels.push_back(l); });
    // About a second of tone.
    ASSERT_TRUE(waitUntil([&] { return levels.size() >= 10; }, 10000));
    const std::optional<QString> path = waitForTask(recorder.stop());
    // ASSERT rather than EXPECT, since the lines below dereference the path.
    ASSERT_TRUE(path);
    EXPECT_TRUE(isDictationRecordingPath(*path)) << path->toStdString();
    // A loose floor: at a nominal 128000 bits per second, a second of sound is about 16000 bytes.
    EXPECT_GT(QFileInfo(*path).size(), 1000);
    // The tone is loud: the level shows it.
    EXPECT_GT(levels.back(), -20.0);

    QProcess probe;
    // With noprint_wrappers=1 ffprobe prints bare key=value lines without section marks, which is
    // the form the checks below search for.
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                                            "-show_entries", "format=format_name,duration", "-of",
                                            "default=noprint_wrappers=1", *path});
    ASSERT_TRUE(probe.waitForFinished(10000));
    EXPECT_EQ(probe.exitCode(), 0);
    const QString report = QString::fromUtf8(probe.readAllStandardOutput());
    // ffprobe names the demuxer rather than the file's extension, so an MPEG-4 file is reported
    // with this whole list of names.
    for (const char* line : {"codec_name=aac", "sample_rate=44100", "channels=2", "format_name=mov,mp4,m4a,3gp,3g2,mj2"})
        EXPECT_TRUE(report.contains(QLatin1String(line))) << line << " in " << report.toStdString();
    const QStringList lines = report.split('\n');
    for (const QString& l : lines) {
        if (l.startsWith("duration=")) {
            // "duration=" is nine characters long, so mid(9) leaves the number: "duration=1.02"
            // gives 1.02. Half a second is asked for where about one was recorded, which leaves
            // room for a slow start.
            EXPECT_GT(l.mid(9).toDouble(), 0.5) << report.toStdString();
        }
    }

    // stop() leaves the file in place for its reader; disposing the recorder is what deletes it,
    // so ffprobe had to run before this.
    waitForTask(recorder.dispose());
    EXPECT_FALSE(QFileInfo::exists(*path));
}

// The whole run with the real tools: the tone's levels reach the session, the recording goes to a
// local provider and is deleted after the transcript came back.
TEST(DictationRealRecording, ADictationRunFromToneToTranscript)
{
    SKIP_WITHOUT_RECORDING_TOOLS();
    ToneServer server(testHome() + "/pulse");
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    testing::AiProviderServer provider;
    testing::PreferencesFixture prefs;
    // Three entries set up the provider: it is added, its base URL points at the local server, and
    // its key lies in the vault instead of the preferences. Without the base URL entry the request
    // would not go to the local server.
    prefs.backend->values.insert("ai_added_providers", "openai");
    prefs.backend->values.insert("ai_api_base_url_openai", provider.baseUrl());
    prefs.vault->values.insert("ai_api_key_openai", "key-openai");
    // Queued before the session stops, so the reply is ready when the request arrives. The outer
    // spaces test that the result is trimmed.
    provider.enqueue(testing::ScriptedReply::transcription(" Dentist on Friday "));

    const QString home = testHome();
    SystemDictationRecorder::Options options;
    options.environment = server.environment();
    // Shared with the session, so the test can still ask the recorder for its path.
    auto recorder = std::make_shared<SystemDictationRecorder>(
        std::make_shared<AppFolders>([home] { return home + "/support"; }, [home] { return home + "/runtime/orvanta"; }),
        std::move(options));
    auto session = std::make_shared<DictationSession>(
        recorder, std::make_shared<Transcriber>(std::make_shared<AiClientFactory>(prefs.store, AiBaseUrlOverrides::honoured),
                                                prefs.store));
    waitForTask(session->start());
    ASSERT_EQ(session->phase(), DictationPhase::recording);
    ASSERT_TRUE(waitUntil([&] { return session->elapsedMs() >= 500; }, 10000));
    // A 440 Hz tone at full level: the meter stands high.
    EXPECT_GT(session->levels().last(), 0.6);
    // Read while the recording still runs: the run deletes the file, and the path is needed
    // afterwards to check that.
    const QString recording = *recorder->currentRecording();
    waitForTask(session->stop());

    EXPECT_EQ(waitForTask(session->result()), (DictationResult{QString("Dentist on Friday"), std::nullopt}));
    // Exactly one request means the recording was not sent twice; the ASSERT also guards the
    // first() below.
    ASSERT_EQ(provider.requests().size(), 1);
    const std::optional<testing::CapturedPart> file = provider.requests().first().part("file");
    ASSERT_TRUE(file);
    EXPECT_GT(file->body.size(), 1000);
    // An MPEG-4 file opens with a box of a four-byte size followed by its type, so the type is
    // read at offset 4.
    EXPECT_EQ(file->body.mid(4, 4), QByteArray("ftyp")); // an MPEG-4 file
    EXPECT_FALSE(QFileInfo::exists(recording));
    session->close();
    session->dispose();
    // dispose() is not awaited above, so the folder is polled until it is empty instead of being
    // looked at once.
    EXPECT_TRUE(waitUntil([&] { return QDir(home + "/runtime/orvanta/orvanta_dictation").isEmpty(); }));
}

} // namespace
} // namespace orvanta
