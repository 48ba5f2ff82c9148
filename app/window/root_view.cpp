/*
 * Builds the application's content and switches it between the splash, the start-up failure and
 * the home view. DesktopApp owns the state object and passes its status to showStatus, once during
 * construction and then on each statusChanged. Views are built when first needed and kept in a
 * stack; reaching ready drops the two start-up views. The failure view's button leads back to the
 * state's retry, after which the status decides again what is shown.
 */
#include "app/window/root_view.h"

#include "app/window/desktop_app_state.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/controls/qv_button.h"

#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// pointDelta is added to the label's default size: 10 on a 10-point font gives 20 points.
QLabel* centredLabel(const QString& text, int pointDelta, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() + pointDelta);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

// Starts at the widget itself and climbs its parents; the nearest DesktopApp answers. A null
// widget, or one not yet placed under a DesktopApp, gets null, so ask only once the widget is in
// the tree.
SettingsController* settingsControllerOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* root = qobject_cast<const DesktopApp*>(w))
            return const_cast<DesktopApp*>(root)->state().settings();
    }
    return nullptr;
}

QWidget* createSplashView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("desktop-splash"));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(centredLabel(QStringLiteral("Orvanta"), 10, true, view));
    layout->addStretch();
    return view;
}

// An empty retry leaves a button that does nothing. The callback runs inside the button's own
// click, so it must not delete this view directly.
QWidget* createStartupFailedView(StartupFailure failure, std::function<void()> retry, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("desktop-startup-failed"));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(centredLabel(QStringLiteral("Couldn't open the calendar"), 4, true, view));
    QString detail;
    switch (failure) {
    case StartupFailure::newerVersion:
        detail = QStringLiteral("This calendar was made by a newer version of Orvanta. Update Orvanta to open it; "
                                "the calendar was left as it is.");
        break;
    case StartupFailure::notWritable:
        detail = QStringLiteral("Orvanta can't write to the calendar's folder. The calendar itself is intact: "
                                "allow writing there, then try again.");
        break;
    case StartupFailure::unreadable:
        detail = QStringLiteral("Couldn't read the calendar.");
        break;
    }
    QLabel* detailLabel = centredLabel(detail, 0, false, view);
    detailLabel->setObjectName(QStringLiteral("startup-failed-detail"));
    layout->addWidget(detailLabel);
    auto* button = new QvButton(
        QStringLiteral("Try again"),
        [retry = std::move(retry)] {
            if (retry)
                retry();
        },
        QvButtonKind::primary, view);
    button->setObjectName(QStringLiteral("startup-retry"));
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

// Stands in when DesktopApp is given no home builder. The date is read once, at building, and does
// not change at midnight.
QWidget* createPlaceholderHome(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("desktop-home"));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(centredLabel(QStringLiteral("Orvanta"), 6, true, view));
    layout->addWidget(centredLabel(QDate::currentDate().toString(Qt::ISODate), 0, false, view));
    layout->addStretch();
    return view;
}

DesktopApp::DesktopApp(std::shared_ptr<DesktopAppEnvironment> environment, HomeBuilder home, QWidget* parent)
    : QWidget(parent),
      state_(std::make_unique<DesktopAppState>(std::move(environment))),
      homeBuilder_(home ? std::move(home) : HomeBuilder(createPlaceholderHome)),
      stack_(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("desktop-app-capture")); // the capture boundary of the whole content
    stack_->setContentsMargins(0, 0, 0, 0);
    connect(state_.get(), &DesktopAppState::statusChanged, this, &DesktopApp::showStatus);
    // The connection reports only later changes, so the status the state already has is shown by
    // hand.
    showStatus(state_->status());
}

// The state is disposed of here even if dispose() was called before, so its dispose has to bear a
// second call. Views still present are deleted by QWidget after state_ is gone; releaseHome lets
// the home view go while the state still exists.
DesktopApp::~DesktopApp()
{
    state_->dispose();
}

// Whatever view is current, so before ready this is the splash or the failure view.
QWidget* DesktopApp::currentHome() const
{
    return stack_->currentWidget();
}

// Kept apart from construction, so the first view is in place before initState runs.
void DesktopApp::run()
{
    state_->initState();
}

void DesktopApp::dispose()
{
    state_->dispose();
}

// Deletes at once, so it must not be called from the home view's own event handlers. A later ready
// status builds a new home.
void DesktopApp::releaseHome()
{
    if (!home_)
        return;
    stack_->removeWidget(home_);
    delete home_;
    home_ = nullptr;
}

void DesktopApp::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    if (!tokens)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), tokens->background.toQColor());
    const QColor text = tokens->textPrimary.toQColor();
    // Setting a palette triggers another repaint; without this comparison each paint would ask for
    // the next one. Labels below inherit the colour.
    if (palette().color(QPalette::WindowText) != text) {
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, text);
        colours.setColor(QPalette::Text, text);
        setPalette(colours);
    }
}

void DesktopApp::showStatus(DesktopAppStatus status)
{
    QWidget* target = nullptr;
    switch (status) {
    case DesktopAppStatus::preparing:
        if (!splash_) {
            splash_ = createSplashView(this);
            stack_->addWidget(splash_);
        }
        target = splash_;
        break;
    case DesktopAppStatus::failed:
        // The same reason twice keeps the view: notWritable, a retry and notWritable again show
        // the existing one, while unreadable after notWritable builds another.
        if (failure_ && failureShown_ != state_->failure()) {
            // Built anew for another reason; deleted later, never inside its own click.
            stack_->removeWidget(failure_);
            failure_->deleteLater();
            failure_ = nullptr;
        }
        if (!failure_) {
            failureShown_ = state_->failure();
            failure_ = createStartupFailedView(failureShown_, [this] { state_->retry(); }, this);
            stack_->addWidget(failure_);
        }
        target = failure_;
        break;
    case DesktopAppStatus::ready:
        if (!home_) {
            home_ = homeBuilder_(this);
            stack_->addWidget(home_);
        }
        target = home_;
        break;
    }
    // Switched before the old views are removed, so the visible view is never the one taken out.
    stack_->setCurrentWidget(target);
    // The start-up views are not needed once the application is shown.
    if (status == DesktopAppStatus::ready) {
        // The loop goes over the members' addresses so that it can null them; a later preparing or
        // failed status then builds its view again. Deletion is deferred because ready may arrive
        // from within the retry click.
        for (QWidget** view : {&splash_, &failure_}) {
            if (*view) {
                stack_->removeWidget(*view);
                (*view)->deleteLater();
                *view = nullptr;
            }
        }
    }
}

} // namespace orvanta
