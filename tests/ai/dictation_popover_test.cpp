// The dictation popover: the elapsed time, the notice texts, what each phase shows, the key table,
// the level meter's bars, closing with the session's result, and pictures of every phase.
#include "ai/dictation/view/dictation_level_meter.h"
#include "ai/dictation/view/dictation_popover.h"
#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/theme/qv_target_platform.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "l10n/localization_scope.h"
#include "l10n/localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "tests/ai/dictation_fakes.h"
#include "tests/design/kit_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::ScriptedDictationRecorder;
using testing::ScriptedTranscriber;
using testing::waitForTask;
using testing::waitUntil;
using Phase = DictationPhase;

// Runs several rounds because handling one batch of events can post another, or schedule a
// deletion. Deferred deletes are sent explicitly, since processEvents() alone does not deliver
// them here, and tests look for a popover that is gone.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(DictationPopoverTexts, ElapsedTime)
{
    // Part seconds are dropped, not rounded: 999 ms is still 00:00, and 65432 ms is 65 whole
    // seconds, so 01:05. Minutes do not roll over into hours: 6000000 ms is 100 minutes and takes
    // a third digit.
    const struct {
        int ms;
        const char* text;
    } rows[] = {{0, "00:00"},     {999, "00:00"},     {59999, "00:59"},     {60000, "01:00"},
                {65432, "01:05"}, {599999, "09:59"}, {3599999, "59:59"}, {6000000, "100:00"}};
    for (const auto& row : rows)
        EXPECT_EQ(formatElapsed(row.ms), QString(row.text)) << row.ms;
}

TEST(DictationPopoverTexts, EveryNoticeInWordsAndItsGroup)
{
    const auto app = lookupAppLocalizations(Locale("en"));
    const auto core = lookupOrvantaCoreLocalizations(Locale("en"));
    using N = DictationNotice;
    // The two flags decide which extra button a notice gets, settings or retry, and no row sets
    // both. Missing tools, an unsupported system, no microphone and no transcription model set
    // neither, as recording again would not help.
    const struct {
        N notice;
        const char* text;
        bool microphoneAccess;
        bool retryable;
    } rows[] = {
        {N::micDenied, "Orvanta doesn't have permission to use the microphone.", true, false},
        {N::micBlocked, "Windows didn't let Orvanta use the microphone.", true, false},
        {N::micNone, "No microphone on this computer.", false, false},
        {N::missingTools, "To dictate on Linux, install PulseAudio (or PipeWire with pipewire-pulse) and ffmpeg.", false,
         false},
        {N::unsupported, "This system has no recorder for dictation.", false, false},
        {N::nothingHeard, "Nothing was recorded. Try again.", false, true},
        {N::sttNotSupported,
         "Choose a transcription model for the provider in Settings → Artificial intelligence → Providers.", false, false},
        {N::transcriptionFailed, "We couldn't transcribe your audio. Please try again.", false, true},
        {N::noConnection, "AI needs the internet. Check your connection and try again.", false, true},
        {N::timedOut, "The answer didn't arrive in time. Try again in a moment.", false, true},
    };
    for (const auto& row : rows) {
        // The settings path in one of the texts holds arrows outside ASCII, so the expected text
        // is decoded as UTF-8.
        EXPECT_EQ(dictationNoticeText(row.notice, *app, *core), QString::fromUtf8(row.text));
        EXPECT_EQ(isMicrophoneAccessNotice(row.notice), row.microphoneAccess) << row.text;
        EXPECT_EQ(isRetryableNotice(row.notice), row.retryable) << row.text;
    }
}

