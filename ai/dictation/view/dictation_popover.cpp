/*
 * Shows one dictation run and turns its keys and buttons into calls on the session. Each change
 * the session signals leads to render, which derives texts and visibility from the session's
 * phase, notice, time and levels. Completion leads to resultCompleted, which hands the outcome to
 * onResult at most once; showDictationPopover ties that to the route whose result it awaits.
 * onResult has to be set before the popover is shown, because a session that is already closed
 * delivers its outcome right after showing.
 */
#include "ai/dictation/view/dictation_popover.h"

#include "ai/dictation/view/dictation_level_meter.h"
#include "calendar/window/key_bindings.h"
#include "calendar/window/window_states.h"
#include "design/controls/ov_text.h"
#include "design/controls/ov_wrap_layout.h"
#include "design/controls/qv_button.h"
#include "design/icons/ov_icon.h"
#include "design/overlays/qv_popover.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/theme/qv_target_platform.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "l10n/quorvel_localizations.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Fixed, so the status row keeps its height when one phase's widgets replace another's; it has to
// hold the level meter, which is 24 high.
constexpr int kStatusHeight = 28;
constexpr int kDotSize = 10;
// ARGB with full alpha, read by QColor::fromRgba, which takes the top byte as the alpha.
constexpr QRgb kRecordingRed = 0xFFDB8880;

// The red dot of a running recording.
class RecordingDot : public QWidget {
public:
    explicit RecordingDot(QWidget* parent) : QWidget(parent) { setFixedSize(kDotSize, kDotSize); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kRecordingRed));
        painter.drawEllipse(rect());
    }
};

// The held state of Command, Control and Shift (either side) equals the dictation shortcut's
// flags, with its letter; Alt is not looked at.
bool isDictationShortcut(const QKeyEvent& event)
{
    const QvKeyActivator& activator = mainShortcut(MainIntent::dictate).activatorFor(qvTargetPlatform());
    if (event.key() != activator.key)
        return false;
    // Each flag is compared for equality, so an extra modifier is no match: with a shortcut that
    // has no Shift, holding Shift as well gives false.
    const Qt::KeyboardModifiers held = event.modifiers();
    return held.testFlag(Qt::ControlModifier) == activator.control && held.testFlag(Qt::MetaModifier) == activator.meta
        && held.testFlag(Qt::ShiftModifier) == activator.shift;
}

} // namespace

// Parts of a second are cut off, not rounded: 999 gives "00:00". 65400 gives 1 minute and 65 % 60
// = 5 seconds, "01:05"; 3725000 gives "62:05".
QString formatElapsed(int milliseconds)
{
    const int minutes = milliseconds / 60000;
    const int seconds = (milliseconds / 1000) % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

QString dictationNoticeText(DictationNotice notice, const AppLocalizations& app, const OrvantaCoreLocalizations& core)
{
    // There is no default case, so a compiler with switch warnings on can point out a notice that
    // was added without a text. Such a notice would show as an empty line.
    switch (notice) {
    case DictationNotice::micDenied: return app.dictationMicDenied();
    case DictationNotice::micBlocked: return app.microphoneBlockedWindows();
    case DictationNotice::micNone: return app.dictationNoMicrophone();
    case DictationNotice::missingTools: return app.dictationLinuxTools();
    case DictationNotice::unsupported: return app.dictationNoRecorder();
    case DictationNotice::nothingHeard: return app.nothingRecorded();
    case DictationNotice::sttNotSupported: return app.dictationNeedsSpeechModel();
    case DictationNotice::transcriptionFailed: return app.dictationTranscriptionFailed();
    case DictationNotice::noConnection: return core.aiNoInternet();
    case DictationNotice::timedOut: return core.aiTimedOut();
    }
    return {};
}

// Decides two things in render: whether the notice gets a title above its text, and whether the
// settings button may show.
bool isMicrophoneAccessNotice(DictationNotice notice)
{
    return notice == DictationNotice::micDenied || notice == DictationNotice::micBlocked;
}

bool isRetryableNotice(DictationNotice notice)
{
    return notice == DictationNotice::nothingHeard || notice == DictationNotice::transcriptionFailed
        || notice == DictationNotice::noConnection || notice == DictationNotice::timedOut;
}

TabularFiguresText::TabularFiguresText(QWidget* parent) : QWidget(parent)
{
    // Fixed both ways, so the layout gives the widget just its sizeHint; that is why setText has
    // to report a changed size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TabularFiguresText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The width follows the text: going from "99:59" to "100:00" adds a digit cell, and without
    // this call the layout would keep the old width.
    updateGeometry();
    update();
}

namespace {

double digitAdvance(const QFontMetricsF& metrics)
{
    double widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(c)));
    return widest;
}

