// The account in the real program, end to end and from the keyboard: the program (offscreen, in a
// home of its own) is pointed at a local cloud server over TLS whose sign-in page stands in for the
// provider's; a fetch plays the browser. Tab reaches the sidebar's account card, Enter opens the
// sign-in dialog on its Google button, which signs in; the card shows the account, its menu opens
// the settings' account section with the sync status and the devices, another device is signed
// out and then this one. The focus is never lost on the way.
#include "tests/support/app_control/json_lines.h"
#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/cloud_server/test_certificate.h"
#include "tests/support/harness_process.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using Json = nlohmann::json;
using testing::LocalCloudServer;
using testing::waitUntil;

const QString phoneId = QStringLiteral("0123456789abcdef0123456789abcdef");

// The program with the developer variant's test doubles and the probe, pointed at the server;
// keys and readings go through the probe.
class SignInProgram {
public:
    SignInProgram(const LocalCloudServer& server, const QString& certificateFile)
    {
        const QString root = process_.home();
        // The host loads the application library that lies beside it.
        QDir().mkpath(root + QStringLiteral("/bin"));
        const QString program = root + QStringLiteral("/bin/orvanta");
        QFile::copy(QStringLiteral(ORVANTA_EXECUTABLE), program);
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::link(QStringLiteral(ORVANTA_SIGN_IN_APP), root + QStringLiteral("/bin/libApp.so"));
        process_.start(program, {QStringLiteral("ORVANTA_TEST_CLOUD_URL=") + server.baseUrl().toString(),
                                 QStringLiteral("ORVANTA_TEST_SIGN_IN_URL=") + server.baseUrl().toString(),
                                 QStringLiteral("ORVANTA_TEST_CA_FILE=") + certificateFile,
                                 QStringLiteral("ORVANTA_TEST_PROBE_SOCKET=") + probePath()});
    }

    bool ready() const { return process_.ready(); }
    QString launcherLog() const
    {
        QFile file(process_.home() + QStringLiteral("/out/launcher.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString diagnostics() { return process_.diagnostics(); }

    // One key press and release at the focus, as a keyboard makes it.
    void key(const std::string& name, bool shift = false)
    {
        probe({{"op", "key"}, {"key", name}, {"shift", shift}});
        // What the key started (a dialog's opening, a re-render) settles.
        waitUntil([] { return false; }, 60);
    }

    Json probe(const Json& request) { return testing::askOverLine(probePath(), request); }
    // Key and text of every shown widget whose key begins with `prefix`, in tree order.
    std::vector<std::pair<std::string, std::string>> texts(const std::string& prefix)
    {
        std::vector<std::pair<std::string, std::string>> found;
        const Json answer = probe({{"op", "texts"}, {"prefix", prefix}});
        if (answer.value("ok", false))
            for (const Json& widget : answer["widgets"])
                found.emplace_back(widget["key"].get<std::string>(), widget["text"].get<std::string>());
        return found;
    }
    // The text of the one shown widget with this key ("" when none is shown).
    std::string textOf(const std::string& key)
    {
        for (const auto& [found, text] : texts(key))
            if (found == key)
                return text;
        return {};
    }
    std::string focusedKey() { return probe({{"op", "focus"}}).value("key", std::string()); }
    std::string focusedText() { return probe({{"op", "focus"}}).value("text", std::string()); }
    std::vector<std::string> dialogs() { return probe({{"op", "dialogs"}}).value("titles", std::vector<std::string>()); }
    bool dialogOpen(const std::string& title)
    {
        const std::vector<std::string> open = dialogs();
        return std::find(open.begin(), open.end(), title) != open.end();
    }

    // Presses Tab (Shift+Tab when `backwards`) until `reached` holds, at most `limit` times.
    bool tabUntil(const std::function<bool()>& reached, int limit, bool backwards = false)
    {
        for (int i = 0; i < limit; ++i) {
            if (reached())
                return true;
            key("tab", backwards);
        }
        return reached();
    }

private:
    QString probePath() const { return process_.home() + QStringLiteral("/run/probe"); }

    testing::HarnessProcess process_;
};

class SignInEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::LocalCloudServerOptions options;
        options.tls = testing::makeTestCertificate();
        ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();
        QFile file(certificateDir.filePath(QStringLiteral("ca.pem")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(options.tls->first.toPem());
    }

    QString certificateFile() const { return certificateDir.filePath(QStringLiteral("ca.pem")); }

    QTemporaryDir certificateDir;
    LocalCloudServer server;
};

TEST_F(SignInEndToEnd, APersonSignsInListsAndSignsOutADeviceAndSignsOutFromTheKeyboard)
{
    // The account already has a phone.
    server.service().putDevice(QStringLiteral("ana"),
                               testing::CloudDevice{phoneId, QStringLiteral("orvanta"), QStringLiteral("android"),
                                                    QStringLiteral("Ana's phone"), QStringLiteral("1.0.0"), 1000, 2000});
    SignInProgram app(server, certificateFile());
    ASSERT_TRUE(app.ready()) << app.diagnostics().toStdString();

    // Signed out: the card invites to sign in and the status bar says the calendar stays here.
    ASSERT_TRUE(waitUntil([&] { return app.textOf("sidebar-account-card") == "Sign in to Veradyne"; }, 20000))
        << app.diagnostics().toStdString();
    EXPECT_EQ(app.textOf("status-sync"), "Only on this computer");

    // Tab reaches the card; Enter opens the sign-in dialog with the focus inside it.
    ASSERT_TRUE(app.tabUntil([&] { return app.focusedKey() == "sidebar-account-card"; }, 80));
    app.key("enter");
    ASSERT_TRUE(waitUntil([&] { return app.dialogs() == std::vector<std::string>{"Sign in to Veradyne"}; }, 10000));
    // It opens on its Google button.
    ASSERT_TRUE(waitUntil([&] { return app.focusedKey() == "sign-in-google"; }, 5000)) << app.focusedKey();
    EXPECT_EQ(app.focusedText(), "Sign in with Google");

    // Enter signs in through the stand-in's page and token endpoint; the dialog closes and the
    // focus goes back to the card, which now shows the account.
    app.key("enter");
    ASSERT_TRUE(waitUntil([&] { return app.textOf("sidebar-account-card").rfind("Ana", 0) == 0; }, 30000))
        << app.diagnostics().toStdString();
    EXPECT_TRUE(waitUntil([&] { return app.dialogs().empty(); }, 5000));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/oauth/authorize")).size(), 1);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/oauth/token")).size(), 1);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/v1/auth/google")).size(), 1);
    // The test build's launcher wrote down the sign-in page it was asked to open.
    EXPECT_TRUE(app.launcherLog().contains(QStringLiteral("link ") + server.baseUrl().toString() +
                                           QStringLiteral("/oauth/authorize?client_id=orvanta-local")))
        << app.launcherLog().toStdString();
    EXPECT_EQ(app.focusedKey(), "sidebar-account-card");
    // Once the first sync has ended the status bar's sync item is hidden while all is well.
    EXPECT_TRUE(waitUntil([&] { return app.texts("status-sync").empty(); }, 20000)) << app.textOf("status-sync");

