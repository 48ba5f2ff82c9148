// A dictation run from start to result: phases, levels, failures and their notices, cancels that
// win over work in flight, the recording deleted after every attempt; the controller; the
// transcriber against a local provider; putting the text into the title.
#include "ai/ai_client_factory.h"
#include "ai/dictation/dictated_text.h"
#include "ai/dictation/dictation_controller.h"
#include "ai/dictation/dictation_session.h"
#include "ai/dictation/transcriber.h"
#include "tests/ai/dictation_fakes.h"
#include "tests/support/ai_server/ai_provider_server.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::ScriptedDictationRecorder;
using testing::ScriptedTranscriber;
using testing::waitForTask;
using testing::waitUntil;
using Phase = DictationPhase;

// Each test gets its own session wired to two scripted fakes. A test sets the outcome or holds a
// gate on a fake first, then drives the session and reads back what the fake counted.
class DictationSessionTest : public ::testing::Test {
protected:
    // The declaration order matters: members are initialised from top to bottom, and the session's
    // initialiser reads both fakes.
    std::shared_ptr<ScriptedDictationRecorder> recorder = std::make_shared<ScriptedDictationRecorder>();
    std::shared_ptr<ScriptedTranscriber> transcriber = std::make_shared<ScriptedTranscriber>();
    std::shared_ptr<DictationSession> session = std::make_shared<DictationSession>(recorder, transcriber);

    // Brings the session to the recording phase, either from a fresh session or from a failed one
    // that is being retried. It must return void for ASSERT_EQ to compile, and a failure leaves
    // only this helper, so the calling test carries on.
    void startRecording()
    {
        waitForTask(session->start());
        ASSERT_EQ(session->phase(), Phase::recording);
    }
};

TEST_F(DictationSessionTest, RecordsTranscribesAndCompletesWithTheTrimmedText)
{
    // The spy is attached before the first call so that it sees the change out of the starting
    // phase as well.
    QSignalSpy changes(session.get(), &DictationSession::changed);
    EXPECT_EQ(session->phase(), Phase::starting);
    startRecording();
    EXPECT_TRUE(recorder->fileExists());
    EXPECT_TRUE(recorder->levelsLive);
    EXPECT_FALSE(session->isClosed());

    waitForTask(session->stop());
    // Comparing the whole list proves two things at once: one transcription was asked for, and it
    // was given the recorder's own file.
    EXPECT_EQ(transcriber->paths, QStringList{recorder->file});
    // The fake notes this during the call. Afterwards the file is gone, so the test could no
    // longer tell whether it was deleted too early.
    EXPECT_TRUE(transcriber->fileExistedWhenCalled);
    EXPECT_FALSE(recorder->fileExists()); // deleted after the transcription
    EXPECT_FALSE(recorder->levelsLive);
    EXPECT_EQ(session->phase(), Phase::finished);
    EXPECT_TRUE(session->isClosed());
    // The result can still be awaited after the run has ended. Its second member holds the kind of
    // failure and is empty on success.
    EXPECT_EQ(waitForTask(session->result()), (DictationResult{QString("dentist on Friday"), std::nullopt}));
    // A new session is already in the starting phase, so the three changes are those into
    // recording, transcribing and finished. The lower bound leaves room for further signals.
    EXPECT_GE(changes.count(), 3); // starting, recording, transcribing, finished
}