// Must add up the same cells as paintEvent, or the last characters are cut off or leave a gap.
// With a widest digit of 8 px and a colon of 4 px, "01:05" takes 4 * 8 + 4 = 36 px.
double tabularWidth(const QString& text, const QFontMetricsF& metrics)
{
    const double digit = digitAdvance(metrics);
    double width = 0;
    for (const QChar c : text)
        width += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    return width;
}

} // namespace

QSize TabularFiguresText::sizeHint() const
{
    const QFontMetricsF metrics(textStyle14(this).font);
    // Rounded up, because the metrics are fractional and a truncated size would clip the edge of
    // the text.
    return QSize(int(std::ceil(tabularWidth(m_text, metrics))), int(std::ceil(metrics.height())));
}

void TabularFiguresText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const OvTextStyle style = textStyle14(this);
    painter.setFont(style.font);
    painter.setPen(style.color ? style.color->toQColor() : OvThemeTokens::of(this)->textPrimary.toQColor());
    const QFontMetricsF metrics(style.font);
    const double digit = digitAdvance(metrics);
    // drawText with a point expects the baseline, not the top. In a height of 28 with a line
    // height of 18 and an ascent of 14 this is 5 + 14 = 19.
    const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
    double x = 0;
    for (const QChar c : m_text) {
        const double cell = c.isDigit() ? digit : metrics.horizontalAdvance(c);
        // Each character is drawn alone and centred in its cell: a "1" that is 5 px wide in an 8
        // px cell moves 1.5 px to the right. Drawing the whole string at once would bring back the
        // font's own digit widths.
        painter.drawText(QPointF(x + (cell - metrics.horizontalAdvance(c)) / 2.0, baseline), QString(c));
        x += cell;
    }
}