TEST(DictationLevelMeterTest, BarsGrowWithTheLevelAndStandAtTheEnd)
{
    DictationLevelMeter meter;
    meter.resize(200, 24);
    meter.setLevels({0.0, 1.0, 0.5});
    // Heights run from 3 px to the full 24 px in proportion to the level: 0.5 gives 3 + 0.5 × 21 =
    // 13.5. Only three levels were set, so bars 3 and 24 have none and stand at the minimum.
    const struct {
        int index;
        double height;
    } rows[] = {{0, 3}, {1, 24}, {2, 13.5}, {3, 3}, {24, 3}};
    for (const auto& row : rows) {
        const QRectF bar = meter.barRect(row.index);
        EXPECT_DOUBLE_EQ(bar.height(), row.height) << row.index;
        EXPECT_DOUBLE_EQ(bar.width(), 3) << row.index;
        // Bars grow from the middle both ways, so the centre stays at half of the 24 px whatever
        // the height.
        EXPECT_DOUBLE_EQ(bar.center().y(), 12) << row.index;
    }
    // 25 bars of 3 px, each with 2 px before it, ending at the right edge.
    EXPECT_DOUBLE_EQ(meter.barRect(0).left(), 200 - 125 + 2);
    // The row starts at 200 - 125 = 75, so the last bar's left edge is 75 + 24 × 5 + 2 = 197 and
    // its 3 px end at 200.
    EXPECT_DOUBLE_EQ(meter.barRect(24).right(), 200);
    EXPECT_DOUBLE_EQ(meter.barRect(1).left() - meter.barRect(0).left(), 5);
    EXPECT_EQ(meter.sizeHint(), QSize(125, 24));

    // Right to left the row is mirrored: it stands at the left edge, the first bar last.
    meter.setLayoutDirection(Qt::RightToLeft);
    // Mirroring turns x into 200 - x: the first bar covered 77 to 80 and now covers 120 to 123,
    // and the last moves from 197 to 200 over to 0 to 3.
    EXPECT_DOUBLE_EQ(meter.barRect(0).right(), 125 - 2);
    EXPECT_DOUBLE_EQ(meter.barRect(24).left(), 0);
    // Only the positions are mirrored; a level stays with its index, so bar 1 is still the full
    // one.
    EXPECT_DOUBLE_EQ(meter.barRect(1).height(), 24);
}

// A session in a chosen phase, with its recorder and transcriber.
struct SessionScene {
    std::shared_ptr<ScriptedDictationRecorder> recorder = std::make_shared<ScriptedDictationRecorder>();
    std::shared_ptr<ScriptedTranscriber> transcriber = std::make_shared<ScriptedTranscriber>();
    // Built from the two members above, so it must be declared after them.
    std::shared_ptr<DictationSession> session = std::make_shared<DictationSession>(recorder, transcriber);
    // Holds the task of a step that is stopped at a gate, which cannot be waited for without
    // hanging the test.
    QCoro::Task<> pending;

    void starting()
    {
        // Has to come before start(), because the gate looks at the flag when the recorder reaches
        // it; set later, the session would already be recording.
        recorder->startGate.held = true;
        pending = session->start();
    }
    void recording(int samples = 0)
    {
        // Waits for the start to finish before any level is fed: onLevel is filled by
        // subscribeLevels(), and calling it while empty would throw.
        waitForTask(session->start());
        // Gives a repeatable, uneven run of levels between -45 and -1: sample 0 is -45, sample 1
        // is -38, sample 6 is -3, and sample 7 wraps round to -41.
        for (int i = 0; i < samples; ++i)
            recorder->onLevel(-45 + (i * 7) % 45);
    }
    void transcribing()
    {
        recording();
        // Only the transcriber is held, so the recorder's stop goes through and the session halts
        // with the transcription under way.
        transcriber->gate.held = true;
        pending = session->stop();
    }
    // Reaches a notice by making the matching fake fail, not by setting it on the session: a
    // refused permission, a problem on start, a stop without a file, or a transcriber error. So it
    // also tests how the session maps each failure to its notice.
    void failedWith(DictationNotice notice)
    {
        using N = DictationNotice;
        switch (notice) {
        case N::micDenied: recorder->permitted = false; break;
        case N::micBlocked:
        case N::micNone:
        case N::missingTools:
        case N::unsupported:
            recorder->startOutcome = ScriptedDictationRecorder::StartOutcome::problem;
            // A blocked microphone differs from a denied one in where it shows up: permission was
            // granted, and the recorder's start is what reports permissionDenied.
            recorder->startProblem = notice == N::micBlocked    ? DictationRecorderProblem::permissionDenied
                : notice == N::micNone                          ? DictationRecorderProblem::noInputDevice
                : notice == N::missingTools                     ? DictationRecorderProblem::missingTools
                                                                : DictationRecorderProblem::unsupported;
            break;
        case N::nothingHeard: recorder->stopOutcome = ScriptedDictationRecorder::StopOutcome::givesNone; break;
        // Notices not named above come from the transcriber. Those without an error kind of their
        // own below fall to requestFailed, which yields transcriptionFailed; any other notice
        // would fail the check at the end.
        default:
            transcriber->outcome = ScriptedTranscriber::Outcome::clientError;
            transcriber->kind = notice == N::sttNotSupported ? AiClientErrorKind::sttNotSupported
                : notice == N::noConnection                  ? AiClientErrorKind::noConnection
                : notice == N::timedOut                      ? AiClientErrorKind::timedOut
                                                             : AiClientErrorKind::requestFailed;
        }
        waitForTask(session->start());
        // A failed start never gets to recording, so there is nothing to stop. The remaining
        // notices arise only once the recording is stopped or transcribed.
        if (session->phase() == Phase::recording)
            waitForTask(session->stop());
        // A fatal assertion leaves only this function: the mismatch is reported, and the calling
        // test goes on with the scene as it is.
        ASSERT_EQ(session->notice(), notice);
    }
    ~SessionScene()
    {
        // Lets held steps run on while the recorder, transcriber and session still exist, then
        // closes the session. Releasing a gate that was never held does no harm.
        recorder->startGate.release();
        transcriber->gate.release();
        session->cancel();
    }
};