TEST_F(DictationSessionTest, LevelSamplesCountTimeAndKeepTheNewest25)
{
    session->addLevel(0); // not recording yet: ignored
    EXPECT_EQ(session->elapsedMs(), 0);
    startRecording();
    // Each sample stands for the interval the recorder was asked to sample at.
    EXPECT_EQ(recorder->levelInterval, std::chrono::milliseconds(100));
    // The level maps -50 to 0 dBFS linearly onto 0 to 1 and clamps the rest: -25 gives (-25 + 50)
    // / 50 = 0.5 and -10 gives 0.8, while -160 ends at 0 and 6 at 1.
    const struct {
        double dbfs;
        double level;
    } rows[] = {{-160, 0}, {-60, 0}, {-50, 0}, {-25, 0.5}, {-10, 0.8}, {0, 1}, {6, 1}};
    for (const auto& row : rows) {
        recorder->onLevel(row.dbfs);
        EXPECT_DOUBLE_EQ(session->levels().last(), row.level) << row.dbfs;
    }
    // Seven rows at 100 ms each.
    EXPECT_EQ(session->elapsedMs(), 700);
    // With these 30 samples the run has had 37, more than the 25 that are kept.
    for (int i = 0; i < 30; ++i)
        recorder->onLevel(-50 + i);
    // Time counts every sample taken, 37 x 100 ms, and so can't be worked out from the length of
    // the kept list.
    EXPECT_EQ(session->elapsedMs(), 3700);
    ASSERT_EQ(session->levels().size(), 25);
    // Of 37 samples the oldest 12 are dropped: the seven table rows and the first five of the
    // loop. The first one left is i = 5, so -45 dBFS and level 0.1.
    EXPECT_DOUBLE_EQ(session->levels().first(), 5.0 / 50); // samples 5..29 stay
    EXPECT_DOUBLE_EQ(session->levels().last(), 29.0 / 50);
}

TEST_F(DictationSessionTest, WithoutPermissionTheMicrophoneIsNotOpened)
{
    // A refusal known before the recorder starts gives micDenied. A recorder that reports
    // permissionDenied from its own start gives micBlocked instead, as the next test shows.
    recorder->permitted = false;
    waitForTask(session->start());
    EXPECT_EQ(session->phase(), Phase::failed);
    EXPECT_EQ(session->notice(), DictationNotice::micDenied);
    EXPECT_EQ(recorder->starts, 0);
}

TEST_F(DictationSessionTest, StartFailuresShowTheirNotice)
{
    using O = ScriptedDictationRecorder::StartOutcome;
    // The last row fails with something other than a recorder problem. Its problem value would
    // give the unsupported notice if it were used, so expecting micNone shows that it plays no
    // part.
    const struct {
        O outcome;
        DictationRecorderProblem problem;
        DictationNotice notice;
    } rows[] = {
        {O::problem, DictationRecorderProblem::permissionDenied, DictationNotice::micBlocked},
        {O::problem, DictationRecorderProblem::noInputDevice, DictationNotice::micNone},
        {O::problem, DictationRecorderProblem::missingTools, DictationNotice::missingTools},
        {O::problem, DictationRecorderProblem::unsupported, DictationNotice::unsupported},
        {O::otherError, DictationRecorderProblem::unsupported, DictationNotice::micNone},
    };
    // Each row needs its own recorder and session, because a failed session keeps its notice. The
    // transcriber can be shared, since no row gets as far as stopping.
    for (const auto& row : rows) {
        auto r = std::make_shared<ScriptedDictationRecorder>();
        r->startOutcome = row.outcome;
        r->startProblem = row.problem;
        auto s = std::make_shared<DictationSession>(r, transcriber);
        waitForTask(s->start());
        EXPECT_EQ(s->phase(), Phase::failed) << enumName(row.notice).toStdString();
        EXPECT_EQ(s->notice(), row.notice);
        // A failed run stays open, so the notice can be shown and the recording tried again.
        EXPECT_FALSE(s->isClosed());
    }
}

TEST_F(DictationSessionTest, CancellingWhileTheRecorderStartsLeavesNoFile)
{
    // A held gate suspends the recorder in the middle of its start until release() is called,
    // which lets the test place the cancel at an exact point.
    recorder->startGate.held = true;
    QCoro::Task<> starting = session->start();
    // Without this wait the cancel could arrive before the recorder was reached, and the test
    // would cover a different case.
    ASSERT_TRUE(waitUntil([&] { return recorder->startGate.waiting; }));
    session->cancel();
    // The cancel closes the session at once, although the recorder is still starting.
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(session->phase(), Phase::finished);
    // An empty result means that the run was cancelled. A failure that ends the run gives a
    // DictationResult with an error kind instead.
    EXPECT_EQ(waitForTask(session->result()), std::nullopt);

    recorder->startGate.release(); // the recorder finishes starting after the cancel
    // The task is kept and awaited here so that the checks below run after the late start has been
    // dealt with. A QCoro task can't be copied, hence the move.
    waitForTask(std::move(starting));
    EXPECT_FALSE(recorder->fileExists());
    EXPECT_GE(recorder->disposals, 1);
    // The recorder's late success must not bring a closed session back to recording.
    EXPECT_EQ(session->phase(), Phase::finished);
    EXPECT_FALSE(recorder->levelsLive);
}