// Builds the widgets of all phases once, with empty texts; the render at the end fills them and
// hides what the current phase does not use. The popover shares ownership of the session, so the
// button callbacks can use m_session as long as the popover lives.
DictationPopover::DictationPopover(std::shared_ptr<DictationSession> session,
                                   std::function<void(DictationNotice)> onOpenSettings, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)), m_onOpenSettings(std::move(onOpenSettings))
{
    setObjectName(QStringLiteral("dictation-popover"));
    // Lets the popover itself hold the keyboard focus, which showEvent gives it so that keys reach
    // keyPressEvent even when no button is focused.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    m_title = new OvText({}, textStyle14Semibold, OvTextOverflow::wrap, this);
    m_title->setAccessibleRole(QAccessible::Heading);
    m_intro = new OvText({}, textStyle12Muted, OvTextOverflow::wrap, this);
    column->addWidget(m_title);
    column->addWidget(m_intro);

    m_status = new QWidget(this);
    m_status->setFixedHeight(kStatusHeight);
    auto* statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    m_starting = new OvText({}, textStyle12Muted, OvTextOverflow::ellipsis, m_status);
    m_dot = new RecordingDot(m_status);
    m_elapsed = new TabularFiguresText(m_status);
    m_elapsed->setObjectName(QStringLiteral("dictation-elapsed"));
    m_meter = new DictationLevelMeter(m_status);
    m_spinner = new WindowProgressRing(16, 2, m_status);
    m_transcribing = new OvText({}, textStyle14, OvTextOverflow::ellipsis, m_status);
    // Hidden widgets take no room in the layout, so all phases can share this row. The stretch of
    // 1 goes to the widget that fills the row in its phase: the opening text, the meter or the
    // transcribing text.
    statusRow->addWidget(m_starting, 1);
    statusRow->addWidget(m_dot);
    statusRow->addWidget(m_elapsed);
    statusRow->addWidget(m_meter, 1);
    statusRow->addWidget(m_spinner);
    statusRow->addWidget(m_transcribing, 1);
    column->addWidget(m_status);

    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("dictation-notice"));
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->setSpacing(8);
    // Aligned to the top, so the icon stays beside the first line when the notice wraps.
    noticeRow->addWidget(new OvIcon(OvIcons::warning, 16, std::nullopt, m_notice), 0, Qt::AlignTop);
    auto* noticeTexts = new QVBoxLayout();
    noticeTexts->setSpacing(2);
    m_noticeTitle = new OvText({}, textStyle14Semibold, OvTextOverflow::wrap, m_notice);
    m_noticeText = new OvText({}, textStyle12, OvTextOverflow::wrap, m_notice);
    noticeTexts->addWidget(m_noticeTitle);
    noticeTexts->addWidget(m_noticeText);
    noticeRow->addLayout(noticeTexts, 1);
    column->addWidget(m_notice);

    m_hint = new OvText({}, textStyle12Muted, OvTextOverflow::wrap, this);
    column->addWidget(m_hint);

    auto* buttons = new QWidget(this);
    auto* buttonRow = new OvWrapLayout(buttons);
    buttonRow->setAlignEnd(true);
    m_cancel = new QvButton({}, [this] { m_session->cancel(); }, QvButtonKind::secondary, buttons);
    m_cancel->setObjectName(QStringLiteral("dictation-cancel"));
    // The notice is read when the button is pressed, not when it is built, so the callback gets
    // the one the session holds at that moment.
    m_settings = new QvButton({}, [this] {
        if (m_onOpenSettings && m_session->notice())
            m_onOpenSettings(*m_session->notice());
    }, QvButtonKind::secondary, buttons);
    m_settings->setObjectName(QStringLiteral("dictation-settings"));
    m_retry = new QvButton({}, [this] { m_session->start(); }, QvButtonKind::primary, buttons);
    m_retry->setObjectName(QStringLiteral("dictation-retry"));
    m_stop = new QvButton({}, [this] { m_session->stop(); }, QvButtonKind::primary, buttons);
    m_stop->setObjectName(QStringLiteral("dictation-stop"));
    m_stop->setIcon(OvIcons::stop);
    for (QvButton* button : {m_cancel, m_settings, m_retry, m_stop})
        buttonRow->addWidget(button);
    column->addWidget(buttons);

    // With the popover as receiver, Qt drops both connections when it is destroyed, even if the
    // session lives on.
    connect(m_session.get(), &DictationSession::changed, this, &DictationPopover::render);
    connect(m_session.get(), &DictationSession::completed, this, &DictationPopover::resultCompleted);
    render();
}

DictationPopover::~DictationPopover() = default;

// Sets every text and visibility afresh instead of tracking what changed, so it can run at any
// time and in any phase. It runs for session changes, including new times and levels, for a
// language change and on show.
void DictationPopover::render()
{
    const auto app = AppLocalizations::of(this);
    const auto core = OrvantaCoreLocalizations::of(this);
    m_title->setText(app->dictateText());
    m_intro->setText(app->dictationIntro());
    setAccessibleName(app->dictateText());

    const DictationPhase phase = m_session->phase();
    // Taken only in the failed phase, so a notice the session might still hold during another
    // attempt does not replace the status row.
    const std::optional<DictationNotice> notice =
        phase == DictationPhase::failed ? m_session->notice() : std::optional<DictationNotice>();
    const bool recording = phase == DictationPhase::recording;

    m_status->setVisible(!notice);
    m_starting->setVisible(phase == DictationPhase::starting);
    m_starting->setText(app->openingMicrophone());
    m_dot->setVisible(recording);
    m_dot->setAccessibleName(app->dictationRecording());
    m_elapsed->setVisible(recording);
    m_elapsed->setText(formatElapsed(m_session->elapsedMs()));
    m_meter->setVisible(recording);
    m_meter->setLevels(m_session->levels());
    m_spinner->setVisible(phase == DictationPhase::transcribing);
    m_transcribing->setVisible(phase == DictationPhase::transcribing);
    m_transcribing->setText(app->dictationTranscribing());

    m_notice->setVisible(notice.has_value());
    if (notice) {
        // The title says there is no microphone access, so it is left out for notices with another
        // cause, such as a timeout.
        m_noticeTitle->setVisible(isMicrophoneAccessNotice(*notice));
        m_noticeTitle->setText(app->noMicrophoneAccess());
        m_noticeText->setText(dictationNoticeText(*notice, *app, *core));
    }
    m_hint->setVisible(recording);
    m_hint->setText(app->dictationKeysHint());

    m_cancel->setLabel(QuorvelLocalizations::of(this)->cancel());
    m_settings->setVisible(notice && isMicrophoneAccessNotice(*notice) && m_onOpenSettings);
    // An empty optional compares unequal to any value, so no check for a missing notice is needed
    // here; the button then gets the general label while hidden.
    m_settings->setLabel(notice == DictationNotice::micBlocked ? app->dictationOpenPrivacySettings()
                                                               : app->openSystemSettings());
    m_retry->setVisible(notice && isRetryableNotice(*notice));
    m_retry->setLabel(app->dictationRetry());
    m_stop->setVisible(recording);
    m_stop->setLabel(app->stopRecording());
    // A button that went away while it had the focus hands it back to the popover.
    if (!hasFocus() && focusWidget() && !focusWidget()->isVisible())
        setFocus(Qt::OtherFocusReason);
    // Shown, hidden and wrapped texts change the height the popover needs, so its parent layout is
    // asked to measure it again.
    updateGeometry();
}