// A child that does not exist counts as not shown, so the popover may either hide a control or
// leave it out. Visibility is taken relative to the popover, whether or not the popover itself is
// on screen.
bool shown(const QWidget* popover, const char* name)
{
    const auto* w = popover->findChild<QWidget*>(QLatin1String(name));
    return w && w->isVisibleTo(popover);
}

QString label(const QWidget* popover, const char* name)
{
    const auto* b = popover->findChild<QvButton*>(QLatin1String(name));
    // An absent button gives an empty label, so a comparison fails with a message instead of
    // crashing on a null pointer.
    return b ? b->label() : QString();
}

// Rows fill this by position, so a new field or a changed order shifts the meaning of every row
// below. The label is compared only where settings is true.
struct Shows {
    bool notice;
    bool noMicrophoneTitle;
    bool cancel, settings, retry, stop;
    QString settingsLabel;
};

TEST(DictationPopoverView, WhatEachPhaseShows)
{
    using N = DictationNotice;
    struct Row {
        const char* name;
        std::function<void(SessionScene&)> reach;
        bool withSettings;
        Shows shows;
    };
    const Row rows[] = {
        {"starting", [](SessionScene& s) { s.starting(); }, true, {false, false, true, false, false, false, {}}},
        {"recording", [](SessionScene& s) { s.recording(3); }, true, {false, false, true, false, false, true, {}}},
        {"transcribing", [](SessionScene& s) { s.transcribing(); }, true, {false, false, true, false, false, false, {}}},
        {"micDenied", [](SessionScene& s) { s.failedWith(N::micDenied); }, true,
         {true, true, true, true, false, false, "Open System Settings"}},
        {"micBlocked", [](SessionScene& s) { s.failedWith(N::micBlocked); }, true,
         {true, true, true, true, false, false, "Open privacy settings"}},
        {"micDenied without a settings page", [](SessionScene& s) { s.failedWith(N::micDenied); }, false,
         {true, true, true, false, false, false, {}}},
        {"micNone", [](SessionScene& s) { s.failedWith(N::micNone); }, true, {true, false, true, false, false, false, {}}},
        {"missingTools", [](SessionScene& s) { s.failedWith(N::missingTools); }, true,
         {true, false, true, false, false, false, {}}},
        {"nothingHeard", [](SessionScene& s) { s.failedWith(N::nothingHeard); }, true,
         {true, false, true, false, true, false, {}}},
        {"sttNotSupported", [](SessionScene& s) { s.failedWith(N::sttNotSupported); }, true,
         {true, false, true, false, false, false, {}}},
        {"noConnection", [](SessionScene& s) { s.failedWith(N::noConnection); }, true,
         {true, false, true, false, true, false, {}}},
        {"timedOut", [](SessionScene& s) { s.failedWith(N::timedOut); }, true, {true, false, true, false, true, false, {}}},
    };
    for (const Row& row : rows) {
        SessionScene scene;
        // The phase is reached before the popover exists, so the popover has to draw itself from
        // the session's present state and not only from later changes.
        row.reach(scene);
        int settingsOpened = 0;
        std::function<void(DictationNotice)> openSettings;
        // Left empty otherwise, which is how a caller says there is no settings page; the popover
        // must then leave out the button even for a microphone access notice.
        if (row.withSettings)
            openSettings = [&](DictationNotice) { ++settingsOpened; };
        DictationPopover popover(scene.session, openSettings);
        popover.resize(340, 300);
        popover.show();
        const Shows& want = row.shows;
        EXPECT_EQ(shown(&popover, "dictation-notice"), want.notice) << row.name;
        EXPECT_EQ(shown(&popover, "dictation-cancel"), want.cancel) << row.name;
        EXPECT_EQ(shown(&popover, "dictation-settings"), want.settings) << row.name;
        EXPECT_EQ(shown(&popover, "dictation-retry"), want.retry) << row.name;
        EXPECT_EQ(shown(&popover, "dictation-stop"), want.stop) << row.name;
        // The elapsed time shares the Stop button's expectation, as both belong to the recording
        // phase alone.
        EXPECT_EQ(shown(&popover, "dictation-elapsed"), row.shows.stop) << row.name;
        EXPECT_EQ(label(&popover, "dictation-cancel"), "Cancel") << row.name;
        if (want.stop) {
            EXPECT_EQ(label(&popover, "dictation-stop"), "Stop") << row.name;
        }
        if (want.retry) {
            EXPECT_EQ(label(&popover, "dictation-retry"), "Try again") << row.name;
        }
        if (want.settings) {
            EXPECT_EQ(label(&popover, "dictation-settings"), want.settingsLabel) << row.name;
            // The callback must have run by the time activate() returns, since the count is read
            // at once, without processing events.
            popover.findChild<QvButton*>("dictation-settings")->activate();
            EXPECT_EQ(settingsOpened, 1) << row.name;
            EXPECT_FALSE(scene.session->isClosed()) << row.name << ": the popover stays open";
        }
        QStringList texts;
        // Gathers only visible texts, because a text of another phase may exist hidden and would
        // wrongly count as shown.
        for (const OvText* text : popover.findChildren<OvText*>())
            if (text->isVisibleTo(&popover))
                texts << text->text();
        EXPECT_EQ(texts.contains("No microphone access"), want.noMicrophoneTitle) << row.name;
        EXPECT_EQ(texts.contains("Enter to stop, Esc to cancel"), want.stop) << row.name;
        EXPECT_TRUE(texts.contains("Dictate text")) << row.name;
        // Guards the dereference below too: the phases without a notice have no value to read.
        if (want.notice) {
            EXPECT_TRUE(texts.contains(dictationNoticeText(*scene.session->notice(),
                                                           *lookupAppLocalizations(Locale("en")),
                                                           *lookupOrvantaCoreLocalizations(Locale("en")))))
                << row.name;
        }
    }
}

