// Loaded into the real orvanta program (LD_PRELOAD) by the scripted-session test: once the window
// is up it works through a short session with the keyboard, as a user would, and writes each step
// it reaches to stderr ("session: <step>"). A step whose condition does not come within the time
// limit ends the program with status 3 and the visible widgets listed, so the test shows where
// the session stopped.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 50ms;
// Generous: under the sanitizers every step runs several times slower than in a release build.
constexpr auto kStepLimit = 60s;
constexpr int kStepFailed = 3;

struct Step {
    const char* name;
    std::function<bool()> ready; // the state the step waits for
    std::function<void()> act;   // what the user does once it is there
};

QWidget* visibleWidget(const char* objectName)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == QLatin1String(objectName))
            return top;
        for (QWidget* child : top->findChildren<QWidget*>(QLatin1String(objectName)))
            if (child->isVisible())
                return child;
    }
    return nullptr;
}

QWidget* visibleOfClass(const char* className)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWidget* child : top->findChildren<QWidget*>())
            if (child->isVisible() && qstrcmp(child->metaObject()->className(), className) == 0)
                return child;
    }
    return nullptr;
}

QString textOf(const char* objectName)
{
    QWidget* widget = visibleWidget(objectName);
    return widget ? widget->property("text").toString() : QString();
}

// Where a key goes: the focused control, or the window when nothing has the focus.
QWidget* keyTarget()
{
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return visibleOfClass("orvanta::CalendarWindow");
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWidget* target = keyTarget())
        QTest::keyClick(target, key, modifiers);
}

void type(const QString& text)
{
    if (QWidget* target = keyTarget())
        QTest::keyClicks(target, text);
}

bool focusInside(const char* objectName)
{
    QWidget* container = visibleWidget(objectName);
    QWidget* focus = QApplication::focusWidget();
    return container && focus && (focus == container || container->isAncestorOf(focus));
}

void describeScreen()
{
    std::fprintf(stderr, "session: focus on %s\n",
                 QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        std::fprintf(stderr, "session: window %s\n", top->metaObject()->className());
        for (QWidget* child : top->findChildren<QWidget*>())
            if (child->isVisible() && !child->objectName().isEmpty())
                std::fprintf(stderr, "session:   %s \"%s\"\n", qPrintable(child->objectName()),
                             qPrintable(child->property("text").toString()));
    }
}

class SessionDriver : public QObject {
public:
    explicit SessionDriver(std::vector<Step> steps) : QObject(qApp), m_steps(std::move(steps))
    {
        m_timer.setInterval(kPollInterval);
        connect(&m_timer, &QTimer::timeout, this, &SessionDriver::poll);
        m_timer.start();
        m_stepStarted = std::chrono::steady_clock::now();
    }

private:
    void poll()
    {
        if (m_next >= m_steps.size()) {
            m_timer.stop();
            return;
        }
        const Step& step = m_steps[m_next];
        if (!step.ready()) {
            if (std::chrono::steady_clock::now() - m_stepStarted > kStepLimit) {
                m_timer.stop();
                std::fprintf(stderr, "session: timed out before %s\n", step.name);
                describeScreen();
                QCoreApplication::exit(kStepFailed);
            }
            return;
        }
        std::fprintf(stderr, "session: %s\n", step.name);
        std::fflush(stderr);
        ++m_next;
        m_stepStarted = std::chrono::steady_clock::now();
        if (step.act)
            step.act();
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_stepStarted;
};

const QString kTitle = QStringLiteral("Scripted lunch");
const QString kEditedTitle = QStringLiteral("Scripted lunch with Ana");

// Day columns the time grid shows now (0 when it is hidden).
int shownDays()
{
    QWidget* grid = visibleWidget("time-grid");
    if (!grid)
        return 0;
    int days = 0;
    for (QWidget* child : grid->findChildren<QWidget*>())
        days += child->isVisible() && child->objectName().startsWith(QLatin1String("time-grid-column-"));
    return days;
}

QString focusedText()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->property("text").toString() : QString();
}

// True when assistive technology would hear `text` in what the calendar shows (its blocks and
// chips are painted, so they are found through their accessible items).
bool calendarSays(QAccessibleInterface* item, const QString& text, int depth = 0)
{
    if (!item || depth > 12)
        return false;
    if (item->text(QAccessible::Name).contains(text))
        return true;
    for (int i = 0; i < item->childCount(); ++i)
        if (calendarSays(item->child(i), text, depth + 1))
            return true;
    return false;
}

bool calendarShows(const QString& text)
{
    QWidget* calendar = visibleWidget("window-calendar");
    return calendar && calendarSays(QAccessible::queryAccessibleInterface(calendar), text);
}