TEST_F(DictationSessionTest, CancellingWhileTheRecorderStopsSendsNothingToTranscribe)
{
    startRecording();
    recorder->stopGate.held = true;
    QCoro::Task<> stopping = session->stop();
    // From here the recorder is stopping but no file has been handed over, so the cancel falls
    // between recording and transcription.
    ASSERT_TRUE(waitUntil([&] { return recorder->stopGate.waiting; }));
    session->cancel();
    recorder->stopGate.release(); // the file is finished after the cancel
    waitForTask(std::move(stopping));
    EXPECT_TRUE(transcriber->paths.isEmpty());
    EXPECT_EQ(session->phase(), Phase::finished);
    EXPECT_EQ(waitForTask(session->result()), std::nullopt);
    // Polled because the deletion need not be complete when the stop task ends.
    EXPECT_TRUE(waitUntil([&] { return !recorder->fileExists(); }));
}

TEST_F(DictationSessionTest, NothingRecordedCanBeRetriedWithANewRecording)
{
    // The stop succeeds but yields no file, so there is nothing to transcribe and the run fails
    // with a notice that allows another try.
    recorder->stopOutcome = ScriptedDictationRecorder::StopOutcome::givesNone;
    startRecording();
    // Leaves 100 ms and one level behind, so that the checks after the retry prove a reset and not
    // just untouched defaults.
    recorder->onLevel(-20);
    waitForTask(session->stop());
    EXPECT_EQ(session->phase(), Phase::failed);
    EXPECT_EQ(session->notice(), DictationNotice::nothingHeard);
    EXPECT_TRUE(transcriber->paths.isEmpty());

    recorder->stopOutcome = ScriptedDictationRecorder::StopOutcome::givesFile;
    // Starting is accepted from the failed phase on the same session, and it clears the notice,
    // the time and the levels of the earlier attempt.
    startRecording();
    EXPECT_EQ(recorder->starts, 2);
    EXPECT_EQ(session->notice(), std::nullopt);
    EXPECT_EQ(session->elapsedMs(), 0);
    EXPECT_TRUE(session->levels().isEmpty());
}

TEST_F(DictationSessionTest, TranscriptionFailuresEndOrStayAsNotices)
{
    using Kind = AiClientErrorKind;
    // A row sets either the notice or the result. The cancelled row sets neither: that run ends
    // like a user's cancel, finished and with no result.
    const struct {
        Kind kind;
        std::optional<DictationNotice> notice;         // stays open with this notice
        std::optional<DictationResult> result;         // or ends with this result
    } rows[] = {
        {Kind::providerKeyRejected, std::nullopt, DictationResult{std::nullopt, Kind::providerKeyRejected}},
        {Kind::providerLimitReached, std::nullopt, DictationResult{std::nullopt, Kind::providerLimitReached}},
        {Kind::noApiKey, std::nullopt, DictationResult{std::nullopt, Kind::noApiKey}},
        {Kind::cancelled, std::nullopt, std::nullopt},
        {Kind::sttNotSupported, DictationNotice::sttNotSupported, std::nullopt},
        {Kind::noConnection, DictationNotice::noConnection, std::nullopt},
        {Kind::timedOut, DictationNotice::timedOut, std::nullopt},
        {Kind::requestFailed, DictationNotice::transcriptionFailed, std::nullopt},
    };
    for (const auto& row : rows) {
        const std::string name = enumName(row.kind).toStdString();
        auto r = std::make_shared<ScriptedDictationRecorder>();
        auto t = std::make_shared<ScriptedTranscriber>();
        t->outcome = ScriptedTranscriber::Outcome::clientError;
        t->kind = row.kind;
        auto s = std::make_shared<DictationSession>(r, t);
        waitForTask(s->start());
        waitForTask(s->stop());
        // The recording is deleted whether the failure ends the run or leaves it open, so a retry
        // has to record again.
        EXPECT_FALSE(r->fileExists()) << name;
        if (row.notice) {
            EXPECT_EQ(s->phase(), Phase::failed) << name;
            EXPECT_EQ(s->notice(), row.notice) << name;
            EXPECT_FALSE(s->isClosed()) << name;
        } else {
            EXPECT_EQ(s->phase(), Phase::finished) << name;
            // The outcome is an optional inside an optional: the outer one says whether the run
            // has ended, the inner one whether it has a result. The outer one must be set before
            // it is dereferenced below.
            ASSERT_TRUE(s->outcome()) << name;
            EXPECT_EQ(*s->outcome(), row.result) << name;
        }
    }
    // Any other failure reads as a failed transcription.
    transcriber->outcome = ScriptedTranscriber::Outcome::otherError;
    startRecording();
    waitForTask(session->stop());
    EXPECT_EQ(session->notice(), DictationNotice::transcriptionFailed);
    EXPECT_FALSE(recorder->fileExists());
}