TEST(DictationPopoverView, FollowsTheRecordingTimeAndLevels)
{
    SessionScene scene;
    scene.recording();
    DictationPopover popover(scene.session, {});
    // Nothing here waits, so the second on display has to come from the twelve samples themselves,
    // not from a clock.
    for (int i = 0; i < 12; ++i)
        scene.recorder->onLevel(-25);
    EXPECT_EQ(popover.findChild<TabularFiguresText*>("dictation-elapsed")->text(), "00:01");
    const auto* meter = popover.findChild<DictationLevelMeter*>();
    // One level for each sample, with none merged or dropped, and -25 arrives at the meter as 0.5.
    ASSERT_EQ(meter->levels().size(), 12);
    EXPECT_DOUBLE_EQ(meter->levels().last(), 0.5);
}

// Builds a key press without text. The event is created directly in the caller's row, so it is
// never copied. The repeat flag marks presses that come from holding a key down.
QKeyEvent press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers, QString(), repeat);
}

TEST(DictationPopoverKeys, TheKeyTable)
{
    // Fixes the platform so that the expected modifiers do not depend on the machine running the
    // test.
    setQvTargetPlatform(QvTargetPlatform::linux);
    const Qt::KeyboardModifiers shortcut = Qt::ControlModifier | Qt::ShiftModifier;
    enum class Effect { none, cancel, stop, retry };
    // What the popover returns and what it does are separate columns. Handled with no effect means
    // the key is swallowed: pressing the shortcut while transcribing does nothing, yet goes no
    // further. Not handled leaves the key to others.
    struct Row {
        const char* name;
        std::function<void(SessionScene&)> reach;
        QKeyEvent event;
        bool handled;
        Effect effect;
    };
    const auto starting = [](SessionScene& s) { s.starting(); };
    const auto recording = [](SessionScene& s) { s.recording(); };
    const auto transcribing = [](SessionScene& s) { s.transcribing(); };
    const auto failed = [](SessionScene& s) { s.failedWith(DictationNotice::micNone); };
    // Alt may join the shortcut but Super may not. Enter depends on the phase: it stops a
    // recording, retries after a failure, and is swallowed in between. Its repeats are refused, so
    // holding the key cannot stop a recording that has just begun.
    const Row rows[] = {
        {"Escape while starting", starting, press(Qt::Key_Escape), true, Effect::cancel},
        {"Escape while recording", recording, press(Qt::Key_Escape), true, Effect::cancel},
        {"Escape while transcribing", transcribing, press(Qt::Key_Escape), true, Effect::cancel},
        {"Escape after a failure", failed, press(Qt::Key_Escape), true, Effect::cancel},
        {"shortcut while recording", recording, press(Qt::Key_D, shortcut), true, Effect::stop},
        {"shortcut with Alt while recording", recording, press(Qt::Key_D, shortcut | Qt::AltModifier), true,
         Effect::stop},
        {"shortcut while starting", starting, press(Qt::Key_D, shortcut), true, Effect::none},
        {"shortcut while transcribing", transcribing, press(Qt::Key_D, shortcut), true, Effect::none},
        {"shortcut after a failure", failed, press(Qt::Key_D, shortcut), true, Effect::none},
        {"the letter without Shift", recording, press(Qt::Key_D, Qt::ControlModifier), false, Effect::none},
        {"the letter with Super added", recording, press(Qt::Key_D, shortcut | Qt::MetaModifier), false, Effect::none},
        {"the plain letter", recording, press(Qt::Key_D), false, Effect::none},
        {"Enter while recording", recording, press(Qt::Key_Return), true, Effect::stop},
        {"numpad Enter while recording", recording, press(Qt::Key_Enter, Qt::KeypadModifier), true, Effect::stop},
        {"Enter after a failure retries", failed, press(Qt::Key_Return), true, Effect::retry},
        {"Enter while starting", starting, press(Qt::Key_Return), true, Effect::none},
        {"Enter while transcribing", transcribing, press(Qt::Key_Return), true, Effect::none},
        {"a held Enter repeating", recording, press(Qt::Key_Return, Qt::NoModifier, true), false, Effect::none},
        {"another key", recording, press(Qt::Key_Space), false, Effect::none},
        {"a key going up", recording, QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier), false,
         Effect::none},
    };
    for (const Row& row : rows) {
        SessionScene scene;
        row.reach(scene);
        DictationPopover popover(scene.session, {});
        // Taken before the key because the scene has already used the recorder: after the failed
        // start, starts is 1, and a retry must bring it to 2.
        const Phase before = scene.session->phase();
        const int starts = scene.recorder->starts;
        const int stops = scene.recorder->stops;
        EXPECT_EQ(popover.handleKey(row.event), row.handled) << row.name;
        // Gives the work set off by the key a chance to finish, and any unwanted effect a chance
        // to show, before the checks.
        settle();
        switch (row.effect) {
        case Effect::cancel:
            EXPECT_TRUE(scene.session->isClosed()) << row.name;
            // Two optionals are nested here: the outer one is filled when the session closes, and
            // the inner one is empty because cancelling gives no result.
            EXPECT_EQ(*scene.session->outcome(), std::nullopt) << row.name;
            break;
        case Effect::stop:
            EXPECT_EQ(scene.recorder->stops, stops + 1) << row.name;
            // No gate is held in these rows, so the transcription runs through and the session is
            // already finished.
            EXPECT_EQ(scene.session->phase(), Phase::finished) << row.name;
            break;
        case Effect::retry:
            // Only the count is checked, not the phase: the recorder is still scripted to report
            // no microphone, so the retry fails again.
            EXPECT_EQ(scene.recorder->starts, starts + 1) << row.name;
            break;
        case Effect::none:
            // Checked for swallowed keys as well, as a key can be reported handled and still have
            // acted by mistake.
            EXPECT_EQ(scene.session->phase(), before) << row.name;
            EXPECT_EQ(scene.recorder->stops, stops) << row.name;
            EXPECT_EQ(scene.recorder->starts, starts) << row.name;
            EXPECT_FALSE(scene.session->isClosed()) << row.name;
            break;
        }
    }
}

