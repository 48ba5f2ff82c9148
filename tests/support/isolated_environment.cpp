#include "tests/support/isolated_environment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <map>
#include <string>

extern char** environ;

namespace orvanta::testing {

namespace {

using Environment = std::map<std::string, std::string>;

// The XDG folder variables and where they lie inside a home.
constexpr const char* xdgFolders[][2] = {
    {"XDG_CONFIG_HOME", ".config"},     {"XDG_DATA_HOME", ".local/share"}, {"XDG_CACHE_HOME", ".cache"},
    {"XDG_STATE_HOME", ".local/state"}, {"XDG_RUNTIME_DIR", "runtime"},
};

Environment snapshot()
{
    Environment variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

void restore(const Environment& before)
{
    const Environment now = snapshot();
    const auto zone = [](const Environment& variables) {
        const auto it = variables.find("TZ");
        return it == variables.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
    };
    const bool zoneChanged = zone(now) != zone(before);
    for (const auto& [name, value] : now) {
        if (!before.count(name))
            ::unsetenv(name.c_str());
    }
    for (const auto& [name, value] : before) {
        const auto it = now.find(name);
        if (it == now.end() || it->second != value)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (zoneChanged)
        ::tzset(); // the C library reads TZ again only when asked
}

// Creates the home and its XDG folders and points the environment at them.
void enterHome(const QString& home)
{
    QDir().mkpath(home);
    ::setenv("HOME", QFile::encodeName(home).constData(), 1);
    for (const auto& [variable, relative] : xdgFolders) {
        const QString path = home + QLatin1Char('/') + QLatin1String(relative);
        QDir().mkpath(path);
        ::setenv(variable, QFile::encodeName(path).constData(), 1);
    }
    // Qt refuses a runtime folder that others may read.
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct Isolation {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/orvanta-tests-XXXXXX")};
    QString programHome;
    QString currentHome;
    int serial = 0;
};

Isolation*& isolation()
{
    static Isolation* instance = nullptr;
    return instance;
}

class PerTestIsolation final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        Isolation& state = *isolation();
        before_ = snapshot();
        state.currentHome = state.root.filePath(QStringLiteral("test-%1").arg(++state.serial));
        enterHome(state.currentHome);
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        Isolation& state = *isolation();
        restore(before_);
        QDir(state.currentHome).removeRecursively();
        state.currentHome = state.programHome;
    }

private:
    Environment before_;
};

} // namespace

void isolateTestEnvironment()
{
    if (isolation())
        return;
    auto* state = new Isolation; // lives until the program ends; its folder is removed then
    isolation() = state;
    std::atexit([] {
        delete isolation();
        isolation() = nullptr;
    });
    state->programHome = state->root.filePath(QStringLiteral("program"));
    state->currentHome = state->programHome;
    enterHome(state->programHome);
    // Tests that need a session bus start a private one (tests/support/private_bus.h).
    const QString noBus = QStringLiteral("unix:path=") + state->root.filePath(QStringLiteral("no-session-bus"));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", noBus.toUtf8().constData(), 1);
    // Qt settles the folder of its own settings (QtProject.conf, written by file dialogs) at the
    // first use: make that the program's temporary home, not the home of whichever test is first.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestIsolation);
}

QString testHome()
{
    return isolation() ? isolation()->currentHome : QString();
}

} // namespace orvanta::testing