TEST_F(DictationSessionTest, AFailingStopNeverLeavesTheRunRecording)
{
    // Here the stop itself fails, unlike a stop that gives no file, yet both end in the same
    // notice.
    recorder->stopOutcome = ScriptedDictationRecorder::StopOutcome::fails;
    startRecording();
    waitForTask(session->stop());
    EXPECT_EQ(session->phase(), Phase::failed);
    EXPECT_EQ(session->notice(), DictationNotice::nothingHeard);
    EXPECT_FALSE(recorder->fileExists());
    EXPECT_FALSE(recorder->levelsLive);
    // No sample arrived while recording, so the time is still 0. If this late one were accepted it
    // would read 100.
    recorder->onLevel(-10); // no more time counted
    EXPECT_EQ(session->elapsedMs(), 0);

    // A failed session is still open, so a cancel is what closes it and lets go of the recorder.
    session->cancel();
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(waitForTask(session->result()), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return recorder->disposals == 1; }));
}

TEST_F(DictationSessionTest, ATranscriptAfterTheCancelIsDropped)
{
    transcriber->gate.held = true;
    startRecording();
    QCoro::Task<> stopping = session->stop();
    // The recording has been handed over by now, and the session is waiting for the text.
    ASSERT_TRUE(waitUntil([&] { return transcriber->gate.waiting; }));
    EXPECT_EQ(session->phase(), Phase::transcribing);
    session->cancel();
    // The session gave this cancellation object to the transcriber along with the file, and
    // cancelling the session sets it.
    EXPECT_TRUE(transcriber->lastCancellation->isCancelled()); // the request aborts
    // The transcriber finishes only now, after the cancel has settled the outcome, and what it
    // brings must not replace that empty outcome.
    transcriber->gate.release();
    waitForTask(std::move(stopping));
    EXPECT_EQ(*session->outcome(), std::nullopt);
    EXPECT_EQ(session->phase(), Phase::finished);
    EXPECT_FALSE(recorder->fileExists());
}

TEST_F(DictationSessionTest, CallsThatDoNotFitThePhaseAreIgnored)
{
    // The session is still in the starting phase, so the stop returns without touching the
    // recorder.
    waitForTask(session->stop()); // not recording
    EXPECT_EQ(recorder->stops, 0);
    startRecording();
    waitForTask(session->start()); // already recording
    EXPECT_EQ(recorder->starts, 1);

    transcriber->gate.held = true;
    QCoro::Task<> stopping = session->stop();
    ASSERT_TRUE(waitUntil([&] { return transcriber->gate.waiting; }));
    // The transcription is held by its gate, so these two calls can only complete if they return
    // at once instead of joining the work under way.
    waitForTask(session->start()); // transcribing
    waitForTask(session->stop());
    EXPECT_EQ(recorder->starts, 1);
    EXPECT_EQ(recorder->stops, 1);
    transcriber->gate.release();
    waitForTask(std::move(stopping));
    ASSERT_TRUE(session->isClosed());

    waitForTask(session->start()); // closed
    EXPECT_EQ(recorder->starts, 1);
    // A cancel after the end must not overwrite a finished outcome, so the text is still there.
    session->cancel();
    EXPECT_EQ(*session->outcome(), (DictationResult{QString("dentist on Friday"), std::nullopt}));
}