TEST(DictationPopoverKeys, OnApplePlatformsTheShortcutUsesCommand)
{
    setQvTargetPlatform(QvTargetPlatform::macOS);
    // Meta takes the place Control has on Linux, with the same rule for additions: Alt is allowed,
    // the other command modifier is not. Control with Shift, the Linux shortcut, does nothing
    // here.
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool stops;
    } rows[] = {
        {Qt::MetaModifier | Qt::ShiftModifier, true},
        {Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier, true},
        {Qt::MetaModifier | Qt::ShiftModifier | Qt::ControlModifier, false},
        {Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    for (const auto& row : rows) {
        SessionScene scene;
        scene.recording();
        DictationPopover popover(scene.session, {});
        EXPECT_EQ(popover.handleKey(press(Qt::Key_D, row.modifiers)), row.stops) << int(row.modifiers);
        // Read straight after handleKey() without settling, so the stop has to reach the recorder
        // within that call.
        EXPECT_EQ(scene.recorder->stops, row.stops ? 1 : 0) << int(row.modifiers);
    }
    // The chosen platform outlasts the test, so it is cleared for those that run after it.
    setQvTargetPlatform(std::nullopt);
}

// Turns the popover's awaited answer into something a test can poll. The outer optional stays
// empty while the popover is open; once closed, it holds either a result or an empty inner
// optional for a cancel. The target must live until the task is done, as it is written through a
// plain pointer.
template <typename T> QCoro::Task<> into(QCoro::Task<std::optional<T>> task, std::optional<std::optional<T>>* out)
{
    const std::optional<T> value = co_await task;
    *out = value;
}

// Opens the popover over a real themed window, for tests that need focus, key delivery and
// closing. Members go in reverse order: the task before the result it writes to, and the scene
// before the window. The anchor belongs to the window, which deletes it.
struct OpenScene {
    std::unique_ptr<QWidget> window = testing::themedWindow(testing::kitThemes()[0], {600, 420});
    QWidget* anchor = new QWidget(window.get());
    SessionScene scene;
    std::optional<std::optional<DictationResult>> result;
    QCoro::Task<> task;

    OpenScene()
    {
        // Without animations the popover opens and closes within a few rounds of events, so
        // settle() is enough. The setting is shared by the whole process, hence the reset in the
        // destructor.
        setPlatformAnimationsDisabled(true);
        anchor->setGeometry(40, 30, 300, 32);
        anchor->show();
    }
    // Called once the scene has reached its phase, since the session is handed over as it stands.
    void open()
    {
        task = into(showDictationPopover(anchor, scene.session, {}), &result);
        settle();
    }
    // Looked up afresh on each call, so it turns null once the popover has been deleted, and no
    // stale pointer is kept.
    DictationPopover* popover() const { return window->findChild<DictationPopover*>(); }
    ~OpenScene() { setPlatformAnimationsDisabled(false); }
};

TEST(DictationPopoverOpen, ClosesWithTheResultOfTheSession)
{
    OpenScene s;
    s.scene.recording();
    s.open();
    ASSERT_NE(s.popover(), nullptr);
    // Focus arrives through the event loop, and the key below goes to whichever widget has it.
    EXPECT_TRUE(waitUntil([&] { return s.popover()->hasFocus(); }));
    // Assistive technology hears the popover's name and the recording dot's.
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(s.popover());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(QAccessible::Name), "Dictate text");
    QStringList names;
    for (QWidget* child : s.popover()->findChildren<QWidget*>())
        if (child->isVisible() && !child->accessibleName().isEmpty())
            names << child->accessibleName();
    EXPECT_TRUE(names.contains("Recording")) << names.join(", ").toStdString();
    // Sent to the focused widget instead of calling handleKey(), so the route from the keyboard to
    // the popover is tested too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return s.result.has_value(); }));
    // The transcriber answers with blanks around the words; the result has them trimmed and
    // carries no notice.
    EXPECT_EQ(*s.result, (DictationResult{QString("dentist on Friday"), std::nullopt}));
    // The result may arrive before the widget is gone, so its deletion is processed before looking
    // for it.
    settle();
    EXPECT_EQ(s.popover(), nullptr);
}