// Reached from the completed signal and from the timer in showEvent, possibly both for one
// session. m_closed is set before onResult runs, because that callback closes the popover and a
// second delivery must find the flag set. Without an outcome nothing is marked, so a later call
// can still deliver it.
void DictationPopover::resultCompleted()
{
    if (m_closed || !m_session->outcome())
        return;
    m_closed = true;
    if (onResult)
        onResult(*m_session->outcome());
}

bool DictationPopover::handleKey(const QKeyEvent& event)
{
    // Repeats of a held shortcut or Enter would otherwise stop a recording that has just begun.
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    const DictationPhase phase = m_session->phase();
    if (event.key() == Qt::Key_Escape) {
        m_session->cancel();
        return true;
    }
    // Consumed in every phase though it acts only while recording, so that pressing it during
    // transcribing, for example, does not pass on to a parent widget.
    if (isDictationShortcut(event)) {
        if (phase == DictationPhase::recording)
            m_session->stop();
        return true;
    }
    // Key_Enter is the one on the keypad. As with the shortcut, the key is consumed even when the
    // phase gives it nothing to do.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        if (phase == DictationPhase::recording)
            m_session->stop();
        else if (phase == DictationPhase::failed)
            m_session->start();
        return true;
    }
    return false;
}

void DictationPopover::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(*event)) {
        event->accept();
        return;
    }
    // The base class leaves the event ignored, so a key the popover does not use goes on to its
    // parent.
    QWidget::keyPressEvent(event);
}

void DictationPopover::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        render();
    QWidget::changeEvent(event);
}

void DictationPopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Built before it joined the window it shows in: its texts follow that window's language.
    render();
    // The keys go to the popover from the moment it opens.
    QTimer::singleShot(0, this, [this] {
        // Checked when the timer fires, as the popover can be hidden again by then. A child that
        // was already given the focus keeps it.
        if (isVisible() && !hasFocus() && (!focusWidget() || !isAncestorOf(focusWidget())))
            setFocus(Qt::PopupFocusReason);
    });
    // A session that completed before the popover was shown still closes it.
    if (m_session->isClosed())
        QTimer::singleShot(0, this, [this] { resultCompleted(); });
}

// Completes when the route is popped, either by onResult with the session's outcome or by a close
// that brings no result. Closing the popover does not end the session here; the caller still has
// to do that.
QCoro::Task<std::optional<DictationResult>> showDictationPopover(QWidget* context,
                                                                 std::shared_ptr<DictationSession> session,
                                                                 std::function<void(DictationNotice)> onOpenSettings,
                                                                 std::optional<QRect> anchor)
{
    QvRoute<DictationResult> route;
    auto* popover = new DictationPopover(std::move(session), std::move(onOpenSettings));
    popover->onResult = [route](std::optional<DictationResult> result) { route.pop(result); };
    // Read before the first suspension; nothing after the await touches `context`, which may be
    // gone by then.
    const QString label = AppLocalizations::of(context)->dictateText();
    QCoro::Task<std::optional<DictationResult>> shown =
        showQvPopover(context, route, popover, DictationPopover::kWidth, label, anchor);
    const std::optional<DictationResult> result = co_await shown;
    co_return result;
}

} // namespace orvanta