TEST_F(DictationSessionTest, ARepeatedStartOrStopWhileOneIsUnderWayDoesNothing)
{
    recorder->startGate.held = true;
    QCoro::Task<> first = session->start();
    ASSERT_TRUE(waitUntil([&] { return recorder->startGate.waiting; }));
    // The phase is starting both before and during a start, so it can't tell the two apart. The
    // session has to notice by other means that a start is already under way.
    waitForTask(session->start()); // Enter pressed again while the microphone opens
    EXPECT_EQ(recorder->starts, 1);
    recorder->startGate.release();
    waitForTask(std::move(first));
    ASSERT_EQ(session->phase(), Phase::recording);

    recorder->stopGate.held = true; // the recorder takes its time to finish the file
    QCoro::Task<> stopping = session->stop();
    ASSERT_TRUE(waitUntil([&] { return recorder->stopGate.waiting; }));
    // The phase stays at recording until the recorder has finished the file. For that reason a
    // second stop can't be turned away by the phase alone either.
    EXPECT_EQ(session->phase(), Phase::recording);
    waitForTask(session->stop()); // Enter pressed again meanwhile
    EXPECT_EQ(recorder->stops, 1);
    recorder->stopGate.release();
    waitForTask(std::move(stopping));
    // Two stops must not send the same recording twice.
    EXPECT_EQ(transcriber->paths.size(), 1);
    EXPECT_EQ(session->phase(), Phase::finished);
}

TEST_F(DictationSessionTest, CloseEndsTheRunAndReleasesTheRecorder)
{
    startRecording();
    // Closing a run that is still open settles it with an empty outcome, just as a cancel does.
    session->close(); // open: a cancel
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(*session->outcome(), std::nullopt);
    // The release of the recorder can finish after close() has returned, so the count is polled.
    EXPECT_TRUE(waitUntil([&] { return recorder->disposals == 1; }));
    EXPECT_FALSE(recorder->fileExists());

    session->close(); // closed: releases again, nothing else
    EXPECT_TRUE(waitUntil([&] { return recorder->disposals == 2; }));
    // A new spy counts only what is emitted from here on. Once disposed, the session must stay
    // silent, even when levels or cancels still arrive.
    QSignalSpy changes(session.get(), &DictationSession::changed);
    session->dispose();
    EXPECT_TRUE(session->isDisposed());
    session->addLevel(0);
    session->cancel();
    EXPECT_EQ(changes.count(), 0);
}

TEST(DictationControllerTest, ToggleStopsTheRunningDictationElseStartsOne)
{
    DictationController controller;
    int dictations = 0, interpretations = 0;
    // Only the addresses of these two matter: they are the keys that tell the controller which
    // editor registered an action. Their values are never read.
    const int editor = 0, newerEditor = 0;
    // With no action and no active session, a toggle simply completes.
    QCoro::Task<> idle = controller.toggle(); // nothing registered
    waitForTask(std::move(idle));
    controller.setDictateAction(&editor, [&]() -> QCoro::Task<> {
        ++dictations;
        co_return;
    });
    controller.setInterpretAction(&editor, [&]() -> QCoro::Task<> {
        ++interpretations;
        co_return;
    });
    waitForTask(controller.toggle());
    waitForTask(controller.interpret());
    EXPECT_EQ(dictations, 1);
    EXPECT_EQ(interpretations, 1);

    auto recorder = std::make_shared<ScriptedDictationRecorder>();
    auto session = std::make_shared<DictationSession>(recorder, std::make_shared<ScriptedTranscriber>());
    QSignalSpy activeChanges(&controller, &DictationController::activeChanged);
    // From now on a toggle goes to this session and not to the dictate action.
    controller.setActive(session);
    EXPECT_EQ(activeChanges.count(), 1);
    // An active session takes the toggle even when its phase makes the stop do nothing. Otherwise
    // a second dictation would start beside the first.
    waitForTask(controller.toggle()); // starting: the stop does nothing, nothing new starts
    EXPECT_EQ(dictations, 1);
    EXPECT_EQ(recorder->stops, 0);
    waitForTask(session->start());
    waitForTask(controller.toggle()); // recording: stops
    EXPECT_EQ(recorder->stops, 1);
    EXPECT_EQ(session->phase(), Phase::finished);
    // With no active session, the toggles below reach the dictate action again.
    controller.setActive(nullptr);

    // A newer editor's actions survive the older one going away.
    controller.setDictateAction(&newerEditor, [&]() -> QCoro::Task<> {
        dictations += 10;
        co_return;
    });
    // Clearing works only for the owner that registered last. Neither key owns the action it tries
    // to clear here, so both actions stay.
    controller.clearDictateAction(&editor);
    controller.clearInterpretAction(&newerEditor);
    EXPECT_TRUE(controller.hasDictateAction());
    EXPECT_TRUE(controller.hasInterpretAction());
    waitForTask(controller.toggle());
    EXPECT_EQ(dictations, 11);
    // Now each key matches its action, and both are removed.
    controller.clearDictateAction(&newerEditor);
    controller.clearInterpretAction(&editor);
    EXPECT_FALSE(controller.hasDictateAction());
    EXPECT_FALSE(controller.hasInterpretAction());
}