void click(const char* objectName)
{
    if (QWidget* widget = visibleWidget(objectName))
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

std::vector<Step> sessionSteps()
{
    // The heading of the panel while it holds a new event, to see it change once that is saved.
    static QString newEventHeading;
    return {
        {"window shown", [] { return shownDays() == 7 && QApplication::activeWindow() && calendarShows(QStringLiteral("Standup")); },
         [] { press(Qt::Key_N, Qt::ControlModifier); }},
        {"panel open", [] { return focusInside("event-panel-title"); },
         [] {
             newEventHeading = textOf("event-panel-heading");
             type(kTitle);
         }},
        {"title typed", [] { return focusedText() == kTitle; }, [] { press(Qt::Key_S, Qt::ControlModifier); }},
        {"event created",
         [] {
             const QString heading = textOf("event-panel-heading");
             return !heading.isEmpty() && heading != newEventHeading;
         },
         [] { click("event-panel-title-input"); }},
        {"title field clicked", [] { return focusInside("event-panel-title"); },
         [] {
             press(Qt::Key_End);
             type(kEditedTitle.mid(kTitle.size()));
         }},
        {"title edited", [] { return focusedText() == kEditedTitle; }, [] { press(Qt::Key_S, Qt::ControlModifier); }},
        {"edit saved", [] { return calendarShows(kEditedTitle); }, [] { click("event-panel-close"); }},
        {"panel closed", [] { return !visibleWidget("event-panel-form"); }, [] { press(Qt::Key_1, Qt::ControlModifier); }},
        {"day view", [] { return shownDays() == 1; }, [] { press(Qt::Key_3, Qt::ControlModifier); }},
        {"month view", [] { return visibleWidget("month-grid") && !visibleWidget("time-grid"); },
         [] { press(Qt::Key_2, Qt::ControlModifier); }},
        {"week view", [] { return shownDays() == 7; }, [] { press(Qt::Key_Comma, Qt::ControlModifier); }},
        {"settings open", [] { return visibleWidget("settings-dialog") != nullptr; }, [] { press(Qt::Key_Escape); }},
        {"settings closed", [] { return !visibleWidget("settings-dialog"); }, [] { press(Qt::Key_Q, Qt::ControlModifier); }},
    };
}

// The main window closed while a dialog is open with the focus in a field of it, then the
// program told to end as the desktop does at logout: the window goes with the dialog in it.
std::vector<Step> dialogCloseSteps()
{
    return {
        // Once the window shows the day's icon: the start-up's own work is over.
        {"window shown",
         [] {
             QWidget* window = visibleWidget("orvanta-main-window");
             return window && !window->windowIcon().isNull() && shownDays() == 7 && QApplication::activeWindow() &&
                 calendarShows(QStringLiteral("Standup"));
         },
         [] { press(Qt::Key_Slash, Qt::ControlModifier); }},
        {"shortcuts open",
         [] {
             QWidget* dialog = visibleWidget("qv-shortcuts-dialog");
             QWidget* focus = QApplication::focusWidget();
             return dialog && focus && focus != dialog && dialog->isAncestorOf(focus);
         },
         [] {
             // As the window's close button in the window manager's frame does.
             if (QWidget* window = visibleWidget("orvanta-main-window"))
                 window->close();
         }},
        {"window closed",
         [] {
             QWidget* window = nullptr;
             for (QWidget* top : QApplication::topLevelWidgets())
                 if (top->objectName() == QLatin1String("orvanta-main-window"))
                     window = top;
             return window && (!window->isVisible() || window->isMinimized());
         },
         [] { std::raise(SIGTERM); }},
    };
}

// Told to end as soon as the window is there (as the desktop does at logout; the quit shortcut
// may not be bound yet), while the start-up still waits for answers from the host, the dock
// icon's among them: they end with the program.
std::vector<Step> quickQuitSteps()
{
    return {
        {"window up", [] { return visibleWidget("orvanta-main-window") != nullptr; }, [] { std::raise(SIGTERM); }},
    };
}

void startSession()
{
    // The program's own start-up runs first; the session begins from the event loop.
    // Programs started from here on (the sanitizers' symbolizer among them) run without the driver.
    qunsetenv("LD_PRELOAD");
    const QByteArray script = qgetenv("ORVANTA_SESSION");
    QTimer::singleShot(0, qApp, [script] {
        new SessionDriver(script == "dialog-close" ? dialogCloseSteps()
                              : script == "quick-quit" ? quickQuitSteps()
                                                       : sessionSteps());
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startSession)
