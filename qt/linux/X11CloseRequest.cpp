/*
 * Picks the close request out of the native events by narrowing down: the event type's name, the
 * message kind, the platform, and last two atoms looked up on the application's own connection.
 * Without xcb the answer is a plain false.
 */
#include "qt/linux/X11CloseRequest.h"

#include <QByteArray>
#include <QGuiApplication>

#if defined(SPINDART_HAVE_XCB) && QT_CONFIG(xcb)
#define SPINDART_X11_CLOSE 1
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace {

#if SPINDART_X11_CLOSE
xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    // The 1 asks for an existing atom only; an unknown name, like a failed reply, gives
    // XCB_ATOM_NONE.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}
#endif

}  // namespace

bool IsX11CloseRequest(const QByteArray &eventType, void *message)
{
#if SPINDART_X11_CLOSE
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent with SendEvent: 0xa1 masked is 0x21, a client message.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || client->format != 32)
        return false;
    // Statics, so the server is asked once per run.
    static const xcb_atom_t protocols = internAtom(x11->connection(), "WM_PROTOCOLS");
    static const xcb_atom_t deleteWindow = internAtom(x11->connection(), "WM_DELETE_WINDOW");
    return protocols != XCB_ATOM_NONE && client->type == protocols
           && client->data.data32[0] == deleteWindow;
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    return false;
#endif
}
