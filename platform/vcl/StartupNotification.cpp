#include "StartupNotification.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <xcb/xcb.h>

namespace {

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The protocol's quoting of a value: backslash before a quote, a backslash or a space.
std::string Quoted(const std::string& value) {
    std::string quoted;
    for (const char c : value) {
        if (c == '"' || c == '\\' || c == ' ')
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

// Broadcasts a message to the screen's root window as the protocol has it: 20 bytes a client
// message, the first of type _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO, the
// terminating NUL included.
void Broadcast(xcb_connection_t* connection, xcb_window_t root, const std::string& message) {
    const xcb_atom_t begin = InternAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = InternAtom(connection, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const std::size_t length = message.size() + 1;
    for (std::size_t sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, message.c_str() + sent,
                    std::min<std::size_t>(20, length - sent));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

} // namespace

void EndStartupNotification() {
    const char* variable = std::getenv("DESKTOP_STARTUP_ID");
    if (!variable || !*variable)
        return;
    const std::string id = variable;
    (void)unsetenv("DESKTOP_STARTUP_ID");
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem > 0)
            Broadcast(connection, screens.data->root, "remove: ID=" + Quoted(id));
        // Waits until the server has the messages, so that they are not lost with the process.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
}
