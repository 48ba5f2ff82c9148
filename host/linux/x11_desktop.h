#pragma once
// What the host asks of an X11 desktop that Qt has no call for: leaving a window out of task bars,
// handing a launcher's startup id to a window that is already open, and finding an XEmbed tray.
// Each takes an XCB connection, so it can be tried against any X server; the QWindow forms do
// nothing where Qt does not run on X11.
#include <QByteArray>
#include <cstdint>

class QWindow;
struct xcb_connection_t;

namespace orvanta::x11 {

// Adds _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to the states of an unmapped
// window (the window manager reads them when the window is mapped; Qt keeps states it did not set).
void skipTaskbar(xcb_connection_t* connection, std::uint32_t window);
void skipTaskbar(QWindow* window);

// Marks the window with the launcher's startup id (_NET_STARTUP_ID, which tells the window manager
// when the user asked for it) and ends the launch feedback for that id.
void completeStartup(xcb_connection_t* connection, std::uint32_t window, int screen, const QByteArray& startupId);
void completeStartup(QWindow* window, const QByteArray& startupId);

// True when an XEmbed system tray manager owns its selection on the screen.
bool hasXEmbedTray(xcb_connection_t* connection, int screen);
// The same on Qt's X11 connection; false elsewhere.
bool hasXEmbedTray();

// Lets Qt's connection receive the announcement of a tray manager that starts later (a MANAGER
// message on the root window), and recognises that message among Qt's native events.
void watchForTrayManagers();
bool isTrayManagerAnnouncement(const void* xcbEvent);

// Qt runs on X11 (the xcb platform).
bool isX11();

} // namespace orvanta::x11