TEST(DictationPopoverOpen, EscapeCancelsTheSessionAndClosesWithoutAResult)
{
    OpenScene s;
    s.scene.transcribing();
    s.open();
    ASSERT_TRUE(waitUntil([&] { return s.popover() && s.popover()->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The transcriber is still held at its gate, so the popover has to close without waiting for
    // it to return.
    EXPECT_TRUE(waitUntil([&] { return s.result.has_value(); }));
    EXPECT_EQ(*s.result, std::nullopt);
    EXPECT_TRUE(s.scene.session->isClosed());
    // The cancel must reach the very object the transcriber was given, or a running request would
    // carry on after the popover closed.
    EXPECT_TRUE(s.scene.transcriber->lastCancellation->isCancelled());
}

TEST(DictationPopoverOpen, TheStopButtonStopsAndTheRetryButtonRecordsAgain)
{
    OpenScene s;
    // A stop without a file leads to the nothingHeard notice, one of those that offer a retry.
    s.scene.recorder->stopOutcome = ScriptedDictationRecorder::StopOutcome::givesNone;
    s.scene.recording();
    s.open();
    auto* stop = s.popover()->findChild<QvButton*>("dictation-stop");
    // Puts the focus on the button that is about to be hidden, which is the case the focus check
    // below needs.
    stop->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return stop->hasFocus(); }));
    stop->activate();
    ASSERT_TRUE(waitUntil([&] { return s.scene.session->phase() == Phase::failed; }));
    settle();
    // The hidden Stop button hands the keyboard back to the popover, so Enter and Escape still work.
    EXPECT_TRUE(s.popover()->hasFocus());
    EXPECT_TRUE(shown(s.popover(), "dictation-retry"));
    EXPECT_FALSE(s.result.has_value()) << "a failure keeps the popover open";
    s.scene.recorder->stopOutcome = ScriptedDictationRecorder::StopOutcome::givesFile;
    s.popover()->findChild<QvButton*>("dictation-retry")->activate();
    ASSERT_TRUE(waitUntil([&] { return s.scene.session->phase() == Phase::recording; }));
    // One start from the scene and one from the retry, both on the same session and recorder.
    EXPECT_EQ(s.scene.recorder->starts, 2);
    s.popover()->findChild<QvButton*>("dictation-cancel")->activate();
    EXPECT_TRUE(waitUntil([&] { return s.result.has_value(); }));
    EXPECT_EQ(*s.result, std::nullopt);
}