TEST(DictationTranscriber, LanguageHints)
{
    // Both Portuguese variants share one hint, and Esperanto has none, in which case no language
    // is sent at all.
    const struct {
        AppLanguages language;
        std::optional<QString> hint;
    } rows[] = {
        {AppLanguages::portuguese, "pt"}, {AppLanguages::brazillianPortuguese, "pt"}, {AppLanguages::english, "en"},
        {AppLanguages::french, "fr"},     {AppLanguages::spanish, "es"},              {AppLanguages::deutsch, "de"},
        {AppLanguages::esperanto, std::nullopt}, {AppLanguages::italian, "it"},        {AppLanguages::dutch, "nl"},
        {AppLanguages::turkish, "tr"},    {AppLanguages::finnish, "fi"},              {AppLanguages::polish, "pl"},
        {AppLanguages::russian, "ru"},    {AppLanguages::ukrainian, "uk"},            {AppLanguages::japanese, "ja"},
    };
    // Makes the test fail when a language is added to the application without a row here.
    ASSERT_EQ(std::size(rows), allAppLanguages().size());
    for (const auto& row : rows)
        EXPECT_EQ(transcriptionLanguageHint(row.language), row.hint) << int(row.language);
}

// Runs the real transcriber against a local HTTP server, with preferences and keys held in fakes.
// The preferences must be declared before the transcriber, whose initialiser reads their store.
// Honouring base address overrides is what lets the requests reach the local server.
class TranscriberServerTest : public ::testing::Test {
protected:
    testing::AiProviderServer server;
    testing::PreferencesFixture prefs;
    std::shared_ptr<Transcriber> transcriber =
        std::make_shared<Transcriber>(std::make_shared<AiClientFactory>(prefs.store, AiBaseUrlOverrides::honoured),
                                      prefs.store);

    // Sets up one provider through stored settings: its name in the added list, its base address
    // pointing at the local server, and its key in the vault. Tests change these entries
    // afterwards to provoke failures.
    void addGroq()
    {
        prefs.backend->values.insert("ai_added_providers", "groq");
        prefs.backend->values.insert("ai_api_base_url_groq", server.baseUrl());
        prefs.vault->values.insert("ai_api_key_groq", "key-groq");
    }
};

TEST_F(TranscriberServerTest, SendsTheRecordingWithTheInterfaceLanguage)
{
    addGroq();
    // Used only to put a small audio file on disk; no session takes part in this test.
    testing::ScriptedDictationRecorder recording;
    waitForTask(recording.start());
    const struct {
        const char* language;
        std::optional<QByteArray> hint;
    } rows[] = {{"deutsch", QByteArray("de")}, {"esperanto", std::nullopt}};
    for (const auto& row : rows) {
        // The same transcriber serves both rows, so it has to look up the language for each call
        // and not once when it is built.
        prefs.backend->values.insert("app_language", row.language);
        // The reply is queued before the request so that the server has an answer ready.
        server.enqueue(testing::ScriptedReply::transcription("Zahnarzt am Freitag"));
        EXPECT_EQ(waitForTask(transcriber->transcribe(recording.file, std::make_shared<AiCancellation>())),
                  QString("Zahnarzt am Freitag"));
        const testing::CapturedRequest& request = server.requests().last();
        EXPECT_TRUE(request.path.endsWith("/audio/transcriptions")) << request.path.toStdString();
        const std::optional<testing::CapturedPart> language = request.part("language");
        // Keeps a missing part apart from an empty one: for Esperanto the field must be absent
        // from the form.
        EXPECT_EQ(language ? std::optional<QByteArray>(language->body) : std::nullopt, row.hint) << row.language;
        ASSERT_TRUE(request.part("file"));
        // These are the bytes the scripted recorder wrote, so the file arrives unchanged.
        EXPECT_EQ(request.part("file")->body, QByteArray("audio"));
    }
}

