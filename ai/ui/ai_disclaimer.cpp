#include "ai/ui/ai_disclaimer.h"

#include "ai/ai_preferences.h"
#include "design/controls/ov_text.h"
#include "design/overlays/qv_dialog.h"
#include "l10n/app_localizations.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The disclaimer on screen now, for the requests that come while it is.
class DisclaimerRun : public QObject {
    Q_OBJECT
public:
    bool done = false;
signals:
    void finished();
};

// Shared with the requests waiting for it, which keep it until they have heard its end.
std::shared_ptr<DisclaimerRun>& currentRun()
{
    static std::shared_ptr<DisclaimerRun> run;
    return run;
}

QWidget* disclaimerContent(const AppLocalizations& texts)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ai-disclaimer"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const QString& paragraph : {texts.aiDisclaimerGenerated(), texts.aiDisclaimerNoGuarantee(),
                                     texts.aiDisclaimerVerify(), texts.aiDisclaimerLiability()})
        column->addWidget(new OvText(paragraph, textStyle14, OvTextOverflow::wrap, content));
    return content;
}

} // namespace

QCoro::Task<> showAiDisclaimer(QWidget* context)
{
    if (!context)
        co_return;
    const auto texts = AppLocalizations::of(context);
    QvRoute<bool> route;
    QvDialogParams params;
    params.title = texts->aiDisclaimerTitle();
    params.content = disclaimerContent(*texts);
    params.size = QvDialogSize::medium;
    params.actions = {{texts->gotIt(), route.popWith(true), QvButtonKind::primary, true}};
    QCoro::Task<std::optional<bool>> showing = showQvDialog(context, route, std::move(params));
    co_await showing;
}

QCoro::Task<> ensureAiDisclaimer(QWidget* context, std::shared_ptr<PreferencesStore> store, bool force)
{
    const QPointer<QWidget> alive(context);
    if (!force) {
        QCoro::Task<bool> reading = aiDisclaimerSeen(store);
        if (co_await reading)
            co_return;
    }
    // Two quick requests (a double press, the menu and the button) show one disclaimer: the
    // later one goes on when the first has been closed and remembered.
    if (const std::shared_ptr<DisclaimerRun> running = currentRun(); running && !running->done) {
        auto finished = qCoro(running.get(), &DisclaimerRun::finished);
        co_await finished;
        co_return;
    }
    if (!alive)
        co_return;
    const auto run = std::make_shared<DisclaimerRun>();
    currentRun() = run;
    const auto finish = [run] {
        run->done = true;
        if (currentRun() == run)
            currentRun().reset();
        emit run->finished();
    };
    try {
        QCoro::Task<> showing = showAiDisclaimer(alive.data());
        co_await showing;
        QCoro::Task<> marking = markAiDisclaimerSeen(store);
        co_await marking;
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace orvanta

#include "ai_disclaimer.moc"
