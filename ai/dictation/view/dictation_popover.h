#pragma once
// The popover under the editor's title while a dictation runs: what the run is doing (opening the
// microphone, recording with the time and a level meter, transcribing), why it failed, and the
// buttons and keys that stop, cancel or retry it. It never talks to the recorder or a provider:
// every button and key calls the session, and it closes itself with the session's result.
#include "ai/dictation/dictation_session.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace orvanta {

class AppLocalizations;
class DictationLevelMeter;
class OrvantaCoreLocalizations;
class OvText;
class QvButton;

// "mm:ss": whole minutes with at least two digits (an hour and more keeps counting minutes) and
// whole seconds with two.
QString formatElapsed(int milliseconds);
QString dictationNoticeText(DictationNotice notice, const AppLocalizations& app, const OrvantaCoreLocalizations& core);
// micDenied and micBlocked.
bool isMicrophoneAccessNotice(DictationNotice notice);
// nothingHeard, transcriptionFailed, noConnection and timedOut: a "Try again" button.
bool isRetryableNotice(DictationNotice notice);

// A line of text whose digits all take the width of the widest digit, so a running time does not
// jump.
class TabularFiguresText : public QWidget {
    Q_OBJECT
public:
    explicit TabularFiguresText(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

class DictationPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;

    // Without `onOpenSettings` there is no settings button (this desktop has no microphone
    // privacy page to open).
    DictationPopover(std::shared_ptr<DictationSession> session, std::function<void(DictationNotice)> onOpenSettings,
                     QWidget* parent = nullptr);
    ~DictationPopover() override;

    // Called once, with the session's result, when the session completes while the popover is shown.
    std::function<void(std::optional<DictationResult>)> onResult;

    const std::shared_ptr<DictationSession>& session() const { return m_session; }
    // The key table: true when the key was handled (consumed).
    bool handleKey(const QKeyEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void resultCompleted();

    std::shared_ptr<DictationSession> m_session;
    std::function<void(DictationNotice)> m_onOpenSettings;
    bool m_closed = false;

    OvText* m_title;
    OvText* m_intro;
    QWidget* m_status;
    OvText* m_starting;
    QWidget* m_dot;
    TabularFiguresText* m_elapsed;
    DictationLevelMeter* m_meter;
    QWidget* m_spinner;
    OvText* m_transcribing;
    QWidget* m_notice;
    OvText* m_noticeTitle;
    OvText* m_noticeText;
    OvText* m_hint;
    QvButton* m_cancel;
    QvButton* m_settings;
    QvButton* m_retry;
    QvButton* m_stop;
};

// Opens the popover 340 px wide under `anchor` (window coordinates; none: the context's own box)
// and completes with the session's result, or none when it was closed some other way.
QCoro::Task<std::optional<DictationResult>> showDictationPopover(QWidget* context,
                                                                 std::shared_ptr<DictationSession> session,
                                                                 std::function<void(DictationNotice)> onOpenSettings,
                                                                 std::optional<QRect> anchor = std::nullopt);

} // namespace orvanta
