// The dictation recorder of this desktop: which paths are recordings, the start-up sweep, the tool
// check, levels from PCM, and recording through stand-ins for parecord, pactl and ffmpeg.
#include "ai/dictation/linux_audio_recorder.h"
#include "ai/dictation/recorder_check_text.h"
#include "ai/dictation/recording_files.h"
#include "ai/dictation/system_dictation_recorder.h"
#include "app/startup/app_folders.h"
#include "l10n/app_localizations.h"
#include "tests/ai/dictation_fake_tools.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orvanta {
namespace {

using testing::FakeTools;
using testing::testHome;
using testing::waitForTask;
using testing::waitUntil;

// Each call builds a new AppFolders over the same two paths, so separate instances in one test
// still see the same files.
std::shared_ptr<AppFolders> testFolders()
{
    const QString home = testHome();
    return std::make_shared<AppFolders>([home] { return home + QStringLiteral("/support"); },
                                        [home] { return home + QStringLiteral("/runtime/orvanta"); });
}

// Spells the path out instead of asking dictationFolder(), so a change of place there fails a
// test. It does not create the folder.
QString recordingsFolder()
{
    return testHome() + QStringLiteral("/runtime/orvanta/orvanta_dictation");
}

// The folder must exist already. A failed ASSERT returns from this helper only: the test is marked
// as failed, but its next lines still run.
void writeFile(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

TEST(DictationRecordingFiles, WhichPathsAreRecordings)
{
    // The rule the rows pin down: the direct parent is named exactly "orvanta_dictation", and the
    // name is "stt_", one or more digits and ".m4a". Case counts, and both slash and backslash
    // separate folders, even mixed in one path.
    const struct {
        const char* path;
        bool recording;
    } rows[] = {
        {"/run/user/1000/orvanta/orvanta_dictation/stt_1.m4a", true},
        {"orvanta_dictation/stt_1.m4a", true},
        {"C:\\Temp\\orvanta_dictation\\stt_1734000000123.m4a", true},
        {"/tmp\\orvanta_dictation/stt_42.m4a", true},
        {"orvanta_dictation/stt_1.M4A", false},
        {"orvanta_dictation/stt_.m4a", false},
        {"orvanta_dictation/stt_1a.m4a", false},
        {"orvanta_dictation/xstt_1.m4a", false},
        {"orvanta_dictation/stt_1.m4a.bak", false},
        {"/run/user/1000/orvanta/stt_1.m4a", false},
        {"stt_1.m4a", false},
        {"Orvanta_dictation/stt_1.m4a", false},
        {"orvanta_dictation/sub/stt_1.m4a", false},
        {"orvanta_dictation/", false},
        {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(isDictationRecordingPath(QString::fromUtf8(row.path)), row.recording) << row.path;
}

TEST(DictationRecordingFiles, FileNameAndPrivateFolder)
{
    EXPECT_EQ(dictationFileName(0), QStringLiteral("stt_0.m4a"));
    EXPECT_EQ(dictationFileName(1734000000123), QStringLiteral("stt_1734000000123.m4a"));
    // The call also creates the folder, which is why isDir() can be asserted right after it.
    const QString folder = dictationFolder(*testFolders());
    EXPECT_EQ(folder, recordingsFolder());
    const QFileInfo info(folder);
    ASSERT_TRUE(info.isDir());
    // The mask keeps only the group and other bits; none may be set, as recordings hold the user's
    // speech.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                    | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST(DictationRecordingFiles, TheSweepDeletesOnlyRecordingFiles)
{
    // Called for its side effect as well: the folder has to exist before files can be written into
    // it.
    const QString folder = dictationFolder(*testFolders());
    writeFile(folder + "/stt_1.m4a");
    writeFile(folder + "/stt_1734000000123.m4a");
    writeFile(folder + "/notes.txt");
    writeFile(folder + "/stt_2.M4A");
    ASSERT_TRUE(QDir().mkpath(folder + "/stt_3.m4a")); // a folder with a recording's name
    const QString outside = testHome() + "/keep.m4a";
    writeFile(outside);
    ASSERT_TRUE(QFile::link(outside, folder + "/stt_4.m4a")); // a link with a recording's name

    // Six entries lie in the folder and two go. The text file and the upper-case ending fail the
    // name rule, while the subfolder and the link have fitting names but are not plain files.
    EXPECT_EQ(cleanDictationFolder(*testFolders()), 2);

    EXPECT_FALSE(QFileInfo::exists(folder + "/stt_1.m4a"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/stt_1734000000123.m4a"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/stt_2.M4A"));
    EXPECT_TRUE(QFileInfo(folder + "/stt_3.m4a").isDir());
    // isSymLink() looks at the link itself, whereas exists() would follow it; the target is
    // checked separately below.
    EXPECT_TRUE(QFileInfo(folder + "/stt_4.m4a").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));
    // The result counts deletions, not entries seen: four are still there and it is 0.
    EXPECT_EQ(cleanDictationFolder(*testFolders()), 0);
}

TEST(DictationRecordingFiles, TheSweepRefusesALinkedFolder)
{
    // A dictation folder that is a link elsewhere is not the app's own: nothing in it is touched.
    const QString elsewhere = testHome() + "/elsewhere";
    // The link must be made before anything calls dictationFolder(), which would create a real
    // folder under that name and leave no room for the link.
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    writeFile(elsewhere + "/stt_1.m4a");
    ASSERT_TRUE(QDir().mkpath(testHome() + "/runtime/orvanta"));
    // The parent is made private by hand, so the link is the one unusual thing the sweep meets.
    QFile::setPermissions(testHome() + "/runtime/orvanta", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(elsewhere, recordingsFolder()));
    EXPECT_EQ(cleanDictationFolder(*testFolders()), 0);
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/stt_1.m4a"));
}

TEST(DictationTools, MissingToolsOnThePath)
{
    // An empty list of tools: this test places its own files, with exactly the modes it wants to
    // try.
    FakeTools tools{QStringList()};
    const QString other = testHome() + "/other-bin";
    QDir().mkpath(other);
    // The mode is set in a second step because writeFile() creates the file with default
    // permissions; setPermissions() then replaces them all.
    const auto place = [&](const QString& folder, const QString& tool, QFile::Permissions mode) {
        writeFile(folder + "/" + tool, "#!/bin/sh\n");
        QFile::setPermissions(folder + "/" + tool, mode);
    };
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner;
    place(tools.bin, "parecord", readable | QFile::ExeOwner);
    place(tools.bin, "pactl", readable); // not executable
    place(other, "pactl", readable | QFile::ExeOther);  // any execute bit counts
    QDir().mkpath(tools.bin + "/ffmpeg");                // a folder is no tool

    // In the last row parecord comes from the first folder. The pactl there is not executable, so
    // the search goes on to the second folder and finds one; ffmpeg exists only as a folder and
    // stays missing. The empty entries around the colons are passed over.
    const struct {
        const char* name;
        std::optional<QString> path;
        QStringList missing;
    } rows[] = {
        {"no PATH", std::nullopt, {"parecord", "pactl", "ffmpeg"}},
        {"empty PATH", QString(), {"parecord", "pactl", "ffmpeg"}},
        {"one folder", tools.bin, {"pactl", "ffmpeg"}},
        {"two folders and empty entries", "::" + tools.bin + "::" + other + ":", {"ffmpeg"}},
    };
    for (const auto& row : rows) {
        ProcessEnvironment environment;
        // Without a value the variable is not set at all, which is a different case from a PATH
        // set to the empty string.
        if (row.path)
            environment.insert("PATH", *row.path);
        EXPECT_EQ(findMissingTools(environment), row.missing) << row.name;
    }
    EXPECT_TRUE(isExecutableOnPath({tools.bin}, "parecord"));
    EXPECT_FALSE(isExecutableOnPath({tools.bin}, "pactl"));
    // The same pactl that fails on its own is passed over here, not taken as the final answer: the
    // search goes on past a file that cannot be run.
    EXPECT_TRUE(isExecutableOnPath({tools.bin, other}, "pactl"));
    EXPECT_FALSE(isExecutableOnPath({tools.bin}, "ffmpeg"));
}

TEST(DictationTools, InputSourcesWithoutMonitors)
{
    // Columns are separated by tabs and the second is the source's name. Names ending in
    // ".monitor" are not counted, as such sources carry what is being played, not a microphone;
    // "monitor.of.nothing" only begins that way and counts. Blank lines and lines without columns
    // add nothing, and the last line needs no line break.
    const struct {
        const char* listing;
        int inputs;
    } rows[] = {
        {"", 0},
        {"0\talsa_output.analog-stereo.monitor\tmodule-alsa-card.c\ts16le 2ch 44100Hz\tSUSPENDED\n", 0},
        {"0\talsa_output.analog-stereo.monitor\tm\tf\tIDLE\n1\talsa_input.analog-stereo\tm\tf\tRUNNING\n", 1},
        {"1\tmic\tm\tf\tIDLE\n2\tusb.mic\tm\tf\tIDLE", 2},
        {"\n\n3\tbluez_input.headset\tm\tf\tIDLE\n\n", 1},
        {"4\tmonitor.of.nothing\tm\tf\tIDLE\n", 1},
        {"a line without columns\n", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(countInputSources(QString::fromUtf8(row.listing)), row.inputs) << row.listing;
}

// Packs each value as a signed 16-bit sample, low byte first, which is the s16le layout the
// recorder asks parecord for. So 10 becomes 0a 00 and -16384 becomes 00 c0. Bits above the
// sixteenth are dropped, so values must lie between -32768 and 32767.
QByteArray samples(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values) {
        bytes.append(char(v & 0xff));
        bytes.append(char((v >> 8) & 0xff));
    }
    return bytes;
}

TEST(DictationLevels, PeakOfPcmInDbfs)
{
    // The logarithm of zero is minus infinity, so no samples and nothing but zeros both give the
    // fixed silence value instead.
    EXPECT_EQ(pcmPeakDbfs({}), kSilenceDbfs);
    EXPECT_EQ(pcmPeakDbfs(samples({0, 0, 0, 0})), kSilenceDbfs);
    EXPECT_DOUBLE_EQ(pcmPeakDbfs(samples({0, 32767, 0})), 0.0);
    // The negative range reaches one step further than the positive: 32768 / 32767 would come out
    // slightly above 0 dB, so the result has to be capped at 0.
    EXPECT_DOUBLE_EQ(pcmPeakDbfs(samples({-32768, 3})), 0.0);
    // The sign is ignored and the largest magnitude wins: 16384 / 32767 is about 0.5, and 20 *
    // log10(0.5) is about -6.02.
    EXPECT_NEAR(pcmPeakDbfs(samples({100, -16384, 200})), -6.02, 0.01);
    // The quietest sample that is not silence: 20 * log10(1 / 32767) is about -90.3.
    EXPECT_NEAR(pcmPeakDbfs(samples({1})), -90.3, 0.1);
    // A byte split off a sample is not read as one.
    QByteArray odd = samples({10});
    // 0x7f would beat the 10 whichever half of a sample it were taken for, 127 as the low byte or
    // 32512 as the high byte, so a wrong read would show in the peak.
    odd.append(char(0x7f));
    EXPECT_NEAR(pcmPeakDbfs(odd), 20 * std::log10(10 / 32767.0), 1e-9);
}

TEST(DictationCheckText, EveryProblemInWords)
{
    // The language is fixed to English, so the texts compared do not depend on the machine's
    // locale.
    const std::unique_ptr<AppLocalizations> texts(lookupAppLocalizations(Locale(QStringLiteral("en"))));
    const QString tools = "To dictate on Linux, install PulseAudio (or PipeWire with pipewire-pulse) and ffmpeg.";
    // A check without a problem reads as ready. For missing tools the "Missing:" part appears only
    // when names are given, joined by commas in the order of the list.
    const struct {
        RecorderCheck check;
        QString text;
    } rows[] = {
        {{}, "The microphone is ready. The first time, the system asks whether Orvanta may use it."},
        {{DictationRecorderProblem::permissionDenied, {}}, "Orvanta doesn't have permission to use the microphone."},
        {{DictationRecorderProblem::noInputDevice, {}}, "No microphone on this computer."},
        {{DictationRecorderProblem::missingTools, {}}, tools},
        {{DictationRecorderProblem::missingTools, {"ffmpeg"}}, tools + " Missing: ffmpeg."},
        {{DictationRecorderProblem::missingTools, {"parecord", "pactl"}}, tools + " Missing: parecord, pactl."},
        {{DictationRecorderProblem::unsupported, {}}, "This system has no recorder for dictation."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(recorderCheckText(row.check, *texts), row.text);
}

class SystemRecorderTest : public ::testing::Test {
protected:
    FakeTools tools;
    // Supplies the number in the file name, here stt_1734000000123.m4a. It moves only when a test
    // changes it, which makes the paths predictable.
    qint64 clock = 1734000000123;

    // The environment is handed over when this is called, so settings for the fake tools must be
    // made before. The clock is read through the fixture on each call, so later changes do reach
    // the recorder, which must not outlive the fixture.
    std::shared_ptr<SystemDictationRecorder> recorder()
    {
        SystemDictationRecorder::Options options;
        options.environment = tools.environment;
        options.now = [this] { return clock; };
        return std::make_shared<SystemDictationRecorder>(testFolders(), std::move(options));
    }
    // Hidden entries are listed too, so a leftover under a dotted name would be noticed. A folder
    // that does not exist also gives an empty list.
    QStringList folderEntries() const
    {
        return QDir(recordingsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(SystemRecorderTest, ChecksToolsThenInputs)
{
    // The temporary recorder lives until the end of the full expression, and so until the awaited
    // check has finished.
    EXPECT_EQ(waitForTask(recorder()->check()), RecorderCheck{});

    tools.environment.insert("FAKE_SOURCES", "0\talsa_output.monitor\tm\tf\tIDLE\n");
    EXPECT_EQ(waitForTask(recorder()->check()), (RecorderCheck{DictationRecorderProblem::noInputDevice, {}}));

    // A pactl that fails is reported like one that lists no input. The settings pile up through
    // this test: the monitor-only listing from above is still in place.
    tools.environment.insert("FAKE_PACTL", "fail");
    EXPECT_EQ(waitForTask(recorder()->check()), (RecorderCheck{DictationRecorderProblem::noInputDevice, {}}));

    // pactl is still set to fail, yet the answer changes to missingTools, because the tools are
    // looked for before the inputs. They are named in the order of the search, not in the order
    // removed here.
    QFile::remove(tools.bin + "/ffmpeg");
    QFile::remove(tools.bin + "/pactl");
    EXPECT_EQ(waitForTask(recorder()->check()),
              (RecorderCheck{DictationRecorderProblem::missingTools, {"pactl", "ffmpeg"}}));
}

TEST_F(SystemRecorderTest, TheLinuxRecorderIsAlwaysPermitted)
{
    auto r = recorder();
    EXPECT_TRUE(waitForTask(r->hasPermission()));
    waitForTask(r->dispose());
}

TEST_F(SystemRecorderTest, RecordsThroughTheToolsIntoTheDictationFolder)
{
    auto r = recorder();
    waitForTask(r->start());
    const QString expected = recordingsFolder() + "/stt_1734000000123.m4a";
    // The path is known as soon as the start has finished, before there is a complete file to
    // read.
    EXPECT_EQ(r->currentRecording(), std::optional<QString>(expected));
    // The start waited for the first audio, so samples are on their way through the pipe.
    const std::optional<QString> path = waitForTask(r->stop());
    ASSERT_EQ(path, std::optional<QString>(expected));
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("fake m4a"));

    // Raw PCM has no header to describe itself, so these values must match the encoder's input
    // options checked below; a different rate or channel count on one side would distort the sound
    // without an error.
    EXPECT_EQ(tools.logged("parecord.args"), "--raw --format=s16le --rate=44100 --channels=2");
    const QString encoder = tools.logged("ffmpeg.args");
    for (const char* part : {"-f s16le -ar 44100 -ac 2 -i pipe:0", "-c:a aac -profile:a aac_low -b:a 128000",
                             "-f mp4 -y " })
        EXPECT_TRUE(encoder.contains(QLatin1String(part))) << part << " in " << encoder.toStdString();
    // The output path is the encoder's last argument, so the file checked above is the one it was
    // told to write.
    EXPECT_TRUE(encoder.endsWith(expected));
    // The samples went through this process into the encoder, whole frames only.
    const int bytes = tools.logged("ffmpeg.bytes").toInt();
    EXPECT_GT(bytes, 0);
    // A 16-bit sample is two bytes, so an even count means the encoder's input did not end in the
    // middle of one.
    EXPECT_EQ(bytes % 2, 0);

    // The file stays until the recording is deleted; deleting twice is harmless.
    EXPECT_TRUE(QFileInfo::exists(expected));
    r->deleteRecording();
    EXPECT_FALSE(QFileInfo::exists(expected));
    r->deleteRecording();
    waitForTask(r->dispose());
}

TEST_F(SystemRecorderTest, AnEmptyRecordingGivesNoneAndIsDeleted)
{
    // An encoder that leaves an empty file is not an error: stop() returns no path, forgets the
    // recording and deletes the file.
    tools.environment.insert("FAKE_FFMPEG", "empty");
    auto r = recorder();
    waitForTask(r->start());
    EXPECT_EQ(waitForTask(r->stop()), std::nullopt);
    EXPECT_EQ(r->currentRecording(), std::nullopt);
    EXPECT_EQ(folderEntries(), QStringList());
    waitForTask(r->dispose());
}

TEST_F(SystemRecorderTest, AFailedEncoderFailsTheStop)
{
    tools.environment.insert("FAKE_FFMPEG", "fail");
    auto r = recorder();
    waitForTask(r->start());
    // Unlike the empty file, a failing encoder makes stop() throw. The folder is checked only
    // after dispose(), by which time the file must be gone.
    EXPECT_THROW(waitForTask(r->stop()), AudioRecorderError);
    waitForTask(r->dispose());
    EXPECT_EQ(folderEntries(), QStringList());
}

TEST_F(SystemRecorderTest, StartFailuresNameTheProblemAndLeaveNoFile)
{
    // Tries one start on a new recorder with the settings of the moment and returns the problem it
    // named, or nothing if the start went through. A different exception is not caught and fails
    // the test.
    const auto problemOfStart = [&]() -> std::optional<DictationRecorderProblem> {
        auto r = recorder();
        std::optional<DictationRecorderProblem> problem;
        try {
            waitForTask(r->start());
        } catch (const DictationStartException& e) {
            problem = e.problem();
        }
        // Checked before dispose(), so it is the failed start itself that must leave no path
        // behind.
        EXPECT_EQ(r->currentRecording(), std::nullopt);
        waitForTask(r->dispose());
        return problem;
    };
    // parecord ends at once, as it does without a sound server.
    tools.environment.insert("FAKE_PARECORD", "fail");
    EXPECT_EQ(problemOfStart(), DictationRecorderProblem::noInputDevice);
    EXPECT_EQ(folderEntries(), QStringList());

    // Removing the setting gives back a working parecord, so the missing ffmpeg is the only fault
    // in the second try.
    tools.environment.remove("FAKE_PARECORD");
    QFile::remove(tools.bin + "/ffmpeg");
    EXPECT_EQ(problemOfStart(), DictationRecorderProblem::missingTools);
    EXPECT_EQ(folderEntries(), QStringList());

    EXPECT_STREQ(DictationStartException(DictationRecorderProblem::noInputDevice).what(),
                 "DictationStartException(noInputDevice)");
}

TEST_F(SystemRecorderTest, ANewStartDeletesTheEarlierRecording)
{
    auto r = recorder();
    waitForTask(r->start());
    const std::optional<QString> first = waitForTask(r->stop());
    ASSERT_TRUE(first);
    ASSERT_TRUE(QFileInfo::exists(*first));
    // The clock must move, or both recordings would have the same name and the deletion of the
    // first could not be seen. 1734000000123 + 5000 gives the 1734000005123 expected below.
    clock += 5000;
    waitForTask(r->start());
    EXPECT_FALSE(QFileInfo::exists(*first));
    EXPECT_EQ(r->currentRecording(), std::optional<QString>(recordingsFolder() + "/stt_1734000005123.m4a"));
    // Disposing ends the recording and deletes its file.
    waitForTask(r->dispose());
    EXPECT_EQ(r->currentRecording(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return folderEntries().isEmpty(); }));
}

TEST_F(SystemRecorderTest, LevelsComeFromTheSamples)
{
    // The first column tells the fake parecord which samples to send, the second is the level that
    // must come out: zeros give the silence value, full scale gives 0.
    const struct {
        const char* pcm;
        double dbfs;
    } rows[] = {{"silence", kSilenceDbfs}, {"full", 0.0}};
    for (const auto& row : rows) {
        tools.environment.insert("FAKE_PARECORD", row.pcm);
        auto r = recorder();
        std::vector<double> levels;
        waitForTask(r->start());
        // Subscribed after the start, when samples already flow. The short interval of 20 ms keeps
        // the wait for three readings brief.
        const auto subscription = r->subscribeLevels(std::chrono::milliseconds(20), [&](double l) { levels.push_back(l); });
        ASSERT_TRUE(subscription);
        ASSERT_TRUE(waitUntil([&] { return levels.size() >= 3; })) << row.pcm;
        // Every reading must match, the first included, so neither a start value nor smoothing may
        // show in the levels.
        for (double level : levels)
            EXPECT_DOUBLE_EQ(level, row.dbfs) << row.pcm;
        waitForTask(r->stop());
        waitForTask(r->dispose());
    }
}

TEST(DictationRecorderSystems, TheMacCheckReadsOnlyTheMicrophoneStatus)
{
    // Only a status that refuses is a problem. An undecided or unknown one passes, as the system
    // may still ask the user at the first recording.
    const struct {
        MicrophoneStatus status;
        std::optional<DictationRecorderProblem> problem;
    } rows[] = {
        {MicrophoneStatus::authorized, std::nullopt},     {MicrophoneStatus::notDetermined, std::nullopt},
        {MicrophoneStatus::unknown, std::nullopt},        {MicrophoneStatus::denied, DictationRecorderProblem::permissionDenied},
        {MicrophoneStatus::restricted, DictationRecorderProblem::permissionDenied},
    };
    for (const auto& row : rows) {
        SystemDictationRecorder::Options options;
        options.system = DictationSystem::macos;
        // The status is copied into the lambda, and the coroutine reads it from there, so the
        // lambda must outlive the task. The options that hold it are moved into the recorder,
        // which outlives the wait.
        options.microphoneStatus = [status = row.status]() -> QCoro::Task<MicrophoneStatus> { co_return status; };
        SystemDictationRecorder r(testFolders(), std::move(options));
        EXPECT_EQ(waitForTask(r.check()).problem, row.problem);
        // The check must not create the platform's recorder: asking for the status is enough and
        // leaves the microphone alone.
        EXPECT_FALSE(r.hasPlatformRecorder());
    }
}

// The platform's microphone, which refuses to start with the code it was given.
class RefusingAudioRecorder final : public AudioRecorder {
public:
    explicit RefusingAudioRecorder(QString code) : code_(std::move(code)) {}
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<> start(QString) override
    {
        throw AudioRecorderError(code_);
        // Never reached, but it makes this function a coroutine: the exception is kept in the task
        // and comes out when the task is awaited, not at the call.
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override { co_return std::nullopt; }
    std::unique_ptr<RecorderLevelSubscription> levels(std::chrono::milliseconds, std::function<void(double)>) override
    {
        return nullptr;
    }
    QCoro::Task<int> inputDeviceCount() override { co_return 1; }
    void dispose() override {}

private:
    QString code_;
};

TEST(DictationRecorderSystems, ElsewhereAStartThatFailsIsARefusedMicrophone)
{
    // The recorder's code matters only on Linux, where "toolsMissing" and "recorderFailed" lead to
    // different problems. On the other systems either code becomes permissionDenied, which the
    // Windows row shows with a code about tools.
    const struct {
        DictationSystem system;
        const char* code;
        DictationRecorderProblem problem;
    } rows[] = {
        {DictationSystem::macos, "recorderFailed", DictationRecorderProblem::permissionDenied},
        {DictationSystem::windows, "toolsMissing", DictationRecorderProblem::permissionDenied},
        {DictationSystem::linux, "toolsMissing", DictationRecorderProblem::missingTools},
        {DictationSystem::linux, "recorderFailed", DictationRecorderProblem::noInputDevice},
    };
    for (const auto& row : rows) {
        SystemDictationRecorder::Options options;
        options.system = row.system;
        // The factory takes the place of the real recorder, so the rules of all three systems can
        // be tested on one machine. It owns a copy of the code, independent of the row.
        options.makeRecorder = [code = QString::fromLatin1(row.code)] {
            return std::make_unique<RefusingAudioRecorder>(code);
        };
        SystemDictationRecorder r(testFolders(), std::move(options));
        std::optional<DictationRecorderProblem> problem;
        try {
            waitForTask(r.start());
        } catch (const DictationStartException& e) {
            problem = e.problem();
        }
        EXPECT_EQ(problem, row.problem) << row.code;
        // A start that fails must not leave a path behind, on whichever system.
        EXPECT_EQ(r.currentRecording(), std::nullopt) << row.code;
    }
}

TEST(DictationRecorderSystems, TheNullRecorderNeverRecords)
{
    NullDictationRecorder r;
    EXPECT_FALSE(waitForTask(r.hasPermission()));
    EXPECT_EQ(waitForTask(r.check()), (RecorderCheck{DictationRecorderProblem::unsupported, {}}));
    try {
        waitForTask(r.start());
        // Without this line a start that wrongly succeeded would skip the catch block and go
        // unnoticed.
        ADD_FAILURE() << "the null recorder started";
    } catch (const DictationStartException& e) {
        EXPECT_EQ(e.problem(), DictationRecorderProblem::unsupported);
    }
    // Stopping without a start is allowed and gives no recording. The subscription is null, so
    // callers have to expect a null pointer from subscribeLevels().
    EXPECT_EQ(waitForTask(r.stop()), std::nullopt);
    EXPECT_EQ(r.subscribeLevels(std::chrono::milliseconds(100), [](double) {}), nullptr);
}

} // namespace
} // namespace orvanta
