#include "qt/linux/WaylandRasterOnly.h"

#include <QByteArray>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QtGlobal>

#include <cstring>

#include <wayland-client.h>

namespace {

// One round trip on a connection of our own, closed before Qt opens its own.
bool compositorDrawsTitleBars()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    static const wl_registry_listener listener = {
        [](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
            if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
                *static_cast<bool *>(data) = true;
        },
        [](void *, wl_registry *, uint32_t) {},
    };
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

bool goingToWayland(bool platformGiven)
{
    if (platformGiven)
        return false;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return platform.startsWith("wayland");
    // Qt's own choice: Wayland where a compositor is named.
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// Whether a look would find a compositor without libwayland complaining on
// standard error: a socket handed down (WAYLAND_SOCKET) is Qt's to take,
// not ours to use up, and a socket named by a relative path needs
// XDG_RUNTIME_DIR. Where these fail, Qt fails to connect too and says why.
bool canLook()
{
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return false;
    return !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
           || qgetenv("WAYLAND_DISPLAY").startsWith('/');
}

}  // namespace

void KeepWaylandRasterOnly(bool platformGiven)
{
    if (QLibraryInfo::version() >= QVersionNumber(6, 8))
        return;
    if (qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION")
        || qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        return;
    if (!goingToWayland(platformGiven) || !canLook())
        return;
    if (compositorDrawsTitleBars())
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}
