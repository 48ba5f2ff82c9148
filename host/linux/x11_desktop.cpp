/*
 * Speaks to the X server through xcb for what Qt leaves out: hiding a window from taskbar and
 * pager, ending startup notification, and finding XEmbed trays. The QWindow and argument-free
 * forms borrow Qt's own connection and do nothing, or report false, when the platform is not X11;
 * the others work on the connection they are given. Names are first turned into atoms, which takes
 * a round trip to the server. Requests without a reply are buffered, so the functions that change
 * something end with a flush.
 */
#include "host/linux/x11_desktop.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace orvanta::x11 {

namespace {

// Creates the atom when the server does not know the name yet, because the second argument (only
// if exists) is 0. XCB_ATOM_NONE therefore means that the request itself failed.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb replies are allocated with malloc and belong to the caller; freeing null is harmless.
    std::free(reply);
    return value;
}

xcb_connection_t* qtConnection()
{
    if (!isX11())
        return nullptr;
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The connection stays Qt's: callers must not disconnect it.
    return native ? native->connection() : nullptr;
}

xcb_screen_t* screenNumber(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem && i < number; ++i)
        xcb_screen_next(&it);
    // Null when the server has no screen of that number: with one screen, number 1 uses up the
    // iterator and leaves rem at 0.
    return it.rem ? it.data : nullptr;
}

int defaultScreen()
{
    // Qt opens one screen per display connection; DISPLAY's ".n" names it.
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    // A dot counts only after the colon, so dots in a host name are ignored: ":0.1" gives 1, ":0"
    // gives 0 and "my.host:0" gives 0.
    return dot > colon ? display.mid(dot + 1).toInt() : 0;
}

// A startup-notification message: the text in 20-byte pieces, the first of type BEGIN.
void sendStartupMessage(xcb_connection_t* connection, int screen, const QByteArray& text)
{
    xcb_screen_t* root = screenNumber(connection, screen);
    if (!root)
        return;
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    // The messages travel from a window of our own, as the protocol asks.
    const xcb_window_t sender = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, sender, root->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    QByteArray bytes = text;
    // The terminating zero is part of the message and tells the receiver where the text ends. A
    // text of 19 bytes fits one event with it; one of 20 bytes needs a second event that carries
    // only the zero.
    bytes.append('\0');
    for (qsizetype offset = 0; offset < bytes.size(); offset += 20) {
        // Zeroed for each piece, so the unused tail of the last one holds no leftover bytes.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = offset == 0 ? begin : more;
        std::memcpy(event.data.data8, bytes.constData() + offset, size_t(std::min<qsizetype>(20, bytes.size() - offset)));
        // Goes to the clients that selected property changes on the root window, which is where
        // startup-notification listeners wait.
        xcb_send_event(connection, 0, root->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    // The server handles requests in order, so the events are sent before their window disappears.
    xcb_destroy_window(connection, sender);
    xcb_flush(connection);
}

} // namespace

bool isX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Adds the two states to those the window already has, by reading the list, appending what is
// missing and writing it back whole. Writing the property directly suits a window that is not
// mapped yet; once it is mapped, the window manager owns the list and expects a request message.
void skipTaskbar(xcb_connection_t* connection, std::uint32_t window)
{
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    std::vector<xcb_atom_t> states;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The length is in bytes and an atom takes four: 8 bytes give 2 atoms.
            states.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (const xcb_atom_t value : wanted) {
        // Skips states already present, so a repeated call does not lengthen the list.
        if (value != XCB_ATOM_NONE && std::find(states.begin(), states.end(), value) == states.end())
            states.push_back(value);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        std::uint32_t(states.size()), states.data());
    xcb_flush(connection);
}

void skipTaskbar(QWindow* window)
{
    // winId() creates the native window if there is none yet, so this can run before the window is
    // shown.
    if (xcb_connection_t* connection = qtConnection(); connection && window)
        skipTaskbar(connection, std::uint32_t(window->winId()));
}

// Marks the window with the launch it belongs to, then broadcasts that this launch is over so the
// desktop can end its busy feedback. An empty id means there is no launch to report, and nothing
// is sent.
void completeStartup(xcb_connection_t* connection, std::uint32_t window, int screen, const QByteArray& startupId)
{
    if (startupId.isEmpty())
        return;
    const xcb_atom_t property = atom(connection, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, utf8, 8,
                        std::uint32_t(startupId.size()), startupId.constData());
    QByteArray quoted = startupId;
    // Backslashes are doubled first; in the other order, those added before the quotes would be
    // doubled too. An id of a"b is sent as ID="a\"b".
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    sendStartupMessage(connection, screen, "remove: ID=\"" + quoted + '"');
}

void completeStartup(QWindow* window, const QByteArray& startupId)
{
    if (xcb_connection_t* connection = qtConnection(); connection && window)
        completeStartup(connection, std::uint32_t(window->winId()), defaultScreen(), startupId);
}

// An XEmbed tray shows its presence by owning a selection named after its screen, such as
// _NET_SYSTEM_TRAY_S0 for screen 0, so an owner means a tray.
bool hasXEmbedTray(xcb_connection_t* connection, int screen)
{
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    const xcb_atom_t selection = atom(connection, name.constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

void watchForTrayManagers()
{
    xcb_connection_t* connection = qtConnection();
    xcb_screen_t* screen = connection ? screenNumber(connection, defaultScreen()) : nullptr;
    if (!screen)
        return;
    // Keep what Qt already selected on the root window and add structure notices.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, screen->root), nullptr);
    // Setting the mask replaces this client's whole selection on the root window, so the new bit
    // is joined to the current one. Without structure notices the announcement of a new tray would
    // not arrive.
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

bool isTrayManagerAnnouncement(const void* xcbEvent)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The top bit marks events sent by another client, as announcements are: 161 & 0x7f gives 33,
    // a client message.
    if (!event || (event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return false;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    // Atoms keep their value while the server runs, so they are looked up once rather than with a
    // round trip per client message.
    static const xcb_atom_t manager = atom(connection, "MANAGER");
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(defaultScreen());
    static const xcb_atom_t selection = atom(connection, name.constData());
    // A MANAGER message carries a timestamp in its first field and the selection taken in its
    // second; other selections have managers too, so both checks are needed.
    return message->type == manager && message->data.data32[1] == selection;
}

bool hasXEmbedTray()
{
    xcb_connection_t* connection = qtConnection();
    return connection && hasXEmbedTray(connection, defaultScreen());
}

} // namespace orvanta::x11