// Pictures of every phase in light, dark and high contrast, at 1x and 2x.
TEST(DictationPopoverPictures, EveryPhase)
{
    using N = DictationNotice;
    const struct {
        const char* name;
        std::function<void(SessionScene&)> reach;
    } scenes[] = {
        {"starting", [](SessionScene& s) { s.starting(); }},
        {"recording", [](SessionScene& s) { s.recording(18); }},
        {"transcribing", [](SessionScene& s) { s.transcribing(); }},
        {"failed-mic-denied", [](SessionScene& s) { s.failedWith(N::micDenied); }},
        {"failed-missing-tools", [](SessionScene& s) { s.failedWith(N::missingTools); }},
        {"failed-no-connection", [](SessionScene& s) { s.failedWith(N::noConnection); }},
    };
    setPlatformAnimationsDisabled(true);
    const QString dir = testing::screenshotDir(QStringLiteral("dictation"));
    // Each picture gets a fresh session and window, because the session is cancelled at the end
    // and cannot show another phase.
    for (const auto& scene : scenes) {
        for (const testing::KitTheme& theme : testing::kitThemes()) {
            for (double dpr : {1.0, 2.0}) {
                // Declared before the window, so the session and its fakes outlive the widgets
                // that show them.
                SessionScene s;
                scene.reach(s);
                auto window = testing::themedWindow(theme, {420, 300});
                auto* anchor = new QWidget(window.get());
                anchor->setGeometry(40, 20, 340, 28);
                anchor->show();
                std::optional<std::optional<DictationResult>> result;
                QCoro::Task<> task = into(showDictationPopover(anchor, s.session, {}), &result);
                settle();
                ASSERT_NE(window->findChild<DictationPopover*>(), nullptr) << scene.name;
                const QImage image = testing::grabControl(window.get(), dpr);
                // The scene and theme names make each file unique, and the larger scale adds a
                // suffix: recording at 2x ends in @2x.png, while 1x adds nothing.
                const QString path = dir + QStringLiteral("/popover-%1-%2%3.png")
                                               .arg(QLatin1String(scene.name), QLatin1String(theme.name),
                                                    dpr > 1 ? QStringLiteral("@2x") : QString());
                // Only the saving is checked; the pixels are compared with nothing, so the
                // pictures are for people to look at.
                EXPECT_TRUE(image.save(path)) << path.toStdString();
                // Closes the popover and lets its task write the result while that local variable
                // still exists.
                s.session->cancel();
                settle();
            }
        }
    }
    setPlatformAnimationsDisabled(false);
}

