/*
 * Builds the player's messages by searching the printed text for phrases known from Qt and the
 * window-system libraries. For a display that did not open, the first matching test wins, and the
 * last resort quotes the first printed line. For a lost display, no match gives an empty string,
 * by which the message handler knows to treat the message as an ordinary one.
 */
#include "qt/linux/DisplayMessages.h"

#include <string_view>

namespace {

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The text between `before` and the next `until`, or empty if `before` is
// not there.
std::string between(std::string_view text, std::string_view before, std::string_view until)
{
    const std::size_t start = text.find(before);
    if (start == std::string_view::npos)
        return {};
    const std::size_t from = start + before.size();
    // If `until` is missing, find returns npos, and npos - from is still at least the length left,
    // so substr runs to the end of the text.
    return std::string(text.substr(from, text.find(until, from) - from));
}

std::string waylandName(const TDisplayEnvironment &env)
{
    // Without WAYLAND_DISPLAY, libwayland tries the socket wayland-0, so that is the name to show.
    return env.waylandDisplay.empty() ? "wayland-0" : env.waylandDisplay;
}

}  // namespace

std::string ExplainDisplayFailure(const std::string &printed, const TDisplayEnvironment &env)
{
    // The connection errors are tested before the plugin ones: Qt can print "Could not load the Qt
    // platform plugin" after them, and that would give the vaguer answer further down.
    if (contains(printed, "could not connect to display"))
        return "spindart: cannot open the X11 display \"" + env.display
               + "\": no X server answers there. Start the game from your desktop session, "
                 "correct DISPLAY, or use a virtual X server: xvfb-run spindart\n";
    if (contains(printed, "Failed to create wl_display")
        || contains(printed, "XDG_RUNTIME_DIR is invalid"))
        return "spindart: cannot connect to the Wayland compositor \"" + waylandName(env)
               + "\": none is running there, or XDG_RUNTIME_DIR is not set. Start the game "
                 "from your desktop session, or correct WAYLAND_DISPLAY\n";

    const std::string missing = between(printed, "Could not find the Qt platform plugin \"", "\"");
    // A prefix test, so variants such as wayland-egl get this advice too.
    if (missing.starts_with("wayland"))
        return "spindart: Qt's Wayland platform plugin is not installed. Install the "
               "qt6-wayland package, or play on X11: QT_QPA_PLATFORM=xcb spindart\n";
    if (!missing.empty()) {
        std::string installed = between(printed, "Available platform plugins are: ", "\n");
        // The list ends in a full stop: "offscreen, xcb." becomes "offscreen, xcb".
        if (installed.ends_with('.'))
            installed.pop_back();
        return "spindart: there is no Qt platform plugin called \"" + missing
               + "\" (QT_QPA_PLATFORM or -platform). Use one of: "
               + (installed.empty() ? std::string("none is installed") : installed) + "\n";
    }

    const std::string failed = between(printed, "Could not load the Qt platform plugin \"", "\"");
    if (!failed.empty())
        return "spindart: Qt's \"" + failed
               + "\" platform plugin could not open the display. Check the display settings "
                 "(DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM)\n";
    // With no newline in the text, find gives npos and substr keeps all of it.
    return "spindart: the display could not be opened: " + printed.substr(0, printed.find('\n'))
           + "\n";
}

std::string ExplainLostDisplay(const std::string &message, const TDisplayEnvironment &env)
{
    // Qt's words: "The X11 connection broke (error N). Did the X11 server
    // die?", "The Wayland connection broke. Did the Wayland compositor
    // die?", and for any other fatal error on the Wayland socket "The
    // Wayland connection experienced a fatal error: ...".
    const bool broke = contains(message, "connection broke")
                       || contains(message, "connection experienced a fatal error");
    // "Connection broke" alone does not say which server went, so the name in the same message
    // picks the line.
    if (broke && contains(message, "X11"))
        return "spindart: the X11 display \"" + env.display
               + "\" went away (the X server stopped, or the connection to it broke); "
                 "the game has ended\n";
    if (broke && contains(message, "Wayland"))
        return "spindart: the Wayland compositor \"" + waylandName(env)
               + "\" went away (it stopped, or the connection to it broke); "
                 "the game has ended\n";
    return {};
}
