/*
 * Carries the desktop's launch identifiers from a program start to the window that should come
 * forward. Two process-wide tokens are kept apart: the one remember reads from this start's
 * environment, and the one receive stores for adoptBy to use up. On Wayland adoptBy passes it on
 * through the environment, on X11 through a window property and a broadcast message.
 */
#include "desktop/launchtoken.h"
#include <QGuiApplication>
#include <QWidget>
#include <cstring>
#ifdef QUILLOW_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {
LaunchToken &thisStart()
{
    static LaunchToken token;
    return token;
}

LaunchToken &pending()
{
    static LaunchToken token;
    return token;
}

#ifdef QUILLOW_HAVE_XCB
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // The 0 has the server create the name if it does not exist yet. A failed request gives a null
    // reply, which becomes XCB_ATOM_NONE, and xcb leaves freeing the reply to the caller.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return result;
}

// The window manager reads the launch time from the window's property; the
// launcher stops its feedback on the broadcast "remove" message.
void completeOnX11(xcb_window_t window, const QByteArray &startupId)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even on failure, so it has to be released here too.
        xcb_disconnect(connection);
        return;
    }
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_STARTUP_ID"), utf8, 8,
                        uint32_t(startupId.size()), startupId.constData());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    QByteArray message = LaunchToken::removeMessage(startupId);
    // The zero byte marks the end of the text for the receiver and must be in place before the
    // split. An id of 30 bytes makes 11 + 30 + 1 = 42 bytes, sent as 20, 20 and 2; only the first
    // piece has the begin type.
    message.append('\0');
    for (int at = 0; at < message.size(); at += 20) {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        memcpy(event.data.data8, message.constData() + at, size_t(qMin(20, message.size() - at)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
    }
    // Requests are buffered, so they must be flushed before the connection closes.
    xcb_flush(connection);
    xcb_disconnect(connection);
}
#endif
} // namespace

void LaunchToken::remember()
{
    thisStart().startupId = qgetenv("DESKTOP_STARTUP_ID");
    thisStart().activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
}

LaunchToken LaunchToken::ofThisStart() { return thisStart(); }

void LaunchToken::receive(const LaunchToken &token) { pending() = token; }

LaunchToken LaunchToken::received() { return pending(); }

void LaunchToken::adoptBy(QWidget *window)
{
    const LaunchToken token = pending();
    // Cleared before use, so each token serves one activation; another call without a new receive
    // finds both fields empty and does nothing.
    pending() = LaunchToken();
    const QString platform = QGuiApplication::platformName();
    if (!token.activationToken.isEmpty() && platform.startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", token.activationToken); // read by the next activation request
#ifdef QUILLOW_HAVE_XCB
    if (!token.startupId.isEmpty() && platform == QLatin1String("xcb"))
        completeOnX11(xcb_window_t(window->winId()), token.startupId);
#else
    Q_UNUSED(window);
#endif
}

QByteArray LaunchToken::removeMessage(const QByteArray &startupId)
{
    QByteArray value = startupId;
    if (value.contains(' ') || value.contains('"') || value.contains('\\')) {
        // Backslashes are doubled first, or those added before quotes would be doubled as well.
        // The id a"b becomes "a\"b" with its outer quotes, while a plain id stays unquoted.
        value.replace("\\", "\\\\").replace("\"", "\\\"");
        value = '"' + value + '"';
    }
    return "remove: ID=" + value;
}