TEST_F(TranscriberServerTest, AKeyRemovedBeforeTheTranscriptionEndsWithTheNoKeyProblem)
{
    addGroq();
    auto recorder = std::make_shared<ScriptedDictationRecorder>();
    auto session = std::make_shared<DictationSession>(recorder, transcriber);
    waitForTask(session->start());
    ASSERT_EQ(session->phase(), Phase::recording);
    // The key disappears while the recording runs. It is looked up when the transcription begins,
    // so the run ends with noApiKey and nothing is sent.
    prefs.vault->values.remove("ai_api_key_groq");
    waitForTask(session->stop());
    EXPECT_EQ(waitForTask(session->result()), (DictationResult{std::nullopt, AiClientErrorKind::noApiKey}));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(recorder->fileExists());
}

TEST_F(TranscriberServerTest, NoConnectionStaysAsANoticeAndTheRetryRecordsAgain)
{
    addGroq();
    // A provider address where nothing listens.
    quint16 closedPort = 0;
    {
        // This server exists only to obtain a port number. It is destroyed at the end of the
        // block, which frees the port so that a connection to it is refused.
        testing::AiProviderServer gone;
        closedPort = gone.port();
    }
    prefs.backend->values.insert("ai_api_base_url_groq", QString("http://127.0.0.1:%1/v1").arg(closedPort));
    auto recorder = std::make_shared<ScriptedDictationRecorder>();
    auto session = std::make_shared<DictationSession>(recorder, transcriber);
    waitForTask(session->start());
    waitForTask(session->stop());
    EXPECT_EQ(session->phase(), Phase::failed);
    EXPECT_EQ(session->notice(), DictationNotice::noConnection);
    EXPECT_FALSE(recorder->fileExists());

    // The address is corrected while the same session and transcriber live on, so the retry works
    // only if the setting is read again for each attempt.
    prefs.backend->values.insert("ai_api_base_url_groq", server.baseUrl());
    server.enqueue(testing::ScriptedReply::transcription("lunch with Ana"));
    // The first recording has been deleted, so the retry starts the recorder a second time instead
    // of sending the old file again.
    waitForTask(session->start());
    EXPECT_EQ(recorder->starts, 2);
    EXPECT_TRUE(recorder->fileExists());
    waitForTask(session->stop());
    EXPECT_EQ(waitForTask(session->result()), (DictationResult{QString("lunch with Ana"), std::nullopt}));
}

// Builds a title value that is not being composed. Equal base and extent mean a caret; an extent
// below the base is a selection made backwards.
TitleFieldValue field(const QString& text, int base, int extent)
{
    return TitleFieldValue{text, base, extent, false};
}