    // The card's menu, from the keyboard: Enter opens it, its "Account" item opens the settings
    // at the account section.
    app.key("enter");
    ASSERT_TRUE(waitUntil([&] { return app.focusedText() == "Sync now"; }, 5000)) << app.focusedText();
    app.key("down");
    ASSERT_EQ(app.focusedText(), "Account");
    app.key("enter");
    ASSERT_TRUE(waitUntil([&] { return !app.texts("settings-account-signed-in").empty(); }, 10000));
    EXPECT_EQ(app.textOf("settings-account-status"), "Synced just now");

    // Both devices, this computer first.
    ASSERT_TRUE(waitUntil([&] { return app.texts("settings-account-device-").size() == 2; }, 10000));
    const auto rows = app.texts("settings-account-device-");
    EXPECT_NE(rows[0].first, "settings-account-device-" + phoneId.toStdString());
    EXPECT_NE(rows[0].second.find("This computer"), std::string::npos) << rows[0].second;
    EXPECT_EQ(rows[1].first, "settings-account-device-" + phoneId.toStdString());
    EXPECT_NE(rows[1].second.find("Ana's phone"), std::string::npos) << rows[1].second;

    // Signing the phone out: Tab to its button, Enter, and Enter again on the confirmation.
    const std::string revoke = "settings-account-revoke-" + phoneId.toStdString();
    ASSERT_TRUE(app.tabUntil([&] { return app.focusedKey() == revoke; }, 30));
    app.key("enter");
    ASSERT_TRUE(waitUntil([&] { return app.dialogOpen("Sign out of Ana's phone?"); }, 5000));
    app.key("enter");
    ASSERT_TRUE(waitUntil([&] { return app.texts("settings-account-device-").size() == 1; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !app.dialogOpen("Sign out of Ana's phone?"); }, 5000));
    EXPECT_EQ(server.service().devices(QStringLiteral("ana")).size(), 1u);
    // No other device is left to sign out: the focus is on the control after the list.
    EXPECT_EQ(app.focusedKey(), "settings-account-sign-out");

    // Signing out on this computer: the section and the card turn to their signed-out faces.
    ASSERT_TRUE(app.tabUntil([&] { return app.focusedKey() == "settings-account-sign-out"; }, 30));
    app.key("enter");
    ASSERT_TRUE(waitUntil([&] { return app.dialogOpen("Sign out on this computer?"); }, 5000));
    app.key("enter");
    ASSERT_TRUE(waitUntil([&] { return !app.texts("settings-account-signed-out").empty(); }, 10000))
        << app.diagnostics().toStdString();
    EXPECT_EQ(app.textOf("sidebar-account-card"), "Sign in to Veradyne");
    EXPECT_EQ(app.textOf("status-sync"), "Only on this computer");
    EXPECT_EQ(server.requestsTo(QStringLiteral("/v1/auth/logout")).size(), 1);
    // The focus moves to the signed-out face's button once the sign-out has ended.
    EXPECT_TRUE(waitUntil([&] { return app.focusedKey() == "settings-account-sign-in"; }, 5000)) << app.focusedKey();
}

} // namespace
} // namespace orvanta