// The phases with buttons in German and Russian, whose labels are long: every shown button is
// whole inside the popover, none is English, and the pictures show it to a reviewer.
TEST(DictationPopoverPictures, ButtonsInGermanAndRussian)
{
    using N = DictationNotice;
    const struct {
        const char* name;
        std::function<void(SessionScene&)> reach;
    } scenes[] = {
        {"recording", [](SessionScene& s) { s.recording(18); }},
        {"failed-mic-denied", [](SessionScene& s) { s.failedWith(N::micDenied); }},
        {"failed-missing-tools", [](SessionScene& s) { s.failedWith(N::missingTools); }},
        {"failed-no-connection", [](SessionScene& s) { s.failedWith(N::noConnection); }},
    };
    // A label found in this list means a translation is missing and the English text came through.
    const QStringList english = {QStringLiteral("Stop"), QStringLiteral("Cancel"), QStringLiteral("Try again"),
                                 QStringLiteral("Retry"), QStringLiteral("Open System Settings")};
    setPlatformAnimationsDisabled(true);
    const QString dir = testing::screenshotDir(QStringLiteral("dictation"));
    for (const char* language : {"de", "ru"}) {
        for (const auto& scene : scenes) {
            // Adds the language and scene to each failure message, as the checks below name only
            // the button.
            SCOPED_TRACE(std::string(language) + " " + scene.name);
            SessionScene s;
            scene.reach(s);
            auto window = testing::themedWindow(testing::kitThemes()[0], {420, 300});
            // Installed before the popover opens, so that it is built with the chosen language
            // from the start.
            LocalizationScope::install(window.get(), Locale(QString::fromLatin1(language)), standardLocalizationDelegates());
            auto* anchor = new QWidget(window.get());
            anchor->setGeometry(40, 20, 340, 28);
            anchor->show();
            std::optional<std::optional<DictationResult>> result;
            QCoro::Task<> task = into(showDictationPopover(anchor, s.session, {}), &result);
            settle();
            auto* popover = window->findChild<DictationPopover*>();
            ASSERT_NE(popover, nullptr);
            // Counts the buttons checked: if the search found none, the loop would pass without
            // testing anything.
            int shown = 0;
            for (QvButton* button : popover->findChildren<QvButton*>()) {
                if (!button->isVisible())
                    continue;
                ++shown;
                EXPECT_FALSE(english.contains(button->label())) << button->label().toStdString();
                // A button's position is relative to its own parent, which need not be the
                // popover, so it is mapped before the two rectangles are compared.
                const QRect inPopover(button->mapTo(popover, QPoint(0, 0)), button->size());
                EXPECT_TRUE(popover->rect().contains(inPopover)) << button->label().toStdString();
                // Lying inside the popover is not enough: a layout may squeeze a button below the
                // width its label asks for, and the text would then be cut.
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->label().toStdString() << " is cut";
            }
            EXPECT_GT(shown, 0);
            const QImage image = testing::grabControl(window.get(), 1.0);
            const QString path =
                dir + QStringLiteral("/popover-%1-%2-light.png").arg(QLatin1String(scene.name), QLatin1String(language));
            EXPECT_TRUE(image.save(path)) << path.toStdString();
            // Ends the session and settles before the next round, so that no popover or unfinished
            // task is left behind.
            s.session->cancel();
            settle();
        }
    }
    setPlatformAnimationsDisabled(false);
}

} // namespace
} // namespace orvanta
