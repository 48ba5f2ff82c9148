// The X11 requests of the host against an X server of the test's own (Xvfb): the task-bar states
// of a background window, the startup id handed to an open window, and finding an XEmbed tray.
#include "host/linux/x11_desktop.h"
#include "tests/support/test_support.h"

#include <QProcess>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/xcb.h>

namespace orvanta {
namespace {

// Checks the host's X11 helpers by the properties and selections they leave on a real server, read
// back through xcb. SetUp starts a fresh Xvfb and connects to it, and TearDown stops it, so no
// window manager or earlier test has touched the state. The helper methods share the one
// connection, whose requests the server handles in order: a read therefore sees the changes sent
// before it. Where no server comes up, the tests are skipped instead of failed.
class PrivateXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_.setProgram(QStringLiteral("Xvfb"));
        // With -displayfd the server picks a free display number and writes it to the given
        // descriptor, here stdout, so parallel runs do not fight over one number.
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("320x240x24")});
        server_.start();
        QByteArray display;
        if (server_.waitForStarted(5000)) {
            // The number may arrive in pieces and is complete at the newline. A timeout or an
            // early exit of the server ends the loop too.
            while (!display.contains('\n') && server_.waitForReadyRead(5000))
                display += server_.readAllStandardOutput();
        }
        if (display.trimmed().isEmpty()) {
            testing::markSkippedForMissingFacility(QStringLiteral("Xvfb"));
            GTEST_SKIP() << "no X server for the test: " << server_.errorString().toStdString();
        }
        connection_ = xcb_connect((":" + display.trimmed()).constData(), nullptr);
        // xcb_connect returns an object even on failure, so the error has to be asked for; a null
        // check would miss it.
        ASSERT_EQ(xcb_connection_has_error(connection_), 0);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    void TearDown() override
    {
        // TearDown also runs after a skip, when no connection was made.
        if (connection_)
            xcb_disconnect(connection_);
        server_.terminate();
        server_.waitForFinished(3000);
    }

    // The client chooses the id itself, so it can be used at once. The window is never mapped;
    // properties and selections do not need that.
    std::uint32_t newWindow()
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return window;
    }
    xcb_atom_t atom(const char* name)
    {
        // The 0 asks the server to create the atom if the name is new, so a name no one has used
        // yet still gets a value.
        auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }
    QByteArray property(std::uint32_t window, const char* name)
    {
        // Reads up to 4096 units of four bytes, of any type. A property that is not set gives a
        // reply of length zero and so an empty array.
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr);
        // Copies the bytes out, as they belong to the reply freed next.
        QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return bytes;
    }
    std::vector<xcb_atom_t> atoms(std::uint32_t window, const char* name)
    {
        const QByteArray bytes = property(window, name);
        // Atoms are four bytes each, so a property of 12 bytes gives three values.
        std::vector<xcb_atom_t> values(std::size_t(bytes.size()) / sizeof(xcb_atom_t));
        std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(xcb_atom_t));
        return values;
    }

    QProcess server_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

TEST_F(PrivateXServer, ABackgroundWindowIsLeftOutOfTaskBarsAndPagersKeepingItsOtherStates)
{
    const std::uint32_t window = newWindow();
    const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
    x11::skipTaskbar(connection_, window);
    x11::skipTaskbar(connection_, window); // asked again before the next show: no duplicates
    // The comparison is exact: the earlier state stays in front, and each new one appears once
    // despite two calls.
    EXPECT_EQ(atoms(window, "_NET_WM_STATE"),
              (std::vector<xcb_atom_t>{above, atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")}));
}

TEST_F(PrivateXServer, AStartupIdHandedOnMarksTheWindow)
{
    const std::uint32_t window = newWindow();
    x11::completeStartup(connection_, window, 0, "launcher-42_TIME1234");
    EXPECT_EQ(property(window, "_NET_STARTUP_ID"), "launcher-42_TIME1234");
    const std::uint32_t other = newWindow();
    x11::completeStartup(connection_, other, 0, {}); // no id: nothing to mark
    EXPECT_TRUE(property(other, "_NET_STARTUP_ID").isEmpty());
}

TEST_F(PrivateXServer, AnXEmbedTrayIsFoundOnceItOwnsItsSelection)
{
    EXPECT_FALSE(x11::hasXEmbedTray(connection_, 0));
    const std::uint32_t tray = newWindow();
    // The selection's name ends in the screen number, so this window is the tray of screen 0 and
    // not of screen 1.
    xcb_set_selection_owner(connection_, tray, atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
    EXPECT_TRUE(x11::hasXEmbedTray(connection_, 0));
    EXPECT_FALSE(x11::hasXEmbedTray(connection_, 1)) << "another screen's tray is not this one";
    // The server clears a selection when its owner window is destroyed, so the answer must be
    // looked up anew and not remembered from the call above.
    xcb_destroy_window(connection_, tray); // the tray goes away
    EXPECT_FALSE(x11::hasXEmbedTray(connection_, 0));
}

} // namespace
} // namespace orvanta