TEST(DictatedText, InsertedAtTheCaretOrOverTheSelection)
{
    // A space is added only where the dictated text would touch a word, and the caret ends right
    // after the dictated text. In "abcd" at 2, "X" gets a space on both sides and the caret lands
    // on 4, before the second space. Positions count UTF-16 code units.
    const struct {
        const char* name;
        TitleFieldValue value;
        QString dictated;
        TitleFieldValue expected;
    } rows[] = {
        {"empty field", field("", 0, 0), "lunch", field("lunch", 5, 5)},
        {"at the end after a word", field("Team", 4, 4), "meeting", field("Team meeting", 12, 12)},
        {"after a trailing space", field("Team ", 5, 5), "meeting", field("Team meeting", 12, 12)},
        {"at the start before a word", field("meeting", 0, 0), "Team", field("Team meeting", 4, 4)},
        {"inside a word", field("abcd", 2, 2), "X", field("ab X cd", 4, 4)},
        {"before punctuation", field("Lunch!", 5, 5), "now", field("Lunch now!", 9, 9)},
        {"before a digit", field("at 5", 3, 3), "half", field("at half 5", 7, 7)},
        {"before a letter of another script", field("Встреча", 0, 0), "Team", field("Team Встреча", 4, 4)},
        {"before a letter outside the basic plane", field("𝒜 team", 0, 0), "Big", field("Big 𝒜 team", 3, 3)},
        {"a selection is replaced", field("Call Bob today", 5, 8), "Ana", field("Call Ana today", 8, 8)},
        {"a backwards selection", field("Call Bob today", 8, 5), "Ana", field("Call Ana today", 8, 8)},
        {"a backwards selection from the end", field("Call Bob", 8, 5), "Ana", field("Call Ana", 8, 8)},
        {"the whole text selected", field("old", 0, 3), "new", field("new", 3, 3)},
        {"no valid selection appends", field("Dinner", -1, -1), "at eight", field("Dinner at eight", 15, 15)},
        {"a selection beyond the text appends", field("Dinner", 2, 9), "out", field("Dinner out", 10, 10)},
        {"after a tab", field("a\t", 2, 2), "b", field("a\tb", 3, 3)},
        {"the dictated text is trimmed", field("Gym", 3, 3), "  at six \n", field("Gym at six", 10, 10)},
    };
    for (const auto& row : rows) {
        // The parts are compared one by one so that a failure shows whether the text or the caret
        // is wrong.
        const TitleFieldValue result = insertDictatedText(row.value, row.dictated);
        EXPECT_EQ(result.text, row.expected.text) << row.name;
        EXPECT_EQ(result.selectionBase, row.expected.selectionBase) << row.name;
        EXPECT_EQ(result.selectionExtent, row.expected.selectionExtent) << row.name;
    }
    // Nothing spoken changes nothing, composition included.
    const TitleFieldValue composing{"Tea", 3, 3, true};
    // Text of spaces only is empty once trimmed. The value then comes back as it was, with its
    // composing flag still set.
    EXPECT_EQ(insertDictatedText(composing, "   "), composing);
    // Inserting real text ends the composition.
    EXPECT_FALSE(insertDictatedText(composing, "time").composing);
}

TEST(DictatedText, TheTitleLimitHolds)
{
    // One title exactly at the limit of 120 and one two characters short of it.
    const QString full(120, QLatin1Char('a'));
    const QString almost(118, QLatin1Char('b'));
    // An outcome within the limit passes unchanged. If the title was full before, it is kept;
    // otherwise the outcome is cut to 120 and positions past the cut move back to it. So 118
    // characters plus " more" make 123, of which " m" stays, with the caret going from 123 to 120.
    const struct {
        const char* name;
        TitleFieldValue before;
        TitleFieldValue outcome;
        TitleFieldValue expected;
    } rows[] = {
        {"within the limit", field("x", 1, 1), field("x y", 3, 3), field("x y", 3, 3)},
        {"exactly at the limit", field(almost, 118, 118), field(almost + " c", 120, 120),
         field(almost + " c", 120, 120)},
        {"a full title stays as it was", field(full, 120, 120), field(full + " more", 125, 125), field(full, 120, 120)},
        {"longer outcome is cut and the caret moves to the end", field(almost, 118, 118),
         field(almost + " more", 123, 123), field(almost + " m", 120, 120)},
        {"a caret inside the cut text stays", field(almost, 0, 0), field("more " + almost, 4, 4),
         field("more " + almost.left(115), 4, 4)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(limitDictatedTitle(row.before, row.outcome, 120), row.expected) << row.name;

    // A full title that is still being composed is cut like any other.
    const TitleFieldValue composing{full, 120, 120, true};
    // Returning the old value would keep its composing flag and fail this comparison. Cutting the
    // outcome gives the same 120 characters with the flag off and the caret moved from 122 to 120.
    EXPECT_EQ(limitDictatedTitle(composing, field(full + " x", 122, 122), 120), field(full, 120, 120));
    // The cut never splits a character made of two code units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two code units
    // With 119 units before it, the emoji takes units 120 and 121. A plain cut at 120 would leave
    // half a surrogate pair, so the whole character goes and 119 units remain.
    const QString nearly(119, QLatin1Char('c'));
    EXPECT_EQ(limitDictatedTitle(field("c", 1, 1), field(nearly + emoji, 121, 121), 120).text, nearly);
}

} // namespace
} // namespace orvanta
